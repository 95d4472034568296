// The shop in the real window, played with the pointer: open it from the menu, buy the page's one
// skin left for coins, close it, start the level, and see the crowd run in the new colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "desktop_test_support.h"
#include "engine/input_feed.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "frame/static_objects.h"
#include "meta/shop_data.h"
#include "meta/shop_script.h"
#include "platform/canvas.h"
#include "platform/render.h"
#include "run/player_script.h"
#include "state/sa.h"
#include "state/values.h"
#include "ui_kit/sa_effects.h"

using desktop_test::DrawingWindow;
using desktop_test::Rgb;
using platform::Vector3;
using StandardAssets::Values;
using SV = ShopScript::ShopValues;

namespace {
// A press and a release on the middle of `button`, which must be what the pointer hits there.
void click(DrawingWindow& w, platform::GameObject* button) {
    // A failed ASSERT leaves only this helper, not the calling test, which goes on to its next
    // line.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->activeInHierarchy()) << button->name();
    const platform::Rect r = button->GetComponent<platform::RectTransform>()->screenRect();
    const platform::Vector2 p(r.x + r.width / 2, r.y + r.height / 2);
    platform::GameObject* top = platform::EventSystem::RaycastTop(p);
    // The hit may be a graphic nested in the button, such as its caption, so ancestry is checked
    // rather than identity.
    ASSERT_TRUE(top && top->transform()->IsChildOf(button->transform()))
        << "something covers " << button->name() << ": " << (top ? top->name() : std::string("nothing"));
    platform::input_feed::pointerDown(p);
    // A frame runs between press and release, so the game sees them as two separate states of the
    // pointer.
    w.run(1);
    platform::input_feed::pointerUp(p);
    w.run(1);
}
// Gives null for an empty root or a path that is not found; click then reports it through its
// first assertion.
platform::GameObject* below(const platform::Ref<platform::GameObject>& root, const char* path) {
    platform::Transform* t = root ? root->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}
// The lead of 70 over both other channels keeps white, grey and yellow out. No pixel can be both
// red and blue by these two tests, since each needs its own channel to be the larger.
bool red(Rgb c) {
    return c.r > c.g + 70 && c.r > c.b + 70;
}
bool blue(Rgb c) {
    return c.b > c.r + 60 && c.b > c.g + 25;
}
}  // namespace

