#include "run/coin_script.h"

#include "platform/resources.h"
#include "platform/time.h"
#include "run/coin_in_game.h"
#include "state/sa.h"

using platform::field;

BRAVADA_COMPONENT(CoinScript, field("ps", &CoinScript::ps), field("mr", &CoinScript::mr),
                  field("col", &CoinScript::col));

void CoinScript::Start() {
    tr = transform();
}

void CoinScript::Update() {
    tr->Rotate(platform::Vector3(0.f, turnSpeed * platform::Time::deltaTime(), 0.f));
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
