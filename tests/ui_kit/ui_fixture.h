/*
 * Gives UI tests a loaded scene built from JSON text and puts the global settings back afterwards.
 * The UiWorld constructor prepares scratch content, creates the world and loads the scene, leaving
 * the outcome in `loaded`, which a test should check before anything else. After that the test
 * advances time frame by frame, taps the screen, looks objects up by path and counts recorded
 * haptic pulses. The design settings are static and shared by all tests, so DesignGuard captures
 * them when constructed and writes them back when destroyed.
 */
#pragma once
// A game scene over the real content with a screen canvas "Canvas" (720 x 1280 canvas units, one
// unit a pixel) holding the objects a test writes, and the scene's design resources.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/input_feed.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "frame/initialize.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/time.h"
#include "state/config.h"
#include "state/values.h"
#include "test_support.h"

namespace ui_test {

inline constexpr float kFrame = 1.f / 60.f;

// Restores the design settings a test changes.
struct DesignGuard {
    // The initialisers read the settings at construction, so a guard must be declared before the
    // test changes any of them. A further setting needs both a field here and a line in the
    // destructor.
    StandardAssets::UIColorDesign colorDesign = StandardAssets::Config::DesignSettings::uiColorDesign;
    StandardAssets::UIDesignOutline outline = StandardAssets::Config::DesignSettings::uiOutline;
    StandardAssets::BackgroundColor backgroundColor = StandardAssets::Config::DesignSettings::backgroundColor;
    StandardAssets::AnimationStyle animationStyle = StandardAssets::Config::AnimationSettings::animationStyle;
    bool listActive = StandardAssets::Config::AnimationSettings::animationPopupListActive;
    bool textShadow = StandardAssets::Config::DesignSettings::textShadow;
    float sideScaling = StandardAssets::Config::DesignSettings::sideScaling;
    ~DesignGuard() {
        using namespace StandardAssets;
        Config::DesignSettings::uiColorDesign = colorDesign;
        Config::DesignSettings::uiOutline = outline;
        Config::DesignSettings::backgroundColor = backgroundColor;
        Config::AnimationSettings::animationStyle = animationStyle;
        Config::AnimationSettings::animationPopupListActive = listActive;
        Config::DesignSettings::textShadow = textShadow;
        Config::DesignSettings::sideScaling = sideScaling;
        // The time scale is not saved but reset to 1, whatever it was before.
        platform::Time::setTimeScale(1.f);
    }
};

class UiWorld {
  public:
    // Members are destroyed in reverse order: the world goes first, while its content and services
    // still exist, and the settings are restored last.
    DesignGuard design;
    fakes::Services services;
    testing_support::ScratchContent content;
    std::unique_ptr<platform::World> world;
    bool loaded = false;

    // `canvasChildren`: JSON objects under the canvas; `objects`: more scene objects.
    explicit UiWorld(const std::string& canvasChildren, const std::string& objects = "") {
        // Working on a copy lets the scene file be replaced without touching the real content. The
        // copy comes before the write, since it overwrites existing files.
        std::filesystem::copy(
            BRAVADA_CONTENT_DIR, content.dir(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        // Both arguments are pasted into JSON arrays, so several objects are separated by commas
        // with none at the end. The separator before `objects` is added only when there are some.
        content.write("Scenes/Game", R"({"objects": [
            {"template": "Prefabs/UI/Resources"},
            {"template": "Prefabs/UI/ScreenCanvas", "name": "Canvas", "children": [)" +
                                         canvasChildren + "]}" + (objects.empty() ? "" : ", " + objects) +
                                         "]}");
        platform::screen::setSize(720, 1280);
        world = std::make_unique<platform::World>();
        // Both indices name the same scene, so loading index 1 below opens the file just written.
        world->setSceneList({"Scenes/Game", "Scenes/Game"});
        StandardAssets::Initialize::scriptExists = true;
        StandardAssets::Values::hapticAvailable = true;
        StandardAssets::Values::hapticOn = true;
        loaded = world->loadSceneNow(1);
    }

    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) world->frame(dt);
    }
    // Runs frames of `dt` real seconds for `seconds`.
    void seconds(float s, float dt = kFrame) {
        // Adding a half rounds to the nearest whole frame, so 0.5 s at 1/60 gives 30 frames even
        // if the division lands slightly below. Less than half a frame runs none.
        const int n = static_cast<int>(s / dt + 0.5f);
        frames(n, dt);
    }
    static platform::GameObject* at(const std::string& path) {
        platform::GameObject* root = platform::FindGameObject("Canvas");
        if (!root) return nullptr;
        // The path is relative to the canvas, so a child is "Front" here and not "Canvas/Front".
        platform::Transform* t = root->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    static platform::Vector2 size(const std::string& path) {
        auto* g = at(path);
        auto* rt = g ? g->GetComponent<platform::RectTransform>() : nullptr;
        // A missing object or RectTransform gives a negative size, which no real size equals,
        // instead of a null dereference.
        return rt ? rt->sizeDelta : platform::Vector2(-1.f);
    }
    // A press and a release over a screen point, each in its own frame, as a finger taps.
    void tap(platform::Vector2 p) {
        StandardAssets::Initialize::hapticReady = true;
        platform::input_feed::pointerDown(p);
        frames(1);
        // Raised again so that the release does not depend on what the press did to the flag.
        StandardAssets::Initialize::hapticReady = true;
        platform::input_feed::pointerUp(p);
        frames(1);
    }
    int pulses(platform::HapticTypes t) const {
        int n = 0;
        // Each match adds one. The count covers the whole life of this UiWorld, not just the last
        // tap.
        for (auto p : services.rec.pulses) n += p == t;
        return n;
    }
};

}  // namespace ui_test
