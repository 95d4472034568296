// The chest room and the adventure map in the real game scene, headless, with the adverts on a
// recording fake: keys from an advert, chests tapped through the room's camera, stars toward a
// target skin, the way out; islands locked by level, paid once, replayed after a loss, and the
// carousel that snaps to the nearer island.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/input_feed.h"
#include "frame/game_script.h"
#include "frame/initialize.h"
#include "frame/static_objects.h"
#include "game_scene.h"
#include "level_end/end_coins.h"
#include "level_end/meter_script.h"
#include "meta/chest_script.h"
#include "meta/map_script.h"
#include "meta/shop_script.h"
#include "platform/canvas.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "run/coin_in_game.h"
#include "services/ads_script.h"
#include "state/sa.h"
#include "state/settings.h"
#include "state/values.h"
#include "ui_kit/level_bar.h"
#include "ui_kit/sa_effects.h"

using platform::GameObject;
using platform::Vector2;
using platform::Vector3;
using namespace StandardAssets;
using SV = ShopScript::ShopValues;

namespace {
// The shipped game with the adventure map on.
class Game : public meta_test::GameScene {
  public:
    Game() : GameScene([] { Settings::adventure = true; }) {}
    // A fresh process over the same save file: what lives only in memory starts over.
    void restart() {
        world.reset();
        MapScript::levelActiv = false;
        MapScript::currentMap.reset();
        Values::key = Values::star = 0;
        Initialize::ResetForTests();
        AdsScript::ResetForTests();
        load();
    }
    int count(const std::string& op) const {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&](auto& c) { return c.op == op; }));
    }

    // ---- the chest room ----
    // Wins a level at `level` - 1 so the win panel's continue opens the room.
    void winInto(int level) {
        Values::currentLevel = level - 1;
        winAndContinue();
    }
    ChestScript& room() { return *ChestScript::scr.get(); }
    ChestObject* chest(int i) {
        GameObject* g = platform::FindGameObject("Chest" + std::to_string(i));
        return g ? g->GetComponent<ChestObject>() : nullptr;
    }
    void tapChest(int i) {
        ChestObject* c = chest(i);
        ASSERT_NE(c, nullptr);
        const Vector3 p =
            room().cam->WorldToScreenPoint(c->transform()->position() + Vector3(0.f, 0.55f, 0.f));
        tapAt(Vector2(p.x, p.y));
    }
    std::string bar() { return room().fill->txtStar->text; }
    int keyIcons() {
        int n = 0;
        for (auto& k : room().objKey) n += shown(k);
        return n;
    }
    GameObject* moreKeys() { return room().haveNotObj.get(); }
    void buyKeys() {
        rewardedReady = true;
        frames(2);  // like every advert offer, the button takes taps once an advert is ready
        tap(moreKeys());
        ASSERT_EQ(count("ShowRewardedAd"), 1);
        payAdvert();
        frames(2);
    }

    // ---- the map ----
    MapScript& map() { return *MapScript::scr.get(); }
    void openMap() {
        ASSERT_TRUE(runUntil([] { return settled() && StaticObjects::scr; }));
        StaticObjects::scr->OpenMap();
        frames(12);
    }
    SwipeSnap& carousel() { return *platform::FindObjectOfType<SwipeSnap>(); }
    float contentY() { return carousel().tr->localPosition().y; }
};
}  // namespace

// ---- the chest room ------------------------------------------------------------------------------------
TEST(ChestRoom, EveryVisitHoldsTwoStarsTheFirstTwoByTheTable) {
    struct Case {
        int enter;
        const char* stars;  // '*' star, '.' coins, in opening order; empty: any two, by the rule
    };
    const Case cases[] = {{0, "**...."}, {1, ".*.*.."}, {2, ""}, {3, ""}, {7, ""}, {40, ""}};
    for (const Case& c : cases)
        for (int round = 0; round < 20; ++round) {
            const auto v = ChestScript::Draw(c.enter);
            ASSERT_EQ(v.size(), 6u);
            std::string got;
            for (const auto& x : v) {
                got += x.star ? '*' : '.';
                if (x.star)
                    EXPECT_EQ(x.count, 1);
                else
                    EXPECT_TRUE(x.count >= 100 && x.count <= 199) << x.count;
            }
            if (*c.stars) {
                EXPECT_EQ(got, c.stars) << c.enter;
                continue;
            }
            EXPECT_EQ(std::count(got.begin(), got.end(), '*'), 2) << got;
            EXPECT_NE(got[0] == '*', got[1] == '*') << got;  // exactly one of the first two
            EXPECT_EQ(std::count(got.begin() + 2, got.end(), '*'), 1) << got;
        }
}

