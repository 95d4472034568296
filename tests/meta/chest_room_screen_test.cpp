// The chest room as the player meets it after a fourth won level, at a phone's and a tablet's shape:
// the coin pill and the target stand clear of the chests, and a target reached shows the skin won
// on a display of its own.
#include <gtest/gtest.h>

#include <string>

#include "game_scene.h"
#include "meta/chest_script.h"
#include "meta/skin_builder.h"
#include "platform/canvas.h"
#include "platform/render.h"
#include "state/values.h"
#include "ui_kit/button.h"

using meta_test::GameScene;
using platform::GameObject;
using platform::Vector2;
using StandardAssets::Values;

namespace {
// Wins level 4 and leaves its win panel, which opens the chest room.
void enterChestRoom(GameScene& g) {
    // A fatal assertion inside winAndContinue leaves only that function, so this helper still goes
    // on to wait for the room, and its own assertion then reports that the room never came.
    g.winAndContinue();
    // The wait lasts at most 120 frames, two seconds of game time. The script pointer is tested
    // first because it may be null until the room exists.
    ASSERT_TRUE(
        g.runUntil([] { return ChestScript::scr && GameScene::shown(ChestScript::scr->gameObject()); }, 120));
    // Another half second of frames runs before a caller reads screen rectangles or taps.
    g.frames(30);
}
platform::Rect box(const GameObject* g) {
    // A missing element fails the test here, and the one-pixel rectangle off the screen lets the
    // caller carry on without touching a null pointer.
    if (!g) {
        ADD_FAILURE() << "an element is missing";
        return platform::Rect{-100.f, -100.f, 1.f, 1.f};
    }
    return g->GetComponent<platform::RectTransform>()->screenRect();
}
// A chest the pointer would hit somewhere in the rectangle, sampled on a grid.
ChestObject* chestUnder(const platform::Rect& r) {
    // Nine columns by five rows, edges included: on a pill 160 wide the columns stand 20 apart.
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 4; ++j) {
            const Vector2 p(r.x + r.width * static_cast<float>(i) / 8.f,
                            r.y + r.height * static_cast<float>(j) / 4.f);
            for (ChestObject* c : platform::FindObjectsOfType<ChestObject>())
                if (c->UnderPointer(p)) return c;
        }
    return nullptr;
}
// A tap on the chest as the player sees it.
void tapChest(GameScene& g, ChestObject* c) {
    // The aim is half a unit above the chest's origin, projected through the room's own camera
    // into screen pixels.
    const platform::Vector3 s = ChestScript::scr->cam->WorldToScreenPoint(c->transform()->position() +
                                                                          platform::Vector3(0.f, 0.5f, 0.f));
    const Vector2 p(s.x, s.y);
    // Confirms the aim before pressing, so a miss is reported under the chest's name and not as a
    // later count of stars.
    ASSERT_TRUE(c->UnderPointer(p)) << c->gameObject()->name();
    platform::input_feed::pointerDown(p);
    g.frames(1);
    platform::input_feed::pointerUp(p);
    g.frames(1);
}
}  // namespace

TEST(ChestRoomScreen, TheCoinPillAndTheTargetStandClearOfTheChests) {
    struct Size {
        int w, h;
    };
    // One narrow shape, 9:16, and one wide, 3:4. Each gets its own scene, because the size is set
    // before the scene loads.
    for (const Size sz : {Size{720, 1280}, Size{900, 1200}}) {
        SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
        GameScene g([] { Values::currentLevel = 3; }, sz.w, sz.h);
        enterChestRoom(g);
        const platform::Rect pill = box(GameScene::at("GiftScreen", "Room/CoinBar"));
        const platform::Rect target = box(GameScene::at("GiftScreen", "Room/Target"));
        const platform::Rect caption = box(GameScene::at("GiftScreen", "Room/Caption"));
        EXPECT_EQ(chestUnder(pill), nullptr) << "the coin pill covers a chest";
        EXPECT_EQ(chestUnder(target), nullptr) << "the target covers a chest";
        // A gap on one axis is enough, and touching edges pass: a caption ending at x 300 allows a
        // pill starting at 300.
        EXPECT_TRUE(pill.yMin() >= caption.yMax() || pill.xMin() >= caption.xMax())
            << "the pill covers the caption";
        EXPECT_TRUE(pill.xMax() <= platform::Screen::width() && pill.yMax() <= platform::Screen::height());
    }
}

