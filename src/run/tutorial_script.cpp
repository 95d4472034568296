/*
 * Shows and hides a hint by fading a canvas group. StartTutorial looks the requested kind up in a
 * table, sets the text and finger animation and requests a fade; Update then moves the opacity a
 * step per frame until it reaches the goal. Awake has to find the canvas group first, since Update
 * drops a requested fade when there is none.
 */
#include "run/tutorial_script.h"

#include "platform/resources.h"
#include "platform/time.h"

using platform::field;
namespace math = platform::math;

BRAVADA_ENUM(TutorialScript::Tutorial, "None", "Tap", "Drag", "DragLR", "Release", "SwipeL")
BRAVADA_COMPONENT(TutorialScript, field("txt", &TutorialScript::txt),
                  field("animFinger", &TutorialScript::animFinger),
                  field("objFinger", &TutorialScript::objFinger));

namespace {
struct Prompt {
    TutorialScript::Tutorial kind;
    const char* state;
    const char* text;
};
const Prompt kPrompts[] = {
    {TutorialScript::Tutorial::Tap, "Tap", "TAP TO PUNCH"},
    {TutorialScript::Tutorial::Drag, "Drag", "DRAG TO MOVE"},
    {TutorialScript::Tutorial::DragLR, "DragLR", "DRAG TO MOVE"},
    {TutorialScript::Tutorial::Release, "Release", "RELEASE TO STOP"},
    {TutorialScript::Tutorial::SwipeL, "SwipeL", "SWIPE LEFT"},
};
}  // namespace

void TutorialScript::Awake() {
    claim();
    cg = GetComponent<platform::CanvasGroup>();
}

void TutorialScript::StartTutorial(Tutorial tut) {
    currentTutorial = tut;
    // Only the fade is requested here: text and finger keep their content, so they stay readable
    // while the opacity falls.
    if (tut == Tutorial::None) {
        StartFade(false);
        return;
    }
    for (const Prompt& p : kPrompts) {
        if (p.kind != tut) continue;
        if (platform::Text* t = txt.get()) {
            t->gameObject()->SetActive(true);
            t->text = p.text;
        }
        if (platform::GameObject* f = objFinger.get()) f->SetActive(true);
        if (platform::Animator* a = animFinger.get()) a->Play(p.state);
        StartFade(true);
        return;
    }
}

void TutorialScript::StartFade(bool in) {
    // The opacity is not reset, so a fade reversed halfway carries on from its present value.
    fade = true;
    fadeIn = in;
}

void TutorialScript::ChangeText(const std::string& str) {
    if (platform::Text* t = txt.get()) t->text = str;
}

void TutorialScript::Update() {
    if (!fade) return;
    platform::CanvasGroup* g = cg.get();
    if (!g) {
        fade = false;
        return;
    }
    // Real time, so a prompt also shows while the game is frozen.
    const float goal = fadeIn ? 1.f : 0.f;
    // At 6 per second a full fade takes about 0.17 s. MoveTowards stops exactly on the goal, which
    // lets the equality test below end the fade.
    g->alpha = math::MoveTowards(g->alpha, goal, fadeSpeed * platform::Time::unscaledDeltaTime());
    if (g->alpha == goal) fade = false;
}
