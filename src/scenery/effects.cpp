/*
 * Small scenery behaviours that work independently of one another. Some count frame time to light
 * halos in turn or fire random particles, one reorders particles by a watched height, others start
 * animations at a chosen point, and the last applies a setting to a mesh once at start.
 */
#include "scenery/effects.h"

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "state/settings.h"

using platform::field;
using platform::Time;

BRAVADA_COMPONENT(HaloMove, field("halos", &HaloMove::halos), field("speed", &HaloMove::speed),
                  field("stay", &HaloMove::stay));
BRAVADA_COMPONENT(RandomPS, field("ps", &RandomPS::ps), field("speed", &RandomPS::speed),
                  field("c", &RandomPS::c));
BRAVADA_COMPONENT(CheckParticle, field("checkYMin", &CheckParticle::checkYMin),
                  field("checkYMax", &CheckParticle::checkYMax), field("tr", &CheckParticle::tr));
BRAVADA_COMPONENT(AnimatorRandom, field("start", &AnimatorRandom::start),
                  field("psPlop", &AnimatorRandom::psPlop),
                  platform::operation("Plop", &AnimatorRandom::Plop));
BRAVADA_COMPONENT(AnimDelayer, field("delay", &AnimDelayer::delay));
BRAVADA_COMPONENT(RandScript);

void HaloMove::Start() {
    // Update indexes these timers by halo, so `halos` must not grow after this.
    stayOnTime.assign(halos.size(), 0.f);
}

void HaloMove::Update() {
    if (halos.empty()) return;
    const float dt = Time::deltaTime();
    f += dt;
    if (f >= speed) {
        // Lighting a halo that is still on does not restart its timer, so its time is not
        // extended.
        if (platform::Renderer* h = halos[static_cast<std::size_t>(index) % halos.size()].get())
            h->setEnabled(true);
        ++index;
        // Excess time is dropped, so at most one halo lights per frame: at 60 frames per second,
        // the default 0.01 gives one about every 0.017 s.
        f = 0.f;
    }
    for (std::size_t i = 0; i < halos.size(); ++i) {
        platform::Renderer* h = halos[i].get();
        // Halos already enabled in content are timed too, and go out after `stay` like the others.
        if (!h || !h->enabled()) continue;
        stayOnTime[i] += dt;
        if (stayOnTime[i] >= stay) {
            h->setEnabled(false);
            stayOnTime[i] = 0.f;
        }
    }
}

void RandomPS::Update() {
    t += Time::deltaTime();
    if (t < speed) return;
    t = 0.f;
    if (ps.empty()) return;
    for (unsigned i = 0; i < c; ++i) {
        const auto pick = static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(ps.size())));
        if (platform::ParticleSystem* p = ps[pick].get()) p->Play();
    }
}

void CheckParticle::OnEnable() {
    ps = GetComponent<platform::ParticleSystemRenderer>();
}

void CheckParticle::Update() {
    platform::ParticleSystemRenderer* r = ps.get();
    const platform::Transform* watched = tr.get();
    if (!r || !watched) return;
    const float y = watched->localPosition().y;
    // Both bounds are exclusive: with the defaults, -300 gives order 0, while 0 itself gives 1.
    r->sortingOrder = (y > checkYMin && y < checkYMax) ? 0 : 1;
}

void AnimatorRandom::OnEnable() {
    if (platform::Animator* anim = GetComponent<platform::Animator>()) anim->Play("plop", 0, start);
}

void AnimatorRandom::Plop() {
    if (platform::ParticleSystem* p = psPlop.get()) p->Play();
}

void AnimDelayer::Start() {
    platform::Animator* anim = GetComponentInChildren<platform::Animator>();
    if (!anim || anim->layerCount() == 0) return;
    // Replaying the state the animator is already in moves only its starting point, so no state
    // name is needed.
    anim->Play(anim->GetCurrentAnimatorStateInfo(0).nameHash(), 0, delay);
}

void RandScript::Start() {
    // Read once: a later change of the setting does not reach this mesh.
    if (platform::MeshRenderer* r = GetComponent<platform::MeshRenderer>()) r->setEnabled(Settings::rand);
}
