/*
 * Ties the shop to the game screen and to the end-of-level panel. Awake publishes this object and
 * runs the shop's Init, and Start then runs its Begin, so the shop is set up even while its own
 * screen is hidden. Unlock requests are passed on to the live ShopScript, which answers through
 * SkinTaken and PlayConfetti. The triple-coins offer runs from Claim through the advert to
 * Claimed, while CheckClaim decides whether that offer or its counterpart stays visible.
 */
#include "meta/shop_data.h"

#include <climits>
#include <string>

#include "frame/flow.h"
#include "meta/map_script.h"
#include "meta/shop_script.h"
#include "meta/skin_builder.h"
#include "meta/skin_fill.h"
#include "services/ads_script.h"
#include "state/settings.h"
#include "state/values.h"

using platform::field;
using StandardAssets::Values;

BRAVADA_COMPONENT(
    ShopData, field("shop", &ShopData::shop), field("showEndPanel", &ShopData::showEndPanel),
    field("buttonGetIt", &ShopData::buttonGetIt), field("buttonLoseIt", &ShopData::buttonLoseIt),
    field("buttonOk", &ShopData::buttonOk), field("confetti", &ShopData::confetti),
    field("unlockNew", &ShopData::unlockNew), field("unlockedNew", &ShopData::unlockedNew),
    field("menuShopButton", &ShopData::menuShopButton), field("menuMapButton", &ShopData::menuMapButton),
    field("clickBlock", &ShopData::clickBlock), field("trCoin", &ShopData::trCoin),
    field("claim", &ShopData::claim), field("claimNoThanks", &ShopData::claimNoThanks),
    platform::operation("SpecificUnlock",
                        static_cast<void (ShopData::*)(const std::string&)>(&ShopData::SpecificUnlock)),
    platform::operation("Claim", &ShopData::Claim));
BRAVADA_COMPONENT(CheckClaim, field("claim", &CheckClaim::claim));

namespace {
void show(const platform::Ref<platform::GameObject>& g, bool on) {
    if (platform::GameObject* o = g.get()) o->SetActive(on);
}
}  // namespace

void ShopData::Awake() {
    scr = this;
    live = this;
    // The hook captures nothing and looks the blocker up through scr on each call, so it yields
    // null once no ShopData is live instead of holding a dead object.
    AdsScript::clickBlock = [] {
        ShopData* d = scr.get();
        return d ? d->clickBlock.get() : nullptr;
    };
    if (ShopScript* s = shop.get()) s->Init();
}

void ShopData::Start() {
    // The shop screen is hidden at load: its scene-start pass runs from here.
    if (ShopScript* s = shop.get()) s->Begin();
    const bool normal = !MapScript::levelActiv && Values::currentLevel != 0;
    show(menuShopButton, Settings::shop && normal);
    // Stays at 1000 when there is no map or no island, which keeps the map button hidden below
    // that level. With islands opening at 5, 12 and 20 it becomes 5, so the button shows from
    // level 5.
    int first = 1000;
    if (MapScript* m = MapScript::scr.get())
        for (const MapScript::Map& island : m->map) first = std::min(first, island.level);
    show(menuMapButton, Settings::adventure && normal && Values::currentLevel >= first);
}

void ShopData::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
    if (live.get() == this) live = nullptr;
}

void ShopData::SpecificUnlock(const std::string& s) {
    if (ShopScript* shopNow = ShopScript::scr.get()) shopNow->SpecificUnlock(s);
}

void ShopData::SpecificUnlock(const std::string&, float t) {
    StartCoroutine(UnlockAfter(t));
}

platform::Routine ShopData::UnlockAfter(float t) {
    // Waits in real time, so a changed time scale does not stretch the delay. The shop is looked
    // up only afterwards, as it may have gone meanwhile.
    co_await platform::WaitForSecondsRealtime{t};
    if (ShopScript* s = ShopScript::scr.get()) s->SpecificUnlock("specific_map");
}

void ShopData::SkinTaken() {
    show(buttonGetIt, false);
    show(buttonLoseIt, false);
    show(buttonOk, true);
    PlayConfetti();
    show(unlockNew, false);
    show(unlockedNew, true);
    if (SkinFill* fill = SkinFill::scr.get()) {
        show(fill->objUnlocked, true);
        if (platform::Text* t = fill->txtPercent.get()) t->gameObject()->SetActive(false);
    }
}

ShowScript* ShopData::endPanelShow() {
    return showEndPanel.get();
}

void ShopData::PlayConfetti() {
    if (platform::ParticleSystem* ps = confetti.get()) ps->Play();
}

void ShopData::Claim() {
    AdsScript::ShowReward("claimX3", [] {
        if (ShopData* d = scr.get()) d->Claimed();
    });
}

void ShopData::Claimed() {
    StandardAssets::SA::MultiplyCollectedCoins(3);
    // Both buttons go as soon as the coins are multiplied, so the offer cannot be taken twice
    // while the win panel is still up.
    show(claim, false);
    show(claimNoThanks, false);
    StandardAssets::SA::LeaveWinPanel(1.5f);
}

// ---- which end-of-level offer shows -----------------------------------------------------------------------
bool CheckClaim::ClaimDue() {
    return !MapScript::levelActiv && !ShopScript::LevelSkinReached();
}

void CheckClaim::OnEnable() {
    // Objects with opposite claim values cannot both stay. If the next level skin belongs to level
    // 10 and level 10 is being played, ClaimDue is false: the object with claim = true hides
    // itself and the other remains.
    if (claim != ClaimDue()) gameObject()->SetActive(false);
}
