/*
 * Runs one crowd member from waiting recruit to runner to casualty. Trigger contacts do most of
 * the routing: they recruit a waiting group, kill on an obstacle, start a jump or open the final
 * phase. Update then acts on the state they and the crowd leave behind: shrinking once `alive` is
 * false, a duel while `enemy` is set, and otherwise skin and idle upkeep. Membership shows in the
 * crowd's list, in `player` and in the transform's parent, so recruiting has to bring all three
 * into line.
 */
#include "run/stickman_script.h"

#include <cmath>
#include <vector>

#include "frame/flow.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "run/camera_script.h"
#include "run/group_script.h"
#include "run/run_feedback.h"
#include "run/speed_object.h"
#include "run/track_end.h"
#include "state/sa.h"
#include "state/settings.h"
#include "state/values.h"
#include "ui_kit/effects.h"

using platform::Animator;
using platform::Collider;
using platform::field;
using platform::GameObject;
using platform::HapticTypes;
using platform::Time;
using platform::Transform;
using platform::Vector3;
namespace SA = StandardAssets::SA;
namespace math = platform::math;

BRAVADA_COMPONENT(StickmanScript, field("fusion", &StickmanScript::fusion),
                  field("objSkin", &StickmanScript::objSkin), field("animPop", &StickmanScript::animPop),
                  field("randomSkin", &StickmanScript::randomSkin), field("Target", &StickmanScript::Target),
                  field("firingAngle", &StickmanScript::firingAngle),
                  field("gravity", &StickmanScript::gravity),
                  field("Projectile", &StickmanScript::Projectile), field("anim", &StickmanScript::anim),
                  field("health", &StickmanScript::health), field("iconEffect", &StickmanScript::iconEffect),
                  platform::operation("Attack", &StickmanScript::Attack),
                  platform::operation("GoInUp", &StickmanScript::GoInUp));

namespace {
const int kRun = Animator::StringToHash("run");
const int kDie = Animator::StringToHash("die");
const int kJump = Animator::StringToHash("jump");
const int kAttack = Animator::StringToHash("attack");
const int kPop = Animator::StringToHash("pop");
const int kIdle = Animator::StringToHash("Idle");
const int kIdle0 = Animator::StringToHash("Idle 0");
const int kRock = Animator::StringToHash("rock");

// Every member's run value while it runs.
int running() {
    // 0 in this animator parameter means standing still, so one is added to let run ID 0 still
    // read as running.
    return Settings::runID + 1;
}
}  // namespace

void StickmanScript::ApplyIdlePose(Animator* anim) {
    if (!anim) return;
    // No worn skin counts as an ordinary one. The state is played directly and the flag set to
    // match it.
    const std::string* skin = WornSkin();
    const bool rock = skin && UsesAltAnimations(*skin);
    anim->Play(rock ? kIdle0 : kIdle, 0, 0.f);
    anim->SetBool(kRock, rock);
}

void StickmanScript::Awake() {
    tr = transform();
    col = GetComponent<Collider>();
}

void StickmanScript::Start() {
    Animator* a = anim ? anim.get() : GetComponentInChildren<Animator>();
    ApplyIdlePose(a);
}

// For a member already placed under a crowd. With no parent, or a parent that carries no Crowd, it
// changes nothing.
void StickmanScript::Init() {
    Transform* parent = tr->parent();
    Crowd* p = parent ? parent->gameObject()->GetComponent<Crowd>() : nullptr;
    if (!p) return;
    player = p;
    p->Add(this);
}

Vector3 StickmanScript::GetPosition() const {
    return tr->position();
}

