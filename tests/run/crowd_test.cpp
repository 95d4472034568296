// Steering the crowd, recruiting, jumping, and losing members to obstacles and enemies.
#include <gtest/gtest.h>

#include "engine/input_feed.h"
#include "engine/physics/physics_system.h"
#include "frame/flow.h"
#include "run/enemy_script.h"
#include "run/group_script.h"
#include "run/stickman_script.h"
#include "run_fixture.h"

using platform::Vector3;
using run_test::group;
using run_test::level;
using run_test::RunWorld;

namespace {
float outermost(PlayerScript& p, bool right) {
    float v = right ? -1e9f : 1e9f;
    for (auto& m : p.stickmans) {
        const float x = m->tr->position().x;
        v = right ? std::max(v, x) : std::min(v, x);
    }
    return v;
}
}  // namespace

TEST(Steering, KeepsTheOutermostMembersOnTheTrackWhateverTheDrag) {
    // A group of recruits spread 2 units either side: the crowd is 4 wide once it has them.
    RunWorld w({level({run_test::ground(), group(0.f, 14.f, {{-2.f, 0.f}, {0.f, 0.f}, {2.f, 0.f}})})});
    ASSERT_FLOAT_EQ(GroundScript::rand, 4.5f);
    w.startRun();
    ASSERT_TRUE(w.runTo(16.f));
    ASSERT_EQ(w.crowdSize(), 4);
    for (float drag : {400.f, 5000.f, -5000.f, 900.f, -900.f}) {
        for (int i = 0; i < 40; ++i) {
            w.drag(drag / 40.f);
            EXPECT_LE(outermost(w.crowd(), true), 4.5f + 1e-3f);
            EXPECT_GE(outermost(w.crowd(), false), -4.5f - 1e-3f);
        }
    }
    w.frames(120);  // settled against the left edge
    // The target itself was clamped there, so the first drag back acts at once.
    EXPECT_NEAR(w.crowd().distX, -2.5f, 1e-3f);
    const float x = w.crowd().tr->position().x;
    w.drag(40.f);
    w.frames(3);
    EXPECT_GT(w.crowd().tr->position().x, x + 0.1f);
}

TEST(Steering, APressAndAReleaseInOneFrameLeaveTheCrowdStanding) {
    RunWorld w({level({run_test::ground()})});
    w.startRun();
    w.release();
    w.frames(30);
    platform::input_feed::pointerDown({100.f, 600.f});
    platform::input_feed::pointerUp({100.f, 600.f});
    w.frames(1);
    EXPECT_FALSE(w.crowd().move);
    EXPECT_FLOAT_EQ(w.crowd().distX, w.crowd().tr->position().x);
}

TEST(Steering, ReleasingStopsTheCrowdWithinAQuarterSecond) {
    RunWorld w({level({run_test::ground()})});
    w.startRun();
    w.frames(60);
    ASSERT_FLOAT_EQ(w.crowd().speedNow, 9.f);
    w.release();   // seen after this frame's speed step
    w.frames(13);  // 0.217 s of slowing down
    EXPECT_GT(w.crowd().speedNow, 0.f);
    w.frames(1);  // 0.233 s, past 9 / 40 = 0.225 s
    EXPECT_EQ(w.crowd().speedNow, 0.f);
    const float z = w.rootZ();
    w.frames(30);
    EXPECT_FLOAT_EQ(w.rootZ(), z);
}

TEST(Recruits, AGroupOfFiveJoinsOnOneContact) {
    RunWorld w(
        {level({run_test::ground(),
                group(0.f, 20.f, {{0.f, 0.f}, {-1.5f, 2.f}, {1.5f, 2.f}, {-1.5f, 4.f}, {1.5f, 4.f}})})});
    w.startRun();
    int frames = 0;
    while (w.crowdSize() == 1 && frames++ < 600) w.frames(1);
    EXPECT_EQ(w.crowdSize(), 6) << "the whole group in the frame of the first contact";
    for (auto& m : w.crowd().stickmans) EXPECT_EQ(m->tr->parent(), w.crowd().tr.get());
}

TEST(Recruits, MembersMakeNoPairsAmongThemselvesYetStillMeetRecruitsAndHazards) {
    const std::string bar =
        R"({"name": "Bar", "tag": "Obstacle", "position": [0, 0.5, 40], "components": [{"type": "BoxCollider", "size": [10, 1, 0.5]}]})";
    RunWorld w(
        {level({run_test::ground(), group(0.f, 20.f, {{0.f, 0.f}, {-0.3f, 0.3f}, {0.3f, 0.3f}}), bar})});
    w.startRun();
    w.grow(100);
    ASSERT_EQ(w.crowdSize(), 100);
    w.frames(2);
    // A packed crowd of 100 would make thousands of pairs among its members; what is left is each
    // member's pair with the ground it runs on and a few with the track's pieces.
    EXPECT_LT(w.world->physics().stats().triggerPairs, 120);
    ASSERT_TRUE(w.runTo(22.f));
    EXPECT_EQ(w.crowdSize(), 103) << "the recruits joined on contact";
    // Every member dies on the bar; the last one ends the level.
    w.runTo(45.f, 300);
    EXPECT_EQ(w.crowdSize(), 0);
    EXPECT_FALSE(w.running());
}

