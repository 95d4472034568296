// The shop's catalogue rules, unlock ways, the progress fill and the rigs that wear the skins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>

#include "../frame/fakes.h"
#include "engine/sdk/outside_services.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/game_script.h"
#include "level_end/end_coins.h"
#include "level_end/meter_script.h"
#include "meta/map_script.h"
#include "meta/shop_data.h"
#include "meta/shop_script.h"
#include "meta/skin_builder.h"
#include "meta/skin_button.h"
#include "meta/skin_fill.h"
#include "platform/animation.h"
#include "platform/canvas.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "run/coin_in_game.h"
#include "run/stickman_script.h"
#include "services/ads_script.h"
#include "state/nrbf.h"
#include "state/values.h"
#include "ui_kit/resources.h"

using platform::GameObject;
namespace SA = StandardAssets::SA;
using StandardAssets::Values;
using SV = ShopScript::ShopValues;

namespace {
// A fixed step of a sixtieth of a second makes frame counts into times: 600 frames are 10 s and
// 150 are 2.5 s.
constexpr float kFrame = 1.f / 60.f;

// The defaults give a plain skin. A positive lvl is the level that wins it, and a positive watch
// is the number of adverts it costs.
ShopScript::Skin skin(const char* name, int lvl = 0, int watch = 0, bool condition = false) {
    ShopScript::Skin s;
    s.skinName = name;
    s.lvl = lvl;
    s.watch = watch;
    s.condition = condition;
    return s;
}

// A shop with a small catalogue: a first page whose random pool is Blue, Red, Green and Sailor
// (a level skin at 3), plus an ad skin; a second page with two level skins at 5; a Special page.
struct Shop {
    fakes::Services services;
    // Declared after the services, so the world is built once they exist and can use them for as
    // long as it lives.
    std::unique_ptr<platform::World> world = std::make_unique<platform::World>();
    // These are plain pointers to objects living in the world; they must not be used once it has
    // been reset.
    ShopScript* shop = nullptr;
    GameObject* buy = nullptr;
    GameObject* unlock = nullptr;

    explicit Shop(int level = 0, int coins = 0) {
        // Level and coins are set before the shop is created, so its first prices, buttons and
        // next level skin are worked out from them.
        Values::currentLevel = level;
        Values::coins = coins;
        GameObject* g = platform::CreateGameObject("Shop");
        shop = g->AddComponent<ShopScript>();
        ShopScript::Category cat;
        cat.categoryName = "Skin";
        ShopScript::Page basic;
        basic.pageName = "Basic";
        // The buy button hangs under the unlock object, so switching that object off takes the
        // button with it.
        unlock = platform::CreateGameObject("Unlock", g->transform());
        buy = platform::CreateGameObject("Buy", unlock->transform());
        buy->AddComponent<platform::Image>();
        basic.unlockButtons = unlock;
        basic.buyButton = buy;
        basic.skins = {skin("Blue"), skin("Red"), skin("Green"), skin("Wizard", 0, 3), skin("Sailor", 3)};
        ShopScript::Page cool;
        cool.pageName = "Cool";
        cool.skins = {skin("Ninja"), skin("Elsa", 5), skin("Chef", 5)};
        ShopScript::Page special;
        special.pageName = "Special";
        special.skins = {skin("Surfer", 0, 0, true)};
        // The lists copy the pages, and the next line copies the category. Later changes have to
        // go through page(), as these locals no longer touch the shop.
        cat.pages = {basic, cool, special};
        shop->categorys = {cat};
        // Called only when the whole catalogue is in place, since the ownership maps take their
        // entries and order from it. The frame that follows lets the new components start.
        shop->Init();
        shop->Begin();
        world->frame(kFrame);
    }
    ~Shop() { world.reset(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(kFrame);
    }
    // Returns a reference into the shop's own catalogue, so price changes made by the shop are
    // visible through it.
    ShopScript::Page& page(int i) { return shop->categorys[0].pages[static_cast<std::size_t>(i)]; }
    std::string selected() const { return SV::select.get("Skin").value_or("<none>"); }
    StandardAssets::Data saved() const {
        // Decodes the file in storage, not the maps in memory, so a test sees what was really
        // written. A save must already exist, because both results are dereferenced unchecked.
        return *StandardAssets::nrbf::DecodeData(*platform::storage::readFile(SA::Hide::SavePath()));
    }
    // Until the roulette has put the prize on.
    void finishRoulette() {
        // The limit of 600 frames turns a roulette that never ends into a failure instead of a
        // hang.
        for (int i = 0; i < 600 && shop->randomEffect; ++i) world->frame(kFrame);
        ASSERT_FALSE(shop->randomEffect);
    }
};
}  // namespace

TEST(Shop, AFirstStartOwnsOnlyTheFirstSkinAndChoosesIt) {
    Shop s;
    // Five skins on Basic, three on Cool and one on Special.
    EXPECT_EQ(SV::skins.size(), 9u);
    for (const auto& [name, owned] : SV::skins) EXPECT_EQ(owned, name == "Blue") << name;
    for (const auto& [name, n] : SV::watch) EXPECT_EQ(n, 0) << name;
    EXPECT_EQ(s.selected(), "Blue");
    // The key is present but its value is empty, which is how the shop records that no preview is
    // running.
    ASSERT_TRUE(SV::preSelect.contains("Skin"));
    EXPECT_FALSE(SV::preSelect.get("Skin").has_value());
    EXPECT_EQ(SV::skins.entry(0).first, "Blue");  // catalogue order
    EXPECT_EQ(SV::skins.entry(8).first, "Surfer");
}

// The price is 600 with Blue alone and rises by 100 for each further skin of the pool. The advert
// skin Wizard does not count, so Red with Wizard stays at 700, while the level skin Sailor does:
// Red, Green and Sailor give 900.
TEST(Shop, ThePriceGrowsWithEveryOwnedSkinOfThePagesRandomPool) {
    struct Case {
        std::vector<const char*> owned;
        int price;
    };
    const Case cases[] = {
        {{}, 600}, {{"Red"}, 700}, {{"Red", "Wizard"}, 700}, {{"Red", "Green", "Sailor"}, 900}};
    for (const Case& c : cases) {
        Shop s;
        // The map is written directly, without buying, so the price has to be worked out again by
        // hand on the next line.
        for (const char* n : c.owned) SV::skins[n] = true;
        s.shop->SetCosts(s.page(0));
        EXPECT_EQ(s.page(0).nowCosts, c.price) << c.owned.size();
    }
}

TEST(Shop, ABuyButtonOneCoinShortIsGreyDeafAndBuysNothing) {
    Shop s(0, 599);
    auto* group = s.buy->GetComponent<platform::CanvasGroup>();
    // The fixture gives the button only an image; the group that blocks its taps is added by the
    // shop.
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->blocksRaycasts);
    EXPECT_NE(s.buy->GetComponent<platform::Image>()->color.g, 0.8f);  // not the green
    // The method is called directly, past the deaf button, so it has to refuse the purchase by
    // itself.
    s.shop->ClickUnlock(false);
    EXPECT_EQ(Values::coins, 599);
    // The one owned skin is Blue, which comes with the first start.
    EXPECT_EQ(std::count_if(SV::skins.begin(), SV::skins.end(), [](auto& e) { return e.second; }), 1);
    Values::coins = 600;
    // The coins were changed without the shop's help, so the buttons are refreshed before the
    // check.
    s.shop->SetUnlockButtons();
    EXPECT_TRUE(group->blocksRaycasts);
}

