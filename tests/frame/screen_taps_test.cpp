// Taps that close a screen belong to that screen: in the real game scene, headless, a press and
// release in one frame (a fast click, a touchpad tap) on a closing button returns to the menu and
// does not start the level under it, then or in the frames after; the next tap on the track does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/static_objects.h"
#include "meta/chest_script.h"
#include "meta/game_scene.h"
#include "meta/rate_us_script.h"
#include "meta/star_script.h"
#include "platform/canvas.h"
#include "state/sa.h"
#include "state/settings.h"
#include "state/values.h"
#include "ui_kit/button.h"
#include "ui_kit/sa_effects.h"

using platform::GameObject;
using platform::Vector2;
using namespace StandardAssets;

namespace {
// The shipped game with the adventure map on.
class Game : public meta_test::GameScene {
  public:
    explicit Game(const std::function<void()>& setup = [] {})
        : GameScene([&setup] {
              Settings::adventure = true;
              setup();
          }) {}

    static bool onMenu() { return CanvasChecker::scr && shown(CanvasChecker::scr->menu); }

    // Press and release sampled in the same frame.
    void quickTap(Vector2 p) {
        platform::input_feed::pointerDown(p);
        platform::input_feed::pointerUp(p);
        world->frame(meta_test::kFrame);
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
             RateUsScript::rated = false;
             RateUsScript::winOnce = true;
             Values::currentLevel = 1;
         },
         [](Game&) {}, [screen](Game&) { return Game::labelled(screen(&CanvasChecker::rate)(), "LATER"); }},
        {"the rate-us panel's RATE after a star",
         [] {
             RateUsScript::rated = false;
             RateUsScript::winOnce = true;
             Values::currentLevel = 1;
         },
         [](Game& g) {
             for (StarScript* s : platform::FindObjectsOfType<StarScript>())
                 if (s->id == 3) g.tap(s->gameObject());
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
        g.tapAt(Game::openTrack());
        EXPECT_TRUE(SA::Hide::isGame);
    }
}

TEST(ScreenTaps, AQuickTapOnTheChestRoomsExitOpensNoChestAndStartsNoRun) {
    Game g([] { Values::currentLevel = 3; });  // the next menu opens without the rate-us prompt
    g.winAndContinue();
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
