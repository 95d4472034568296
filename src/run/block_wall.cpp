/*
 * Collects the rigid bodies found beneath the wall's children at start. When a collider tagged
 * "Stickman" enters, it plays the haptic and the sound, pushes those bodies away from that
 * collider and turns off the wall's own collider.
 */
#include "run/block_wall.h"

#include "platform/resources.h"
#include "run/run_feedback.h"
#include "state/sa.h"

BRAVADA_COMPONENT(BlockWall);

void BlockWall::Start() {
    rbs.clear();
    for (platform::Transform* child : transform()->children())
        for (platform::Rigidbody* rb :
             child->gameObject()->GetComponentsInChildren<platform::Rigidbody>(true))
            rbs.push_back(rb);
}

void BlockWall::OnTriggerEnter(platform::Collider* other) {
    if (!other || !other->CompareTag("Stickman")) return;
    StandardAssets::SA::PlayHaptic(platform::HapticTypes::HeavyImpact);
    Explode(other->transform());
    RunFeedback::Wall(transform()->position());
    // Once: later members pass the fallen pieces.
    if (platform::Collider* c = GetComponent<platform::Collider>()) c->setEnabled(false);
}

void BlockWall::Explode(platform::Transform* other) {
    if (!other) return;
    StandardAssets::SA::PlaySound(StandardAssets::SA::Sounds::wall);
    const platform::Vector3 centre = other->position();
    // The push starts at the member's position, not the wall's; a piece whose reference reads null
    // is skipped.
    for (auto& r : rbs)
        if (platform::Rigidbody* rb = r.get()) rb->AddExplosionForce(force, centre, radius);
}
