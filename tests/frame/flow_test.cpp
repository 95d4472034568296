// Start-up, the loader, fades, the screen switch and the end of a level, on small scenes built here.
#include "frame/flow.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/setup.h"
#include "engine/world.h"
#include "fakes.h"
#include "frame/game_script.h"
#include "frame/load_script.h"
#include "frame/static_objects.h"
#include "platform/canvas.h"
#include "platform/device.h"
#include "platform/render.h"
#include "state/nrbf.h"
#include "test_support.h"
#include "ui_kit/sa_effects.h"

using namespace StandardAssets;
using platform::GameObject;

namespace {
// The frame counts below rest on this step: 0.05 s is three frames, 1 s is sixty. Another value
// would shift every expected count.
const float kFrame = 1.f / 60.f;

// A fade on a full-screen image, as every scene has.
const char* kFade = R"({"name": "Fade", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
    "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"}, {"type": "Fade"}]})";

// Puts the canvas with the fade first, then `objects`, which must be JSON objects separated by
// commas, with none leading or trailing. An empty string gives a scene of the canvas alone, so no
// stray comma ends the list.
std::string sceneWith(const std::string& objects) {
    return std::string(R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"},
        {"type": "Canvas"}], "children": [)") +
           kFade + "]}" + (objects.empty() ? "" : ", " + objects) + "]}";
}

// `loads` is static and nothing here sets it back to zero, so an expected count of 1 holds only
// while a single load in the process wakes a Counter.
struct Counter : platform::Behaviour {
    static inline int loads = 0;
    void Awake() override { ++loads; }
};
BRAVADA_COMPONENT(Counter);
}  // namespace

