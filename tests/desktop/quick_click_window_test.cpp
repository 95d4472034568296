// Fast clicks in the real window: the mouse button pressed and released between two frames, as a
// touchpad tap or a quick click arrives. The events go through the window's own event queue and input
// mapping, so the game sees what a player's click gives it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "desktop_test_support.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "frame/flow.h"
#include "frame/initialize.h"
#include "frame/static_objects.h"
#include "level_end/end_fixture.h"
#include "platform/canvas.h"
#include "platform/render.h"
#include "state/sa.h"
#include "ui_kit/button.h"

using desktop_test::DrawingWindow;
using platform::GameObject;
using platform::Vector2;
using namespace StandardAssets;

namespace {
// Queues a press and its release at a screen point (pixels, origin bottom left) for the next poll.
void quickClick(DrawingWindow& w, Vector2 screen) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    w.window.windowSize(ww, wh);
    w.window.drawableSize(dw, dh);
    // Mouse events carry window points with y running down, so the pixels are scaled and y is
    // flipped. With a 360x640 window drawn at 720x1280, the screen point (180, 960) becomes x = 90
    // and y = (1280 - 960) * 640 / 1280 = 160.
    const int x = static_cast<int>(screen.x * static_cast<float>(ww) / static_cast<float>(dw));
    const int y = static_cast<int>((static_cast<float>(dh) - screen.y) * static_cast<float>(wh) /
                                   static_cast<float>(dh));
    // Both events are queued before any frame runs, which is what puts press and release into the
    // same poll. SDL copies an event when it is pushed, so the local one may go out of scope.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
}
// The centre is in screen pixels, the space quickClick expects. The object must have a
// RectTransform.
Vector2 middle(GameObject* g) {
    return g->GetComponent<platform::RectTransform>()->screenRect().center();
}
// Returns the first button under the root with exactly this text, or null when the root is empty
// or nothing matches. Inactive children are searched too, so a caller about to click must check
// that the result is active.
GameObject* labelled(const platform::Ref<GameObject>& root, const std::string& label) {
    if (!root) return nullptr;
    std::vector<ButtonScript*> buttons;
    root->GetComponentsInChildren<ButtonScript>(buttons, true);
    for (ButtonScript* b : buttons)
        if (b->button.text == label) return b->gameObject();
    return nullptr;
}
// An empty reference counts as not shown, and so does an object whose parent is inactive.
bool shown(const platform::Ref<GameObject>& g) {
    return g && g->activeInHierarchy();
}
}  // namespace

// Searches transforms instead of buttons, so it matches an object by its name whether or not it
// has a label. As with labelled, the result may be inactive or null.
GameObject* named(const platform::Ref<GameObject>& root, const std::string& name) {
    if (!root) return nullptr;
    std::vector<platform::Transform*> all;
    root->GetComponentsInChildren<platform::Transform>(all, true);
    for (platform::Transform* t : all)
        if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
}

TEST(QuickClickWindow, AFastClickThatClosesAScreenLeavesTheMenuUntilTheTrackIsClicked) {
    BRAVADA_NEED_WINDOW(w);
    // Each case pairs the call that opens a screen with a lookup for the button that closes it.
    // The lookup is a function because the button can only be found once the case's own scene is
    // loaded.
    struct Case {
        const char* name;
        void (StaticObjects::*open)();
        std::function<GameObject*(CanvasChecker&)> closing;
    };
    const Case cases[] = {
        {"the settings' BACK", &StaticObjects::OpenSettings,
         [](CanvasChecker& c) { return labelled(c.settings, "BACK"); }},
        {"the shop's close", &StaticObjects::OpenShop,
         [](CanvasChecker& c) { return named(c.shop, "Close"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Services and world are new for each case, so one screen's state cannot leak into the
        // next. The world, declared later, is destroyed first.
        fakes::Services services;
        platform::World world;
        Initialize::scriptExists = true;
        ASSERT_TRUE(world.loadSceneNow(1));
        w->run(60);
        CanvasChecker* screens = CanvasChecker::scr.get();
        ASSERT_TRUE(screens && shown(screens->menu));
        (StaticObjects::scr.get()->*c.open)();
        w->run(30);
        ASSERT_FALSE(shown(screens->menu));
        GameObject* button = c.closing(*screens);
        ASSERT_TRUE(button && button->activeInHierarchy());
        const Vector2 at = middle(button);
        GameObject* top = platform::EventSystem::RaycastTop(at);
        // The topmost hit may be a child of the button, such as its picture or text. Anything else
        // on top would take the click and make the checks below meaningless.
        ASSERT_TRUE(top && top->transform()->IsChildOf(button->transform()))
            << "the button is under the pointer";
        quickClick(*w, at);
        // A single frame must handle press and release together and bring the menu back.
        w->run(1);
        EXPECT_TRUE(shown(screens->menu)) << "the button closed its screen";
        // Ten more frames give a leftover of the same click time to start the level, so a late
        // start is caught as well as an immediate one.
        w->run(10);
        EXPECT_FALSE(SA::Hide::isGame) << "the click that closed the screen started the level";
        EXPECT_TRUE(shown(screens->menu));
        // A click of its own on the open track starts the run.
        const Vector2 track(static_cast<float>(w->width) * 0.5f, static_cast<float>(w->height) * 0.55f);
        // Nothing in the interface may lie under this point, otherwise the click would go there
        // and not to the track.
        ASSERT_EQ(platform::EventSystem::RaycastTop(track), nullptr);
        quickClick(*w, track);
        w->run(2);
        EXPECT_TRUE(SA::Hide::isGame);
    }
}

TEST(QuickClickWindow, FastClicksAloneWinTheFinalFight) {
    BRAVADA_NEED_WINDOW(w);
    end_fixture::EndSection s;
    s.crowd(3);  // nine punches needed
    s.reachEnd();
    // Clicks are held back until the merge is over. The limit of 600 frames turns a merge that
    // hangs into a failure instead of an endless loop.
    for (int i = 0; i < 600 && s.player->fusion; ++i) w->run(1);
    ASSERT_FALSE(s.player->fusion) << "the merge never finished";
    const Vector2 track(static_cast<float>(w->width) * 0.5f, static_cast<float>(w->height) * 0.45f);
    // Thirty clicks leave room beyond the nine punches needed, and the loop stops as soon as the
    // health is used up.
    for (int click = 0; click < 30 && s.end().boy.health > 0.f; ++click) {
        quickClick(*w, track);
        w->run(1);
        // One frame after the click a punch must be under way. Health at zero is accepted too,
        // since the fight may already be decided by then.
        EXPECT_TRUE(s.end().isPunching || s.end().boy.health <= 0.f) << "click " << click << " did not punch";
        // Waiting for the punch to end gives every click a punch of its own, so none falls into
        // the previous one.
        for (int i = 0; i < 600 && s.end().isPunching; ++i) w->run(1);
        ASSERT_FALSE(s.end().isPunching) << "the punch never ended";
    }
    EXPECT_LE(s.end().boy.health, 0.f);
    // The ending plays out after the last hit, so it gets up to 1800 frames, 30 seconds at 60
    // frames a second.
    for (int i = 0; i < 60 * 30 && !s.end().oneEnd; ++i) w->run(1);
    EXPECT_TRUE(s.end().oneEnd) << "the fight never ended";
}
