// Building levels: the level resource for a level number, the pools, and one level after another.
#include <gtest/gtest.h>

#include "frame/flow.h"
#include "run/group_script.h"
#include "run/stickman_spawn.h"
#include "run_fixture.h"
#include "state/values.h"

using run_test::group;
using run_test::level;
using run_test::RunWorld;

// Checks which resource a level number leads to, and how a loaded level stands pooled recruits on
// its markers. The cases write small levels from JSON pieces, let RunWorld load the game scene
// over them, and then read the static state the game keeps: GameManager::scr, GameManager::pool,
// StickmanSpawn::all and MultiScript::index. The last case plays a level, wins it and calls
// reload() on the same RunWorld, so that the pools and the gate cursor can be compared across two
// loads.
TEST(Levels, TheLevelNumberWrapsAndTheTutorialComesFirstWhenOn) {
    struct Row {
        int levelCount;
        int level;
        bool tut;
        const char* path;
    };
    // With 30 levels, number 29 is Level30, 30 wraps to Level1, and 61 leaves 1, which is Level2.
    // A count of 0 means no wrapping, so 5 is plainly Level6. A negative number wraps upwards: -1
    // of 20 becomes 19, hence Level20. The tutorial replaces level 0 but not level 1.
    const Row rows[] = {
        {30, 0, false, "Levels/Level1"},  {30, 29, false, "Levels/Level30"}, {30, 30, false, "Levels/Level1"},
        {30, 61, false, "Levels/Level2"}, {0, 5, false, "Levels/Level6"},    {20, 0, true, "Levels/LevelTut"},
        {20, 1, true, "Levels/Level2"},   {20, -1, false, "Levels/Level20"},
    };
    RunWorld w({level({run_test::ground()})});
    GameManager* gm = GameManager::scr.get();
    ASSERT_NE(gm, nullptr);
    for (const Row& r : rows) {
        gm->levelCount = r.levelCount;
        StandardAssets::Values::currentLevel = r.level;
        Settings::tut = r.tut;
        EXPECT_EQ(gm->LevelPath(), r.path) << r.levelCount << " " << r.level << " " << r.tut;
    }
}

TEST(Levels, TheFirstLevelBuildsThePoolsAndEveryRecruitStandsOnItsMarker) {
    RunWorld w({level({run_test::ground(), group(-2.f, 30.f, {{0.f, 0.f}, {1.f, 0.f}}),
                       group(2.f, 50.f, {{0.f, 0.f}, {0.f, 1.f}, {0.f, 2.f}})})});
    ASSERT_TRUE(w.loaded);
    ASSERT_NE(GameManager::pool, nullptr);
    EXPECT_EQ(GameManager::pool->stickmans.size(), 59u);
    EXPECT_EQ(GameManager::pool->multiStickmans.size(), 100u);
    ASSERT_EQ(w.crowdSize(), 1);
    EXPECT_EQ(w.crowd().stickmans[0].get(), PlayerScript::playerStickman.get());
    ASSERT_EQ(StickmanSpawn::all.size(), 5u);
    // The two groups hold 2 + 3 markers, so pool entries 0 to 4 are placed in marker order and the
    // other 54 must stay inactive.
    for (int i = 0; i < 59; ++i) {
        StickmanScript* m = GameManager::pool->stickmans[static_cast<std::size_t>(i)].get();
        if (i >= 5) {
            EXPECT_FALSE(m->gameObject()->activeSelf());
            continue;
        }
        StickmanSpawn* s = StickmanSpawn::all[static_cast<std::size_t>(i)].get();
        EXPECT_TRUE(platform::math::Equal(m->tr->position(), s->tr->position()));
        EXPECT_EQ(m->myGroup.get(), s->GetComponentInParent<GroupScript>());
    }
    EXPECT_EQ(GameManager::pool->stickmans[0]->myGroup->group.size(), 2u);
}

TEST(Levels, TwoLevelsInARowReuseThePoolsOnTheNewMarkers) {
    RunWorld w({level({run_test::ground(), group(0.f, 20.f, {{0.f, 0.f}, {1.f, 0.f}})}),
                level({run_test::ground(), group(-3.f, 40.f, {{0.f, 0.f}, {0.f, 2.f}, {0.f, 4.f}})})});
    std::vector<StickmanScript*> before;
    for (StickmanScript* s : platform::FindObjectsOfType<StickmanScript>(true)) before.push_back(s);
    // The 59 recruits, the 100 gate members and the player make 160; passing true counts the
    // inactive ones too.
    ASSERT_EQ(before.size(), 160u);
    w.startRun();
    ASSERT_TRUE(w.runTo(25.f));
    ASSERT_EQ(w.crowdSize(), 3);
    MultiScript::AddOne();
    const int cursor = MultiScript::index;
    StandardAssets::SA::End(true, 0.f);  // won: the next level is Level2
    w.frames(2);
    ASSERT_EQ(StandardAssets::Values::currentLevel, 1);
    w.reload();
    EXPECT_EQ(platform::FindObjectsOfType<StickmanScript>(true).size(), 160u) << "no member made twice";
    EXPECT_EQ(MultiScript::index, cursor) << "the gate cursor carries on";
    ASSERT_EQ(StickmanSpawn::all.size(), 3u);
    ASSERT_EQ(w.crowdSize(), 1);
    EXPECT_FLOAT_EQ(w.rootZ(), 10.f);
    for (int i = 0; i < 3; ++i) {
        StickmanScript* m = GameManager::pool->stickmans[static_cast<std::size_t>(i)].get();
        EXPECT_TRUE(platform::math::Equal(m->tr->position(),
                                          StickmanSpawn::all[static_cast<std::size_t>(i)]->tr->position()));
        EXPECT_FALSE(m->player);
    }
    for (int i = 3; i < 59; ++i)
        EXPECT_FALSE(GameManager::pool->stickmans[static_cast<std::size_t>(i)]->gameObject()->activeSelf());
    // The second level plays: its group joins.
    w.startRun();
    // Forty drags of -3 add up to -120, and times the fixture's Settings::sens of 1/40 that is -3,
    // the x of the second level's group.
    for (int i = 0; i < 40; ++i) w.drag(-3.f);
    ASSERT_TRUE(w.runTo(45.f));
    // The player and the three recruits of the new group; nobody from the first level's crowd is
    // carried over.
    EXPECT_EQ(w.crowdSize(), 4);
}
