// The two upgrades on the menu: prices, captions, buying, the advert look and the maximum.
#include <gtest/gtest.h>

#include <limits>

#include "../frame/fakes.h"
#include "engine/input_feed.h"
#include "engine/world.h"
#include "meta/coin_text.h"
#include "meta/upgrade_script.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "state/nrbf.h"

using namespace StandardAssets;
using Type = UpgradeScript::UpgradeType;

namespace {
constexpr float kFrame = 1.f / 60.f;

// The menu's two widgets from the real template, on a screen canvas.
struct Menu {
    // Declared before the world, so the services are built first and destroyed last, after the
    // world and its widgets are gone.
    fakes::Services services;
    platform::World world;
    UpgradeScript* kick = nullptr;
    UpgradeScript* money = nullptr;
    // The saved values are static and shared by every Menu, so they are set before the widgets
    // exist. A second Menu overwrites them while the first is still alive; tests that build two
    // check the first one before that. The frame at the end lets the widgets run once with these
    // values.
    Menu(int level, int coins, int kickLevel, int moneyLevel) {
        Values::currentLevel = level;
        Values::coins = coins;
        Values::upgradeKick = kickLevel;
        Values::upgradeMoney = moneyLevel;
        platform::GameObject* canvas =
            platform::Instantiate(platform::resources::Load("Prefabs/UI/ScreenCanvas"));
        const platform::GameObject* tpl = platform::resources::Load("Prefabs/UI/Upgrade");
        kick = platform::Instantiate(tpl, canvas->transform())->GetComponent<UpgradeScript>();
        // Both widgets come from one template, so the type is what tells them apart. It must be
        // set before the frame below, because title, caption and price all depend on it.
        kick->type = Type::Kick;
        kick->GetComponent<platform::RectTransform>()->setAnchoredPosition({-165.f, 500.f});
        money = platform::Instantiate(tpl, canvas->transform())->GetComponent<UpgradeScript>();
        money->type = Type::Money;
        money->GetComponent<platform::RectTransform>()->setAnchoredPosition({165.f, 500.f});
        world.frame(kFrame);
    }
    // Taps the centre of the widget's screen rectangle. Press and release fall in separate frames,
    // so the interface sees the pointer go down and then come up, and the result can be checked as
    // soon as this returns.
    void tap(UpgradeScript* u) {
        const platform::Vector2 p = u->GetComponent<platform::RectTransform>()->screenRect().center();
        platform::input_feed::pointerDown(p);
        world.frame(kFrame);
        platform::input_feed::pointerUp(p);
        world.frame(kFrame);
    }
};
}  // namespace

TEST(Upgrades, FirstStartPricesAndCaptionsAndHiddenUntilALevelIsWon) {
    Menu first(0, 0, 0, 0);
    for (UpgradeScript* u : {first.kick, first.money}) {
        // Prices and captions are filled in even while the widget is hidden, so both can be
        // checked at level 0.
        EXPECT_EQ(u->costs, 25);
        EXPECT_FALSE(u->gameObject()->activeSelf()) << "no upgrades before the first won level";
    }
    EXPECT_EQ(first.kick->txtTitel->text, "KICK");
    EXPECT_EQ(first.kick->txtLevel->text, "LVL 1");
    EXPECT_EQ(first.money->txtTitel->text, "MORE MONEY");
    EXPECT_EQ(first.money->txtLevel->text, "x1");
    Menu later(1, 0, 0, 0);
    EXPECT_TRUE(later.kick->gameObject()->activeSelf());
}

