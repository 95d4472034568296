#pragma once
// A game scene with the run's objects over the real content, and small levels written per test.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/input_feed.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "run/game_manager.h"
#include "run/multi_script.h"
#include "run/player_script.h"
#include "run/stickman_script.h"
#include "run/stickman_spawn.h"
#include "scenery/ground_script.h"
#include "state/settings.h"
#include "test_support.h"

namespace run_test {

inline constexpr float kFrame = 1.f / 60.f;

// One placed piece a line, like the shipped levels.
inline std::string ground(float length = 300.f, float width = 10.f) {
    return R"({"template": "Prefabs/Run/Ground", "position": [0, -0.5, )" + std::to_string(length / 2.f) +
           R"(], "scale": [)" + std::to_string(width) + ", 1, " + std::to_string(length) + "]}";
}
// A group of recruits at (x, z) offsets from the group's place.
inline std::string group(float x, float z, const std::vector<std::pair<float, float>>& at) {
    std::string s = R"({"name": "Group", "position": [)" + std::to_string(x) + ", 0, " + std::to_string(z) +
                    R"(], "components": [{"type": "GroupScript"}], "children": [)";
    for (std::size_t i = 0; i < at.size(); ++i)
        s += std::string(i ? ", " : "") + R"({"name": "S", "position": [)" + std::to_string(at[i].first) +
             ", 0, " + std::to_string(at[i].second) + R"(], "components": [{"type": "StickmanSpawn"}]})";
    return s + "]}";
}
inline std::string level(const std::vector<std::string>& pieces) {
    std::string s = R"({"name": "Level", "children": [)";
    for (std::size_t i = 0; i < pieces.size(); ++i) s += (i ? ",\n" : "") + pieces[i];
    return s + "]}";
}

class RunWorld {
  public:
    fakes::Services services;
    testing_support::ScratchContent content;
    std::unique_ptr<platform::World> world;

    // `levels[i]` becomes "Levels/Level<i+1>"; extra scene objects go into the game scene.
    explicit RunWorld(const std::vector<std::string>& levels, const std::string& extraObjects = "",
                      const std::string& gameManagerFields = "") {
        std::filesystem::copy(
            BRAVADA_CONTENT_DIR, content.dir(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        for (std::size_t i = 0; i < levels.size(); ++i)
            content.write("Levels/Level" + std::to_string(i + 1), levels[i]);
        content.write("Scenes/Game", scene(static_cast<int>(levels.size()), extraObjects, gameManagerFields));
        StickmanSpawn::all.clear();
        GroundScript::rand = 0.f;
        Settings::mul = 1.f;
        Settings::sens = 1.f / 40.f;
        Settings::tut = false;
        platform::Time::setTimeScale(1.f);
        world = std::make_unique<platform::World>();
        world->setSceneList({"Scenes/Game", "Scenes/Game"});
        StandardAssets::Initialize::scriptExists = true;
        loaded = world->loadSceneNow(1);
        frames(1);
    }
    ~RunWorld() {
        Settings::tut = false;
        platform::Time::setTimeScale(1.f);
    }

    static std::string scene(int levelCount, const std::string& extra, const std::string& gmFields) {
        return R"({"objects": [
            {"template": "Prefabs/Run/Crowd"},
            {"template": "Prefabs/Run/GameManager", "components": [{"type": "GameManager", "levelCount": )" +
               std::to_string(levelCount) + gmFields + R"(}]},
            {"template": "Prefabs/Run/CameraRig"},
            {"template": "Prefabs/Run/Tutorial"},
            {"template": "Prefabs/Run/CoinCounter"},
            {"name": "Game", "components": [{"type": "GameScript", "game": {"version": "Variant",
                "winPanel": "Variant/Win", "losePanel": "Variant/Lose"}}]},
            {"name": "Variant", "children": [{"name": "Win", "active": false}, {"name": "Lose", "active": false}]})" +
               (extra.empty() ? "" : ",\n" + extra) + "]}";
    }

    // The next level: the game scene loads again, as the end panel's button does.
    void reload() {
        StandardAssets::SA::Hide::isGame = false;
        platform::scenes::LoadScene(1);
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(kFrame);
    }
    PlayerScript& crowd() { return *PlayerScript::scr.get(); }
    int crowdSize() { return static_cast<int>(crowd().stickmans.size()); }
    float rootZ() { return crowd().tr->position().z; }
    bool running() const { return StandardAssets::SA::Hide::isGame; }
    bool losePanelShown() {
        platform::GameObject* v = platform::FindGameObject("Variant");
        return v && v->transform()->Find("Lose")->gameObject()->activeSelf();
    }

    // A tap on the open track starts the run; the finger stays down (the crowd runs).
    void startRun(platform::Vector2 at = {360.f, 600.f}) {
        finger = at;
        platform::input_feed::pointerDown(finger);
        frames(1);
    }
    void drag(float dx) {
        finger.x += dx;
        platform::input_feed::pointerMove(finger);
        frames(1);
    }
    void release() {
        platform::input_feed::pointerUp(finger);
        frames(1);
    }
    // Runs frames until the crowd root reaches z (or the run ends); false when it did not.
    bool runTo(float z, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames && rootZ() < z; ++i) frames(1);
        return rootZ() >= z;
    }
    // Grows the crowd by gate members beside random members.
    void grow(int to) {
        while (crowdSize() < to && MultiScript::AddOne()) {
        }
    }

    bool loaded = false;
    platform::Vector2 finger{360.f, 600.f};
};

}  // namespace run_test
