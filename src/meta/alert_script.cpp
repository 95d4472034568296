/*
 * Decides whether the shop's badge shows, by comparing the coins held with the random unlock price
 * of the first shop category's first two pages. CheckAlert counts what is left to unlock on both
 * pages; Update repeats the price check with those stored counts until See hides the badge.
 */
#include "meta/alert_script.h"

#include "meta/shop_script.h"
#include "platform/canvas.h"
#include "platform/resources.h"
#include "state/values.h"

using platform::field;

BRAVADA_COMPONENT(AlertScript, field("badge", &AlertScript::badge),
                  platform::operation("See", &AlertScript::See));

// ---- the alert badge -------------------------------------------------------------------------------------
void AlertScript::Start() {
    scr = this;
    CheckAlert();
}

void AlertScript::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
}

void AlertScript::CheckAlert() {
    ShopScript* shop = ShopScript::scr.get();
    if (shop && !shop->categorys.empty() && shop->categorys[0].pages.size() >= 2) {
        auto& pages = shop->categorys[0].pages;
        // SetCosts leaves its result in the shop's shared lists, so the count is taken before the
        // next page overwrites it.
        shop->SetCosts(pages[0]);
        p0 = static_cast<int>(shop->dontHaveRandom.size());
        shop->SetCosts(pages[1]);
        p1 = static_cast<int>(shop->dontHaveRandom.size());
        // The scratch lists belong to the open page.
        if (shop->currentPage) shop->SetCosts(*shop->currentPage);
    }
    setShown(!see && decide());
}

bool AlertScript::decide() const {
    ShopScript* shop = ShopScript::scr.get();
    if (!shop || shop->categorys.empty() || shop->categorys[0].pages.size() < 2) return false;
    auto& pages = shop->categorys[0].pages;
    const int coins = StandardAssets::Values::coins;
    // The first page decides alone while it has something left, even if the second page is
    // cheaper.
    if (p0 > 0) return coins >= pages[0].nowCosts;
    if (p1 > 0) return coins >= pages[1].nowCosts;
    return false;
}

void AlertScript::setShown(bool on) {
    platform::GameObject* g = badge ? badge.get() : nullptr;
    if (g && g != gameObject()) {
        if (g->activeSelf() != on) g->SetActive(on);
    } else if (auto* img = GetComponent<platform::Image>()) {
        // The badge is this object: hide its picture, keep the script running.
        img->setEnabled(on);
    }
}

void AlertScript::Update() {
    if (!see) setShown(decide());
}

void AlertScript::See() {
    // Set before hiding, and it stays set, so Update cannot bring the badge back.
    see = true;
    setShown(false);
}