TEST(ChestRoom, TheAdvertsKeysOpenTheFirstVisitsStarsWhicheverChestsAndReachATwoStarTarget) {
    Game g;
    g.winInto(4);
    ASSERT_TRUE(g.runUntil([&] { return ChestScript::scr && Game::shown(CanvasChecker::scr->gift); }, 60));
    g.frames(2);
    // No keys yet: the offer and the exit show, no key icon.
    EXPECT_EQ(g.keyIcons(), 0);
    EXPECT_TRUE(Game::shown(g.room().objButtonExit));
    EXPECT_TRUE(Game::shown(g.room().haveNotObj));
    EXPECT_EQ(g.bar(), "0/2");  // the first target, Pirate, needs two

    g.buyKeys();
    EXPECT_EQ(Values::key, 2);
    EXPECT_EQ(g.keyIcons(), 2);
    EXPECT_TRUE(Game::shown(g.room().haveObj));
    EXPECT_FALSE(Game::shown(g.room().haveNotObj));
    EXPECT_FALSE(Game::shown(g.room().objButtonExit));
    EXPECT_EQ(AdsScript::placement, "ad_on_plus2Keys");

    // The last and a middle chest: the first two prizes of the table are stars all the same.
    const int coins = Values::coins;
    g.tapChest(6);
    EXPECT_EQ(Values::star, 1);
    EXPECT_EQ(g.bar(), "1/2");
    EXPECT_EQ(g.keyIcons(), 1);
    EXPECT_TRUE(g.chest(6)->opened());
    g.tapChest(6);  // an open chest stays open and costs nothing
    EXPECT_EQ(Values::key, 1);
    g.tapChest(3);
    EXPECT_EQ(Values::coins, coins);
    EXPECT_TRUE(SV::skins.get("Pirate", false));
    EXPECT_EQ(SV::select.get("Skin").value_or(""), "Pirate");
    EXPECT_EQ(Values::star, 0);
    EXPECT_TRUE(Game::shown(g.room().objUnlockSkin));
    EXPECT_EQ(g.keyIcons(), 0);

    // Closing the display aims at the next unowned target.
    g.tap(g.room().objUnlockSkin->transform()->Find("Close")->gameObject());
    EXPECT_EQ(g.room().currentObject->skinName, "Punk");
    EXPECT_EQ(g.bar(), "0/3");
    EXPECT_TRUE(Game::shown(g.room().objButtonExit));  // four chests left, no key
    // A chest tapped without a key stays shut.
    g.tapChest(1);
    EXPECT_FALSE(g.chest(1)->opened());
}

