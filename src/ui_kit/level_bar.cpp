/*
 * Applies the level bar's looks, texts and progress, and implements the bar's part of the SA
 * services. The design components switch on the prepared look that matches the setting, and the
 * end bar also takes its caption and palette from the outcome. Progress travels through shared
 * state: SetFill stores it in Values::fillBar, and the active fill bar copies it to its image each
 * frame while a game runs. The stage calls go on to the registered stage row and log an error when
 * there is none.
 */
#include "ui_kit/level_bar.h"

#include <string>

#include "platform/log.h"
#include "platform/resources.h"
#include "state/config.h"
#include "state/meta_values.h"
#include "state/sa.h"
#include "state/values.h"
#include "ui_kit/effects.h"
#include "ui_kit/stage_script.h"

using platform::field;
using platform::GameObject;
using platform::Ref;

namespace StandardAssets {

BRAVADA_COMPONENT_NAMED(LevelBarDesign, "LevelBarDesign", field("endOutcome", &LevelBarDesign::endOutcome),
                        field("round", &LevelBarDesign::round), field("bar", &LevelBarDesign::bar),
                        field("without", &LevelBarDesign::without),
                        field("endBarText", &LevelBarDesign::endBarText),
                        platform::operation("Init", &LevelBarDesign::Init));
BRAVADA_COMPONENT_NAMED(LevelBarScript, "LevelBarScript", field("mono", &LevelBarScript::mono),
                        field("inner", &LevelBarScript::inner), field("outer", &LevelBarScript::outer),
                        platform::operation("Init", &LevelBarScript::Init));
BRAVADA_COMPONENT_NAMED(LevelFillBar, "LevelFillBar", field("image", &LevelFillBar::image));
BRAVADA_COMPONENT_NAMED(LevelScript, "LevelScript", field("level", &LevelScript::level));
BRAVADA_COMPONENT_NAMED(LevelText, "LevelText", field("text", &LevelText::text),
                        field("minus1Level", &LevelText::minus1Level),
                        platform::operation("SetLevelText", &LevelText::SetLevelText));

namespace {
void show(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->SetActive(on);
}
}  // namespace

void LevelBarDesign::Init() {
    const UIEndPanelDesign d = Config::DesignSettings::uiEndPanelDesign;
    // The look is chosen before the outcome is examined, so it is applied even when the switch
    // below returns early.
    show(round, d == UIEndPanelDesign::round);
    show(bar, d == UIEndPanelDesign::bar);
    show(without, d == UIEndPanelDesign::without);

    using P = Config::GameSettings::EndPanel;
    std::string caption;
    switch (endOutcome) {
        case EndOutcome::Win:
            caption = P::endBarTextWin;
            outcomeColor_ = P::levelEndBarColorWin;
            break;
        case EndOutcome::Lose:
            // With levelName "LEVEL" and endBarTextLose "FAILED" this gives "LEVEL FAILED"; a
            // bonus level puts its own word in front of the same two.
            caption = P::levelName + " " + P::endBarTextLose;
            outcomeColor_ = P::levelEndBarColorLose;
            break;
        case EndOutcome::Bonus:
            caption = P::endBarTextBonus + " " + P::levelName + " " + P::endBarTextLose;
            outcomeColor_ = P::levelEndBarColorBonus;
            break;
        default:
            return;  // an outcome without a text of its own leaves the bar as it is
    }
    for (auto& t : endBarText)
        if (platform::Text* e = t.get()) e->text = caption;
    // The painted parts take the outcome's palette, and take it now: a bar that kept the colour it
    // was created with would show a lost level in the winner's purple.
    std::vector<SetColor*> painted;
    gameObject()->GetComponentsInChildren<SetColor>(painted, false);
    for (SetColor* c : painted) {
        // SetColors without an argument paints with the stored colour, so that is set first; a
        // later Init of the part then paints the same palette.
        c->color = outcomeColor_;
        c->SetColors();
    }
}

void LevelBarScript::Init() {
    const UIColorDesign d = Config::DesignSettings::uiColorDesign;
    show(mono, d == UIColorDesign::mono);
    show(inner, d == UIColorDesign::inner);
    show(outer, d == UIColorDesign::outer);
}

void LevelFillBar::Awake() {
    // Registered before hiding: a hidden object gets no Update, and SetFill reaches it only
    // through this reference.
    fillBar = this;
    gameObject()->SetActive(false);
}

void LevelFillBar::Update() {
    if (!SA::Hide::isGame) return;
    if (platform::Image* i = image.get()) i->setFillAmount(Values::fillBar);
}

void LevelFillBar::OnDestroy() {
    // Another bar may have registered itself in the meantime, and its entry must survive.
    if (fillBar.get() == this) fillBar = nullptr;
}

void LevelScript::OnEnable() {
    if (GameObject* g = level.get()) {
        // Switching on an object that is already active does nothing, so it goes off first to make
        // its components' OnEnable run again.
        g->SetActive(false);
        g->SetActive(true);
    }
}

void LevelText::Awake() {
    if (!text) text = GetComponent<platform::Text>();
}

// With currentLevel at 7, levelName "LEVEL" and levelActiv off, minus1Level gives "LEVEL 7";
// otherwise SA::GetLevelText supplies the text.
void LevelText::SetLevelText() {
    platform::Text* t = text.get();
    if (!t) return;
    // The win panel's level was raised already; an island's was not, and goes by its name.
    t->text = minus1Level && !MapValue::levelActiv
                  ? Config::GameSettings::EndPanel::levelName + " " + std::to_string(Values::currentLevel)
                  : SA::GetLevelText();
}

void SA::SetFill(float fill) {
    // Stored first, and kept even when no bar is registered.
    Values::fillBar = fill;
    // The bar hides itself when it is created; the first progress shows it.
    if (LevelFillBar* bar = LevelFillBar::fillBar.get()) bar->gameObject()->SetActive(true);
}

void SA::Stages(int stagesCount) {
    if (StageScript* s = StageScript::scr.get())
        s->Initialize(stagesCount);
    else
        platform::log::error("SA: Stages needs the level bar's stage row in the scene");
}

void SA::ActivateNextStage() {
    if (StageScript* s = StageScript::scr.get())
        s->ActivateNextStage();
    else
        platform::log::error("SA: ActivateNextStage needs the level bar's stage row in the scene");
}

}  // namespace StandardAssets
