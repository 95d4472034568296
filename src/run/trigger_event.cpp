/*
 * Runs the content-bound calls when a collider with the chosen tag enters.
 */
#include "run/trigger_event.h"

#include "platform/resources.h"

using platform::field;

BRAVADA_COMPONENT(TriggerEvent, field("tag", &TriggerEvent::tag), field("once", &TriggerEvent::once),
                  field("onEnter", &TriggerEvent::onEnter));

void TriggerEvent::OnTriggerEnter(platform::Collider* other) {
    if (!other || !other->CompareTag(tag) || (once && fired_)) return;
    // Set before the calls run, so with `once` an entry raised during them is ignored.
    fired_ = true;
    onEnter.Invoke();
}
