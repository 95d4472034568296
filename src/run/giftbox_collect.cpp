/*
 * Hides a gift box that was already taken and plays the pickup when one is collected. Collect sets
 * a static flag, which Start reads through Check to deactivate the whole object.
 */
#include "run/giftbox_collect.h"

#include "platform/resources.h"
#include "state/values.h"

using platform::field;

BRAVADA_COMPONENT(GiftboxCollect, field("psCollect", &GiftboxCollect::psCollect),
                  field("psIdle", &GiftboxCollect::psIdle), field("mesh", &GiftboxCollect::mesh),
                  platform::operation("Collect", &GiftboxCollect::Collect));

void GiftboxCollect::Start() {
    Check();
}

void GiftboxCollect::Check() {
    if (!StandardAssets::Values::giftCollected) return;
    anim = GetComponent<platform::Animator>();
    gameObject()->SetActive(false);
}

void GiftboxCollect::Collect() {
    StandardAssets::Values::giftCollected = true;
    if (platform::ParticleSystem* p = psCollect.get()) p->Play();
    if (platform::ParticleSystem* p = psIdle.get()) p->Stop();
    // Only the mesh goes, since deactivating an object also stops particles below it.
    if (platform::MeshRenderer* m = mesh.get()) m->setEnabled(false);
}
