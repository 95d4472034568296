/*
 * Handles taps, a countdown and advert polling for three independent components that share no
 * state. A tap is passed on by skin name to a SkinPicker, which decides what it means. NoThanks
 * restarts its countdown each time it is enabled, and CheckReady asks AdsScript every frame but
 * calls apply only when the look has to change.
 */
#include "meta/skin_button.h"

#include "platform/time.h"
#include "services/ads_script.h"
#include "state/values.h"
#include "ui_kit/button.h"
#include "ui_kit/resources.h"

using platform::field;

BRAVADA_COMPONENT(SkinButton, field("skinName", &SkinButton::skinName), field("objLvl", &SkinButton::objLvl),
                  field("objWatch", &SkinButton::objWatch), field("txtLvl", &SkinButton::txtLvl),
                  field("txtWatch", &SkinButton::txtWatch), field("imgOut", &SkinButton::imgOut),
                  field("imgBack", &SkinButton::imgBack), field("imgIconLocked", &SkinButton::imgIconLocked),
                  field("imgIconUnlocked", &SkinButton::imgIconUnlocked),
                  field("colBackSelected", &SkinButton::colBackSelected),
                  field("colOutSelected", &SkinButton::colOutSelected),
                  field("colBackLocked", &SkinButton::colBackLocked),
                  field("colOutLocked", &SkinButton::colOutLocked),
                  field("colBackUnlockedSelectable", &SkinButton::colBackUnlockedSelectable),
                  field("colOutUnlockedSelectable", &SkinButton::colOutUnlockedSelectable),
                  field("colBackLockedSelectable", &SkinButton::colBackLockedSelectable),
                  field("colOutLockedSelectable", &SkinButton::colOutLockedSelectable),
                  field("colBackLockedSelected", &SkinButton::colBackLockedSelected),
                  field("colOutLockedSelected", &SkinButton::colOutLockedSelected),
                  field("colIconLocked", &SkinButton::colIconLocked),
                  field("colIconLockedSelectable", &SkinButton::colIconLockedSelectable));
BRAVADA_COMPONENT(CheckReady, field("readyColor", &CheckReady::readyColor));
BRAVADA_COMPONENT(NoThanks, field("time", &NoThanks::time), field("activ", &NoThanks::activ));

void SkinButton::OnPointerClick(platform::PointerEventData&) {
    if (!clickable) return;
    // A picker above this button in the hierarchy comes first; the scene-wide one is asked only
    // when there is none. With neither, the tap does nothing.
    if (SkinPicker* shop = GetComponentInParent<SkinPicker>())
        shop->SelectSkinButton(skinName, true);
    else if (SkinPicker* s = SkinPicker::live.get())
        s->SelectSkinButton(skinName, true);
}

// ---- the delayed refusal ----------------------------------------------------------------------------------
void NoThanks::OnEnable() {
    b = true;
    // Without this reset a second showing would start from the old total and reveal the object at
    // once.
    t = 0.f;
    if (platform::GameObject* g = activ.get()) g->SetActive(false);
}

void NoThanks::Update() {
    if (!b) return;
    t += platform::Time::unscaledDeltaTime();  // end panels run in real time
    if (t >= time) {
        // Clearing the flag makes the reveal happen once per enabling. A time of zero or less
        // reveals the object on the first Update.
        b = false;
        if (platform::GameObject* g = activ.get()) g->SetActive(true);
    }
}

// ---- advert buttons ---------------------------------------------------------------------------------------
void CheckReady::Start() {
    b = GetComponent<StandardAssets::ButtonScript>();
    platform::CanvasGroup* group = GetComponent<platform::CanvasGroup>();
    cg = group ? group : gameObject()->AddComponent<platform::CanvasGroup>();
    // Runs the check at once so the look is set within Start; b and cg must be filled in first,
    // because apply uses both.
    Update();
}

void CheckReady::Update() {
    const bool ready = AdsScript::IsRewardReady();
    const StandardAssets::UIColors wanted = ready ? readyColor : StandardAssets::UIColors::grey;
    // Init rebuilds a styled button, so an unchanged colour ends here. colNow starts as grey:
    // without applied_, a button that begins with no advert ready would pass for painted already
    // and its canvas group would never be switched off.
    if (applied_ && wanted == colNow) return;
    apply(wanted, ready);
}

void CheckReady::apply(StandardAssets::UIColors wanted, bool ready) {
    applied_ = true;
    if (platform::CanvasGroup* g = cg.get()) {
        g->blocksRaycasts = ready;
        g->interactable = ready;
    }
    colNow = wanted;
    if (StandardAssets::ButtonScript* styled = b.get()) {
        styled->button.uiColor = wanted;
        // Setting uiColor alone does not redraw the button; Init rebuilds it with the new colour.
        styled->Init();
    } else if (auto* face = GetComponent<platform::Image>()) {
        face->color = StandardAssets::Resources::GetColors(wanted)[2];
    }
}