TEST(Shop, BuyingWithExactlyThePriceLeavesZeroRaisesThePriceAndPutsANewSkinOn) {
    Shop s(0, 600);
    s.shop->ClickUnlock(false);
    EXPECT_EQ(Values::coins, 0);
    // Two pool skins are owned now, so the next one costs 600 + 100.
    EXPECT_EQ(s.page(0).nowCosts, 700);
    ASSERT_NE(s.shop->rdSkin, nullptr);
    // The name is copied out of the drawn skin, so the later checks do not depend on rdSkin still
    // pointing at it after the roulette.
    const std::string prize = s.shop->rdSkin->skinName;
    EXPECT_NE(prize, "Blue");
    EXPECT_NE(prize, "Wizard");  // ad skins are not in the pool
    EXPECT_TRUE(SV::skins.get(prize, false));
    std::string lower = prize;
    // tolower is undefined for negative values, which a plain char can hold, so each character
    // passes through unsigned char first.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(s.services.lastAnalytics("skin_unlock")->text("skin_name"), lower);
    EXPECT_TRUE(s.saved().skins.get(prize, false));  // owned and saved before the roulette ends
    EXPECT_EQ(s.selected(), "Blue");
    s.finishRoulette();
    EXPECT_EQ(s.selected(), prize);
    // An owned skin's count stands one past the adverts it needs: a skin that needs none ends at
    // 1, and Wizard, which needs three, ends at 4.
    EXPECT_EQ(SV::watch.get(prize), 1);
}

TEST(Shop, RandomUnlocksNeverPickAnOwnedSkinAndAFullPageRefuses) {
    // Far more than the 600 + 700 + 800 that the three purchases cost, so money is never the
    // reason for a refusal.
    Shop s(0, 100000);
    // The pool has four skins and Blue is owned, so three draws must empty it whatever their
    // order. One repeated pick would leave a skin missing below.
    for (int i = 0; i < 3; ++i) {
        s.shop->ClickUnlock(false);
        s.finishRoulette();
    }
    for (const char* n : {"Blue", "Red", "Green", "Sailor"}) EXPECT_TRUE(SV::skins.get(n, false)) << n;
    EXPECT_FALSE(SV::skins.get("Wizard", false));
    EXPECT_EQ(s.page(0).nowCosts, 900);
    EXPECT_FALSE(s.unlock->activeSelf());
    // Both ways in, by coins and by advert, are tried on the full page; neither may take coins or
    // start the roulette.
    const int coins = Values::coins;
    s.shop->ClickUnlock(false);
    s.shop->Unlock("random_ads");
    EXPECT_EQ(Values::coins, coins);
    EXPECT_FALSE(s.shop->randomEffect);
}

