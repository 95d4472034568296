/*
 * Sells the upgrades for coins or, when coins are short, for a rewarded advert. Each widget joins
 * a shared static list in Start; Refresh works out its caption and price, and CheckCosts then
 * chooses what to show. While the advert offer is up, Update keeps its colours in step with the
 * advert. Both ways of paying end in the static Upgrade, which raises the stored level, saves, and
 * refreshes every widget in the list.
 */
#include "meta/upgrade_script.h"

#include <limits>
#include <string>

#include "meta/coin_text.h"
#include "platform/log.h"
#include "services/ads_script.h"
#include "state/number_text.h"
#include "state/sa.h"
#include "state/values.h"
#include "ui_kit/button.h"

using platform::field;
using StandardAssets::Values;

// The names stand in the order of the enumerators, Money 0 and Kick 1; keep both lists in step.
BRAVADA_ENUM(UpgradeScript::UpgradeType, "Money", "Kick");
BRAVADA_COMPONENT(UpgradeScript, field("type", &UpgradeScript::type),
                  field("txtTitel", &UpgradeScript::txtTitel), field("txtLevel", &UpgradeScript::txtLevel),
                  field("txtCosts", &UpgradeScript::txtCosts), field("txtValue", &UpgradeScript::txtValue),
                  field("arrows", &UpgradeScript::arrows), field("imgBack", &UpgradeScript::imgBack),
                  field("imgOut", &UpgradeScript::imgOut), field("objBuy", &UpgradeScript::objBuy),
                  field("objMax", &UpgradeScript::objMax), field("objAd", &UpgradeScript::objAd),
                  field("popup", &UpgradeScript::popup), field("normalArrows", &UpgradeScript::normalArrows),
                  field("grayArrows", &UpgradeScript::grayArrows),
                  field("adArrows", &UpgradeScript::adArrows),
                  field("normalValue", &UpgradeScript::normalValue),
                  field("grayValue", &UpgradeScript::grayValue), field("adValue", &UpgradeScript::adValue),
                  field("colBackNormal", &UpgradeScript::colBackNormal),
                  field("colBackAD", &UpgradeScript::colBackAD),
                  field("colBackGrey", &UpgradeScript::colBackGrey),
                  field("colBackOutNormal", &UpgradeScript::colBackOutNormal),
                  field("colBackOutAD", &UpgradeScript::colBackOutAD),
                  field("colBackOutGrey", &UpgradeScript::colBackOutGrey));

namespace {
void setText(const platform::Ref<platform::Text>& t, const std::string& s) {
    if (platform::Text* p = t.get()) p->text = s;
}
void show(const platform::Ref<platform::GameObject>& g, bool on) {
    if (platform::GameObject* o = g.get()) o->SetActive(on);
}
}  // namespace

void UpgradeScript::Start() {
    // Joins the list before anything else, so RefreshAll can also reach a widget that Start goes
    // on to deactivate.
    upgrades.push_back(this);
    Refresh(type);
    // The widget is pressed like every button; the press buys. Both live on this object and die together.
    if (auto* click = GetComponent<StandardAssets::ButtonClick>())
        click->onClick.AddListener([this] { Buy(type); });
    else
        platform::log::error("SA: the upgrade widget " + gameObject()->name() + " has no ButtonClick");
    // No upgrades before the first level is won.
    if (Values::currentLevel == 0) gameObject()->SetActive(false);
}

void UpgradeScript::OnDestroy() {
    // The widgets of one scene die together.
    upgrades.clear();
}

void UpgradeScript::Update() {
    CheckRewardReady();
}

void UpgradeScript::Refresh(UpgradeType t) {
    // Callers pass the widget's own type. CheckCosts, called at the end, goes by the type field,
    // so a different argument would mix one upgrade's price with the other's limit.
    if (t == UpgradeType::Kick) {
        setText(txtTitel, "KICK");
        std::string caption = "LVL ";
        // The caption is one above the stored level: a stored 0 reads "LVL 1". The saturating add
        // keeps the largest int from wrapping.
        caption += std::to_string(StandardAssets::Saturate::Add(Values::upgradeKick, 1));
        setText(txtLevel, caption);
        // The price is that of the next raise: 25 at stored level 0, 100 at stored level 3.
        costs = Price(Values::upgradeKick);
    } else {
        setText(txtTitel, "MORE MONEY");
        std::string caption = "x";
        // Each stored level adds a tenth: level 5 gives 1.5, and the top level of 20 gives 3.
        caption += StandardAssets::NumberText::General(1.f + 0.1f * static_cast<float>(Values::upgradeMoney));
        setText(txtLevel, caption);
        costs = Price(Values::upgradeMoney);
    }
    // Must come after costs is set, since it compares that price with the coins.
    CheckCosts();
}

