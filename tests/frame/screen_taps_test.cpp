// Taps that close a screen belong to that screen: in the real game scene, headless, a press and
// release in one frame (a fast click, a touchpad tap) on a closing button returns to the menu and
// does not start the level under it, then or in the frames after; the next tap on the track does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../services/ads_fixture.h"
#include "engine/input_feed.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "frame/flow.h"
#include "frame/game_script.h"
#include "frame/initialize.h"
#include "frame/static_objects.h"
#include "meta/chest_script.h"
#include "meta/rate_us_script.h"
#include "meta/star_script.h"
#include "platform/canvas.h"
#include "platform/render.h"
#include "run/player_script.h"
#include "state/sa.h"
#include "state/settings.h"
#include "state/values.h"
#include "ui_kit/button.h"
#include "ui_kit/sa_effects.h"

using platform::GameObject;
using platform::Vector2;
using namespace StandardAssets;

namespace {
constexpr float kFrame = 1.f / 60.f;

class Game {
  public:
    fakes::Services services;
    std::vector<ads_test::Call> calls;
    bool interstitialReady = false, rewardedReady = false;
    std::unique_ptr<platform::World> world;

    explicit Game(const std::function<void()>& setup = [] {}) {
        platform::services::setAdverts(
            std::make_unique<ads_test::FakeAds>(calls, interstitialReady, rewardedReady));
        Settings::adventure = true;
        ChestScript::chestRoomEnter = 0;
        setup();
        world = std::make_unique<platform::World>();
        world->loadSceneNow(0);
        platform::services::advertNotifications().OnSdkInitialized.Raise(
            platform::SdkConfiguration{platform::ConsentDialogState::DoesNotApply});
        EXPECT_TRUE(runUntil([] { return platform::scenes::activeSceneIndex() == 1 && settled(); }));
    }
    ~Game() {
        world.reset();
        platform::services::setAdverts(nullptr);
        Settings::adventure = false;
        ChestScript::chestRoomEnter = 0;
    }
    template <class F>
    bool runUntil(F done, int limit = 900) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            world->frame(kFrame);
        }
        return done();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(kFrame);
    }
    static bool settled() { return CanvasChecker::scr && Fade::scr && !Fade::scr->animate; }
    static bool shown(const platform::Ref<GameObject>& g) { return g && g->activeInHierarchy(); }
    static bool onMenu() { return CanvasChecker::scr && shown(CanvasChecker::scr->menu); }

    // The middle of `button`, which must be what the pointer hits there.
    static Vector2 middle(GameObject* button) {
        EXPECT_TRUE(button && button->activeInHierarchy());
        if (!button) return Vector2(0.f);
        const Vector2 p = button->GetComponent<platform::RectTransform>()->screenRect().center();
        GameObject* top = platform::EventSystem::RaycastTop(p);
        EXPECT_TRUE(top && top->transform()->IsChildOf(button->transform()))
            << "something covers " << button->name() << ": " << (top ? top->name() : std::string("nothing"));
        return p;
    }
    // Press and release sampled in the same frame.
    void quickTap(Vector2 p) {
        platform::input_feed::pointerDown(p);
        platform::input_feed::pointerUp(p);
        world->frame(kFrame);
    }
    void tap(Vector2 p) {
        platform::input_feed::pointerDown(p);
        world->frame(kFrame);
        platform::input_feed::pointerUp(p);
        world->frame(kFrame);
    }
    // A point on the menu that no element covers.
    static Vector2 openTrack() {
        const Vector2 size(static_cast<float>(platform::Screen::width()),
                           static_cast<float>(platform::Screen::height()));
        for (float y = 0.3f; y < 0.8f; y += 0.05f)
            for (float x = 0.2f; x < 0.8f; x += 0.1f)
                if (!platform::EventSystem::IsPointerOverGameObject(Vector2(size.x * x, size.y * y)))
                    return Vector2(size.x * x, size.y * y);
        ADD_FAILURE() << "the menu covers the whole track";
        return Vector2(0.f);
    }
    // The styled button below `root` whose caption is `label`.
    static GameObject* labelled(const platform::Ref<GameObject>& root, const std::string& label) {
        if (!root) return nullptr;
        std::vector<ButtonScript*> buttons;
        root->GetComponentsInChildren<ButtonScript>(buttons, true);
        for (ButtonScript* b : buttons)
            if (b->button.text == label) return b->gameObject();
        return nullptr;
    }
    // The object called `name` below `root`.
    static GameObject* named(const platform::Ref<GameObject>& root, const std::string& name) {
        if (!root) return nullptr;
        std::vector<platform::Transform*> all;
        root->GetComponentsInChildren<platform::Transform>(all, true);
        for (platform::Transform* t : all)
            if (t->gameObject()->name() == name) return t->gameObject();
        return nullptr;
    }
    // Wins a level at `level` - 1 and continues from its win panel.
    void winInto(int level) {
        Values::currentLevel = level - 1;
        SA::StartGame();
        frames(10);
        SA::End(true, 0.f);
        platform::Transform* panel = GameScript::scr->currentVersion.winPanel->transform();
        GameObject* cont = panel->Find("Buttons/Continue")->gameObject();
        GameObject* refuse = panel->Find("Buttons/Claim/NoThanks")->gameObject();
        GameObject* buttons = panel->Find("Buttons")->gameObject();
        ASSERT_TRUE(runUntil([buttons] { return buttons->activeInHierarchy(); }, 400));
        frames(2);  // the offer for this level is chosen as it starts
        ASSERT_TRUE(runUntil(
            [cont, refuse] { return cont->activeInHierarchy() || refuse->activeInHierarchy(); }, 800));
        frames(40);
        tap(middle(cont->activeInHierarchy() ? cont : refuse));
    }
};
}  // namespace