// One extra pending operation holds the loader at full progress. Once it is taken back, the fade
// to opaque must run before the game scene replaces the loader.
TEST(Loader, HoldsTheGameSceneUntilLoadedAndNothingIsPending) {
    fakes::Services s;
    testing_support::ScratchContent content;
    content.write("Scenes/Loader",
                  sceneWith(R"({"name": "Initialize", "components": [{"type": "Initialize"}]},
        {"name": "Loader", "components": [{"type": "LoadScript"}]})"));
    // The Counter in this scene tells that its objects really woke, beyond the active index having
    // changed.
    content.write("Scenes/Game", sceneWith(R"({"name": "GameMarker", "components": [{"type": "Counter"}]})"));
    platform::World world;
    // No scene list is set in this test, so index 0 has to resolve to the loader scene and index 1
    // to the game scene written above.
    ASSERT_TRUE(world.loadSceneNow(0));
    EXPECT_TRUE(platform::storage::exists(SA::Hide::SavePath()));  // the start-up save
    EXPECT_EQ(s.rec.activations, 1);
    LoadScript::maxOperation += 1;  // e.g. the ad SDK has not reported yet
    // Two seconds of frames let the progress reach 1, so the only thing left to hold the loader is
    // the extra operation.
    for (int i = 0; i < 120; ++i) world.frame(kFrame);
    EXPECT_EQ(platform::scenes::activeSceneIndex(), 0);
    EXPECT_FLOAT_EQ(LoadScript::loadProgress, 1.f);
    // Taken back by subtraction, not set to zero: fades count in the same total, and an assignment
    // would wipe theirs out.
    LoadScript::maxOperation -= 1;
    int frames = 0;
    // The cap of 120 frames makes a loader that never switches fail the checks below instead of
    // hanging the test.
    while (platform::scenes::activeSceneIndex() == 0 && frames < 120) {
        world.frame(kFrame);
        ++frames;
    }
    EXPECT_EQ(platform::scenes::activeSceneIndex(), 1);
    // The fade to opaque took about 1 / 3.75 s before the game scene replaced the loader.
    EXPECT_GE(frames, 15);
    // 1 / 3.75 s is 0.267 s, or 16 frames at 1/60 s. The range of 15 to 20 leaves a few frames for
    // the switch itself.
    EXPECT_LE(frames, 20);
    EXPECT_EQ(Counter::loads, 1);
    // The pointer is checked with an ASSERT because the next line goes through it.
    ASSERT_NE(Fade::scr.get(), nullptr);
    EXPECT_TRUE(Fade::scr->animate);  // the game scene fades in
}

// Loading index 1 first stands for a process that begins in the game scene. The start-up save is
// the marker: absent after that load, present once the loader scene has run.
TEST(Loader, AProcessStartedInTheGameSceneGoesThroughTheLoaderFirst) {
    fakes::Services s;
    testing_support::ScratchContent content;
    content.write("Scenes/Loader",
                  sceneWith(R"({"name": "Initialize", "components": [{"type": "Initialize"}]})"));
    content.write("Scenes/Game",
                  sceneWith(R"({"name": "Initialize", "components": [{"type": "Initialize"}]})"));
    platform::World world;
    ASSERT_TRUE(world.loadSceneNow(1));
    EXPECT_FALSE(platform::storage::exists(SA::Hide::SavePath()));  // no start-up work yet
    // A single frame is enough for the redirect to the loader scene to take effect.
    world.frame(kFrame);
    EXPECT_EQ(platform::scenes::activeSceneIndex(), 0);
    EXPECT_TRUE(Initialize::scriptExists);
    EXPECT_TRUE(platform::storage::exists(SA::Hide::SavePath()));
}

// Follows `maxOperation` through a fade in and then through two overlapping fade starts, where
// only the last queued action may survive.
TEST(Fades, CountAsPendingOperationsAndRunQueuedActions) {
    fakes::Services s;
    testing_support::ScratchContent content;
    content.write("Scenes/A", sceneWith(""));
    platform::World world;
    // Both entries name the same file, so either index would load this scene.
    world.setSceneList({"Scenes/A", "Scenes/A"});
    ASSERT_TRUE(world.loadSceneNow(0));
    Fade* f = Fade::scr.get();
    ASSERT_NE(f, nullptr);
    // The fade that starts with the scene is already counted before any frame has run, so a loader
    // waiting on the count would wait for it too.
    EXPECT_EQ(LoadScript::maxOperation, 1);  // fading in
    auto* image = f->GetComponent<platform::Image>();
    EXPECT_EQ(image->color.a, 1.f);
    int frames = 0;
    // Counts the frames until the fade stops itself; the cap keeps an endless fade from hanging
    // the test.
    while (f->animate && frames < 100) {
        world.frame(kFrame);
        ++frames;
    }
    // Each frame removes 3.75 / 60 = 0.0625 of alpha, so going from 1 to 0 takes 1 / 0.0625 = 16
    // frames.
    EXPECT_EQ(frames, 16);  // 3.75 alpha per second: 0.27 s
    EXPECT_EQ(LoadScript::maxOperation, 0);
    // Once the image is clear it must stop catching taps, or the screens under it could not be
    // pressed.
    EXPECT_FALSE(image->raycastTarget);

    std::vector<int> ran;
    // Each action appends its own number, so `ran` shows both which actions ran and in what order.
    SA::LoadScene(-1, [&] { ran.push_back(1); });
    // Queued directly on the fade, beside the first action, so that the next LoadScene call has
    // two entries to replace.
    f->fadeEvent.push_back([&] { ran.push_back(2); });
    SA::LoadScene(-1, [&] { ran.push_back(3); });  // an action replaces everything queued
    // The count stood at 0 after the fade in, and two starts bring it to 2 although it is the same
    // Fade object.
    EXPECT_EQ(LoadScript::maxOperation, 2);        // each fade start counts
    // 40 frames are well over the 16 that a full fade needs.
    for (int i = 0; i < 40; ++i) world.frame(kFrame);
    EXPECT_EQ(ran, std::vector<int>{3});
    EXPECT_TRUE(image->raycastTarget);  // an opaque fade leaves the screen blocked
    EXPECT_EQ(LoadScript::maxOperation, 1);
}

namespace {
// A game scene with the ten screens, the end panels and the screen switch.
std::string gameScene() {
    // Every entry begins with a comma because the text is appended after the last object of the
    // scene below.
    std::string screens;
    // These words serve twice: as the `canvasType` of each CanvasSetup and, with "Screen" added,
    // as the object names that the tests pass to `shown`.
    const char* types[] = {"Game", "Menu", "Settings", "Level", "Coins",
                           "Shop", "Map",  "Rate",     "Debug", "Gift"};
    std::string list;
    for (const char* t : types) {
        std::string name = std::string(t) + "Screen";
        screens += R"(, {"name": ")" + name + R"(", "components": [{"type": "CanvasSetup", "canvasType": ")" +
                   t + R"("}]})";
        // Collects the quoted names for the CanvasChecker's `canvases`, with a comma before each
        // one but the first.
        list += (list.empty() ? "\"" : ", \"") + name + "\"";
    }
    // Variant and its three panels start inactive, so a test that finds one shown knows that the
    // code under test turned it on. The GameScript names them by path from the root, as `shown`
    // does.
    return sceneWith(R"({"name": "Frame", "components": [{"type": "StaticObjects"}, {"type": "GameSceneInit"},
        {"type": "CanvasChecker", "canvases": [)" +
                     list + R"(]}]},
        {"name": "Game", "components": [{"type": "GameScript", "game": {"version": "Variant",
            "winPanel": "Variant/Win", "losePanel": "Variant/Lose", "skinPanel": "Variant/Skin"}}]},
        {"name": "Variant", "active": false, "children": [{"name": "Win", "active": false},
            {"name": "Lose", "active": false}, {"name": "Skin", "active": false}]})" +
                     screens);
}