TEST(Shop, AnAdSkinNeedsItsCountOfAdvertsAndStaysPreviewedMeanwhile) {
    Shop s;
    s.shop->SelectSkinButton("Wizard", true);  // preview
    // A preview takes the place of the selection itself, and the owned skin waits in preSelect
    // until the preview ends.
    EXPECT_EQ(s.selected(), "Wizard");
    EXPECT_EQ(SV::preSelect.get("Skin"), std::optional<std::string>("Blue"));
    for (int n = 1; n <= 2; ++n) {
        // This is the step that follows a paid advert, called here without the ad layer. The first
        // two calls only raise the count; the third unlocks.
        s.shop->Watched();
        EXPECT_EQ(SV::watch.get("Wizard"), n);
        EXPECT_FALSE(SV::skins.get("Wizard", false));
        EXPECT_EQ(s.selected(), "Wizard");
    }
    s.shop->Watched();
    EXPECT_TRUE(SV::skins.get("Wizard", false));
    EXPECT_EQ(SV::watch.get("Wizard"), 4);
    EXPECT_EQ(s.selected(), "Wizard");
    EXPECT_EQ(s.services.lastAnalytics("skin_unlock")->text("skin_type"), "skin");
    // A preview ends when the shop is left; an owned choice stays.
    s.shop->SelectSkinButton("Ninja", true);
    // Wizard has become the owned choice, so leaving during the Ninja preview returns to Wizard
    // and not to Blue.
    s.shop->ExitShop();
    EXPECT_EQ(s.selected(), "Wizard");
}

TEST(Shop, TappingAPreviewTwiceOrSwitchingTabsReturnsToTheOwnedSkin) {
    Shop s;
    s.shop->SelectSkinButton("Red", true);
    s.shop->SelectSkinButton("Red", true);
    EXPECT_EQ(s.selected(), "Blue");
    s.shop->SelectSkinButton("Red", true);
    s.shop->ChangePage("Cool");
    EXPECT_EQ(s.selected(), "Blue");
    // The waiting skin is cleared as well, or a later exit could put back an outdated choice.
    EXPECT_FALSE(SV::preSelect.get("Skin").has_value());
}

// Level skins already owned (won in a chest, say) are passed over: the fill and the new-skin panel
// aim at the next one still to win, counting from the last level skin reached.
TEST(Shop, TheNextLevelSkinIsTheSmallestLevelAboveTheCurrentOneEarliestFirstNotOwned) {
    struct Case {
        int level;
        std::vector<const char*> owned;
        const char* next;
        const char* pre;
    };
    // At level 3 Sailor is reached, so Elsa is next and Sailor is the one before. With Elsa owned,
    // Chef follows at the same level 5. Level 5 has nothing above it, and at level 4 with both
    // owned nothing is left to win, so both answers are null even though Sailor was reached.
    const Case cases[] = {{0, {}, "Sailor", nullptr},      {2, {}, "Sailor", nullptr},
                          {3, {}, "Elsa", "Sailor"},       {4, {}, "Elsa", "Sailor"},
                          {5, {}, nullptr, nullptr},       {2, {"Sailor"}, "Elsa", nullptr},
                          {3, {"Elsa"}, "Chef", "Sailor"}, {4, {"Elsa", "Chef"}, nullptr, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owned.size());
        Shop s(c.level);
        // Ownership changes after the shop has started, so the two lookups must read the map when
        // they are called.
        for (const char* o : c.owned) SV::skins[o] = true;
        ShopScript::Skin* next = s.shop->GetNextLevelSkin();
        ShopScript::Skin* pre = s.shop->GetPreNextLevelSkin();
        // Presence is compared first, because comparing a string with a null name is undefined;
        // the names are compared only when both sides exist.
        EXPECT_EQ(next != nullptr, c.next != nullptr) << c.level;
        if (c.next && next) {
            EXPECT_EQ(next->skinName, c.next) << c.level;
        }
        EXPECT_EQ(pre != nullptr, c.pre != nullptr) << c.level;
        if (c.pre && pre) {
            EXPECT_EQ(pre->skinName, c.pre) << c.level;
        }
    }
}

