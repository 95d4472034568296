/*
 * Runs the progress animation as a short sequence that begins with Init. Init fetches the two
 * level skins, sets the icons and the starting amount, and schedules StartFill. From then on
 * Update advances the fill each frame until FillDone brings back the continue button and, for a
 * full icon, opens the skin panel.
 */
#include "meta/skin_fill.h"

#include <cmath>
#include <string>

#include "frame/flow.h"
#include "meta/map_script.h"
#include "meta/skin_button.h"
#include "platform/log.h"
#include "platform/time.h"
#include "state/values.h"

using platform::field;

BRAVADA_COMPONENT(SkinFill, field("imgOut", &SkinFill::imgOut), field("imgFill", &SkinFill::imgFill),
                  field("txtPercent", &SkinFill::txtPercent), field("objUnlocked", &SkinFill::objUnlocked),
                  field("buttonContinue", &SkinFill::buttonContinue),
                  field("buttonPop", &SkinFill::buttonPop),
                  platform::operation("StartFill", &SkinFill::StartFill));

namespace {
void show(const platform::Ref<platform::GameObject>& g, bool on) {
    if (platform::GameObject* o = g.get()) o->SetActive(on);
}
}  // namespace

void SkinFill::Init() {
    scr = this;
    GetSkin();
    // An island pays its own skin: no progress towards the level skins there.
    if (nextSkin && !MapScript::levelActiv) {
        // The continue button stays hidden until FillDone shows it. The other branch starts no
        // fill, so it must show the button itself.
        show(buttonContinue, false);
        if (platform::Behaviour* pop = buttonPop.get()) pop->setEnabled(true);
        SetImages();
        SetupFill();
        Invoke(&SkinFill::StartFill, 0.5f);
    } else {
        if (platform::Behaviour* pop = buttonPop.get()) pop->setEnabled(false);
        show(buttonContinue, true);
        if (transform()->childCount() > 0) transform()->GetChild(0)->gameObject()->SetActive(false);
    }
}

void SkinFill::GetSkin() {
    SkinCatalogue* shop = SkinCatalogue::Live();
    // Without a shop both pointers are null, and Init then takes the branch with no fill.
    nextSkin = shop ? shop->GetNextLevelSkin() : nullptr;
    preSkin = shop ? shop->GetPreNextLevelSkin() : nullptr;
}

void SkinFill::SetImages() {
    // The icons are borrowed from the skin's button in the shop; without that button the images
    // keep the sprites they have.
    SkinButton* b = nextSkin ? nextSkin->button.get() : nullptr;
    if (!b) return;
    if (platform::Image* out = imgOut.get())
        if (platform::Image* locked = b->imgIconLocked.get()) out->sprite = locked->sprite;
    if (platform::Image* fill = imgFill.get())
        if (platform::Image* unlocked = b->imgIconUnlocked.get()) fill->sprite = unlocked->sprite;
}

void SkinFill::SetupFill() {
    if (!nextSkin) return;
    const float L = static_cast<float>(StandardAssets::Values::currentLevel);
    if (preSkin) {
        // The span is at least 1, because the next skin lies above the current level and the
        // previous one at or below it. At level 4 with skins at 2 and 5 the span is 3, so the fill
        // runs from 2/3 to 3/3.
        const float span = static_cast<float>(nextSkin->lvl - preSkin->lvl);
        fillStart = (L - static_cast<float>(preSkin->lvl)) / span;
        fillTo = (L - static_cast<float>(preSkin->lvl) + 1.f) / span;
    } else {
        // With no earlier level skin the count starts at zero: at level 1 with the next skin at 5,
        // the fill runs from 0.2 to 0.4.
        fillStart = L / static_cast<float>(nextSkin->lvl);
        fillTo = (L + 1.f) / static_cast<float>(nextSkin->lvl);
    }
    if (platform::Image* fill = imgFill.get()) fill->setFillAmount(fillStart);
    Label(txtPercent.get(), fillStart, false);
}

void SkinFill::Label(platform::Text* t, float amount, bool sign) {
    if (!t) return;
    // "f0": rounded half away from zero, as the player's culture prints it.
    const long whole = std::lround(static_cast<double>(amount) * 100.0);
    t->text = std::to_string(whole) + (sign ? "%" : "");
}

void SkinFill::StartFill() {
    blFill = true;
}

void SkinFill::Update() {
    if (blFill) FillImage();
}

void SkinFill::FillImage() {
    f += platform::Time::unscaledDeltaTime();  // the end screen runs in real time
    // The fill lasts one second, and the clamp keeps a long frame from carrying it past fillTo.
    const float k = f < 0.f ? 0.f : (f > 1.f ? 1.f : f);
    const float amount = fillStart + (fillTo - fillStart) * k;
    if (platform::Image* fill = imgFill.get()) fill->setFillAmount(amount);
    Label(txtPercent.get(), amount, true);
    if (f >= 1.f) {
        f = 1.f;
        // Cleared before FillDone so that Update does not finish the same fill again.
        blFill = false;
        FillDone();
    }
}

void SkinFill::FillDone() {
    platform::log::info("FILL DONE");
    show(buttonContinue, true);
    // The exact comparison works because fillTo is a whole number divided by itself when the level
    // after this one is the skin's own, and that gives exactly 1. Smaller shares stop here.
    if (fillTo != 1.f) return;
    StandardAssets::SA::ShowSkinPanel();
}