// The world is declared last and so destroyed first, while the services and the scratch files it
// was built on still exist.
struct GameFixture {
    fakes::Services s;
    testing_support::ScratchContent content;
    std::unique_ptr<platform::World> world;
    GameFixture() {
        content.write("Scenes/Game", gameScene());
        world = std::make_unique<platform::World>();
        // Both indexes lead to the game scene, so it can be loaded at index 1 and reloaded from
        // either.
        world->setSceneList({"Scenes/Game", "Scenes/Game"});
        Initialize::scriptExists = true;  // start-up already ran in this "process"
        EXPECT_TRUE(world->loadSceneNow(1));
        world->frame(kFrame);
    }
    // Whether the object at "Root/Child/..." is shown (active itself), found even while hidden.
    bool shown(const std::string& path) {
        // Without a slash `find` gives npos, and `substr` then returns the whole path as the
        // root's name.
        const auto slash = path.find('/');
        const std::string rootName = path.substr(0, slash);
        // Goes over the world's own list and skips empty entries, children and other names. If a
        // matching root lacks the child path, the loop goes on to the next root of that name.
        for (auto& o : world->objects()) {
            if (!o || o->transform()->parent() || o->name() != rootName) continue;
            platform::Transform* t =
                slash == std::string::npos ? o->transform() : o->transform()->Find(path.substr(slash + 1));
            // Reads the object's own flag, not its parents': "Variant/Win" can count as shown
            // while Variant itself is inactive.
            if (t) return t->gameObject()->activeSelf();
        }
        // The failure is recorded here, so a mistyped path fails the test even inside an
        // EXPECT_FALSE, where the returned false would otherwise pass.
        ADD_FAILURE() << "no object " << path;
        return false;
    }
    // Advances the world by n steps of 1/60 s, so 60 is one second of frame time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(kFrame);
    }
};
}  // namespace