// ---- per frame ------------------------------------------------------------------------------------------
void StickmanScript::Update() {
    if (!alive) {
        ShrinkAway();
        return;
    }
    // An inactive skin wakes only once the crowd's root is within `skinDistance`, so distant
    // recruits are not drawn. The idle pose is applied after the skin is active.
    if (GameObject* skin = objSkin.get(); skin && !skin->activeSelf()) {
        Crowd* p = Crowd::live.get();
        if (p && math::Distance(p->tr->position(), tr->position()) <= skinDistance) {
            skin->SetActive(true);
            ApplyIdlePose(anim ? anim.get() : GetComponentInChildren<Animator>());
        }
    }
    Rival* e = enemy.get();
    if (!e) {
        Animator* a = anim.get();
        Crowd* p = player.get();
        // Returns the member to idle when the crowd stops. The test for a non-zero value avoids
        // setting it every frame, and during fusion members keep running even with `move` off.
        if (a && a->gameObject()->activeInHierarchy() && a->GetInteger(kRun) != 0 && p && !p->move &&
            !p->fusion)
            a->SetInteger(kRun, 0);
        return;
    }
    if (isAttacking) return;
    // The duel: run to the meeting point and fall together with the enemy.
    const float step = Settings::attackSpeed * 2.f * Time::deltaTime();
    const Vector3 meet = e->MeetingPoint();
    // `step` serves both as a distance and as a turning fraction: an attackSpeed of 5 and a frame
    // of 0.02 s give 0.2 units here and 20 % of the remaining turn below.
    const Vector3 pos = math::MoveTowards(tr->position(), meet, step);
    tr->setPosition(pos);
    Vector3 look = meet - pos;
    look.y = 0.f;
    // On the meeting point itself there is no direction to look in, so the last rotation is kept.
    if (math::SqrMagnitude(look) > 1e-6f)
        tr->setRotation(math::Lerp(tr->rotation(), math::LookRotation(look), math::Clamp01(step)));
    // Measured to the enemy itself, not to the meeting point. Disabling the script ends its
    // Update, so the fall and the loss are reported once.
    if (math::Distance(e->transform()->position(), pos) < Rival::meetDistance) {
        e->Fall();
        if (Animator* a = anim.get()) a->SetTrigger(kDie);
        setEnabled(false);
        RunFeedback::Loss();
    }
}

// Undoes what ShrinkAway leaves behind, a disabled script, an inactive object and a scale of zero,
// before the member is posed and added.
void StickmanScript::JoinCrowd(Crowd& p, const Vector3& at) {
    setEnabled(true);
    scaleDead = false;
    gameObject()->SetActive(true);
    alive = true;
    Transform* t = transform();
    t->setLocalScale(Vector3(1.f));
    // A reclaimed member may have died: back to its idle pose, collider on, able to pop again.
    enemy = nullptr;
    if (Collider* c = col.get()) c->setEnabled(true);
    if (Animator* a = anim.get()) {
        a->Rebind();
        ApplyIdlePose(a);
    }
    t->setPosition(at);
    p.Add(this);
    if (Animator* a = anim.get()) a->SetInteger(kRun, running());
    ShowSpeech();
    player = &p;
    // The world position is kept while the parent changes, so the member stays at `at`.
    t->SetParent(p.tr.get(), true);
    if (Animator* pop = animPop.get()) {
        pop->setEnabled(true);
        pop->Play(kPop, 0, 0.f);
    }
}

void StickmanScript::Detach() {
    transform()->SetParent(nullptr, true);
    // A member that left from under the scene's jump parent would now belong to the scene and go
    // with it at the next load: the pool would lose it and be built again, the rest left behind.
    if (gameObject()->dontDestroyOnLoad()) platform::DontDestroyOnLoad(gameObject());
}

void StickmanScript::LeaveCrowd() {
    Detach();
    alive = false;
    scaleDead = true;
    // Starts the timer at its end, so shrinking begins with the next Update instead of after the
    // delay.
    scaleTime = kShrinkDelay;
    if (Animator* pop = animPop.get()) pop->setEnabled(false);
}

void StickmanScript::ShrinkAway() {
    if (!scaleDead) return;
    const float dt = Time::deltaTime();
    scaleTime += dt;
    if (scaleTime < kShrinkDelay) return;
    Vector3 s = tr->localScale();
    // The proportional part shrinks fast at first but would never quite reach zero; the constant
    // step after it does. At scale 1 and a 0.02 s frame, each axis drops to 0.92, then the vector
    // shortens by a further 0.04.
    s += (Vector3(0.f) - s) * math::Clamp01(dt * 4.f);
    s = math::MoveTowards(s, Vector3(0.f), 2.f * dt);
    tr->setLocalScale(s);
    // Clearing the timer and flag here lets a reclaimed member go through the whole sequence
    // again.
    if (math::Equal(s, Vector3(0.f))) {
        setEnabled(false);
        scaleTime = 0.f;
        gameObject()->SetActive(false);
        scaleDead = false;
    }
}