// A player who owns the next level skin already wins its level without being offered it: no new-skin
// panel, and the triple claim is due as on any level.
TEST(Shop, AnOwnedLevelSkinIsNotOfferedAgainWhenItsLevelIsWon) {
    Shop s(2);
    SV::skins["Sailor"] = true;  // won in a chest before its level
    // The target is stored at this point and not looked up again when the level rises. As Sailor
    // is owned, the stored skin is Elsa at level 5.
    s.shop->SetEndSkinPanel();   // as the level starts
    ASSERT_NE(s.shop->nextLevelSkin, nullptr);
    EXPECT_EQ(s.shop->nextLevelSkin->skinName, "Elsa");
    // Level 3 is Sailor's level, but the stored target is Elsa, so no skin is reached and the
    // claim stays due.
    Values::currentLevel = 3;  // the win of this level raised it
    EXPECT_FALSE(ShopScript::LevelSkinReached());
    EXPECT_TRUE(CheckClaim::ClaimDue());
}

TEST(Shop, UnlocksSurviveARestart) {
    Shop s(0, 600);
    s.shop->ClickUnlock(false);
    s.finishRoulette();
    s.shop->SelectSkinButton("Wizard", true);
    s.shop->Watched();
    s.shop->ExitShop();
    // These are copies, needed because the reset below empties the maps themselves.
    const auto skins = SV::skins;
    const auto watch = SV::watch;
    const auto select = SV::select;
    fakes::resetGameState();  // a fresh process: the maps start empty
    // Proves the maps are empty before loading, so the matches that follow can only come from the
    // save.
    EXPECT_TRUE(SV::skins.empty());
    SA::Hide::Load();
    EXPECT_EQ(SV::skins, skins);
    EXPECT_EQ(SV::watch, watch);
    EXPECT_EQ(SV::select, select);
    // One of the three adverts was watched: a half-paid skin keeps its progress too.
    EXPECT_EQ(SV::watch.get("Wizard"), 1);
}

TEST(Shop, TheLevelSkinIsDueExactlyAtItsLevelAndTheClaimTriplesOnce) {
    Shop s(2);
    ASSERT_EQ(s.shop->nextLevelSkin->skinName, "Sailor");
    // The claim and the skin offer exclude each other: at level 2 the claim is due, and at 3,
    // Sailor's level, it gives way to the skin.
    EXPECT_TRUE(CheckClaim::ClaimDue());
    Values::currentLevel = 3;  // the win of this level raised it
    EXPECT_FALSE(CheckClaim::ClaimDue());
    s.shop->SpecificUnlocked("get_it");
    EXPECT_TRUE(SV::skins.get("Sailor", false));
    EXPECT_EQ(s.selected(), "Sailor");
    EXPECT_EQ(s.services.lastAnalytics("skin_unlock")->text("unlock_type"), "get_it");

    GameObject* g = platform::CreateGameObject("Data");
    auto* data = g->AddComponent<ShopData>();
    GameObject* claim = platform::CreateGameObject("Claim");
    data->claim = claim;
    auto* counter = platform::CreateGameObject("Counter")->AddComponent<CoinInGame>();
    // One frame lets the three new components start before they are used.
    s.frames(1);
    counter->collectedCoins = 17;
    data->Claimed();
    // 17 × 3 = 51. The claim object goes off with it, so the button cannot be used a second time.
    EXPECT_EQ(counter->collectedCoins, 51);
    EXPECT_FALSE(claim->activeSelf());
}

// ---- rewarded offers on the simulated ad network ----------------------------------------------------------
namespace {
// The shop of `Shop` with the ad layer on a fresh simulated network, the game screen's click
// blocker and the end of a level's coin counter.
struct Adverts : Shop {
    GameObject* block = nullptr;
    ShopData* data = nullptr;
    CoinInGame* counter = nullptr;
    EndCoins* end = nullptr;
    // This initializer runs after the Shop base is built but before the constructor body, so the
    // network is already fresh when AdsScript is added.
    platform::sdk::SimulatedAdNetwork* net = &platform::sdk::resetSimulatedAdNetwork(5);
    // The 100 coins are the starting amount the coin offer is measured from.
    Adverts() : Shop(0, 100) {
        platform::CreateGameObject("Ads")->AddComponent<AdsScript>();
        data = platform::CreateGameObject("Data")->AddComponent<ShopData>();
        block = platform::CreateGameObject("Block");
        block->SetActive(false);
        data->clickBlock = block;
        data->claim = platform::CreateGameObject("Claim");
        counter = platform::CreateGameObject("Counter")->AddComponent<CoinInGame>();
        end = platform::CreateGameObject("End")->AddComponent<EndCoins>();
        frames(1);  // every script has started
    }
    ~Adverts() {
        // The derived destructor runs before the one of Shop, so the static multiplier and the
        // advert service are put back while the world still exists.
        MeterPart::multi = 0.f;
        platform::services::setAdverts(nullptr);
    }
    bool untilReady() {
        // Loading takes a number of frames. After 10 s the wait ends and the result tells the
        // caller whether an advert came.
        for (int i = 0; i < 600 && !AdsScript::IsRewardReady(); ++i) frames(1);
        return AdsScript::IsRewardReady();
    }
    // The advert runs to its payout and closes; true when one was on screen.
    bool watch() {
        // Without an advert on screen the answer is false, so a test that expected one fails
        // instead of waiting for nothing.
        if (!net->onScreen()) return false;
        for (int i = 0; i < 1200 && net->onScreen(); ++i) frames(1);
        // Two further frames let the work that follows the closing finish before the test looks at
        // the result.
        frames(2);
        return !net->onScreen();
    }
};
}  // namespace