// Calls each Open method in turn on one scene and compares nine screens with a table; the debug
// screen is checked apart.
TEST(Screens, TheSwitchTableShowsAndHidesEachScreen) {
    GameFixture g;
    StaticObjects* so = StaticObjects::scr.get();
    ASSERT_NE(so, nullptr);
    CanvasChecker* c = CanvasChecker::scr.get();
    ASSERT_NE(c, nullptr);
    using Op = void (StaticObjects::*)();
    // `op` is a member pointer, so one loop can call them all. The order of `on` has to match
    // `slots` in the loop below.
    struct Row {
        Op op;
        const char* name;
        // game, menu, settings, level, coins, shop, map, rate, gift
        std::array<bool, 9> on;
    };
    const Row rows[] = {
        {&StaticObjects::OpenMenu, "OpenMenu", {false, true, false, true, true, false, false, false, false}},
        {&StaticObjects::OpenGame, "OpenGame", {true, false, false, true, false, false, false, false, false}},
        {&StaticObjects::OpenSettings,
         "OpenSettings",
         {false, false, true, false, false, false, false, false, false}},
        {&StaticObjects::OpenShop, "OpenShop", {false, false, false, false, true, true, false, false, false}},
        {&StaticObjects::OpenMap, "OpenMap", {false, false, false, false, false, false, true, false, false}},
        {&StaticObjects::OpenRate,
         "OpenRate",
         {false, false, false, false, false, false, false, true, false}},
        {&StaticObjects::OpenGift,
         "OpenGift",
         {false, false, false, false, false, false, false, false, true}},
        {&StaticObjects::OpenDebug,
         "OpenDebug",
         {false, false, false, false, false, false, false, false, false}},
    };
    // The rows share one scene, so each begins with the screens the previous one left. OpenGame,
    // coming after OpenMenu, has to hide the menu and the coins as well as show the game.
    for (const Row& r : rows) {
        // Turned on before each call, so that a method which hid the debug screen would be caught.
        c->debug->SetActive(true);
        (so->*r.op)();
        const GameObject* slots[] = {c->game, c->menu, c->settings, c->level, c->coins,
                                     c->shop, c->map,  c->rate,     c->gift};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(slots[i]->activeSelf(), r.on[static_cast<std::size_t>(i)]) << r.name << " slot " << i;
        EXPECT_TRUE(c->debug->activeSelf()) << r.name << " must leave the debug screen alone";
    }
    // The scene opened on the menu.
}

// The result must wait out the one-second delay; the raised level, the saved file, the panel and
// the analytics event are then all checked.
TEST(LevelEnd, AWonNormalLevelRaisesAndSavesTheLevelBeforeAnyPanel) {
    GameFixture g;
    SA::StartGame();
    EXPECT_TRUE(g.shown("Variant"));
    SA::End(true, 1.f);
    EXPECT_FALSE(SA::Hide::isGame);
    platform::Time::setTimeScale(0.f);  // the end delay counts real time
    // 58 frames are 0.97 s, just short of the delay, so nothing may have changed yet.
    g.frames(58);
    EXPECT_EQ(Values::currentLevel, 0);
    EXPECT_FALSE(g.shown("Variant/Win"));
    // 61 frames in all are 1.02 s, just past the delay.
    g.frames(3);
    EXPECT_EQ(Values::currentLevel, 1);
    EXPECT_TRUE(g.shown("Variant/Win"));
    EXPECT_TRUE(g.shown("CoinsScreen"));
    EXPECT_FALSE(g.shown("LevelScreen"));
    // Decodes the file from storage, because the value in memory alone would not show that the new
    // level was saved.
    auto d = nrbf::DecodeData(*platform::storage::readFile(SA::Hide::SavePath()));
    EXPECT_EQ(d->currentLevel, 1);
    ASSERT_NE(g.s.lastAnalytics("level_finish"), nullptr);
    EXPECT_EQ(g.s.lastAnalytics("level_finish")->text("result"), "win");
    EXPECT_EQ(GameScript::scr->s, "win");
    EXPECT_TRUE(RateUsScript::winOnce);
}

// A loss must leave `currentLevel` alone, and leaving the panel must clear what the finished level
// set.
TEST(LevelEnd, ALostLevelShowsTheLosePanelAndKeepsTheLevel) {
    GameFixture g;
    // Levels count from zero here, while the analytics event carries the number plus one: 4 is
    // reported as 5 below.
    Values::currentLevel = 4;
    SA::StartGame();
    SA::End(false, 0.f);
    g.frames(2);
    EXPECT_EQ(Values::currentLevel, 4);
    EXPECT_TRUE(g.shown("Variant/Lose"));
    EXPECT_FALSE(g.shown("Variant/Win"));
    EXPECT_EQ(g.s.lastAnalytics("level_finish")->text("result"), "lose");
    EXPECT_EQ(g.s.lastAnalytics("level_finish")->integer("level_number"), 5);
    // The optional has three states: empty while no result is set, true for a win, false for a
    // loss. Comparing with a filled optional tells a loss from an unfinished level.
    EXPECT_EQ(Values::levelCompleted, std::optional<bool>(false));
    // The way out reloads the scene through the fade; the per-level values start over.
    GameScript::scr->Option(0.f);
    // 30 frames cover the 16 of the fade and leave room for the reload.
    g.frames(30);
    EXPECT_FALSE(Values::levelCompleted.has_value());
    EXPECT_EQ(Values::neededTime, 0.f);
    EXPECT_NE(GameScript::scr.get(), nullptr);
}