// A recruit killed while it waits (a hazard swept it) stays dead: when the crowd reaches the group,
// the living ones join and it does not, whichever member the crowd touches first.
TEST(Recruits, ARecruitThatDiedWhileWaitingNeverJoins) {
    for (int dead : {0, 2}) {
        SCOPED_TRACE(dead);
        RunWorld w({level({run_test::ground(), group(0.f, 20.f, {{0.f, 0.f}, {-1.5f, 2.f}, {1.5f, 2.f}})})});
        w.startRun();
        GroupScript* g = platform::FindObjectOfType<GroupScript>();
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->group.size(), 3u);
        StickmanScript* victim = g->group[static_cast<std::size_t>(dead)].get();
        victim->Die();
        int frames = 0;
        while (w.crowdSize() == 1 && frames++ < 600) w.frames(1);
        w.frames(30);
        EXPECT_EQ(w.crowdSize(), 3) << "the leader and the two living recruits";
        for (auto& m : w.crowd().stickmans) EXPECT_NE(m.get(), victim);
        EXPECT_FALSE(victim->player);
    }
}

TEST(Jump, AJumperPassesAnObstacleAndDiesOnOneAfterLanding) {
    const std::string ramp =
        R"({"name": "Ramp", "tag": "Jump", "position": [0, 0.5, 20], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 1, 1]}]})";
    auto wall = [](float z) {
        return R"({"name": "Bar", "tag": "Obstacle", "position": [0, 0.5, )" + std::to_string(z) +
               R"(], "components": [{"type": "BoxCollider", "size": [10, 1, 0.5]}]})";
    };
    RunWorld w({level({run_test::ground(), ramp, wall(28.f), wall(60.f)})});
    w.startRun();
    StickmanScript* leader = PlayerScript::playerStickman.get();
    ASSERT_TRUE(w.runTo(22.f));
    EXPECT_TRUE(leader->jumping);
    ASSERT_TRUE(w.runTo(30.f));
    EXPECT_TRUE(leader->alive) << "in the air over the first bar";
    ASSERT_TRUE(w.runTo(45.f));
    EXPECT_FALSE(leader->jumping);
    EXPECT_EQ(leader->tr->parent(), w.crowd().tr.get());
    // It landed back in the crowd: within a unit of the root, on the track.
    EXPECT_LT(std::fabs(leader->tr->position().z - w.rootZ()), 1.f);
    EXPECT_NEAR(leader->tr->position().y, 0.f, 1e-3f);
    w.runTo(62.f, 200);
    EXPECT_FALSE(leader->alive);
    // The last member lost on an obstacle ends the level at once.
    EXPECT_FALSE(w.running());
    w.frames(1);
    EXPECT_TRUE(w.losePanelShown());
}

// Members an enemy takes while they fly under the scene's jump parent stay the process's own: the
// next level finds the same pool, not one built again beside the old one.
TEST(Jump, MembersTakenInFlightStayInThePoolForTheNextLevel) {
    const std::string ramp =
        R"({"name": "Ramp", "tag": "Jump", "position": [0, 0.5, 15], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 1, 1]}]})";
    auto enemy = [](float x) {
        return R"({"name": "Enemy", "position": [)" + std::to_string(x) +
               R"(, 0, 45], "components": [{"type": "EnemyScript"}, {"type": "Animator", "controller": "Animations/Stickman"}]})";
    };
    RunWorld w({level({run_test::ground(), ramp, enemy(-1.f), enemy(0.f), enemy(1.f)}),
                level({run_test::ground()})});
    std::vector<StickmanScript*> pooled;
    for (auto* list : {&GameManager::pool->stickmans, &GameManager::pool->multiStickmans})
        for (auto& m : *list) pooled.push_back(m.get());
    w.startRun();
    w.grow(8);
    int takenInFlight = 0;
    for (int i = 0; i < 600 && takenInFlight == 0; ++i) {
        w.frames(1);
        for (StickmanScript* m : pooled)
            if (m->enemy && m->jumping) ++takenInFlight;
    }
    ASSERT_GT(takenInFlight, 0) << "the enemies meet the crowd while it flies";
    StandardAssets::SA::End(true, 0.f);
    w.frames(2);
    w.reload();
    ASSERT_NE(GameManager::pool, nullptr);
    std::vector<StickmanScript*> after;
    for (auto* list : {&GameManager::pool->stickmans, &GameManager::pool->multiStickmans})
        for (auto& m : *list) after.push_back(m.get());
    EXPECT_EQ(after, pooled) << "the same members, none lost with the scene";
    EXPECT_EQ(platform::FindObjectsOfType<StickmanScript>(true).size(), 160u);
}

