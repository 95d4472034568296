/*
 * Runs one enemy's duel in stages from Update: show the skin once the crowd root is within 60,
 * take the first member in joining order within reach, run to the meeting point, then start the
 * attack animation and switch itself off. StartAI is called on both figures, so each knows its
 * opponent. Fall plays the death animation, while GetDamage leads to Die, which hides the object.
 */
#include "run/enemy_script.h"

#include "platform/resources.h"
#include "platform/time.h"
#include "run/player_script.h"
#include "run/stickman_script.h"
#include "state/settings.h"

using platform::Animator;
using platform::field;
using platform::Vector3;
namespace math = platform::math;

BRAVADA_COMPONENT(EnemyScript, field("alive", &EnemyScript::alive), field("health", &EnemyScript::health),
                  field("anim", &EnemyScript::anim));

namespace {
const int kRun = Animator::StringToHash("run");
const int kAttack = Animator::StringToHash("attack");
const int kDie = Animator::StringToHash("die");
}  // namespace

void EnemyScript::Start() {
    tr = transform();
    anim = GetComponent<Animator>();
    for (int i = 0; i < tr->childCount(); ++i) {
        platform::GameObject* child = tr->GetChild(i)->gameObject();
        if (i == Settings::skinBoyID) objSkin = child;
        child->SetActive(false);
    }
}

void EnemyScript::Update() {
    PlayerScript* p = PlayerScript::scr.get();
    if (platform::GameObject* skin = objSkin.get();
        skin && !skin->activeSelf() && p && math::Distance(p->tr->position(), tr->position()) <= 60.f)
        skin->SetActive(true);
    if (!attack) {
        if (!p) return;
        const Vector3 at = tr->position();
        if (!p->MayReach(at, reach)) return;
        for (auto& m : p->stickmans) {
            StickmanScript* s = m.get();
            if (!s || math::Distance(s->tr->position(), at) > reach) continue;
            StartAI(s);
            s->StartAI(this);  // leaves the crowd list at once, so the next enemy picks another
            attack = true;
            // The loop has to stop here, since the member's StartAI has just changed the list
            // being walked.
            break;
        }
        return;
    }
    if (!targetEnemy) return;
    const Vector3 pos =
        math::MoveTowards(tr->position(), v3, Settings::attackSpeed * 2.f * platform::Time::deltaTime());
    tr->setPosition(pos);
    if (math::Distance(pos, v3) < meetDistance) {
        if (Animator* a = anim.get()) a->SetBool(kAttack, true);
        setEnabled(false);
    }
}

void EnemyScript::StartAI(StickmanScript* stickman) {
    activ = true;
    anim = GetComponentInChildren<Animator>();
    targetEnemy = stickman;
    const Vector3 at = tr->position();
    // Fixed once, when the duel starts: an enemy at z 40 and a member at z 24 meet at z 32,
    // wherever the crowd goes meanwhile.
    v3 = at + (stickman->tr->position() - at) * 0.5f;
    if (Animator* a = anim.get()) a->SetInteger(kRun, 1);
}

void EnemyScript::Fall() {
    alive = false;
    if (Animator* a = anim.get()) a->SetTrigger(kDie);
}

void EnemyScript::GetDamage(float dmg) {
    health -= dmg;
    if (health <= 0.f) Die();
}

void EnemyScript::Die() {
    // Fall clears alive too, so a figure that has already fallen is not hidden by later damage.
    if (!alive) return;
    alive = false;
    gameObject()->SetActive(false);
}