// ---- contacts -------------------------------------------------------------------------------------------
void StickmanScript::OnTriggerEnter(Collider* other) {
    if (!alive || !other) return;
    GameObject* o = other->gameObject();
    if (player && o->CompareTag("Stickman")) {
        StickmanScript* m = o->GetComponent<StickmanScript>();
        // Only a member still waiting in a group recruits; touching one that already has a crowd
        // does nothing.
        if (m && !m->player && m->myGroup) {
            // The whole group joins; the list is copied because joining never edits it, but a
            // recruit's own contacts during the loop could.
            const std::vector<platform::Ref<StickmanScript>> group = m->myGroup->group;
            // Collect checks each one again, so a member of the group that has died or already
            // joined is skipped.
            for (auto& r : group)
                if (StickmanScript* s = r.get()) Collect(s);
        }
    }
    if (o->CompareTag("Obstacle")) {
        // A member in the air clears obstacles; the flag drops when it lands.
        if (!jumping) Die();
        return;
    }
    if (o->CompareTag("End")) {
        Crowd* p = player.get();
        // Many members can reach the end trigger, but `fight` is set by the first, so the camera
        // change and the enemies' start happen once.
        if (p && !p->fight) {
            CameraScript::SetCamera(CameraScript::CameraType::Fusion);
            p->fight = true;
            p->fusion = true;
            p->Run(true);
            if (TrackEnd* e = o->GetComponent<TrackEnd>()) e->ActivEnemys();
        }
        return;
    }
    if (o->CompareTag("Tigger") || o->CompareTag("Gift")) return;
    if (o->CompareTag("Jump")) {
        // A second jump trigger in mid-flight would start another arc and overwrite `preParent`
        // with the jump parent, losing the way back to the crowd.
        if (jumping) return;
        jumping = true;
        StartCoroutine(SimulateProjectile());
        preParent = tr->parent();
        tr->SetParent(jumpParent.get(), true);
        if (Animator* a = anim.get()) a->SetTrigger(kJump);
        SA::PlayHaptic(HapticTypes::MediumImpact);
        return;
    }
    if (o->CompareTag("Speed")) {
        SA::PlayHaptic(HapticTypes::MediumImpact);
        if (SpeedObject* pad = o->GetComponent<SpeedObject>()) pad->Collect();
        // One member touches the pad, but the boost is set on the whole crowd.
        if (Crowd* p = Crowd::live.get()) p->boost = true;
    }
}

// Unlike JoinCrowd, this resets neither pose, scale nor position: the recruit is already standing
// on the track and joins from there.
void StickmanScript::Collect(StickmanScript* collect) {
    Crowd* p = player.get();
    // A recruit that died while it waited stays where it fell.
    if (!collect || !p || collect->player || !collect->alive) return;
    SA::PlayHaptic(HapticTypes::LightImpact);
    SA::PlaySound(SA::Sounds::recruit);
    p->Add(collect);
    if (Animator* a = collect->anim.get()) a->SetInteger(kRun, running());
    collect->ShowSpeech();
    collect->player = p;
    collect->tr->SetParent(p->tr.get(), true);
}

void StickmanScript::ShowSpeech() {
    StandardAssets::IconEffect* e = iconEffect.get();
    if (!e) return;
    e->gameObject()->SetActive(true);
    e->SetSpeech();
}

void StickmanScript::Die() {
    Crowd* p = Crowd::live.get();
    // Only the loss of the last member ends the level; a recruit dying on the track does not, and
    // only a member's loss flashes.
    if (p && p->Remove(this)) {
        RunFeedback::Loss();
        if (p->stickmans.empty()) SA::End(false, 0.f);
    }
    if (Animator* a = anim.get()) a->SetTrigger(kDie);
    Detach();
    SA::PlayHaptic(HapticTypes::MediumImpact);
    alive = false;
    // The timer is not moved to its end as in LeaveCrowd, which leaves the fall time to show
    // before the member shrinks.
    scaleDead = true;
}

