// The shop as the player meets it in the shipped game: opened from the menu's SKINS button, its
// coin offer counted into the counter as the coins land, its badge, which tabs it shows, its layout
// at a phone's and a tablet's shape, what it says of a skin, and the pop of a purchase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_scene.h"
#include "meta/alert_script.h"
#include "meta/coin_text.h"
#include "meta/shop_data.h"
#include "meta/shop_script.h"
#include "meta/skin_builder.h"
#include "meta/skin_button.h"
#include "platform/canvas.h"
#include "state/settings.h"
#include "state/values.h"
#include "ui_kit/button.h"

using meta_test::GameScene;
using platform::GameObject;
using StandardAssets::Values;

namespace {
// Opens the shop with a tap on the menu's SKINS button.
void openShop(GameScene& g) {
    g.tap(ShopData::scr->menuShopButton.get());
    g.frames(30);
    // A fatal assertion in a helper only leaves the helper, so the calling test goes on to its
    // next line even when the shop stayed shut.
    ASSERT_TRUE(GameScene::shown(StandardAssets::CanvasChecker::scr->shop.get())) << "the shop did not open";
}
std::string counter() {
    CoinText* c = CoinText::scr.get();
    // With no counter on the scene the result is a marker text that matches no number, so a
    // comparison fails with a readable message instead of a null access.
    return c && c->txt ? c->txt->text : std::string("<no counter>");
}
bool overlap(const platform::Rect& a, const platform::Rect& b) {
    // The comparisons are strict, so boxes that merely share an edge do not overlap: spans 0 to 10
    // and 10 to 20 fail at 10 < 10.
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}
platform::Rect box(const GameObject* g) {
    if (!g) {
        // ADD_FAILURE marks the test as failed without leaving the function, so a box must still
        // be returned and the caller's other checks can run.
        ADD_FAILURE() << "an element is missing";
        return platform::Rect{-100.f, -100.f, 1.f, 1.f};
    }
    return g->GetComponent<platform::RectTransform>()->screenRect();
}
GameObject* shopAt(const char* path) {
    // Paths are given relative to the Shop object: "Close" looks up "Shop/Close" on the
    // ShopScreen. The joined string lives until the end of the statement, long enough for the
    // call.
    return GameScene::at("ShopScreen", (std::string("Shop/") + path).c_str());
}
SkinButton* buttonOf(const char* skin) {
    ShopScript::Skin* s = ShopScript::scr->GetSkin(skin);
    return s ? s->button.get() : nullptr;
}
// The skin the shop's preview shows: its one active portrait.
std::string previewed() {
    std::string shown;
    if (!ShopScript::scr->show) return shown;
    // The names of all active portraits are joined, so two shown at once give a text such as
    // "BlueCyan" that equals neither name. Comparing with one name therefore also proves that no
    // second portrait is on.
    for (auto& r : ShopScript::scr->show->skinValues)
        if (SkinValue* v = r.get(); v && v->gameObject()->activeSelf()) shown += v->skinName;
    return shown;
}
std::string shopText(const char* path) {
    GameObject* g = shopAt(path);
    platform::Text* t = g ? g->GetComponent<platform::Text>() : nullptr;
    return t ? t->text : std::string("<no text>");
}
}  // namespace

// The saved total and the text on screen are followed separately: the payout raises the total at
// once, while the text may only climb as the coins land.
TEST(ShopScreen, ThePlus300CounterCountsUpAsTheCoinsLandAndNotBefore) {
    GameScene g([] {
        Values::currentLevel = 2;
        Values::coins = 1000;
    });
    openShop(g);
    g.rewardedReady = true;
    g.frames(2);  // the offer's button lights up once an advert is ready
    g.tap(GameScene::at("ShopScreen", "Shop/Money"));
    ASSERT_FALSE(g.calls.empty());
    ASSERT_EQ(g.calls.back().op, "ShowRewardedAd");
    g.payAdvert();
    EXPECT_EQ(Values::coins, 1300);
    EXPECT_EQ(counter(), "1000") << "the counter jumped before any coin landed";
    std::vector<std::string> seen{counter()};
    // -1 means the total has not been seen yet. The loop stops at the first frame that shows 1300,
    // or gives up after 240 frames.
    int framesToTotal = -1;
    for (int f = 1; f <= 240 && framesToTotal < 0; ++f) {
        g.frames(1);
        // Only changes are recorded, and the starting text is already in the list, so the four
        // entries asked for below mean at least three steps.
        if (counter() != seen.back()) seen.push_back(counter());
        if (counter() == "1300") framesToTotal = f;
    }
    ASSERT_GT(framesToTotal, 0) << "the counter never showed the new total";
    // At 60 frames a second, 45 frames are the 0.75 s of the first flight.
    EXPECT_GE(framesToTotal, 45) << "the total showed before the first coin's 0.75 s flight ended";
    EXPECT_GE(seen.size(), 4u) << "the counter did not count up in steps";
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(std::stoi(seen[i]), std::stoi(seen[i - 1]));
}

