/*
 * Decides when the star-rating prompt appears and handles the player's answer. Each star adds
 * itself to the live prompt's list in Start; a tap stores its id in the static StarScript::idNow
 * and has the prompt repaint the stars and enable the confirm button. Confirming or closing hides
 * the panel, returns to the menu and reports the rating. Stars find the prompt through
 * RateUsScript::scr, so Awake has to set it before their Start runs, or they are not listed.
 */
#include "meta/rate_us_script.h"

#include <algorithm>

#include "frame/flow.h"
#include "meta/star_script.h"
#include "platform/device.h"
#include "platform/resources.h"
#include "services/analytics_script.h"
#include "state/sa.h"
#include "state/values.h"

using platform::field;
using StandardAssets::DateTime;

BRAVADA_COMPONENT(RateUsScript, field("rateButton", &RateUsScript::rateButton),
                  field("showAt", &RateUsScript::showAt), field("panel", &RateUsScript::panel),
                  platform::operation("ShowRateUs", &RateUsScript::ShowRateUs),
                  platform::operation("Refresh", &RateUsScript::Refresh),
                  platform::operation("ClickRate", &RateUsScript::ClickRate),
                  platform::operation("Close", &RateUsScript::Close));
BRAVADA_COMPONENT(StarScript, field("objStar", &StarScript::objStar), field("id", &StarScript::id),
                  platform::operation("Click", &StarScript::Click));

// ---- the prompt -------------------------------------------------------------------------------------------
void RateUsScript::Awake() {
    scr = this;
}

void RateUsScript::OnDestroy() {
    // Only the registered instance clears the pointer, so a newer prompt that has already taken
    // over stays reachable.
    if (scr.get() == this) scr = nullptr;
}

void RateUsScript::Start() {
    paintButton(false);
}  // the player picks stars first

void RateUsScript::paintButton(bool on) {
    StandardAssets::ButtonScript* b = rateButton.get();
    if (!b) return;
    b->button.uiColor = on ? StandardAssets::UIColors::green : StandardAssets::UIColors::grey;
    if (auto* click = b->GetComponent<StandardAssets::ButtonClick>()) click->setEnabled(on);
    b->Init();
}

void RateUsScript::ShowRateUs() {
    const DateTime now = DateTime::Now();
    // All four conditions must hold: not rated yet, a win in this run, a level above 0 and a full
    // day since the last showing. After 23 hours nothing opens.
    if (!rated && winOnce && StandardAssets::Values::currentLevel > 0 &&
        now.ticks - dateTime.ticks >= DateTime::TicksPerDay) {
        // A date from year 1000 on means the prompt has been shown before.
        const auto year1000 = DateTime::FromCivil(1000, 1, 1, 0, 0, 0);
        // Worked out before dateTime is overwritten below; otherwise even a first showing would
        // count as "after_24h".
        reason = year1000 && dateTime.ticks >= year1000->ticks ? "after_24h" : "new_player";
        if (platform::GameObject* p = panel.get()) p->SetActive(true);
        dateTime = now;
        StandardAssets::SA::OpenScreen(StandardAssets::CanvasType::Rate);
    }
    StandardAssets::SA::Hide::Save();
}

void RateUsScript::Refresh() {
    paintButton(true);
    // Choosing the star with id 3 fills those with ids 1 to 3 and empties the rest.
    for (auto& s : starScripts)
        if (StarScript* star = s.get())
            if (platform::GameObject* filled = star->objStar.get())
                filled->SetActive(StarScript::idNow >= star->id);
}

void RateUsScript::ClickRate() {
    // The button cannot be tapped before a star is chosen; a call by name is held to that too.
    if (StarScript::idNow <= 0) return;
    // With showAt at 5, a rating of 4 skips the store page but still sets rated below, so the
    // prompt does not come back.
    if (StarScript::idNow >= showAt)
        platform::Device::OpenURL("market://details?id=" + platform::Device::applicationIdentifier());
    rated = true;
    StandardAssets::SA::Hide::Save();
    AnalyticsScript::rate_us(scr ? scr->reason : std::string(), StarScript::idNow);
    // Confirmed: back to the menu (the event above was the prompt's one).
    if (platform::GameObject* p = panel.get()) p->SetActive(false);
    StandardAssets::SA::OpenScreen(StandardAssets::CanvasType::Menu);
}

void RateUsScript::Close() {
    // Zeroed before the report, so a dismissed prompt is sent as rating 0 even when stars had been
    // tapped.
    StarScript::idNow = 0;
    if (platform::GameObject* p = panel.get()) p->SetActive(false);
    StandardAssets::SA::OpenScreen(StandardAssets::CanvasType::Menu);
    AnalyticsScript::rate_us(scr ? scr->reason : std::string(), StarScript::idNow);
}

// ---- stars ------------------------------------------------------------------------------------------------
void StarScript::Start() {
    if (RateUsScript* r = RateUsScript::scr.get()) r->starScripts.push_back(this);
}

void StarScript::OnDestroy() {
    RateUsScript* r = RateUsScript::scr.get();
    if (!r) return;
    auto& list = r->starScripts;
    // Drops this star together with any reference that has already died, so the list does not
    // collect empty entries.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const platform::Ref<StarScript>& s) { return !s || s.get() == this; }),
               list.end());
}

void StarScript::OnPointerClick(platform::PointerEventData&) {
    Click();
}

void StarScript::Click() {
    idNow = id;
    if (RateUsScript* r = RateUsScript::scr.get()) r->Refresh();
}
