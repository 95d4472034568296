/*
 * Spins a pad at a steady rate and, once collected, swaps its idle particles for the collect
 * effect.
 */
#include "run/speed_object.h"

#include "platform/resources.h"
#include "platform/time.h"

using platform::field;

BRAVADA_COMPONENT(SpeedObject, field("psIdle", &SpeedObject::psIdle),
                  field("psCollect", &SpeedObject::psCollect), field("mr", &SpeedObject::mr),
                  field("col", &SpeedObject::col));

void SpeedObject::Start() {
    tr = transform();
}

void SpeedObject::Update() {
    tr->Rotate(platform::Vector3(0.f, turnSpeed * platform::Time::deltaTime(), 0.f));
}

// The object itself stays active so the collect effect can play; only its mesh and collider are
// switched off.
void SpeedObject::Collect() {
    if (platform::ParticleSystem* p = psIdle.get()) p->Stop();
    if (platform::ParticleSystem* p = psCollect.get()) p->Play();
    if (platform::MeshRenderer* r = mr.get()) r->setEnabled(false);
    if (platform::Collider* c = col.get()) c->setEnabled(false);
}