TEST(ShopScreen, OpeningTheShopPutsItsBadgeAwayForTheRestOfTheScene) {
    GameScene g([] {
        Values::currentLevel = 2;
        Values::coins = 5000;  // a random skin is affordable
    });
    GameObject* badge = GameScene::at("MenuScreen", "MenuRoot/Menu/ShopButton/Alert");
    ASSERT_NE(badge, nullptr);
    // The same image is kept and checked again after the shop closes. The badge is judged by the
    // image's enabled flag, not by whether its object is active.
    platform::Image* picture = badge->GetComponent<platform::Image>();
    EXPECT_TRUE(picture->enabled()) << "an affordable skin shows no badge";
    openShop(g);
    g.tap(GameScene::at("ShopScreen", "Shop/Close"));
    // The wait lets the menu return and also gives a badge that would light up again the time to
    // do so.
    g.frames(60);
    ASSERT_TRUE(GameScene::shown(StandardAssets::CanvasChecker::scr->menu.get()));
    EXPECT_FALSE(picture->enabled()) << "the badge came back after the shop was seen";
    EXPECT_TRUE(AlertScript::scr->see);
}

TEST(ShopScreen, TheSpecialTabShowsOnlyOnceTheAdventureMapIsReachedAndTheTabsNeverOverlap) {
    struct Case {
        bool adventure;
        int level;
        bool special;
    };
    // Both conditions are needed: the setting off at level 5 and the setting on at level 1 each
    // leave three tabs. The exact level between 1 and 5 is not pinned down here.
    const Case cases[] = {{false, 5, false}, {true, 1, false}, {true, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("adventure ") + (c.adventure ? "on" : "off") + ", level " +
                     std::to_string(c.level));
        GameScene g([&c] { Values::currentLevel = c.level; });
        // Assigned in every case, off as well as on, so that no case depends on the value the one
        // before it left in this static setting.
        Settings::adventure = c.adventure;  // the build's setting, read at start-up
        openShop(g);
        std::vector<GameObject*> tabs;
        for (const char* name : {"TabBasic", "TabCool", "TabLegend", "TabSpecial"})
            if (GameObject* t = GameScene::at("ShopScreen", (std::string("Shop/Tabs/") + name).c_str());
                GameScene::shown(t))
                tabs.push_back(t);
        ASSERT_EQ(tabs.size(), c.special ? 4u : 3u);
        // Tabs are collected in the order of the name list, so the special tab, when shown, has to
        // be the last one.
        EXPECT_EQ(tabs.back()->name() == "TabSpecial", c.special);
        float left = 1e9f, right = -1e9f;
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            left = std::min(left, box(tabs[i]).xMin());
            right = std::max(right, box(tabs[i]).xMax());
            // Starting at i + 1 compares each pair once and never a tab with itself; four tabs
            // make six pairs.
            for (std::size_t j = i + 1; j < tabs.size(); ++j)
                EXPECT_FALSE(overlap(box(tabs[i]), box(tabs[j])))
                    << tabs[i]->name() << " " << tabs[j]->name();
        }
        // The middle of the whole row is measured, so a row of three that kept the places of a row
        // of four would fail.
        EXPECT_NEAR((left + right) / 2.f, platform::Screen::width() / 2.f, 2.f) << "the row is off centre";
    }
}

TEST(ShopScreen, NothingOverlapsAtAPhonesOrATabletsShape) {
    struct Size {
        int w, h;
    };
    for (const Size sz : {Size{720, 1280}, Size{900, 1200}}) {
        SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
        GameScene g([] { Values::currentLevel = 5; }, sz.w, sz.h);
        Settings::adventure = true;  // four tabs, the widest row
        openShop(g);
        const platform::Rect title = box(shopAt("Caption"));
        const platform::Rect pill = box(GameScene::at("CoinsScreen", "CoinBar"));
        const platform::Rect name = box(shopAt("SkinName"));
        EXPECT_FALSE(overlap(title, pill)) << "the title runs under the coin pill";
        EXPECT_FALSE(overlap(title, box(shopAt("Close"))));
        // Screen y grows upwards: the name's upper edge has to stay under the title's lower edge.
        EXPECT_LT(name.yMax(), title.yMin()) << "the skin's name is not below the title";
        std::vector<GameObject*> buttons;
        // All pages are walked, but only buttons on show are kept, since those of a hidden page
        // cannot collide with anything the player sees.
        for (const auto& page : ShopScript::scr->categorys[0].pages)
            for (const auto& skin : page.skins)
                if (SkinButton* b = skin.button.get(); b && GameScene::shown(b->gameObject()))
                    buttons.push_back(b->gameObject());
        // With an empty list the loops below would pass without checking anything.
        ASSERT_FALSE(buttons.empty());
        for (const char* tab : {"TabBasic", "TabCool", "TabLegend", "TabSpecial"}) {
            GameObject* t = shopAt((std::string("Tabs/") + tab).c_str());
            ASSERT_TRUE(GameScene::shown(t)) << tab;
            EXPECT_FALSE(overlap(box(t), name)) << tab << " under the skin's name";
            for (GameObject* b : buttons)
                EXPECT_FALSE(overlap(box(t), box(b))) << tab << " clipped by " << b->name();
        }
        for (GameObject* b : buttons) {
            const platform::Rect r = box(b);
            EXPECT_TRUE(r.xMin() >= 0.f && r.xMax() <= platform::Screen::width())
                << b->name() << " off screen";
        }
    }
}