TEST(Upgrades, CaptionsAndPricesByLevel) {
    // The prices follow 25 * (level + 1): level 3 costs 25 * 4 = 100. The kick caption shows level
    // + 1, the money caption 1 + level / 10, so level 19 reads x2.9 and level 20 drops the
    // decimal. At the top, 25 * 85899345 = 2147483625 still fits an int, while one level more
    // would give 2147483650 and stops at 2147483647. The kick caption stops at the same number.
    struct Case {
        Type type;
        int level;
        const char* caption;
        int price;
    } cases[] = {{Type::Kick, 0, "LVL 1", 25},
                 {Type::Kick, 1, "LVL 2", 50},
                 {Type::Kick, 100, "LVL 101", 2525},
                 {Type::Money, 0, "x1", 25},
                 {Type::Money, 3, "x1.3", 100},
                 {Type::Money, 5, "x1.5", 150},
                 {Type::Money, 19, "x2.9", 500},
                 {Type::Money, 20, "x3", 525},
                 // Near the top of int the price stops there instead of wrapping.
                 {Type::Kick, 85899344, "LVL 85899345", 2147483625},
                 {Type::Kick, 85899345, "LVL 85899346", 2147483647},
                 {Type::Kick, 2147483646, "LVL 2147483647", 2147483647},
                 {Type::Kick, 2147483647, "LVL 2147483647", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The level goes to the upgrade under test and the other stays at 0, so a widget that read
        // the wrong counter would show the first level's caption and price.
        Menu m(1, 0, c.type == Type::Kick ? c.level : 0, c.type == Type::Money ? c.level : 0);
        UpgradeScript* u = c.type == Type::Kick ? m.kick : m.money;
        EXPECT_EQ(u->txtLevel->text, c.caption);
        EXPECT_EQ(u->costs, c.price);
    }
}

// The purse equals the price, the boundary where buying must still work: 25 - 25 leaves 0 coins,
// and the next kick level costs 50.
TEST(Upgrades, BuyingKickWithExactlyItsPrice) {
    Menu m(1, 25, 0, 0);
    EXPECT_TRUE(m.kick->objBuy->activeSelf());
    EXPECT_FALSE(m.kick->objAd->activeSelf());
    m.tap(m.kick);
    EXPECT_EQ(Values::coins, 0);
    EXPECT_EQ(Values::upgradeKick, 1);
    EXPECT_EQ(m.kick->txtLevel->text, "LVL 2");
    EXPECT_EQ(m.kick->txtCosts->text, "50");
    // The other widget no longer fits the purse: it offers the advert, grey while none is ready.
    EXPECT_EQ(m.money->costs, 25);
    EXPECT_TRUE(m.money->objAd->activeSelf());
    EXPECT_EQ(m.money->imgBack->color, m.money->colBackGrey);
    // Reads the save file back from storage, which proves that the purchase was written and not
    // just changed in memory.
    auto d = nrbf::DecodeData(*platform::storage::readFile(SA::Hide::SavePath()));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->upgradeKick, 1);
    EXPECT_EQ(d->coins, 0);
    // Without coins and without an advert a tap does nothing.
    m.tap(m.money);
    EXPECT_EQ(Values::upgradeMoney, 0);
}

// Level 19 is the last one on sale: 600 - 500 leaves 100 coins and level 20. The price still moves
// on to 525 there, though the label says MAX.
TEST(Upgrades, MoneyReachesItsMaximumAtTwenty) {
    Menu m(1, 600, 0, 19);
    EXPECT_EQ(m.money->costs, 500);
    m.tap(m.money);
    EXPECT_EQ(Values::upgradeMoney, 20);
    EXPECT_EQ(Values::coins, 100);
    EXPECT_EQ(m.money->txtLevel->text, "x3");
    EXPECT_EQ(m.money->txtCosts->text, "MAX");
    EXPECT_TRUE(m.money->objMax->activeSelf());
    EXPECT_FALSE(m.money->objBuy->activeSelf()) << "100 coins do not cover the stored price of 525";
    EXPECT_FALSE(m.money->objAd->activeSelf());
    // More than the stored 525, so the refusal below can come only from the maximum and not from
    // an empty purse.
    Values::coins = 600;
    m.tap(m.money);
    EXPECT_EQ(Values::upgradeMoney, 20) << "a maxed upgrade is not sold";
    EXPECT_EQ(Values::coins, 600);
    // The buy look compares the purse with the stored price and ignores the maximum: 600 covers
    // 525, so it shows even though a tap sells nothing.
    m.money->CheckCosts();
    EXPECT_TRUE(m.money->objBuy->activeSelf());
}

// The price is capped at the largest int and the purse holds exactly that, so the coins would
// suffice. The refusal has to come from the level, which would overflow if raised.
TEST(Upgrades, KickAtTheTopOfIntIsNotSoldAndCostsNothing) {
    const int top = std::numeric_limits<int>::max();
    Menu m(1, top, top, 0);
    EXPECT_EQ(m.kick->txtCosts->text, "MAX");
    m.tap(m.kick);
    EXPECT_EQ(Values::upgradeKick, top);
    EXPECT_EQ(Values::coins, top) << "nothing paid for a level that cannot rise";
    // One below the top: the last level is sold at the largest price.
    Menu below(1, top, top - 1, 0);
    // At top - 1 the capped price takes the whole purse, top - top = 0, and the level reaches top
    // without passing it.
    below.tap(below.kick);
    EXPECT_EQ(Values::upgradeKick, top);
    EXPECT_EQ(Values::coins, 0);
}
