/*
 * Sends the game's analytics events, social events and haptic pulses into recording fakes and
 * checks what arrives: names, key order, values, and whether a save file appears. Most tests
 * create fakes::Services first, set the static Values fields an event is built from, send it and
 * read it back from the recorder. Tests that depend on time also step a World, since the level
 * clock and the haptic gate move with its frames. The last test checks the level text, colour and
 * camera helpers, which send nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/setup.h"
#include "engine/world.h"
#include "fakes.h"
#include "frame/flow.h"
#include "platform/device.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "run/game_manager.h"
#include "state/config.h"
#include "state/nrbf.h"
#include "test_support.h"

using namespace StandardAssets;

namespace {
// Compared as a whole vector, so the order counts as well as the names: level_count is third here
// but fifth in kFinishKeys.
const std::vector<std::string> kStartKeys{"level_number", "level_name",   "level_count",
                                          "level_loop",   "level_random", "level_type"};
const std::vector<std::string> kFinishKeys{"level_number", "level_name",  "level_random",
                                           "level_loop",   "level_count", "level_type",
                                           "result",       "time",        "continue"};
}  // namespace

TEST(Analytics, LevelStartOnAFirstStart) {
    fakes::Services s;
    platform::World world;
    SA::StartGame();
    const fakes::Event* e = s.lastAnalytics("level_start");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->keys(), kStartKeys);
    EXPECT_EQ(e->integer("level_number"), 1);
    EXPECT_EQ(e->integer("level_name"), 1);
    EXPECT_EQ(e->integer("level_count"), 1);
    EXPECT_EQ(e->integer("level_loop"), 1);
    EXPECT_EQ(e->integer("level_random"), 0);
    EXPECT_EQ(e->text("level_type"), "normal");
    EXPECT_EQ(Values::allLevels, 1);
    EXPECT_TRUE(SA::Hide::isGame);
    EXPECT_FALSE(Values::firstStart);
    ASSERT_EQ(s.rec.social.size(), 1u);  // the first start is reported in the same start
    EXPECT_EQ(s.rec.social[0].name, "FIRST");
    EXPECT_EQ(s.rec.sends, 1);
    // The event saved: the raised level count is in the file.
    auto d = nrbf::DecodeData(*platform::storage::readFile(SA::Hide::SavePath()));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->allLevels, 1);
}

TEST(Analytics, LevelNumbersCycleAndFinishUsesTheLevelJustPlayed) {
    struct Case {
        int currentLevel;
        const char* result;
        int number, loop;
    };
    // currentLevel as it stands when level_finish is sent (a win has already raised it).
    const Case cases[] = {
        {20, "win", 20, 1}, {19, "lose", 20, 1}, {0, "lose", 1, 1}, {21, "win", 1, 2}, {40, "lose", 1, 3}};
    // A loss leaves currentLevel as the zero-based index of the level played, a win has moved it
    // one on. With 20 levels in a cycle, 21 after a win means index 20: number 20 % 20 + 1 = 1,
    // loop 20 / 20 + 1 = 2. A loss at 40 gives number 1, loop 3.
    for (const auto& c : cases) {
        // A new recorder for each case, so lastAnalytics cannot return the event of the case
        // before.
        fakes::Services s;
        Values::currentLevel = c.currentLevel;
        Values::allLevels = 7;
        AnalyticsScript::level_finish(c.result);
        const fakes::Event* e = s.lastAnalytics("level_finish");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->keys(), kFinishKeys);
        EXPECT_EQ(e->integer("level_number"), c.number) << c.currentLevel << c.result;
        EXPECT_EQ(e->integer("level_loop"), c.loop) << c.currentLevel << c.result;
        EXPECT_EQ(e->integer("level_count"), 7);
        EXPECT_EQ(e->text("result"), c.result);
        EXPECT_EQ(e->integer("continue"), 0);
    }
    fakes::Services s;
    // A start has no win to take back: 20 is itself the index, the first level of the second loop.
    Values::currentLevel = 20;
    AnalyticsScript::level_start();
    EXPECT_EQ(s.lastAnalytics("level_start")->integer("level_number"), 1);
    EXPECT_EQ(s.lastAnalytics("level_start")->integer("level_loop"), 2);
}

TEST(Analytics, TheNumberingCycleIsTheLevelsTheGameShipsAndLoads) {
    // The game wraps after its last numbered level: the analytics cycle must be the same length,
    // or the 19th level would be reported as the first of a second loop.
    int shipped = 0;
    // Counts up from Level1 and stops at the first number without a file, so files after a gap are
    // not counted.
    while (std::filesystem::exists(std::filesystem::path(platform::resources::contentRoot()) /
                                   ("Levels/Level" + std::to_string(shipped + 1) + ".json")))
        ++shipped;
    // Keeps a wrong content folder, where nothing is found, from passing as a count.
    EXPECT_GT(shipped, 1);
    EXPECT_EQ(AnalyticsScript::levelCount, shipped);
    const platform::GameObject* tpl = platform::resources::Load("Prefabs/Run/GameManager");
    ASSERT_NE(tpl, nullptr);
    const GameManager* gm = tpl->GetComponentInChildren<GameManager>(true);
    ASSERT_NE(gm, nullptr);
    // The prefab carries its own count, so a new level file needs this number and
    // AnalyticsScript::levelCount raised with it.
    EXPECT_EQ(gm->levelCount, shipped);
}

TEST(Analytics, LevelTimeCountsRealTimeThroughTheEndDelay) {
    fakes::Services s;
    platform::World world;
    platform::CreateGameObject("analytics")->AddComponent<AnalyticsScript>();
    SA::StartGame();
    platform::Time::setTimeScale(0.f);  // the final blow's slow motion must not slow the clock
    // 2574 frames at 1/60 s.
    for (int i = 0; i < 42 * 60 + 54; ++i) world.frame(1.f / 60.f);  // 42.9 s of play
    SA::End(true, 1.f);
    for (int i = 0; i < 60; ++i) world.frame(1.f / 60.f);  // the end delay still counts
    AnalyticsScript::level_finish("win");
    // 42.9 s of play and 1 s of delay make 43.9, and the event carries 43: the fraction is
    // dropped, not rounded. Without the delay it would be 42.
    EXPECT_EQ(s.lastAnalytics("level_finish")->integer("time"), 43);
    EXPECT_EQ(AnalyticsScript::t, 0.f);
    world.frame(1.f / 60.f);
    EXPECT_EQ(AnalyticsScript::t, 0.f);  // rests until the next start
}

namespace {
// Sits beside the second script to show that the rest of its object keeps running.
struct UpdateCounter : platform::Behaviour {
    int updates = 0;
    void Update() override { ++updates; }
};
BRAVADA_COMPONENT(UpdateCounter);
}  // namespace

// The clock is a static that both scripts would add to. If the second stayed enabled, 60 frames
// would bring it to 2 s instead of 1, so the later one disables itself and leaves scr on the
// first.
TEST(Analytics, ASecondScriptStepsAsideAloneAndTheClockCountsOnce) {
    fakes::Services s;
    platform::World world;
    auto* first = platform::CreateGameObject("analytics")->AddComponent<AnalyticsScript>();
    platform::GameObject* reloaded = platform::CreateGameObject("reloaded");
    auto* second = reloaded->AddComponent<AnalyticsScript>();
    auto* neighbour = reloaded->AddComponent<UpdateCounter>();
    SA::StartGame();
    for (int i = 0; i < 60; ++i) world.frame(1.f / 60.f);
    EXPECT_EQ(AnalyticsScript::scr.get(), first);
    EXPECT_FALSE(second->enabled());
    EXPECT_TRUE(reloaded->activeSelf()) << "the object stays, with what else it carries";
    EXPECT_EQ(neighbour->updates, 60);
    EXPECT_NEAR(AnalyticsScript::t, 1.f, 1e-3f);
}

TEST(Analytics, AdvertAndSkinEventsAreLowerCasedAndCarryTheConnection) {
    fakes::Services s;
    platform::device::setInternetReachability(platform::NetworkReachability::NotReachable);
    AnalyticsScript::video_ads_watch("Rewarded", "Watched", "ad_on_Shop");
    // Set back before the first assertion, so a failure cannot leave later tests offline. The
    // event was already sent and must keep the state it saw then.
    platform::device::setInternetReachability(platform::NetworkReachability::ReachableViaLocalArea);
    const fakes::Event* e = s.lastAnalytics("video_ads_watch");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->keys(), (std::vector<std::string>{"ad_type", "placement", "result", "connection"}));
    EXPECT_EQ(e->text("ad_type"), "rewarded");
    // The placement is the third argument of the call but the second key of the event.
    EXPECT_EQ(e->text("placement"), "ad_on_shop");
    EXPECT_EQ(e->text("connection"), "false");
    EXPECT_FALSE(platform::storage::exists(SA::Hide::SavePath()));  // advert events do not save
    AnalyticsScript::skin_unlock("Skin", "Epic", "Ninja", "Coins");
    e = s.lastAnalytics("skin_unlock");
    EXPECT_EQ(e->keys(), (std::vector<std::string>{"skin_type", "skin_name", "skin_rarity", "unlock_type"}));
    EXPECT_EQ(e->text("skin_rarity"), "epic");
    EXPECT_TRUE(platform::storage::exists(SA::Hide::SavePath()));
}

TEST(Analytics, EventsAreWrittenToTheLogInOrder) {
    fakes::Services s;
    testing_support::LogCapture log;
    AnalyticsScript::DubugValues("level_finish", {{"level_number", 3},
                                                  {"result", std::string("win")},
                                                  {"ratio", 0.5f},
                                                  {"none", platform::ParamValue{}}});
    ASSERT_FALSE(log.lines.empty());
    // The whole event is one log entry, with a newline after each pair. A parameter without a
    // value still gets its line, with nothing after the equals sign.
    EXPECT_EQ(log.lines.back().second,
              "level_finish\nlevel_number = 3\nresult = win\nratio = 0.5\nnone = \n");
}

TEST(SocialEvents, LevelFinishSendsTwoEventsAndTheSwitchSilencesThem) {
    fakes::Services s;
    Values::neededTime = 12.5f;
    Values::levelCompleted = false;
    SA::SendEvents(SA::EventType::LevelFinish, 0);
    ASSERT_EQ(s.rec.social.size(), 2u);
    EXPECT_EQ(s.rec.social[0].name, "LevelCompleted");
    EXPECT_EQ(s.rec.social[0].keys(), std::vector<std::string>{"level"});
    // socialValues runs parallel to social: the same index holds the optional number sent with
    // that event, and the first event has none.
    EXPECT_FALSE(s.rec.socialValues[0].has_value());
    EXPECT_EQ(s.rec.social[1].name, "LevelData");
    EXPECT_EQ(s.rec.social[1].keys(), (std::vector<std::string>{"level", "neededtime", "completed"}));
    EXPECT_EQ(s.rec.socialValues[1], std::optional<float>(1.f));
    EXPECT_EQ(std::get<float>(*s.rec.social[1].get("neededtime")), 12.5f);
    EXPECT_EQ(std::get<bool>(*s.rec.social[1].get("completed")), false);

    Config::Settings::logEvents = false;
    testing_support::LogCapture log;
    SA::SendEvents(SA::EventType::FirstTimeStart, 0);
    // Restored before the checks, because the switch is static and would silence the tests that
    // follow.
    Config::Settings::logEvents = true;
    EXPECT_EQ(s.rec.social.size(), 2u);
    EXPECT_TRUE(log.contains("Events sind ausgeschaltet. In Config.Settings logEvents true setzen."));
}

TEST(Haptics, TheGateDropsABurstAndReopensAfterItsInterval) {
    fakes::Services s;
    testing_support::ScratchContent content;
    // The scene has to be written before loadSceneNow(0) reads it. It holds just the Initialize
    // component, whose hapticReady is checked at the end.
    content.write("Scenes/Loader",
                  R"({"objects": [{"name": "init", "components": [{"type": "Initialize"}]}]})");
    platform::World world;
    ASSERT_TRUE(world.loadSceneNow(0));
    Values::hapticAvailable = true;
    world.frame(1.f / 60.f);
    SA::PlayHaptic(platform::HapticTypes::LightImpact);
    SA::PlayHaptic(platform::HapticTypes::LightImpact);  // same frame: dropped
    EXPECT_EQ(s.rec.pulses.size(), 1u);
    world.frame(1.f / 60.f);
    world.frame(1.f / 60.f);
    SA::PlayHaptic(platform::HapticTypes::MediumImpact);  // 0.033 s later: still closed
    EXPECT_EQ(s.rec.pulses.size(), 1u);
    world.frame(1.f / 60.f);
    world.frame(1.f / 60.f);
    // Four frames, 0.067 s, after the first pulse but only 0.033 s after the dropped one: a
    // dropped call does not start the interval again.
    SA::PlayHaptic(platform::HapticTypes::HeavyImpact);
    EXPECT_EQ(s.rec.pulses.size(), 2u);

    Values::hapticOn = false;  // the player's option off: never plays, never closes the gate
    // Five frames, 0.083 s, reopen the gate that the heavy pulse closed. If the silenced call
    // below closed it, hapticReady would read false.
    for (int i = 0; i < 5; ++i) world.frame(1.f / 60.f);
    SA::PlayHaptic(platform::HapticTypes::Success);
    EXPECT_EQ(s.rec.pulses.size(), 2u);
    EXPECT_TRUE(Initialize::hapticReady);
}

TEST(Services, LevelTextColoursAndCameraScale) {
    Values::currentLevel = 0;
    EXPECT_EQ(SA::GetLevelText(), "LEVEL 1");
    // The arguments are degrees and percentages: 220 / 360, 25 %, 37.5 % and full alpha.
    platform::Color c = SA::GetColor(220.f, 25.f, 37.5f, 100.f);
    platform::Color expected = HSVToRGB(220.f / 360.f, 0.25f, 0.375f);
    EXPECT_NEAR(c.r, expected.r, 1e-6f);
    EXPECT_NEAR(c.b, 0.375f, 1e-6f);  // blue is the largest channel at 220 degrees: the value
    EXPECT_EQ(c.a, 1.f);
    EXPECT_EQ(SA::GetColor(platform::Color(1, 0, 0, 1), 0.25f).a, 0.25f);
    platform::World world;
    struct Case {
        int w, h;
        float scale;
    };
    // The reference shape is 720 x 1280, height over width 1.7778. At 1080 x 2340 it is 2.1667,
    // and 2.1667 / 1.7778 = 1.21875. A wider screen such as 1536 x 2048 would give 0.75 but stays
    // at 1.
    for (const Case& k :
         {Case{720, 1280, 1.f}, Case{1080, 1920, 1.f}, Case{1080, 2340, 1.21875f}, Case{1536, 2048, 1.f}}) {
        platform::screen::setSize(k.w, k.h);
        EXPECT_FLOAT_EQ(SA::CameraScale(), k.scale) << k.w << "x" << k.h;
    }
    // The screen size outlives the test, so the reference size is put back.
    platform::screen::setSize(720, 1280);
}