// Covers both forms of the call: at once with a zero delay, then with a delay in game time.
TEST(LevelEnd, OptionFirstClosesAShownSkinPanel) {
    GameFixture g;
    SA::StartGame();
    SA::End(true, 0.f);
    g.frames(2);
    GameScript* gs = GameScript::scr.get();
    // Sets up by hand the state in which the skin panel has taken the place of the win panel.
    gs->currentVersion.winPanel->SetActive(false);
    gs->currentVersion.skinPanel->SetActive(true);
    gs->Option(0.f);
    EXPECT_FALSE(g.shown("Variant/Skin"));
    EXPECT_TRUE(g.shown("Variant/Win"));
    EXPECT_TRUE(g.shown("CoinsScreen"));
    gs->currentVersion.skinPanel->SetActive(true);
    gs->Option(1.5f);  // after 1.5 game seconds
    // After 60 frames, 1 s of the 1.5 s has passed and the panel must still be there; the 40 more
    // below bring it to 1.67 s.
    g.frames(60);
    EXPECT_TRUE(g.shown("Variant/Skin"));
    g.frames(40);
    EXPECT_FALSE(g.shown("Variant/Skin"));
}

// Builds the confetti area without a scene file, checks the ranges of its pool, the pace of its
// releases and a second Init.
TEST(Confetti, KeepsAPoolOfFiftyAndReleasesInTurn) {
    fakes::Services s;
    testing_support::ScratchContent content;
    content.write("Prefabs/Piece", R"({"components": [{"type": "RectTransform"}, {"type": "Image"}]})");
    content.write("Prefabs/Area",
                  R"({"name": "Area", "components": [{"type": "RectTransform", "sizeDelta": [720, 1280]},
        {"type": "SA_Confetti", "prefConfetti": "@Prefabs/Piece", "rt": ".", "spawnTime": 0.05, "minSize": 10,
         "maxSize": 20, "minDownSpeed": 1, "maxDownSpeed": 2, "minRotateSpeed": 1, "maxRotateSpeed": 2,
         "conCol": [[1, 0, 0], [0, 1, 0]]}]})");
    platform::World world;
    GameObject* canvas = platform::CreateGameObject("Canvas");
    canvas->AddComponent<platform::RectTransform>();
    canvas->AddComponent<platform::Canvas>();
    GameObject* area = platform::Instantiate(platform::resources::Load("Prefabs/Area"), canvas->transform());
    auto* c = area->GetComponent<SA_Confetti>();
    c->Init();
    ASSERT_EQ(c->confettis.size(), 50u);
    for (auto& piece : c->confettis) {
        EXPECT_FALSE(piece.tr->gameObject()->activeSelf());
        // A piece is done one full area height below the top, and the area is 1280 high.
        EXPECT_EQ(piece.despawnY, -1280.f);
        // The prefab's speeds of 1 to 2 become -100 to -200, a factor of 100 with down as
        // negative. The slower end is included and the faster one is not.
        EXPECT_LE(piece.downSpeed, -100.f);
        EXPECT_GT(piece.downSpeed, -200.f);
        // The area is 720 wide and x is measured from its middle, hence 360 to either side.
        EXPECT_GE(piece.pos.x, -360.f);
        EXPECT_LE(piece.pos.x, 360.f);
    }
    // Releases fall due at frames 3, 6 and 9. The tenth frame absorbs rounding in the summed time
    // and stays short of the fourth release at frame 12.
    for (int i = 0; i < 3 * 3 + 1; ++i) world.frame(kFrame);  // three releases at 0.05 s
    int shown = 0;
    for (auto& piece : c->confettis) shown += piece.tr->gameObject()->activeSelf();
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(c->confettis[0].tr->gameObject()->activeSelf());
    EXPECT_TRUE(c->confettis[2].tr->gameObject()->activeSelf());
    EXPECT_LT(c->confettis[0].pos.y, 0.f);  // falling
    EXPECT_EQ(c->confettis[0].pos.x, c->confettis[0].rTr->anchoredPosition().x);
    c->Init();  // a new level builds a fresh pool, not a second one
    world.frame(kFrame);
    EXPECT_EQ(c->confettis.size(), 50u);
    // Counts the children as well, since the list could hold 50 fresh pieces while the old ones
    // still hung under the area.
    EXPECT_EQ(area->transform()->childCount(), 50);
}