void UpgradeScript::paint(const platform::Color& back, const platform::Color& out,
                          const platform::Color& arrow, const platform::Color& value) {
    if (platform::Image* i = imgBack.get()) i->color = back;
    if (platform::Image* i = imgOut.get()) i->color = out;
    for (auto& a : arrows)
        if (platform::Image* i = a.get()) i->color = arrow;
    if (platform::Text* v = txtValue.get()) v->color = value;
}

void UpgradeScript::CheckCosts() {
    maxMoney = CanRaise(type);
    m = costs <= Values::coins;
    // With 60 coins and a price of 75, an upgrade that can still be raised shows objBuy and objAd
    // together. objBuy is hidden only when the upgrade is at its top and the price is also above
    // the coins.
    show(objBuy, m || maxMoney);
    show(objMax, !maxMoney);
    show(objAd, !m && maxMoney);
    if (!m && maxMoney) {
        // The advert offer: its look follows the advert's readiness every frame.
        setText(txtCosts, std::to_string(costs));
        // Leaves before the normal colours are painted, because CheckRewardReady owns the look of
        // the advert offer.
        return;
    }
    // Only the affordable and the topped-out cases get here. CheckRewardReady skips both, so these
    // colours last until the next refresh.
    paint(colBackNormal, colBackOutNormal, normalArrows, normalValue);
    if (maxMoney) {
        setText(txtCosts, std::to_string(costs));
        return;
    }
    setText(txtCosts, "MAX");
    if (platform::GameObject* buy = objBuy.get(); buy && buy->transform()->childCount() > 0) {
        platform::Transform* first = buy->transform()->GetChild(0);
        const int k = buy->transform()->childCount() - 1;
        if (k < first->childCount()) first->GetChild(k)->gameObject()->SetActive(false);
    }
}

void UpgradeScript::CheckRewardReady() {
    // Both flags are as CheckCosts last left them, so code that changes the coins must refresh the
    // widgets for the offer to follow.
    if (m || !maxMoney) return;
    // Kept in a member because Buy reads it, so a press obeys the same answer that the colours
    // show.
    r = AdsScript::IsRewardReady();
    if (r)
        paint(colBackAD, colBackOutAD, adArrows, adValue);
    else
        paint(colBackGrey, colBackOutGrey, grayArrows, grayValue);
    if (StandardAssets::AnimationPopup* p = popup.get()) p->scaleup = r;
}

bool UpgradeScript::CanRaise(UpgradeType t) {
    // Money at 19 can still be raised, at 20 it cannot. The Kick limit keeps the increment in
    // Upgrade from overflowing a signed int, which is undefined behaviour.
    return t == UpgradeType::Kick ? Values::upgradeKick < std::numeric_limits<int>::max()
                                  : Values::upgradeMoney < maxMoneyLevel;
}

void UpgradeScript::Buy(UpgradeType t) {
    if (!CanRaise(t)) return;
    // Compares with the coins held now, not with m, which may date from an earlier refresh.
    if (Values::coins >= costs) {
        // Paid before Upgrade, so the save and the refresh in there both run with the reduced
        // balance. From 100 coins, the first Kick at 25 leaves 75, and the new price of 50 is
        // checked against that.
        Values::coins -= costs;
        Upgrade(t);
        if (CoinText* c = CoinText::scr.get()) c->Refresh();
        return;
    }
    // Without coins the offer is a rewarded advert, which needs a ready advert (r).
    if (!r) return;
    // The levels are the player's even if this menu has gone.
    AdsScript::ShowReward(t == UpgradeType::Kick ? "upgradeKick" : "upgradeMoney", [t] { Upgrade(t); });
}

void UpgradeScript::Upgrade(UpgradeType t) {
    // A reward may pay out after the level reached the top in the meantime.
    if (!CanRaise(t)) return;
    if (t == UpgradeType::Kick)
        ++Values::upgradeKick;
    else
        ++Values::upgradeMoney;
    // Coin purchases and advert rewards both pass through here, so neither caller has to save or
    // refresh the widgets itself.
    StandardAssets::SA::Hide::Save();
    RefreshAll();
}

void UpgradeScript::RefreshAll() {
    // All widgets are refreshed, not just the one raised, because coins spent on one can put the
    // other out of reach. Each uses its own type, and entries whose widget is gone are skipped.
    for (auto& u : upgrades)
        if (UpgradeScript* s = u.get()) s->Refresh(s->type);
}
