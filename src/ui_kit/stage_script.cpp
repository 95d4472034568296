/*
 * Builds a centred row of stage points and lights them from left to right. StageScript::Awake has
 * to run first, as it sets the template and parent that Initialize uses. Initialize creates the
 * points with their first child hidden, and each ActivateNextStage call shows the next one through
 * ChangeStagePoint. StagePointScript also shapes its own parts to the configured design.
 */
#include "ui_kit/stage_script.h"

#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "state/config.h"
#include "ui_kit/popups.h"

using platform::field;
using platform::GameObject;

namespace StandardAssets {

BRAVADA_COMPONENT_NAMED(StagePointScript, "StagePointScript", field("stageON", &StagePointScript::stageON),
                        field("stageOFF", &StagePointScript::stageOFF),
                        platform::operation("Init", &StagePointScript::Init));
BRAVADA_COMPONENT_NAMED(StageScript, "StageScript", field("stagePointB", &StageScript::stagePointB),
                        field("spacing", &StageScript::spacing),
                        platform::operation("Initialize", &StageScript::Initialize),
                        platform::operation("ActivateNextStage", &StageScript::ActivateNextStage));

// Applies corner radius and tilt for the round and diagonal designs; any other design leaves the
// template's look untouched. A part without a UniformModifier is logged and skipped, and the rest
// are still shaped.
void StagePointScript::SetDesign() {
    const StagePointDesign d = Config::DesignSettings::stagePointDesign;
    if (d != StagePointDesign::round && d != StagePointDesign::diagonal) return;
    const float radius = d == StagePointDesign::round ? 1000.f : 0.f;  // a circle, or a square
    auto setRadius = [&](GameObject* g) {
        if (auto* m = g->GetComponent<platform::UniformModifier>())
            m->radius = radius;
        else
            platform::log::error("SA: the stage point part " + g->name() + " has no corner rounding");
    };
    setRadius(gameObject());
    for (platform::Transform* child : transform()->children()) setRadius(child->gameObject());
    // The diagonal look is a square tipped onto its corner.
    transform()->setLocalEulerAngles(d == StagePointDesign::round ? platform::Vector3(0.f)
                                                                  : platform::Vector3(33.75f, 11.25f, 0.f));
}

void StagePointScript::ChangeStagePoint(bool turnOn) {
    // Switching off first forces a fresh enable even if the object is already active, since
    // OnEnable runs only on that change.
    gameObject()->SetActive(false);
    gameObject()->SetActive(true);
    if (GameObject* on = stageON.get()) on->SetActive(turnOn);
    if (GameObject* off = stageOFF.get()) off->SetActive(!turnOn);
}

void StageScript::Awake() {
    scr = this;
    stagePoint = stagePointB;
    parent = transform();
    // Starts counting from the first point again and forgets earlier ones; the objects themselves
    // are not destroyed here.
    currentStage = 0;
    stagePointScripts.clear();
}

void StageScript::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
}

// Appends points, so a second call extends the row, while the pop-in list is rebuilt for the new
// points only. A count of zero or less adds none but still lays out the row and restarts the list.
void StageScript::Initialize(int stages) {
    const GameObject* tmpl = stagePoint.get();
    if (!tmpl) {
        platform::log::error("SA: the stage row has no stage point template");
        return;
    }
    // One beat of the row's pop-in list per point; the beats hold no object, so the list reveals
    // nothing and the points show as they are lit.
    AnimationPopupList* list = GetComponent<AnimationPopupList>();
    if (list) list->parentList.childList.clear();
    for (int i = 0; i < stages; ++i) {
        if (list) list->parentList.childList.emplace_back();
        GameObject* point = platform::Instantiate(tmpl, parent.get());
        StagePointScript* s = nullptr;
        if (point && point->transform()->childCount() > 0) {
            GameObject* first = point->transform()->GetChild(0)->gameObject();
            s = first->GetComponent<StagePointScript>();
            // Hides the point until ActivateNextStage reaches it.
            if (s) first->SetActive(false);
        }
        // One bad instance ends the whole call: it is destroyed, the points added before it stay
        // in the list, and neither the layout nor the pop-in list is run.
        if (!s) {
            platform::log::error("SA: the stage point template's first child has no StagePointScript");
            if (point) platform::Destroy(point);
            return;
        }
        stagePointScripts.push_back(s);
    }
    LayOut();
    if (list) list->Init();
}

// Repositions old and new points together, because each addition shifts the centre. With spacing
// 56, three points sit at -56, 0 and 56, and four at -84, -28, 28 and 84.
void StageScript::LayOut() {
    const int n = static_cast<int>(stagePointScripts.size());
    for (int i = 0; i < n; ++i) {
        StagePointScript* s = stagePointScripts[static_cast<std::size_t>(i)].get();
        // The script sits on the point's first child, so its parent is the point that has to move.
        platform::Transform* point = s ? s->transform()->parent() : nullptr;
        auto* rt = point ? point->gameObject()->GetComponent<platform::RectTransform>() : nullptr;
        if (rt)
            rt->setAnchoredPosition(
                {(static_cast<float>(i) - 0.5f * static_cast<float>(n - 1)) * spacing, 0.f});
    }
}

void StageScript::ActivateNextStage() {
    // currentStage is both the number of steps taken and the index of the next point, so reaching
    // the size means none is left.
    if (currentStage >= static_cast<int>(stagePointScripts.size())) {
        platform::log::warning("Nächste Stage aktivieren nicht möglich ");
        return;
    }
    if (StagePointScript* s = stagePointScripts[static_cast<std::size_t>(currentStage)].get())
        s->ChangeStagePoint(true);
    // Advances even if the point no longer exists, so one lost point does not block those after
    // it.
    ++currentStage;
}

}  // namespace StandardAssets
