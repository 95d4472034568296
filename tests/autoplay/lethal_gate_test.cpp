// The built-in player in the real game scene, on a level of its own: a lone "-20" gate in the left
// lane and a block in the right one, nothing between them wide enough for the crowd. The block
// costs a few members; the gate would take all nine, so the player goes through the block.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "autoplay/autoplayer.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "run/player_script.h"
#include "state/sa.h"
#include "state/values.h"
#include "test_support.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

const char* const kLevel = R"({"name": "Level1", "children": [
    {"template": "Prefabs/Track/Ground", "position": [0, -0.5, 200], "scale": [10, 1, 410]},
    {"template": "Prefabs/Track/Group8", "position": [0, 0, 28]},
    {"template": "Prefabs/Track/GatePair", "name": "Lone", "position": [0, 0, 60], "children": [
        {"name": "Left", "components": [{"component": "MultiScript", "type": "Sub", "value": 20}]},
        {"name": "Right", "active": false}]},
    {"template": "Prefabs/Track/Static", "name": "Block", "position": [2.8, 0, 60]},
    {"template": "Prefabs/Track/EndSection", "position": [0, 0, 100]}]})";

TEST(AutoplayGates, AGateThatWouldEmptyTheCrowdCostsMoreThanMembersLostToABlock) {
    testing_support::ScratchContent content;
    std::filesystem::copy(
        BRAVADA_CONTENT_DIR, content.dir(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    content.write("Levels/Level1", kLevel);
    fakes::Services services;
    auto world = std::make_unique<platform::World>();
    ASSERT_TRUE(world->loadSceneNow(0));
    bravada::autoplay::Autoplayer player(1);
    std::optional<bravada::autoplay::LevelReport> report;
    int crowdAtGate = -1;
    for (int i = 0; i < 60 * 90 && !report; ++i) {
        player.beforeFrame(kFrame);
        world->frame(kFrame);
        report = player.afterFrame(kFrame);
        const PlayerScript* p = PlayerScript::scr.get();
        if (crowdAtGate < 0 && p && StandardAssets::SA::Hide::isGame && p->tr->position().z > 62.f)
            crowdAtGate = static_cast<int>(p->stickmans.size());
    }
    ASSERT_TRUE(report.has_value()) << "the level did not finish";
    EXPECT_TRUE(report->won) << report->line();
    EXPECT_GT(crowdAtGate, 0) << "the crowd went through the gate";
    EXPECT_LT(crowdAtGate, 9) << "the block took nobody: the fixture no longer forces a choice";
    world.reset();
    fakes::resetGameState();
}

}  // namespace
