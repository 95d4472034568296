// The shop as the player meets it in the shipped game: opened from the menu's SKINS button, its
// coin offer counted into the counter as the coins land, its badge, and which tabs it shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_scene.h"
#include "meta/alert_script.h"
#include "meta/coin_text.h"
#include "meta/shop_data.h"
#include "meta/shop_script.h"
#include "platform/canvas.h"
#include "state/settings.h"
#include "state/values.h"

using meta_test::GameScene;
using platform::GameObject;
using StandardAssets::Values;

namespace {
// Opens the shop with a tap on the menu's SKINS button.
void openShop(GameScene& g) {
    g.tap(ShopData::scr->menuShopButton.get());
    g.frames(30);
    ASSERT_TRUE(GameScene::shown(StandardAssets::CanvasChecker::scr->shop.get())) << "the shop did not open";
}
std::string counter() {
    CoinText* c = CoinText::scr.get();
    return c && c->txt ? c->txt->text : std::string("<no counter>");
}
bool overlap(const platform::Rect& a, const platform::Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}
platform::Rect box(const GameObject* g) {
    return g->GetComponent<platform::RectTransform>()->screenRect();
}
}  // namespace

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
    int framesToTotal = -1;
    for (int f = 1; f <= 240 && framesToTotal < 0; ++f) {
        g.frames(1);
        if (counter() != seen.back()) seen.push_back(counter());
        if (counter() == "1300") framesToTotal = f;
    }
    ASSERT_GT(framesToTotal, 0) << "the counter never showed the new total";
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
    platform::Image* picture = badge->GetComponent<platform::Image>();
    EXPECT_TRUE(picture->enabled()) << "an affordable skin shows no badge";
    openShop(g);
    g.tap(GameScene::at("ShopScreen", "Shop/Close"));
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
    const Case cases[] = {{false, 5, false}, {true, 1, false}, {true, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("adventure ") + (c.adventure ? "on" : "off") + ", level " +
                     std::to_string(c.level));
        GameScene g([&c] { Values::currentLevel = c.level; });
        Settings::adventure = c.adventure;  // the build's setting, read at start-up
        openShop(g);
        std::vector<GameObject*> tabs;
        for (const char* name : {"TabBasic", "TabCool", "TabLegend", "TabSpecial"})
            if (GameObject* t = GameScene::at("ShopScreen", (std::string("Shop/Tabs/") + name).c_str());
                GameScene::shown(t))
                tabs.push_back(t);
        ASSERT_EQ(tabs.size(), c.special ? 4u : 3u);
        EXPECT_EQ(tabs.back()->name() == "TabSpecial", c.special);
        float left = 1e9f, right = -1e9f;
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            left = std::min(left, box(tabs[i]).xMin());
            right = std::max(right, box(tabs[i]).xMax());
            for (std::size_t j = i + 1; j < tabs.size(); ++j)
                EXPECT_FALSE(overlap(box(tabs[i]), box(tabs[j])))
                    << tabs[i]->name() << " " << tabs[j]->name();
        }
        EXPECT_NEAR((left + right) / 2.f, platform::Screen::width() / 2.f, 2.f) << "the row is off centre";
    }
}
