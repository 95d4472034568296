#include "frame/game_script.h"

#include "frame/flow.h"
#include "frame/static_objects.h"
#include "level_end/end_coins.h"
#include "level_end/meter_script.h"
#include "meta/chest_script.h"
#include "meta/coin_flight.h"
#include "meta/map_script.h"
#include "meta/rate_us_script.h"
#include "meta/shop_data.h"
#include "meta/shop_script.h"
#include "platform/log.h"
#include "platform/time.h"
#include "run/coin_in_game.h"
#include "services/ads_script.h"
#include "services/analytics_script.h"
#include "state/config.h"
#include "state/sa.h"
#include "state/saturate.h"
#include "state/settings.h"
#include "state/values.h"

using platform::field;
using platform::GameObject;

namespace StandardAssets {

BRAVADA_COMPONENT_NAMED(GameScript, "GameScript", field("game", &GameScript::game),
                        platform::operation("Option", &GameScript::Option),
                        platform::operation("SkinClose", &GameScript::SkinClose));

namespace {
void show(const platform::Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->SetActive(on);
}
void showCoinsScreen(bool on) {
    if (CanvasChecker* c = CanvasChecker::scr.get()) show(c->coins, on);
}
// The panel says the multiplier itself; the meter's labels on the floor behind it would read
// through the backdrop as a second, larger one.
void hideMeterLabels() {
    if (MeterScript* m = MeterScript::scr.get())
        if (platform::TextMesh* t = m->txt.get()) t->gameObject()->SetActive(false);
    if (MeterPart* paid = MeterPart::touchedLast.get())
        if (platform::TextMesh* t = paid->bigLabel()) t->gameObject()->SetActive(false);
}
}  // namespace

void GameScript::Awake() {
    scr = this;
    endPanelOperations_ = 0;
    currentVersion = game;
}

void GameScript::OnDestroy() {
    // The game scene is going: the per-level values start over, and a run cut short by a reload ends
    // with it, at normal speed (it may have been in slow motion or paused).
    SA::Hide::isGame = false;
    // A won island is done: the next scene is a normal level (a lost one is played again).
    if (MapScript::levelActiv && Values::levelCompleted.value_or(false)) MapScript::levelActiv = false;
    platform::Time::setTimeScale(1.f);
    platform::Time::setFixedDeltaTime(Config::QualitySettings::fixedDeltaTime);
    Values::neededTime = 0.f;
    Values::levelCompleted.reset();
    Values::fillBar = 0.f;
    if (scr.get() == this) scr = nullptr;
}

void GameScript::LateUpdate() {
    if (SA::Hide::isGame) Values::neededTime += platform::Time::unscaledDeltaTime();
}

void GameScript::StartGame() {
    if (StaticObjects* so = StaticObjects::scr.get()) so->OpenGame();
    if (Config::DesignSettings::version == StandardAssets::Version::game) currentVersion = game;
    show(game.version, false);
    show(currentVersion.version, true);
}

void GameScript::End(float delay) {
    StartCoroutine(EndSequence(delay));
}

platform::Routine GameScript::EndSequence(float delay) {
    co_await platform::WaitForSecondsRealtime{delay};
    if (Values::levelCompleted.value_or(false)) {
        if (!MapScript::levelActiv) SA::AddLevel();
        hideMeterLabels();
        OpenSkinOrWin();
        RateUsScript::winOnce = true;
        SA::PlaySound(SA::Sounds::win);
    } else {
        show(currentVersion.losePanel, true);
        SA::PlaySound(SA::Sounds::lose);
    }
    if (CoinInGame* counter = CoinInGame::scr.get())
        if (platform::Transform* holder = counter->transform()->parent())
            holder->gameObject()->SetActive(false);
    if (CanvasChecker* c = CanvasChecker::scr.get()) show(c->level, false);
    s = Values::levelCompleted.value_or(false) ? "win" : "lose";
    AnalyticsScript::level_finish(s);
}

void GameScript::OpenSkinOrWin() {
    // A won level that reaches the next level skin shows the win panel alone: its progress fill
    // hands over to the skin panel when it is full.
    if (Settings::shop && !MapScript::levelActiv && Values::levelCompleted.value_or(false) &&
        ShopScript::LevelSkinReached() && !onceSkin && currentVersion.skinPanel) {
        show(currentVersion.winPanel, true);
        onceSkin = true;
        return;
    }
    show(currentVersion.winPanel, true);
    showCoinsScreen(true);
    // A won island: its skin is the prize, shown on the skin panel and unlocked a moment later.
    if (MapScript::levelActiv && Values::levelCompleted.value_or(false) && !onceSkin) {
        show(currentVersion.winPanel, false);
        if (ShopData* d = ShopData::scr.get()) {
            d->SpecificUnlock("specific_map", 0.5f);
            show(d->buttonGetIt, false);
            show(d->buttonLoseIt, false);
        }
        show(currentVersion.skinPanel, true);
        onceSkin = true;
    }
}

void GameScript::SkinClose() {
    show(currentVersion.winPanel, true);
    showCoinsScreen(true);
    show(currentVersion.skinPanel, false);
}

void GameScript::Option(float t) {
    // One way out per visit: a second tap on a panel while its reload waits would bank the reward twice.
    if (leaving_) return;
    GameObject* skin = currentVersion.skinPanel.get();
    if (!skin) {
        leaving_ = true;
        // Without a skin panel the reward is still the player's.
        if (Values::levelCompleted.value_or(false))
            Values::coins = StandardAssets::Saturate::Add(Values::coins, reward());
        SA::LoadScene(-1);
        return;
    }
    if (skin->activeSelf()) {
        if (t != 0.f)
            Invoke("SkinClose", t);
        else
            SkinClose();
        return;
    }
    leaving_ = true;
    if (t != 0.f) {
        if (!(MapScript::levelActiv && ShopScript::LevelSkinReached())) flyReward();
        Values::coins = StandardAssets::Saturate::Add(Values::coins, reward());
        StartCoroutine(ReloadAfter(t));
        return;
    }
    AdsScript::ShowInterstitial(s);
    SA::LoadScene(-1);
    if (Values::levelCompleted.value_or(false))
        Values::coins = StandardAssets::Saturate::Add(Values::coins, reward());
}

int GameScript::reward() {
    EndCoins* e = EndCoins::scr.get();
    return e ? e->c : 0;
}

void GameScript::flyReward() {
    CoinSpawner* spawner = CoinSpawner::scr.get();
    EndCoins* e = EndCoins::scr.get();
    if (!spawner || !e) return;
    // The flight starts at the shop's coin origin on the game screen, else where the win panel shows the
    // reward.
    platform::Vector3 from(0.f);
    if (ShopData* d = ShopData::scr.get(); d && d->trCoin)
        from = d->trCoin->position();
    else if (platform::Text* label = e->txtAllCoins.get())
        from = label->transform()->position();
    spawner->MoveAll(from, e->c);
}

platform::Routine GameScript::ReloadAfter(float seconds) {
    co_await platform::WaitForSecondsRealtime{seconds};
    AdsScript::ShowInterstitial(s);
    SA::LoadScene(-1);
}

void SA::EndOption(float t) {
    if (GameScript* g = GameScript::scr.get()) g->Option(t);
}

void SA::LeaveWinPanel(float t) {
    if (ChestDoor* d = ChestDoor::scr.get())
        d->Continue(t);
    else
        EndOption(t);
}

void SA::MultiplyCollectedCoins(int factor) {
    if (CoinInGame* counter = CoinInGame::scr.get()) {
        counter->collectedCoins *= factor;
        if (platform::Text* t = counter->txt.get()) t->text = std::to_string(counter->collectedCoins);
    }
    // The panel's reward was worked out from the coins before: work it out again, or the offer
    // would pay nothing.
    if (EndCoins* e = EndCoins::scr.get()) e->Calc();
}

void SA::ShowSkinPanel() {
    GameScript* g = GameScript::scr.get();
    if (!g) return;
    if (platform::GameObject* o = g->game.skinPanel.get()) o->SetActive(true);
    if (platform::GameObject* o = g->game.winPanel.get()) o->SetActive(false);
}

bool SA::SkinPanelOpen() {
    const GameScript* g = GameScript::scr.get();
    return g && g->currentVersion.skinPanel && g->currentVersion.skinPanel->activeSelf();
}

int SA::EndPanelOperations() {
    return GameScript::endPanelOperations();
}

}  // namespace StandardAssets