TEST(ShopWindow, BuyingASkinWithPointerClicksDressesTheRunningCrowdInIt) {
    BRAVADA_NEED_WINDOW(w);
    fakes::Services services;
    platform::screen::setSize(w->width, w->height);
    // A player on level 2 who owns the first page but Red, with exactly its price.
    Values::currentLevel = 1;
    Values::coins = 1300;
    // With the other skins owned, Red is the only one the roulette can give, so the outcome is
    // certain despite the random draw.
    for (const char* s : {"Blue", "Green", "Yellow", "Orange", "Pink", "Purple", "Cyan", "Sailor"})
        SV::skins[s] = true;
    SV::skins["Red"] = false;
    // Blue is worn at the start, so blue figures in the final picture would mean that the purchase
    // did not reach the crowd.
    SV::select["Skin"] = std::string("Blue");
    SV::preSelect["Skin"] = std::nullopt;
    // The values are saved before the game state is reset; the coin check after loading confirms
    // that the 1300 came through.
    StandardAssets::SA::Hide::Save();
    fakes::resetGameState();

    auto world = std::make_unique<platform::World>();
    ASSERT_TRUE(world->loadSceneNow(0));
    // The pointers are tested before they are followed, as this is also called while the scene is
    // still loading. An unfinished fade counts as not ready.
    auto menuReady = [] {
        auto* screens = StandardAssets::CanvasChecker::scr.get();
        return platform::scenes::activeSceneIndex() == 1 && screens && screens->menu->activeInHierarchy() &&
               StandardAssets::Fade::scr && !StandardAssets::Fade::scr->animate && PlayerScript::scr;
    };
    // Steps the world directly for at most 900 frames, 15 seconds of game time, and stops as soon
    // as the menu is ready.
    for (int i = 0; i < 900 && !menuReady(); ++i) world->frame(1.f / 60.f);
    ASSERT_TRUE(menuReady()) << "the menu did not come up";
    ASSERT_EQ(Values::coins, 1300);
    w->run(30);

    click(*w, ShopData::scr->menuShopButton.get());
    w->run(40);
    ShopScript* shop = ShopScript::scr.get();
    ASSERT_TRUE(StandardAssets::CanvasChecker::scr->shop->activeInHierarchy());
    ASSERT_NE(shop->currentPage, nullptr);
    // The price equals the coins held, so the purchase must leave exactly 0.
    EXPECT_EQ(shop->currentPage->nowCosts, 1300);
    click(*w, shop->currentPage->buyButton.get());
    EXPECT_EQ(Values::coins, 0);
    w->run(240);  // the roulette
    // The skin is checked only once the roulette has ended; 240 frames must be enough for that.
    ASSERT_FALSE(shop->randomEffect);
    EXPECT_TRUE(SV::skins.get("Red", false));
    EXPECT_EQ(SV::select.get("Skin"), std::optional<std::string>("Red"));
    click(*w, below(ShopData::scr->shop->gameObject(), "Close"));
    w->run(30);
    ASSERT_TRUE(StandardAssets::CanvasChecker::scr->menu->activeInHierarchy());

    const platform::Vector2 finger(w->width * 0.5f, w->height * 0.4f);
    ASSERT_EQ(platform::EventSystem::RaycastTop(finger), nullptr) << "the tap would land on the interface";
    // The finger stays down until the pixels have been counted, so the crowd is still under way in
    // the sampled frame.
    platform::input_feed::pointerDown(finger);
    w->run(90);
    ASSERT_TRUE(StandardAssets::SA::Hide::isGame) << "the tap did not start the run";
    // The crowd's part of the screen, as the camera sees it: red figures, no blue ones.
    const platform::Camera& cam = *platform::Camera::main();
    const PlayerScript& p = *PlayerScript::scr;
    // The bounds start inside out, so the first projected corner replaces all four.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
    for (int i = 0; i < 8; ++i) {
        // The three bits of `i` pick one corner of the box around the crowd: 5, binary 101, takes
        // the largest x, the ground and the largest z. The 0.4 margin makes room for the figures'
        // width.
        const Vector3 c(i & 1 ? p.maxX + 0.4f : p.minX - 0.4f, i & 2 ? 1.4f : 0.f,
                        i & 4 ? p.maxZ + 0.4f : p.minZ - 0.4f);
        const Vector3 s = cam.WorldToScreenPoint(c);
        x0 = std::min(x0, static_cast<int>(s.x));
        y0 = std::min(y0, static_cast<int>(s.y));
        // The upper bounds are exclusive in the loops below: a corner at 100.7 gives 101, so pixel
        // 100 is still counted.
        x1 = std::max(x1, static_cast<int>(s.x) + 1);
        y1 = std::max(y1, static_cast<int>(s.y) + 1);
    }
    int reds = 0, blues = 0;
    // Clamped to the window, because the crowd's box may reach past its edges.
    for (int y = std::max(0, y0); y < std::min(w->height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(w->width, x1); ++x) {
            reds += red(w->at(x, y));
            blues += blue(w->at(x, y));
        }
    platform::input_feed::pointerUp(finger);
    EXPECT_GT(reds, 80) << "the crowd does not run in red";
    // A share rather than zero leaves room for stray bluish pixels: 200 reds allow up to 49 blues.
    EXPECT_LT(blues, reds / 4) << "the crowd still runs in the old blue";
    world.reset();
}

TEST(ShopWindow, ThePadlockOfALockedWhiteSkinStandsOutFromItsFace) {
    BRAVADA_NEED_WINDOW(w);
    fakes::Services services;
    platform::screen::setSize(w->width, w->height);
    Values::currentLevel = 1;  // Sailor, the white skin of the first page, is still locked
    auto world = std::make_unique<platform::World>();
    ASSERT_TRUE(world->loadSceneNow(0));
    // Unlike the test above, this does not wait for the player, since no run is started here.
    auto menuReady = [] {
        auto* screens = StandardAssets::CanvasChecker::scr.get();
        return platform::scenes::activeSceneIndex() == 1 && screens && screens->menu->activeInHierarchy() &&
               StandardAssets::Fade::scr && !StandardAssets::Fade::scr->animate;
    };
    for (int i = 0; i < 900 && !menuReady(); ++i) world->frame(1.f / 60.f);
    ASSERT_TRUE(menuReady()) << "the menu did not come up";
    w->run(30);
    click(*w, ShopData::scr->menuShopButton.get());
    w->run(40);
    ShopScript::Skin* sailor = ShopScript::scr->GetSkin("Sailor");
    ASSERT_TRUE(sailor && sailor->button);
    platform::Image* lock = sailor->button->imgIconLocked.get();
    // The lock must really be showing; otherwise the dark pixels counted below would belong to
    // something else.
    ASSERT_TRUE(lock && lock->enabled() && lock->gameObject()->activeInHierarchy());
    const platform::Rect r = lock->rectTransform()->screenRect();
    // The face behind the lock is near white; the lock must draw pixels a player can tell from it.
    const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
    const int x1 = static_cast<int>(r.x + r.width), y1 = static_cast<int>(r.y + r.height);
    int dark = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb c = w->at(x, y);
            // Dark means a channel average below 120: 100, 110, 140 adds up to 350 and counts,
            // while near white at over 700 does not.
            dark += c.r + c.g + c.b < 3 * 120;
        }
    // More than a tenth of the lock's rectangle must be dark: for 30 by 30 pixels, at least 91 of
    // 900.
    EXPECT_GT(dark, (x1 - x0) * (y1 - y0) / 10) << "the padlock is lost on the white face";
    world.reset();
}
