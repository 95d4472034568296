/*
 * Waits for a collider tagged Stickman, plays the animation and disables itself, even when no
 * animator is bound.
 */
#include "run/tigger_script.h"

#include "platform/resources.h"

using platform::field;

BRAVADA_COMPONENT(TiggerScript, field("anim", &TiggerScript::anim));

void TiggerScript::OnTriggerEnter(platform::Collider* other) {
    if (!other || !other->CompareTag("Stickman")) return;
    if (platform::Animator* a = anim.get()) a->Play("Trigger");
    setEnabled(false);
}