TEST(ChestRoom, TheLastChestWithoutTheTargetContinuesAfterOneAndAQuarterSeconds) {
    struct Case {
        const char* name;
        bool allOwned;
        const char* bar;
    };
    const Case cases[] = {{"a target still short", false, "2/3"}, {"every target owned", true, "2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        ChestScript::chestRoomEnter = 4;
        SV::skins["Pirate"] = true;
        if (c.allOwned)
            for (const char* s : {"Punk", "Zombie", "Ghost"}) SV::skins[s] = true;
        Values::key = 6;
        g.winInto(8);
        ASSERT_TRUE(
            g.runUntil([&] { return ChestScript::scr && Game::shown(CanvasChecker::scr->gift); }, 60));
        g.frames(2);
        EXPECT_EQ(g.keyIcons(), 3);  // as many as there are icons
        const int before = Values::coins;
        int prizes = 0;
        for (const auto& v : g.room().values) prizes += v.star ? 0 : v.count;
        for (int i = 1; i <= 6; ++i) g.tapChest(i);
        EXPECT_EQ(Values::star, 2);
        EXPECT_EQ(g.bar(), c.bar);
        EXPECT_EQ(ChestScript::chestRoomEnter, 5);
        const int reward = EndCoins::scr->c;
        EXPECT_EQ(Values::coins, before + prizes + reward);  // the chests and the level's reward
        EXPECT_FALSE(Fade::scr->animate);
        g.frames(66);  // 1.1 s after the last chest
        EXPECT_FALSE(Fade::scr->animate);
        g.frames(12);  // 1.3 s
        EXPECT_TRUE(Fade::scr->animate);
    }
}

TEST(ChestRoom, LeavingCountsTheVisitAndBanksTheLevel) {
    Game g;
    g.winInto(4);
    ASSERT_TRUE(g.runUntil([&] { return ChestScript::scr && Game::shown(CanvasChecker::scr->gift); }, 60));
    g.frames(2);
    const int before = Values::coins, reward = EndCoins::scr->c;
    g.tap(g.room().objButtonExit.get());
    EXPECT_EQ(ChestScript::chestRoomEnter, 1);
    EXPECT_EQ(Values::coins, before + reward);
    EXPECT_TRUE(Fade::scr->animate);
}

// The triple claim is a way out of the win panel like CONTINUE: on a level whose number is a
// multiple of four it leads into the room too, with the tripled reward banked on leaving.
TEST(ChestRoom, APaidTripleClaimOnTheFourthLevelGoesThroughTheRoom) {
    Game g;
    Values::currentLevel = 3;
    SA::StartGame();
    g.frames(10);
    if (CoinInGame* c = CoinInGame::scr.get()) c->collectedCoins = 10;
    MeterPart::multi = 1.f;
    SA::End(true, 0.f);
    GameObject* x3 =
        GameScript::scr->currentVersion.winPanel->transform()->Find("Buttons/Claim/X3")->gameObject();
    ASSERT_TRUE(g.runUntil([x3] { return x3->activeInHierarchy(); }, 400)) << "no claim on level 4";
    g.frames(40);
    g.rewardedReady = true;
    g.frames(2);
    g.tap(x3);
    ASSERT_EQ(g.count("ShowRewardedAd"), 1);
    g.payAdvert();
    EXPECT_TRUE(g.runUntil([] { return ChestScript::scr && Game::shown(CanvasChecker::scr->gift); }, 200))
        << "the claim skipped the room";
    EXPECT_EQ(ChestScript::chestRoomEnter, 0);
    const int before = Values::coins;
    g.frames(30);
    g.tap(g.room().objButtonExit.get());
    EXPECT_EQ(ChestScript::chestRoomEnter, 1);
    EXPECT_EQ(Values::coins, before + 30) << "the tripled reward is banked on the way out";
    MeterPart::multi = 0.f;
}

// ---- the adventure map ------------------------------------------------------------------------------------
TEST(AdventureMap, AnIslandAboveTheLevelShowsItsLockAndNoPlayButton) {
    Game g;
    Values::currentLevel = 7;
    g.openMap();
    const MapScript::Map& eskimo = g.map().map[2];
    ASSERT_EQ(eskimo.level, 10);
    MapButton* b = eskimo.button.get();
    EXPECT_TRUE(Game::shown(b->lvl));
    EXPECT_EQ(b->lvlText->text, "UNLOCK AT LEVEL 10");
    EXPECT_FALSE(b->GetComponent<platform::BoxCollider>()->enabled());
    EXPECT_FALSE(Game::shown(g.map().map[0].button->lvl));  // the first island, at 3, is open
    EXPECT_TRUE(g.map().map[0].button->GetComponent<platform::BoxCollider>()->enabled());
    MapScript::currentMap = eskimo;
    g.map().CheckButtons();
    EXPECT_FALSE(Game::shown(g.map().playButton));
    EXPECT_FALSE(Game::shown(g.map().playButtonReady));
    EXPECT_FALSE(Game::shown(g.map().rewardObject));
}

TEST(AdventureMap, APaidIslandIsReplayedAfterALossAndReadyWithoutASecondAdvertAfterARestart) {
    Game g;
    Values::currentLevel = 4;
    g.openMap();
    ASSERT_TRUE(MapScript::currentMap);
    EXPECT_EQ(MapScript::currentMap->skinName, "Surfer");  // the carousel opens on the first open island
    ASSERT_TRUE(Game::shown(g.map().playButton));
    EXPECT_FALSE(Game::shown(g.map().playButtonReady));
    g.rewardedReady = true;
    g.tap(g.map().playButton.get());
    g.payAdvert();
    EXPECT_TRUE(MapScript::levelActiv);
    ASSERT_TRUE(g.runUntil([] { return platform::FindGameObject("Island1") != nullptr && Game::settled(); }));
    EXPECT_EQ(SV::select.get("Skin").value_or(""), "Blue");  // the island's skin is lent, not chosen
    for (int round = 0; round < 2; ++round) {
        SA::StartGame();
        g.frames(5);
        SA::End(false, 0.f);
        GameObject* retry =
            GameScript::scr->currentVersion.losePanel->transform()->Find("Retry")->gameObject();
        ASSERT_TRUE(g.runUntil([retry] { return retry->activeInHierarchy(); }, 300));
        g.frames(40);
        platform::Ref<GameScript> old = GameScript::scr;
        g.tap(retry);
        ASSERT_TRUE(g.runUntil(
            [&] { return GameScript::scr && GameScript::scr.get() != old.get() && Game::settled(); }));
        EXPECT_TRUE(MapScript::levelActiv);
        EXPECT_NE(platform::FindGameObject("Island1"), nullptr) << round;
        EXPECT_EQ(Values::currentLevel, 4);
    }
    EXPECT_EQ(g.count("ShowRewardedAd"), 1);

    g.restart();
    EXPECT_FALSE(MapScript::levelActiv);
    EXPECT_EQ(platform::FindGameObject("Island1"), nullptr);
    g.openMap();
    EXPECT_EQ(MapScript::currentMap->skinName, "Surfer");
    EXPECT_FALSE(Game::shown(g.map().playButton));
    EXPECT_TRUE(Game::shown(g.map().playButtonReady));
}

TEST(AdventureMap, TheCarouselSnapsToTheNearerIslandAfterARelease) {
    Game g;
    Values::currentLevel = 20;
    g.openMap();
    SwipeSnap& s = g.carousel();
    ASSERT_EQ(s.pos.size(), 5u);
    // The snap points stand in reverse island order: the first selects the last island.
    struct Case {
        std::size_t point;
        const char* island;
    };
    for (const Case c : {Case{0, "Pharaoh"}, Case{4, "Surfer"}, Case{2, "Eskimo"}}) {
        s.tr->setLocalPosition(s.pos[c.point]);
        g.frames(8);
        EXPECT_EQ(MapScript::currentMap->skinName, c.island) << c.point;
    }
    // Dragged from Surfer most of the way toward Explorer, then let go: it glides on to Explorer.
    s.tr->setLocalPosition(s.pos[4]);
    g.frames(30);
    const platform::Rect view = s.scroll->GetComponent<platform::RectTransform>()->screenRect();
    const float step = std::fabs(s.pos[3].y - s.pos[4].y);  // the reference screen: canvas units are pixels
    Vector2 p = view.center();
    platform::input_feed::pointerDown(p);
    g.frames(1);
    for (int i = 0; i < 20; ++i) {
        p.y -= step * 0.6f / 20.f;
        platform::input_feed::pointerMove(p);
        g.frames(1);
    }
    g.frames(10);  // held still: the selection follows the nearest island
    EXPECT_EQ(MapScript::currentMap->skinName, "Explorer");
    platform::input_feed::pointerUp(p);
    ASSERT_TRUE(g.runUntil(
        [&] { return !s.move && s.scroll->velocity().y == 0.f && g.contentY() == s.pos[3].y; }, 300))
        << g.contentY();
    EXPECT_EQ(MapScript::currentMap->skinName, "Explorer");
    EXPECT_TRUE(Game::shown(g.map().playButton));
}

// A won island pays its own skin and nothing of a normal level: no fill towards the next level skin
// (and so no second skin panel at 100 %), no triple claim, no chest room even on a level that is a
// multiple of four. The next normal level fills again.
TEST(AdventureMap, AWonIslandShowsNoFillNoClaimAndNoRoomAndTheNextLevelFillsAgain) {
    Game g;
    Values::currentLevel = 4;
    g.openMap();
    g.rewardedReady = true;
    g.tap(g.map().playButton.get());
    g.payAdvert();
    ASSERT_TRUE(g.runUntil([] { return platform::FindGameObject("Island1") != nullptr && Game::settled(); }));
    SA::StartGame();
    g.frames(10);
    SA::End(true, 0.f);
    platform::Transform* win = GameScript::scr->currentVersion.winPanel->transform();
    GameObject* claim = win->Find("Buttons/Claim")->gameObject();
    GameObject* fill = win->Find("SkinFill/Fill")->gameObject();
    GameObject* cont = win->Find("Buttons/Continue")->gameObject();
    GameObject* skinPanel = GameScript::scr->currentVersion.skinPanel.get();
    int skinPanelShows = 0;
    bool wasShown = false, claimSeen = false, fillSeen = false;
    const bool continued = g.runUntil(
        [&] {
            const bool now = skinPanel && skinPanel->activeInHierarchy();
            skinPanelShows += now && !wasShown;
            wasShown = now;
            claimSeen = claimSeen || claim->activeInHierarchy();
            fillSeen = fillSeen || fill->activeInHierarchy();
            return cont->activeInHierarchy() && !now;
        },
        900);
    ASSERT_TRUE(continued) << "the win panel never offered CONTINUE";
    g.frames(120);  // a fill would have run by now
    claimSeen = claimSeen || claim->activeInHierarchy();
    fillSeen = fillSeen || fill->activeInHierarchy();
    EXPECT_FALSE(claimSeen) << "the triple claim was offered after an island";
    EXPECT_FALSE(fillSeen) << "the level-skin fill ran on an island";
    EXPECT_EQ(skinPanelShows, 1) << "only the island's skin panel";
    EXPECT_TRUE(MapScript::MapValue::maps.get("Surfer", false));
    g.tap(cont);
    g.frames(5);
    EXPECT_FALSE(Game::shown(CanvasChecker::scr->gift)) << "the chest room opened after an island";
    ASSERT_TRUE(g.runUntil([] { return !Values::levelCompleted.has_value() && Game::settled(); }));
    EXPECT_FALSE(MapScript::levelActiv) << "the next level is a normal one";
    EXPECT_EQ(platform::FindGameObject("Island1"), nullptr);
    EXPECT_EQ(Values::currentLevel, 4);
    EXPECT_EQ(ChestScript::chestRoomEnter, 0);

    // The next normal level's win panel fills towards the next level skin again.
    SA::StartGame();
    g.frames(10);
    SA::End(true, 0.f);
    platform::Transform* next = GameScript::scr->currentVersion.winPanel->transform();
    GameObject* nextFill = next->Find("SkinFill/Fill")->gameObject();
    EXPECT_TRUE(g.runUntil([nextFill] { return nextFill->activeInHierarchy(); }, 300));
}

TEST(AdventureMap, AnIslandGoesByItsNameOnTheRunsPillTheNewSkinPanelAndTheWinPanel) {
    Game g;
    Values::currentLevel = 4;
    g.openMap();
    ASSERT_TRUE(MapScript::currentMap);
    ASSERT_EQ(MapScript::currentMap->skinName, "Surfer");
    g.rewardedReady = true;
    g.frames(2);
    g.tap(g.map().playButton.get());
    g.payAdvert();
    ASSERT_TRUE(g.runUntil([] { return platform::FindGameObject("Island1") != nullptr && Game::settled(); }));
    auto levelTexts = [] {
        std::string all;
        for (StandardAssets::LevelText* t : platform::FindObjectsOfType<StandardAssets::LevelText>())
            if (t->text) all += "[" + t->text->text + "]";
        return all;
    };
    EXPECT_EQ(levelTexts(), "[SURFER]") << "the island's run shows a level number";
    SA::StartGame();
    g.frames(5);
    SA::End(true, 0.f);
    GameObject* skinPanel = GameScript::scr->currentVersion.skinPanel.get();
    ASSERT_TRUE(g.runUntil([skinPanel] { return skinPanel->activeInHierarchy(); }, 300));
    platform::Transform* name = skinPanel->transform()->Find("SkinName");
    ASSERT_NE(name, nullptr) << "the new-skin panel has no name label";
    EXPECT_EQ(name->gameObject()->GetComponent<platform::Text>()->text, "SURFER")
        << "the skin won is not named";
    GameObject* winPanel = GameScript::scr->currentVersion.winPanel.get();
    ASSERT_TRUE(g.runUntil([winPanel] { return winPanel->activeInHierarchy(); }, 300));
    ASSERT_TRUE(g.runUntil([&] { return !levelTexts().empty(); }, 300))
        << "the win panel shows no level text";
    g.frames(3);  // its text is set as it starts
    const std::string texts = levelTexts();
    EXPECT_EQ(texts.find("LEVEL"), std::string::npos) << texts;
    EXPECT_NE(texts.find("[SURFER]"), std::string::npos) << "texts: " << texts;
}
