#include "run/coin_script.h"

#include <limits>

#include "platform/resources.h"
#include "platform/time.h"
#include "run/coin_in_game.h"
#include "state/sa.h"

using platform::field;

BRAVADA_COMPONENT(CoinScript, field("ps", &CoinScript::ps), field("mr", &CoinScript::mr),
                  field("col", &CoinScript::col));

namespace {
// Every coin turns by the same angle in a frame: the turn is worked out once for all of them.
const platform::Quaternion& turnOf(float degrees) {
    static float last = std::numeric_limits<float>::quiet_NaN();
    static platform::Quaternion turn;
    if (!(degrees == last)) {
        last = degrees;
        turn = platform::math::Euler(platform::Vector3(0.f, degrees, 0.f));
    }
    return turn;
}
}  // namespace

void CoinScript::Update() {
    // A collected coin has nothing left to show turning.
    if (platform::MeshRenderer* r = mr.get(); !r || !r->enabled()) return;
    platform::Transform* t = transform();
    t->setLocalRotation(t->localRotation() * turnOf(turnSpeed * platform::Time::deltaTime()));
}

void CoinScript::OnTriggerEnter(platform::Collider* other) {
    if (!other || !other->CompareTag("Stickman")) return;
    StandardAssets::SA::PlayHaptic(platform::HapticTypes::MediumImpact);
    StandardAssets::SA::PlaySound(StandardAssets::SA::Sounds::coin);
    if (platform::Collider* c = col.get()) c->setEnabled(false);
    if (platform::MeshRenderer* r = mr.get()) r->setEnabled(false);
    if (CoinInGame* counter = CoinInGame::scr.get()) counter->CollectCoin();
    if (platform::ParticleSystem* p = ps.get()) p->Play();
}