TEST(ShopAdverts, EveryOfferPaysOnceWhenItsAdvertPaysAndNothingWithoutOne) {
    struct Case {
        const char* placement;
        std::function<void(Adverts&)> offer;
        // It takes no argument and reads static state, so the same function can be asked before
        // the offer, during the advert and after the payout.
        std::function<std::string()> effect;  // what the player can see of it
        std::string before, after;
    };
    const auto owned = [] {
        return std::to_string(
            std::count_if(SV::skins.begin(), SV::skins.end(), [](auto& e) { return e.second; }));
    };
    const Case cases[] = {
        {"plus_300_money", [](Adverts& a) { a.shop->AddMoney(); },
         [] { return std::to_string(Values::coins); }, "100", "400"},
        {"skinunlock_random", [](Adverts& a) { a.shop->ClickUnlock(true); }, owned, "1", "2"},
        {"claimX3",
         [](Adverts& a) {
             // The coins must be in the counter before Calc, which brings the same 17 into the end
             // screen's own number; the payout then has to triple both.
             a.counter->collectedCoins = 17;
             MeterPart::multi = 1.f;  // the meter's last segment
             a.end->Calc();
             a.data->Claim();
         },
         [] {
             return std::to_string(CoinInGame::scr->collectedCoins) + " " + std::to_string(EndCoins::scr->c);
         },
         "17 17", "51 51"},
    };
    // Every case builds its own Adverts, so it starts from an unloaded network and nothing earlier
    // offers paid can show up in it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        Adverts a;
        c.offer(a);  // no advert loaded yet: nothing happens, the player may tap again
        // The refused tap is reported to analytics, and the click blocker must stay off, or the
        // game would be left without input.
        a.frames(2);
        EXPECT_EQ(c.effect(), c.before);
        EXPECT_EQ(a.services.lastAnalytics("video_ads_available")->text("result"), "not_available");
        EXPECT_FALSE(a.block->activeSelf());
        ASSERT_TRUE(a.untilReady());
        c.offer(a);
        EXPECT_TRUE(a.block->activeSelf());  // the game beneath takes no taps while it shows
        ASSERT_NE(a.net->onScreen(), nullptr);
        // The network sees the placement with a prefix: "plus_300_money" arrives as
        // "ad_on_plus_300_money".
        EXPECT_EQ(a.net->onScreen()->placement, std::string("ad_on_") + c.placement);
        EXPECT_EQ(c.effect(), c.before);  // nothing before the payout
        ASSERT_TRUE(a.watch());
        EXPECT_EQ(c.effect(), c.after);
        EXPECT_FALSE(a.block->activeSelf());
        // The pending reward is cleared after paying. The half second that follows would show a
        // second payout if it were not.
        EXPECT_TRUE(AdsScript::rewardEvent.empty());
        a.frames(30);
        EXPECT_EQ(c.effect(), c.after);  // paid once
        if (std::string(c.placement) == "claimX3") {
            EXPECT_FALSE(a.data->claim->activeSelf());
        }
    }
}

TEST(ShopAdverts, AnAdSkinTakesItsCountOfRealAdvertsAndAClosedOneCountsNothing) {
    Adverts a;
    a.shop->SelectSkinButton("Wizard", true);  // preview the ad skin (3 adverts)
    ASSERT_TRUE(a.untilReady());
    a.shop->Watch();
    ASSERT_NE(a.net->onScreen(), nullptr);
    // With automatic closing off, the advert stays up until the test closes it, here after half a
    // second and before its payout.
    a.net->setAutoClose(false);
    a.frames(30);
    a.net->closeAdvert();  // closed before it paid
    a.frames(2);
    a.net->setAutoClose(true);
    // The attempt leaves no trace: the count stays at 0 and the blocker is off, so the three
    // adverts below must all be paid in full.
    EXPECT_EQ(SV::watch.get("Wizard"), 0);
    EXPECT_FALSE(a.block->activeSelf());
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(a.untilReady()) << n;
        a.shop->Watch();
        ASSERT_TRUE(a.watch()) << n;
        // The third advert reaches the needed count and unlocks the skin, which moves the count on
        // from 3 to 4.
        EXPECT_EQ(SV::watch.get("Wizard"), n == 3 ? 4 : n);
        EXPECT_EQ(SV::skins.get("Wizard", false), n == 3) << n;
        EXPECT_EQ(a.selected(), "Wizard") << n;
        // The save is checked after each advert, so progress is kept even if the game ends between
        // two of them.
        EXPECT_EQ(a.saved().watch.get("Wizard"), n == 3 ? 4 : n);
    }
    EXPECT_EQ(a.services.lastAnalytics("skin_unlock")->text("unlock_type"), "watch_ads");
}