TEST(ChestRoomScreen, AReachedTargetShowsTheSkinWonAloneAndClosingItGivesTheRoomBack) {
    GameScene g([] { Values::currentLevel = 3; });
    enterChestRoom(g);
    ChestScript& room = *ChestScript::scr;
    ASSERT_NE(room.currentObject, nullptr);
    // Copied before any chest is opened, so the later checks compare with the target as it stood
    // on entry.
    const std::string target = room.currentObject->skinName;
    ASSERT_EQ(room.currentObject->needStar, 2);  // the first visit's two stars reach it
    g.rewardedReady = true;
    g.frames(2);
    g.tap(room.haveNotObj.get());  // "+2 KEYS"
    g.payAdvert();
    g.frames(2);
    // The two keys pay for the two chests tapped below, whose stars meet the target's need of two.
    ASSERT_EQ(Values::key, 2);
    std::vector<ChestObject*> chests = platform::FindObjectsOfType<ChestObject>();
    ASSERT_GE(chests.size(), 2u);
    tapChest(g, chests[0]);
    tapChest(g, chests[1]);
    g.frames(20);
    ASSERT_TRUE(GameScene::shown(room.objUnlockSkin.get())) << "the target was not reached";
    EXPECT_TRUE(ShopScript::ShopValues::skins.get(target, false));
    ASSERT_NE(room.showUnlocked.get(), nullptr) << "the display has no portrait";
    ASSERT_NE(room.showUnlocked->txtName.get(), nullptr) << "the display names no skin";
    // Joining the names of all active portraits checks two things at once: none active gives an
    // empty string, and a second one makes the string longer than the target's name.
    std::string shown;
    for (auto& r : room.showUnlocked->skinValues)
        if (SkinValue* v = r.get(); v && v->gameObject()->activeSelf()) shown += v->skinName;
    EXPECT_EQ(shown, target) << "the display does not show the skin won";
    EXPECT_EQ(room.showUnlocked->txtName->text, SkinCatalogue::DisplayName(target));
    GameObject* great = GameScene::at("GiftScreen", "Unlocked/Close");
    // Looks at the visible buttons inside the room, leaving out the close button itself.
    for (const auto* b : platform::FindObjectsOfType<StandardAssets::ButtonScript>())
        if (b->gameObject() != great && GameScene::shown(b->gameObject()) &&
            b->gameObject()->transform()->IsChildOf(room.transform())) {
            const platform::Rect a = box(great), o = box(b->gameObject());
            // Two rectangles overlap only when their ranges cross on both axes. With strict
            // comparisons, spans of 100 to 300 and 300 to 500 merely touch and pass.
            EXPECT_FALSE(a.xMin() < o.xMax() && o.xMin() < a.xMax() && a.yMin() < o.yMax() &&
                         o.yMin() < a.yMax())
                << "GREAT lies over " << b->gameObject()->name();
        }
    // While the display is up, the advert offer and the exit are hidden; closing it must bring
    // both back.
    EXPECT_FALSE(GameScene::shown(room.haveNotObj.get()));
    EXPECT_FALSE(GameScene::shown(room.objButtonExit.get()));
    g.tap(great);
    EXPECT_FALSE(GameScene::shown(room.objUnlockSkin.get()));
    EXPECT_TRUE(GameScene::shown(room.haveNotObj.get())) << "no keys and chests left: the offer comes back";
    EXPECT_TRUE(GameScene::shown(room.objButtonExit.get()));
}