TEST(Enemies, TakeOneMemberEachAndTheLastOneEndsTheLevelAfterASecond) {
    auto enemy = [](float x, float z) {
        return R"({"name": "Enemy", "position": [)" + std::to_string(x) + ", 0, " + std::to_string(z) +
               R"(], "components": [{"type": "EnemyScript"}, {"type": "Animator", "controller": "Animations/Stickman"}],
                 "children": [{"name": "Skin", "position": [0, 0.6, 0], "scale": [0.6, 0.6, 0.6], "components": [{"type": "SkinnedMeshRenderer", "primitive": "Capsule"}]}]})";
    };
    RunWorld w({level({run_test::ground(), enemy(-1.f, 40.f), enemy(1.f, 40.f), enemy(0.f, 90.f)})});
    w.startRun();
    w.grow(3);
    ASSERT_TRUE(w.runTo(21.f));
    w.frames(1);
    // Both near enemies picked, in the same frame, two different members.
    std::vector<EnemyScript*> enemies = platform::FindObjectsOfType<EnemyScript>();
    ASSERT_EQ(enemies.size(), 3u);
    int picked = 0;
    for (EnemyScript* e : enemies)
        if (e->attack) ++picked;
    EXPECT_EQ(picked, 2);
    EXPECT_NE(enemies[0]->targetEnemy.get(), enemies[1]->targetEnemy.get());
    EXPECT_EQ(w.crowdSize(), 1);
    // The duels end with both falling on the track.
    w.frames(90);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(enemies[static_cast<std::size_t>(i)]->alive);
        EXPECT_FALSE(enemies[static_cast<std::size_t>(i)]->targetEnemy->isActiveAndEnabled());
    }
    // The third enemy takes the last member: lost, with the panel a second later.
    for (int i = 0; i < 1200 && w.crowdSize() > 0; ++i) w.frames(1);
    EXPECT_EQ(w.crowdSize(), 0);
    EXPECT_FALSE(w.running());
    w.frames(50);
    EXPECT_FALSE(w.losePanelShown());
    w.frames(12);
    EXPECT_TRUE(w.losePanelShown());
}

TEST(Enemies, ACrowdPassingOutOfReachLosesNobody) {
    RunWorld w(
        {level({run_test::ground(80.f, 60.f),
                R"({"name": "Enemy", "position": [25, 0, 40], "components": [{"type": "EnemyScript"}]})"})});
    w.startRun();
    ASSERT_TRUE(w.runTo(60.f));
    EXPECT_EQ(w.crowdSize(), 1);
    EXPECT_TRUE(w.running());
}

// A run that can no longer reach the end is lost: with the finger down and the crowd coming no
// closer to the end trigger for 10 s (an end raised out of reach, or none at all), the game ends it
// and says why. Standing still with the finger up is the player's choice and never loses.
TEST(Crowd, ARunThatCanNoLongerReachTheEndIsLostAfterTenSeconds) {
    const struct {
        const char* name;
        std::string end;
    } cases[] = {
        {"raised", R"({"template": "Prefabs/Track/EndSection", "position": [0, 50, 60]})"},
        {"none", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture log;
        std::vector<std::string> pieces{run_test::ground(400.f)};
        if (!c.end.empty()) pieces.push_back(c.end);
        RunWorld w({level(pieces)});
        ASSERT_TRUE(w.loaded);
        w.startRun();
        int frames = 0;
        while (w.running() && frames < 60 * 40) {
            w.frames(1);
            ++frames;
        }
        EXPECT_FALSE(w.running());
        EXPECT_EQ(StandardAssets::Values::levelCompleted, std::optional<bool>(false));
        EXPECT_TRUE(log.contains("came no closer to the end for 10 s with the finger down"));
        // The raised end is passed at z 60 after about 5.5 s; then 10 s more.
        const float seconds = static_cast<float>(frames) / 60.f;
        EXPECT_GE(seconds, PlayerScript::noProgressSeconds);
        EXPECT_LE(seconds, PlayerScript::noProgressSeconds + (c.end.empty() ? 1.f : 7.f));
    }
}

TEST(Crowd, AFingerUpNeverLosesForWantOfProgress) {
    testing_support::LogCapture log;
    RunWorld w({level(
        {run_test::ground(400.f), R"({"template": "Prefabs/Track/EndSection", "position": [0, 0, 300]})"})});
    w.startRun();
    w.frames(60);
    w.release();
    w.frames(60 * 15);  // standing still for 15 s
    EXPECT_TRUE(w.running());
    EXPECT_FALSE(log.contains("came no closer to the end"));
}
