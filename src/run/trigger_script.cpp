/*
 * Gathers the animators below it at start, then plays their spike state on entries by Stickman
 * colliders.
 */
#include "run/trigger_script.h"

#include "platform/resources.h"

using platform::field;

BRAVADA_COMPONENT(TriggerScript, field("once", &TriggerScript::once));

namespace {
const int kSpike = platform::Animator::StringToHash("Spike");
}

void TriggerScript::Start() {
    // Emptied first, so a repeated Start cannot list an animator twice.
    anim.clear();
    for (platform::Animator* a : gameObject()->GetComponentsInChildren<platform::Animator>(true))
        anim.push_back(a);
}

void TriggerScript::OnTriggerEnter(platform::Collider* other) {
    if (!other || !other->CompareTag("Stickman") || once) return;
    for (auto& a : anim)
        if (platform::Animator* an = a.get()) an->Play(kSpike);
}