// Runs the start-up once for each device, then loads a second scene to see the settings applied
// again without a second Initialize staying behind.
TEST(StartUp, QualityFollowsThePlatformAndMemoryAndIsAppliedWithEveryScene) {
    struct Case {
        platform::RuntimePlatform platform;
        int memory;
        int antiAliasing;
        platform::ShadowQuality shadows;
        platform::ShadowResolution resolution;
    };
    // The two Android rows differ in memory alone and get different quality. The desktop row has
    // the least memory and still gets the higher settings, so memory does not lower them there.
    const Case cases[] = {
        {platform::RuntimePlatform::Android, 2048, 0, platform::ShadowQuality::Disable,
         platform::ShadowResolution::Low},
        {platform::RuntimePlatform::Android, 3000, 2, platform::ShadowQuality::HardOnly,
         platform::ShadowResolution::High},
        {platform::RuntimePlatform::Desktop, 1024, 2, platform::ShadowQuality::HardOnly,
         platform::ShadowResolution::High},
    };
    for (const Case& c : cases) {
        fakes::Services s;
        testing_support::ScratchContent content;
        content.write("Scenes/A",
                      sceneWith(R"({"name": "Initialize", "components": [{"type": "Initialize"}]})"));
        // Platform and memory have to be set before the scene loads, because start-up picks the
        // quality during that load.
        platform::device::setPlatform(c.platform);
        platform::device::setSystemMemorySize(c.memory);
        // Clears what the previous case applied, so the values checked below can only come from
        // this one.
        platform::resetQualitySettings();
        platform::World world;
        world.setSceneList({"Scenes/A", "Scenes/A"});
        ASSERT_TRUE(world.loadSceneNow(0));
        EXPECT_EQ(platform::QualitySettings::antiAliasing, c.antiAliasing) << c.memory;
        EXPECT_EQ(platform::QualitySettings::shadows, c.shadows) << c.memory;
        EXPECT_EQ(platform::QualitySettings::shadowResolution, c.resolution) << c.memory;
        EXPECT_EQ(platform::QualitySettings::shadowDistance, 40.f);
        EXPECT_EQ(platform::Time::targetFrameRate(), 60);
        EXPECT_FLOAT_EQ(platform::Time::fixedDeltaTime(), 1.f / 60.f);
        EXPECT_EQ(Values::hapticAvailable, c.platform == platform::RuntimePlatform::Android);
        EXPECT_EQ(platform::RenderSettings::ambientMode, platform::AmbientMode::Flat);

        // The copy that comes with the next scene removes itself but applies the settings again.
        platform::resetQualitySettings();
        platform::scenes::LoadScene(1);
        // The first frame carries out the scene switch, and the second leaves time for the surplus
        // copy to be gone before it is counted.
        world.frame(kFrame);
        world.frame(kFrame);
        EXPECT_EQ(platform::QualitySettings::antiAliasing, c.antiAliasing);
        EXPECT_EQ(platform::FindObjectsOfType<Initialize>().size(), 1u);
    }
    // The device values are global and outlive each case's world, so they are put back for the
    // tests that follow.
    platform::device::setPlatform(platform::RuntimePlatform::Desktop);
    platform::device::setSystemMemorySize(0);
}
