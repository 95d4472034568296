/*
 * Switches the model's jointed bodies between hanging kinematic under the Animator and moving by
 * physics. The body list is filled on first use, and bodies listed in ignore are passed over by
 * the switch, the launch and the rest alike. Velocity frees the bodies but leaves the Animator as
 * it is; stopping the animation takes Ragdoll(true).
 */
#include "level_end/ragdoll_script.h"

#include "platform/animation.h"
#include "platform/resources.h"

using platform::field;
using platform::Rigidbody;

BRAVADA_COMPONENT(RagdollScript, field("ignore", &RagdollScript::ignore),
                  field("ragdoll", &RagdollScript::ragdoll), field("checkRbVel", &RagdollScript::checkRbVel));
void RagdollScript::collect() {
    // A filled list is kept, so bodies added later are not picked up; an empty result is searched
    // for again.
    if (!rbs.empty()) return;
    std::vector<Rigidbody*> found;
    gameObject()->GetComponentsInChildren<Rigidbody>(found, true);
    rbs.reserve(found.size());
    for (Rigidbody* rb : found) rbs.push_back(rb);
}

bool RagdollScript::ignored(const Rigidbody* rb) const {
    for (const auto& i : ignore)
        if (i.get() == rb) return true;
    return false;
}

void RagdollScript::Start() {
    collect();
    Ragdoll(ragdoll);
}

void RagdollScript::Ragdoll(bool on) {
    // A call before Start (the boy dies in the frame he is built) still finds the bodies.
    collect();
    if (auto* anim = GetComponent<platform::Animator>()) anim->setEnabled(!on);
    for (auto& r : rbs)
        if (Rigidbody* rb = r.get(); rb && !ignored(rb)) rb->setIsKinematic(!on);
}

void RagdollScript::Velocity(const platform::Vector3& vel) {
    collect();
    for (auto& r : rbs)
        if (Rigidbody* rb = r.get(); rb && !ignored(rb)) {
            rb->setIsKinematic(false);
            rb->setVelocity(vel);
        }
}

void RagdollScript::Rest() {
    for (auto& r : rbs)
        if (Rigidbody* rb = r.get(); rb && !ignored(rb)) rb->Sleep();
}

void RagdollScript::SetTag(platform::GameObject* o) {
    if (o) o->setTag("Enemy");
}