// The first tap on a locked skin starts a preview, and a second tap on the same button ends it and
// brings back the owned skin, without changing what is owned.
TEST(ShopScreen, ALockedSkinOfTheRandomPoolIsPreviewedByNameAndATapAgainPutsTheOwnedOneBack) {
    GameScene g([] { Values::currentLevel = 2; });
    openShop(g);
    EXPECT_EQ(previewed(), "Blue");
    EXPECT_EQ(shopText("SkinName"), "BLUE");
    ASSERT_NE(buttonOf("Cyan"), nullptr);
    g.tap(buttonOf("Cyan")->gameObject());
    EXPECT_EQ(previewed(), "Cyan");
    EXPECT_EQ(shopText("SkinName"), "CYAN");
    EXPECT_FALSE(ShopScript::ShopValues::skins.get("Cyan", false)) << "a preview owns nothing";
    EXPECT_TRUE(GameScene::shown(shopAt("Pages/UnlockBasic"))) << "the random unlock hid during a preview";
    g.tap(buttonOf("Cyan")->gameObject());
    EXPECT_EQ(previewed(), "Blue");
    EXPECT_EQ(shopText("SkinName"), "BLUE");
}

TEST(ShopScreen, ABoughtSkinPopsThePreviewAndItsButtonOnce) {
    GameScene g([] {
        Values::currentLevel = 2;
        // Exactly the price of the first random unlock, so a total of 0 after the tap proves that
        // the purchase went through.
        Values::coins = 600;
    });
    openShop(g);
    g.tap(shopAt("Pages/UnlockBasic/Buy"));
    ASSERT_EQ(Values::coins, 0);
    ShopScript& shop = *ShopScript::scr;
    // randomEffect stays set while the roulette runs. The prize is read from the selection only
    // afterwards, because until then the old skin is still the selected one.
    ASSERT_TRUE(g.runUntil([&shop] { return !shop.randomEffect; }, 600));
    const std::string won = ShopScript::ShopValues::select.get("Skin").value_or("");
    platform::Transform* preview = shop.show->transform();
    ASSERT_NE(buttonOf(won.c_str()), nullptr);
    platform::Transform* button = buttonOf(won.c_str())->transform();
    // The maxima start from the present scale, so a pop already under way when the roulette ends
    // is counted too.
    float most = preview->localScale().x, mostButton = button->localScale().x;
    for (int f = 0; f < 60; ++f) {
        g.frames(1);
        most = std::max(most, preview->localScale().x);
        mostButton = std::max(mostButton, button->localScale().x);
    }
    EXPECT_GT(most, 1.15f) << "the preview did not pop";
    EXPECT_GT(mostButton, 1.15f) << "the new skin's button did not pop";
    // The peak alone is not enough: within the same 60 frames the scale has to be back at exactly
    // 1.
    EXPECT_FLOAT_EQ(preview->localScale().x, 1.f) << "the pop did not settle";
    EXPECT_FLOAT_EQ(button->localScale().x, 1.f);
    EXPECT_EQ(previewed(), won);
    EXPECT_EQ(shopText("SkinName"), SkinCatalogue::DisplayName(won));
}

TEST(ShopScreen, EveryButtonThatPaysByAdvertShowsTheAdvertIcon) {
    GameScene g([] { Values::currentLevel = 5; });
    // The true argument includes inactive objects, so offers on screens that are not open are
    // checked as well.
    const std::vector<CheckReady*> offers = platform::FindObjectsOfType<CheckReady>(true);
    ASSERT_GE(offers.size(), 6u) << "the advert offers were not found";
    for (CheckReady* offer : offers) {
        std::vector<platform::Image*> images;
        offer->gameObject()->GetComponentsInChildren<platform::Image>(images, true);
        // A styled button draws its icon from its settings; a plain one carries the icon's image.
        const auto* styled = offer->GetComponent<StandardAssets::ButtonScript>();
        // Either way of drawing the icon is enough: the styled button's settings decide first,
        // then any matching image that is enabled and active can still turn the result to true.
        bool icon = styled && styled->button.iconOn && styled->button.uiIcon == StandardAssets::UIIcon::Ad;
        for (platform::Image* i : images)
            icon = icon || (i->sprite.name == "icon/ad" && i->enabled() && i->gameObject()->activeSelf());
        EXPECT_TRUE(icon) << offer->gameObject()->name() << " pays by advert without saying so";
    }
}