TEST(ScreenTaps, AQuickTapOnAClosingButtonReturnsToTheMenuAndStartsNothing) {
    struct Case {
        const char* name;
        std::function<void()> before;               // state for the scene
        std::function<void(Game&)> open;            // brings the screen up
        std::function<GameObject*(Game&)> closing;  // the button that closes it
    };
    auto screen = [](const platform::Ref<GameObject> CanvasChecker::*s) {
        return [s] { return CanvasChecker::scr.get()->*s; };
    };
    const Case cases[] = {
        {"the settings screen's BACK", [] {}, [](Game&) { StaticObjects::scr->OpenSettings(); },
         [screen](Game&) { return Game::labelled(screen(&CanvasChecker::settings)(), "BACK"); }},
        {"the map's BACK", [] { Values::currentLevel = 6; }, [](Game&) { StaticObjects::scr->OpenMap(); },
         [screen](Game&) { return Game::labelled(screen(&CanvasChecker::map)(), "BACK"); }},
        {"the rate-us panel's LATER",
         [] {
             RateUsScript::winOnce = true;
             Values::currentLevel = 1;
         },
         [](Game&) {}, [screen](Game&) { return Game::labelled(screen(&CanvasChecker::rate)(), "LATER"); }},
        {"the rate-us panel's RATE after a star",
         [] {
             RateUsScript::winOnce = true;
             Values::currentLevel = 1;
         },
         [](Game& g) {
             for (StarScript* s : platform::FindObjectsOfType<StarScript>())
                 if (s->id == 3) g.tap(Game::middle(s->gameObject()));
         },
         [screen](Game&) { return Game::labelled(screen(&CanvasChecker::rate)(), "RATE"); }},
        {"the shop's close", [] {}, [](Game&) { StaticObjects::scr->OpenShop(); },
         [screen](Game&) { return Game::named(screen(&CanvasChecker::shop)(), "Close"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g(c.before);
        c.open(g);
        g.frames(30);  // the screen's pop-in settles
        ASSERT_FALSE(Game::onMenu()) << "the screen did not open";
        GameObject* button = c.closing(g);
        ASSERT_NE(button, nullptr);
        const Vector2 p = Game::middle(button);
        g.quickTap(p);
        EXPECT_TRUE(Game::onMenu()) << "the button did not close its screen";
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_FALSE(SA::Hide::isGame) << "the closing tap started the level, frame " << frame;
            g.frames(1);
        }
        EXPECT_TRUE(Game::onMenu());
        // The menu is whole, and a tap of its own on the open track starts the run.
        g.tap(Game::openTrack());
        EXPECT_TRUE(SA::Hide::isGame);
    }
}

TEST(ScreenTaps, AQuickTapOnTheChestRoomsExitOpensNoChestAndStartsNoRun) {
    Game g([] { RateUsScript::rated = true; });  // the next menu opens without the prompt
    g.winInto(4);
    ASSERT_TRUE(g.runUntil([] { return ChestScript::scr && Game::shown(CanvasChecker::scr->gift); }, 60));
    g.frames(30);
    ChestScript& room = *ChestScript::scr;
    ASSERT_TRUE(Game::shown(room.objButtonExit)) << "no keys: the way out shows";
    Values::key = 1;  // a key in hand: a chest tapped through the exit would open
    const int level = Values::currentLevel;
    g.quickTap(Game::middle(room.objButtonExit.get()));
    EXPECT_EQ(Values::key, 1);
    for (ChestObject* c : platform::FindObjectsOfType<ChestObject>()) EXPECT_FALSE(c->opened());
    EXPECT_EQ(ChestScript::chestRoomEnter, 1);
    ASSERT_TRUE(g.runUntil(
        [] { return !Values::levelCompleted.has_value() && Game::settled() && Game::onMenu(); }, 300))
        << "the next level's menu never showed";
    g.frames(3);
    EXPECT_FALSE(SA::Hide::isGame);
    EXPECT_EQ(Values::currentLevel, level);
}