TEST(ShopAdverts, AnAdvertButtonIsGreyAndDeafUntilAnAdvertIsReady) {
    Adverts a;
    GameObject* button = platform::CreateGameObject("Money");
    auto* face = button->AddComponent<platform::Image>();
    // The image is on the object before the check is added, and the group read below is not made
    // here: the check adds it.
    auto* check = button->AddComponent<CheckReady>();
    check->readyColor = StandardAssets::UIColors::orange;
    a.frames(1);
    auto* group = button->GetComponent<platform::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    // The grey state is only meaningful while no advert is loaded, so this has to hold before the
    // colours are compared.
    ASSERT_FALSE(AdsScript::IsRewardReady());
    EXPECT_FALSE(group->blocksRaycasts);
    EXPECT_EQ(face->color, StandardAssets::Resources::GetColors(StandardAssets::UIColors::grey)[2]);
    int frames = 0;
    while (!AdsScript::IsRewardReady() && frames < 600) {
        a.frames(1);
        ++frames;
    }
    ASSERT_TRUE(AdsScript::IsRewardReady());
    // The readiness may have changed after the check's own update in that frame, so one more is
    // needed.
    a.frames(1);  // the first frame that sees it ready
    EXPECT_TRUE(group->blocksRaycasts);
    EXPECT_EQ(face->color, StandardAssets::Resources::GetColors(StandardAssets::UIColors::orange)[2]);
}

// ---- the progress fill ------------------------------------------------------------------------------------
TEST(SkinFill, FillsFromTheShareReachedToTheShareAfterThisLevel) {
    struct Case {
        int pre, next, level;
        const char* first;
        const char* last;
        float from, to;
    };
    // The shares are counted between the two level skins. For 5, 10 and level 7 the bar starts at
    // (7 - 5) / 5 = 0.4 and ends one level later at (8 - 5) / 5 = 0.6. The starting text has no
    // percent sign; the final one does.
    const Case cases[] = {{5, 10, 7, "40", "60%", 0.4f, 0.6f},
                          {0, 3, 2, "67", "100%", 2.f / 3.f, 1.f},
                          {0, 4, 0, "0", "25%", 0.f, 0.25f}};
    for (const Case& c : cases) {
        fakes::Services services;
        platform::World world;
        Values::currentLevel = c.level;
        auto* shop = platform::CreateGameObject("Shop")->AddComponent<ShopScript>();
        ShopScript::Category cat;
        cat.categoryName = "Skin";
        ShopScript::Page p;
        p.pageName = "Basic";
        p.skins = {skin("Blue")};
        // A pre of 0 adds no earlier level skin, so the share is counted from level 0: level 2 of
        // 3 starts at 67.
        if (c.pre) p.skins.push_back(skin("Pre", c.pre));
        p.skins.push_back(skin("Next", c.next));
        cat.pages = {p};
        shop->categorys = {cat};
        shop->Init();
        GameObject* fillObj = platform::CreateGameObject("Fill");
        auto* fill = fillObj->AddComponent<SkinFill>();
        fill->imgFill =
            platform::CreateGameObject("In", fillObj->transform())->AddComponent<platform::Image>();
        fill->txtPercent =
            platform::CreateGameObject("Text", fillObj->transform())->AddComponent<platform::Text>();
        GameObject* win = platform::CreateGameObject("Win");
        GameObject* panel = platform::CreateGameObject("SkinPanel");
        panel->SetActive(false);
        auto* game = platform::CreateGameObject("Game")->AddComponent<StandardAssets::GameScript>();
        game->game.winPanel = win;
        game->game.skinPanel = panel;
        // The game object and the shop have started by the end of this frame; Init then finds what
        // it needs to set the starting share.
        world.frame(kFrame);
        fill->Init();
        EXPECT_EQ(fill->txtPercent->text, c.first);
        EXPECT_NEAR(fill->imgFill->fillAmount(), c.from, 1e-5f);
        // 2.5 s, long enough for the fill and for the panel that follows it.
        for (int i = 0; i < 150; ++i) world.frame(kFrame);
        EXPECT_EQ(fill->txtPercent->text, c.last);
        EXPECT_NEAR(fill->imgFill->fillAmount(), c.to, 1e-5f);
        // An exact comparison works because the value is the literal 1.f from the table, not a
        // computed one.
        const bool full = c.to == 1.f;
        // A full bar replaces the win panel with the new-skin panel; otherwise the win panel
        // stays, so exactly one of the two is on.
        EXPECT_EQ(panel->activeSelf(), full) << c.last;
        EXPECT_EQ(win->activeSelf(), !full) << c.last;
    }
}