void StickmanScript::GetDamage(float dmg) {
    health -= dmg;
    if (health <= 0.f) Die();
}

// Takes the member out of the crowd for a duel but leaves it alive; setting `enemy` is what hands
// it to the duel part of Update. The collider goes off first, so it sets off no contacts on the
// way.
void StickmanScript::StartAI(Rival* e) {
    if (Collider* c = col.get()) c->setEnabled(false);
    Crowd* p = Crowd::live.get();
    const bool removed = p && p->Remove(this);
    if (Animator* a = anim.get()) a->SetInteger(kRun, running());
    Detach();
    enemy = e;
    // `removed` can be true only when `p` is set, so the pointer needs no second check.
    if (removed && p->stickmans.empty()) SA::End(false, 1.f);
}

void StickmanScript::Attack() {
    if (!alive) return;
    Rival* e = targetEnemy.get();
    if (isAttacking && e && math::Distance(e->transform()->position(), tr->position()) < 2.f) {
        // Re-arms itself, so blows repeat every second while the target stays within 2 units;
        // otherwise the chain ends below. Damage is 25 plus 5 per `upgradeMoney`: a value of 3
        // deals 40.
        Invoke(&StickmanScript::Attack, 1.f);
        e->GetDamage(static_cast<float>(StandardAssets::Values::upgradeMoney) * 5.f + 25.f);
        return;
    }
    isAttacking = false;
    if (Animator* a = anim.get()) a->SetBool(kAttack, false);
}

void StickmanScript::GoInUp() {
    CameraScript::SetCamera(CameraScript::CameraType::FollowBoy);
    tr->setLocalPosition(Vector3(0.f));
    tr->setLocalRotation(math::Identity());
}

void StickmanScript::SetSkin() {
    if (Settings::shop) return;
    const int n = tr->childCount();
    if (randomSkin) Settings::skinID = platform::Random::Range(0, n - 1);
    // The last child is not treated as a skin: with five children, indices 0 to 3 are. The chosen
    // one is switched off too, and Update shows it when the crowd is near.
    for (int i = 0; i < n - 1; ++i) {
        GameObject* child = tr->GetChild(i)->gameObject();
        if (i == Settings::skinID) objSkin = child;
        child->SetActive(false);
    }
}

void StickmanScript::SetSkinObj(GameObject* obj) {
    objSkin = obj;
}

// ---- the jump ---------------------------------------------------------------------------------------------
platform::Routine StickmanScript::SimulateProjectile() {
    // Waits before measuring anything, so the reparenting in OnTriggerEnter is done by then.
    co_await platform::WaitForSeconds{0.f};
    Transform* p = Projectile ? Projectile.get() : tr.get();
    const float d = math::Distance(p->position(), tr->position() + Target);
    const float angle = firingAngle * math::Deg2Rad;
    // The launch speed whose flat-ground range is `d`. For 10 units at 45 degrees and gravity 9.8
    // it is about 9.9, so both components are 7 and the flight lasts about 1.43 s.
    const float v = std::sqrt(d / (std::sin(2.f * angle) / gravity));
    const float vx = v * std::cos(angle);
    const float vy = v * std::sin(angle);
    const float flight = d / vx;
    const float startY = p->position().y;
    // A vertical or zero launch has no finite flight: the member just lands where it is.
    if (std::isfinite(flight) && flight > 0.f) {
        float elapsed = 0.f;
        while (elapsed < flight) {
            const float dt = Time::deltaTime();
            // The climb turns into a fall once `elapsed` passes vy / gravity, which is half the
            // flight: about 0.71 s in that example.
            p->Translate(Vector3(0.f, (vy - gravity * elapsed) * dt, vx * dt));
            elapsed += dt;
            co_await platform::NextFrame{};
        }
    }
    // Stepping the arc frame by frame ends a little above the launch height; land on it.
    Vector3 landed = p->position();
    landed.y = startY;
    p->setPosition(landed);
    jumping = false;
    // A member that an enemy took during the flight stays out of the crowd.
    if (!enemy) tr->SetParent(preParent.get(), true);
    platform::log::info("done");
}