// ---- the rigs ---------------------------------------------------------------------------------------------
namespace {
struct Rigs {
    fakes::Services services;
    std::unique_ptr<platform::World> world = std::make_unique<platform::World>();
    Rigs() {
        // The list of rigs is static and outlives each world, so it is cleared before a test and
        // again after its world is gone; a leftover entry would point to a destroyed rig.
        SkinBuilder::allSkins.clear();
        // The choice is written directly, as no shop exists here; rigs refreshed without a name
        // wear the knight.
        SV::select["Skin"] = std::string("Knight");
    }
    ~Rigs() {
        world.reset();
        SkinBuilder::allSkins.clear();
    }
    // A crowd member of the real template: its figure wears the catalogue's recipes.
    StickmanScript* member() {
        GameObject* g = platform::Instantiate(platform::resources::Load("Prefabs/Stickman"));
        return g->GetComponent<StickmanScript>();
    }
    static SkinBuilder* rig(StickmanScript* m) { return m->objSkin->GetComponent<SkinBuilder>(); }
    static bool shown(StickmanScript* m, const char* path) {
        platform::Transform* t = m->objSkin->transform()->Find(path);
        // A path that does not exist counts as not shown, which matters because extras are removed
        // and not just hidden. Only the object's own flag is read, not its parents'.
        return t && t->gameObject()->activeSelf();
    }
};
}  // namespace

TEST(Rigs, RefreshAllDressesEveryLiveRigAndDropsDestroyedOnes) {
    Rigs r;
    StickmanScript* m[4] = {r.member(), r.member(), r.member(), r.member()};
    r.world->frame(kFrame);
    ASSERT_EQ(SkinBuilder::allSkins.size(), 4u);
    // The two destroyed rigs are neighbours in the middle of the list, where a loop that skips an
    // entry after removing one would leave the second behind.
    platform::Destroy(m[1]->gameObject());
    platform::Destroy(m[2]->gameObject());
    r.world->frame(kFrame);
    // Without a name each rig takes the selected skin; the same call drops the entries of
    // destroyed rigs, leaving two of four.
    SkinBuilder::RefreshAll(std::nullopt);
    EXPECT_EQ(SkinBuilder::allSkins.size(), 2u);
    for (StickmanScript* k : {m[0], m[3]}) {
        EXPECT_TRUE(Rigs::shown(k, "BodyB"));  // the knight is stocky
        EXPECT_FALSE(Rigs::shown(k, "BodyA"));
        EXPECT_TRUE(Rigs::shown(k, "Head/Helmet"));
        EXPECT_TRUE(Rigs::shown(k, "HandR/Sword"));
        EXPECT_TRUE(Rigs::shown(k, "FootL/HighL"));
        EXPECT_FALSE(Rigs::shown(k, "FootL/SneakerL"));
        auto* body = k->objSkin->transform()
                         ->Find("BodyB")
                         ->gameObject()
                         ->GetComponent<platform::SkinnedMeshRenderer>();
        EXPECT_EQ(body->sharedMaterial()->name, "Knight");
    }
    // A named skin wins over the choice: the adventure's reward.
    SkinBuilder::RefreshAll(std::string("Chef"));
    EXPECT_TRUE(Rigs::shown(m[0], "Head/ChefHat"));
    EXPECT_FALSE(Rigs::shown(m[0], "Head/Helmet"));
}

namespace {
int objectsUnder(const platform::Transform* t) {
    // The object itself counts as 1, and hidden children count too, so only extras that are really
    // gone lower the number.
    int n = 1;
    for (int i = 0; i < t->childCount(); ++i) n += objectsUnder(t->GetChild(i));
    return n;
}
}  // namespace

TEST(Rigs, AFigureCarriesOnlyTheExtrasItWears) {
    Rigs r;
    StickmanScript* m = r.member();
    r.world->frame(kFrame);
    const platform::Transform* figure = m->objSkin->transform();
    SkinBuilder* rig = Rigs::rig(m);
    // Not dressed yet: three bodies, head and eyes, a hand, two feet with three shoes each.
    const int bare = objectsUnder(figure);
    EXPECT_LE(bare, 16);
    // The cases run in order on one rig, so each also undoes the one before: Blue must lose the
    // chef's hat, and the knight must lose the katana.
    const struct {
        const char* skin;
        int extras;  // objects the skin's extras add
        const char* shown;
        const char* gone;
    } cases[] = {{"Chef", 3, "Head/ChefHat", "Head/Helmet"},
                 {"Blue", 0, nullptr, "Head/ChefHat"},
                 {"Samurai", 6, "HandR/Katana", nullptr},
                 {"Knight", 6, "HandR/Sword", "HandR/Katana"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        rig->RefreshSkin(std::string(c.skin));
        if (c.shown) {
            EXPECT_TRUE(Rigs::shown(m, c.shown));
        }
        if (c.gone) {
            EXPECT_FALSE(Rigs::shown(m, c.gone));
        }
        r.world->frame(kFrame);  // what it took off is released at the frame's end
        // Measured against the bare figure, so extras left over from an earlier skin would show up
        // as a higher count.
        EXPECT_EQ(objectsUnder(figure), bare + c.extras);
    }
    // Dressing again in what it wears makes nothing new.
    const platform::Transform* helmet = figure->Find("Head/Helmet");
    SkinBuilder::RefreshAll(std::nullopt);
    r.world->frame(kFrame);
    // The same pointer means that the helmet was kept; one removed and made again could give the
    // same count but be a different object.
    EXPECT_EQ(figure->Find("Head/Helmet"), helmet);
    EXPECT_EQ(objectsUnder(figure), bare + 6);
    // A copy of a dressed member keeps its own extras and no more.
    StickmanScript* copy = platform::Instantiate(m->gameObject())->GetComponent<StickmanScript>();
    // The copy starts as a dressed knight with six extras. As the chef it must end with three,
    // while the original keeps its six, so the two share none.
    Rigs::rig(copy)->RefreshSkin(std::string("Chef"));
    r.world->frame(kFrame);
    EXPECT_EQ(objectsUnder(copy->objSkin->transform()), bare + 3);
    EXPECT_EQ(objectsUnder(figure), bare + 6);
}

TEST(Rigs, TheShoeLiftsTheFigureByItsSole) {
    Rigs r;
    StickmanScript* m = r.member();
    r.world->frame(kFrame);
    // The knight's higher sole comes first, so the next skin has to bring the figure back down
    // from 0.2 to 0.1375; a lift added to the last height would fail.
    const std::pair<const char*, float> cases[] = {{"Knight", 0.2f}, {"Blue", 0.1375f}, {"Cowboy", 0.1375f}};
    for (const auto& [name, lift] : cases) {
        Rigs::rig(m)->RefreshSkin(name);
        EXPECT_FLOAT_EQ(m->objSkin->transform()->localPosition().y, lift) << name;
    }
}

TEST(Rigs, SailorAndElsaIdleRockingAndOthersDoNot) {
    Rigs r;
    StickmanScript* m = r.member();
    r.world->frame(kFrame);
    // Rocking and still skins alternate, so the flag has to be cleared as well as set.
    const std::pair<const char*, bool> cases[] = {
        {"Elsa", true}, {"Blue", false}, {"Sailor", true}, {"Red", false}};
    for (const auto& [name, rock] : cases) {
        Rigs::rig(m)->RefreshSkin(name);
        // The flag is set by the refresh, but the animator changes its state only when a frame
        // runs.
        r.world->frame(kFrame);
        platform::Animator* a = m->anim.get();
        EXPECT_EQ(a->GetBool("rock"), rock) << name;
        EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).IsName(rock ? "Idle 0" : "Idle"), true) << name;
    }
}

TEST(Rigs, ARigOfItsOwnKeepsItsRecipeAndLevelLooksFollowTheLevel) {
    Rigs r;
    StickmanScript* m = r.member();
    SkinBuilder* own = Rigs::rig(m);
    // Both fields are set before the first frame, so the rig already has its own recipe when it
    // starts.
    own->useOwn = true;
    own->id = 13;  // the chef
    r.world->frame(kFrame);
    // The selected skin is the knight, and a refresh of all rigs must still leave this one as the
    // chef.
    SkinBuilder::RefreshAll(std::nullopt);
    EXPECT_TRUE(Rigs::shown(m, "Head/ChefHat"));
    EXPECT_FALSE(Rigs::shown(m, "Head/Helmet"));

    // The level is set before the two look scripts are added, so they see it when they start.
    Values::currentLevel = 12;
    GameObject* hat = platform::CreateGameObject("Hats");
    for (int i = 0; i < 4; ++i) platform::CreateGameObject("H", hat->transform());
    hat->AddComponent<HatScript>();
    GameObject* body = platform::CreateGameObject("Body");
    auto* mr = body->AddComponent<platform::SkinnedMeshRenderer>();
    auto* look = body->AddComponent<SkinScript>();
    for (int i = 0; i < 5; ++i) {
        auto mat = std::make_shared<platform::Material>();
        // Each material is named after its index, so the name on the renderer tells which one was
        // picked.
        mat->name = std::to_string(i);
        look->mats.push_back(mat);
    }
    r.world->frame(kFrame);
    // Level 12 shows hat 0 of four and material 2 of five, which agrees with 12 % 4 = 0 and 12 % 5
    // = 2.
    EXPECT_TRUE(hat->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_FALSE(hat->transform()->GetChild(1)->gameObject()->activeSelf());
    EXPECT_EQ(mr->sharedMaterial()->name, "2");
}
