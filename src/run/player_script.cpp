/*
 * Steers the crowd from one root that outlives scene loads. LateUpdate turns the finger into a
 * target x and a speed, kept in distX, move and speedNow; FixedUpdate then moves the root and
 * turns the members by them. Add, Remove and Clear keep the member list and the colliders' pair
 * group in step. Once fusion is set, steering input is no longer read and Fusion draws the members
 * into the giant until it reports to TrackEnd.
 */
#include "run/player_script.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/flow.h"
#include "platform/animation.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "run/stickman_script.h"
#include "run/track_end.h"
#include "run/tutorial_script.h"
#include "scenery/ground_script.h"
#include "state/sa.h"
#include "state/settings.h"
#include "state/values.h"

using platform::Animator;
using platform::Input;
using platform::Time;
using platform::Transform;
using platform::Vector3;
namespace SA = StandardAssets::SA;
namespace math = platform::math;

BRAVADA_COMPONENT(PlayerScript);

namespace {
const int kRun = Animator::StringToHash("run");
const int kSpeed = Animator::StringToHash("speed");
const Vector3 kStart(0.f, 0.f, 10.f);
}  // namespace

void PlayerScript::Awake() {
    // The root survives scene loads, so every level scene brings a second copy.
    if (PlayerScript* s = scr.get(); s && s != this) {
        // The surviving root goes back to the start here, because its own Awake does not run again
        // on a scene load.
        if (Transform* t = s->tr.get()) t->setPosition(kStart);
        gameObject()->SetActive(false);
        return;
    }
    scr = this;
    live = this;
    owner_ = true;
    tr = transform();
    tr->setPosition(kStart);
    platform::DontDestroyOnLoad(gameObject());
}

void PlayerScript::OnDestroy() {
    // A deactivated copy never became owner, so its destruction leaves the surviving root
    // registered.
    if (owner_ && scr.get() == this) {
        scr = nullptr;
        live = nullptr;
    }
}

namespace {
// A null member or one without a collider is skipped, so Clear can pass references that are no
// longer set.
void setGroup(StickmanScript* s, int group) {
    if (platform::Collider* c = s ? s->col.get() : nullptr) c->setPairGroup(group);
}
}  // namespace

void PlayerScript::Add(StickmanScript* s) {
    stickmans.push_back(s);
    // Makes MayReach rebuild its box within the same frame. Removals are not counted: a box that
    // is too large only answers true more often.
    ++joins_;
    setGroup(s, kCrowdPairGroup);
}

bool PlayerScript::Remove(StickmanScript* s) {
    auto it = std::find_if(stickmans.begin(), stickmans.end(), [s](const auto& m) { return m.get() == s; });
    if (it == stickmans.end()) return false;
    stickmans.erase(it);
    setGroup(s, 0);
    return true;
}

void PlayerScript::Clear() {
    for (auto& m : stickmans) setGroup(m.get(), 0);
    stickmans.clear();
}

// False means no member is near enough; true means only that one may be. The members' bounding box
// is built on the first call of a frame and reused by later ones.
bool PlayerScript::MayReach(const Vector3& at, float distance) {
    const std::int64_t frame = Time::frameCount();
    if (frame != boxFrame_ || joins_ != boxJoins_) {
        boxFrame_ = frame;
        boxJoins_ = joins_;
        // The box starts inside out, so the first member sets both ends of each axis. With no
        // members it stays that way, which the check below detects.
        boxMin_ = Vector3(std::numeric_limits<float>::infinity());
        boxMax_ = -boxMin_;
        for (auto& m : stickmans)
            if (StickmanScript* s = m.get()) {
                const Vector3 p = s->tr->position();
                for (int i = 0; i < 3; ++i) {
                    boxMin_[i] = std::min(boxMin_[i], p[i]);
                    boxMax_[i] = std::max(boxMax_[i], p[i]);
                }
            }
    }
    if (boxMin_.x > boxMax_.x) return false;  // nobody in the crowd
    // Scripts may still move members a little later in the frame: a unit of slack covers it.
    constexpr float kSlack = 1.f;
    // Squared distance from the point to the box; an axis on which the point lies inside adds 0. A
    // point 3 outside in x and 4 in z gives 25, just within reach for a distance of 4 plus the
    // slack.
    float outside2 = 0.f;
    for (int i = 0; i < 3; ++i) {
        const float d = std::max({boxMin_[i] - at[i], at[i] - boxMax_[i], 0.f});
        outside2 += d * d;
    }
    const float reach = distance + kSlack;
    return outside2 <= reach * reach;
}

void PlayerScript::ResetValues() {
    distX = 0.f;
    fight = false;
    move = false;
    v3 = Vector3(0.f);
    fusion = false;
    minZ = maxZ = minX = maxX = 0.f;
    stuckTime = 0.f;
    // Negative means not measured yet, so the first CheckProgress of a run records its distance.
    closestEnd = -1.f;
    trEnd = nullptr;
}

void PlayerScript::Run(bool run) {
    // 0 is kept for standing, so run animations count from 1: runID 2 sets 3.
    const int value = run ? Settings::runID + 1 : 0;
    for (auto& m : stickmans)
        if (StickmanScript* s = m.get())
            if (Animator* a = s->anim.get()) a->SetInteger(kRun, value);
}

// ---- per frame ------------------------------------------------------------------------------------------
void PlayerScript::LateUpdate() {
    if (fight || !SA::Hide::isGame) return;
    if (!fusion) {
        // Runs before SetSpeed so that a boost ending this frame no longer sets the target speed.
        SetBoost();
        SetSpeed();
        GetInput();
        CheckProgress();
    }
    if (StandardAssets::Values::currentLevel == 0 && Settings::tut) CheckTut();
}

void PlayerScript::SetBoost() {
    if (!boost) return;
    boostTime += Time::deltaTime();
    if (boostTime >= Settings::boostTime) {
        boostTime = 0.f;
        boost = false;
    }
}

void PlayerScript::SetSpeed() {
    const float target = !move ? 0.f : (boost ? Settings::moveBoostSpeed : Settings::moveSpeed);
    // Speed changes by at most 40 units per second each second: from 0 to 10 takes a quarter of a
    // second.
    speedNow = math::MoveTowards(speedNow, target, 40.f * Time::deltaTime());
    // Speed 9 plays at 1; from 13.5 upwards it stays at 1.5.
    const float animSpeed = math::Clamp(speedNow / 9.f, 0.f, 1.5f);
    for (auto& m : stickmans)
        if (StickmanScript* s = m.get())
            if (Animator* a = s->anim.get()) a->SetFloat(kSpeed, animSpeed);
}

void PlayerScript::GetInput() {
    if (!SA::Hide::isGame) return;
    CheckMove();
    if (Input::touchCount() > 0) {
        const platform::Touch t = Input::GetTouch(0);
        if (t.phase == platform::TouchPhase::Moved)
            distX += t.deltaPosition.x * Settings::mul * Settings::sens;
    }
}

void PlayerScript::CheckMove() {
    if (Input::GetMouseButtonDown(0)) {
        move = true;
        Run(true);
    }
    if (Input::GetMouseButtonUp(0)) {
        // Drops whatever part of the drag was not reached yet, so the next one starts from where
        // the root is.
        distX = tr->position().x;
        move = false;
        Run(false);
    }
}

void PlayerScript::CheckProgress() {
    if (!move || !SA::Hide::isGame) return;  // standing still is the player's choice
    if (!trEnd.get())
        if (platform::GameObject* end = platform::FindWithTag("End")) trEnd = end->transform();
    const Transform* end = trEnd.get();
    // Without an end trigger no step brings the crowd closer: such a run can only be lost.
    const float distance =
        end ? std::abs(end->position().z - tr->position().z) : std::numeric_limits<float>::max();
    // Progress is measured from the best distance so far, so slow steps add up: after 50, 49.995
    // does not count but 49.98 does.
    if (closestEnd < 0.f || distance < closestEnd - 0.01f) {
        closestEnd = distance;
        stuckTime = 0.f;
        return;
    }
    // Lifting the finger pauses this count without clearing it.
    stuckTime += Time::deltaTime();  // game time: a frozen tutorial prompt does not count
    if (stuckTime < noProgressSeconds) return;
    platform::log::warning(
        "PlayerScript: the crowd came no closer to the end for 10 s with the finger down; the run is lost");
    stuckTime = 0.f;
    SA::End(false, 0.f);
}

void PlayerScript::CheckTut() {
    TutorialScript* tut = TutorialScript::scr.get();
    if (!showTut) {
        // The root starts at z = 10, so the prompt comes after 60 units of track.
        if (tr->position().z >= 70.f && !tutDone) {
            showTut = true;
            if (tut) tut->StartTutorial(TutorialScript::Tutorial::Release);
            // Game time stands still until the finger lifts; the release below must set it back to
            // 1.
            Time::setTimeScale(0.f);
        }
        if (!showTut) return;
    }
    if (Input::GetMouseButtonUp(0)) {
        tutDone = true;
        showTut = false;
        Time::setTimeScale(1.f);
        if (tut) tut->StartTutorial(TutorialScript::Tutorial::None);
    }
}

// ---- per physics step ------------------------------------------------------------------------------------
void PlayerScript::FixedUpdate() {
    if (!fight && SA::Hide::isGame) {
        SetPoition();
        SetRotation();
    }
    // Not tied to the fight check above, so merging goes on while fight is set.
    if (fusion) Fusion();
}

void PlayerScript::Fusion() {
    TrackEnd* end = TrackEnd::live.get();
    platform::Transform* giant = end ? end->giant() : nullptr;
    // fusion stays set, so the next physics step tries again.
    if (!giant) return;
    const float step = platform::Time::fixedDeltaTime();
    const platform::Vector3 target = giant->position();
    bool unfinished = false;
    for (auto& m : stickmans) {
        StickmanScript* s = m.get();
        // Merged members stay in the list, so their own flag keeps them from being counted twice.
        if (!s || s->fusion) continue;
        unfinished = true;
        platform::Transform* t = s->tr ? s->tr.get() : s->transform();
        // Far members close in fast, near ones finish at 8 units per second.
        fusSpeed = math::Clamp(math::Distance(t->position(), target), 8.f, 2000.f);
        // The speed equals the distance left, within its limits: 20 units away, a step of 0.02 s
        // moves the member 0.4.
        t->setPosition(math::MoveTowards(t->position(), target, fusSpeed * step));
        const platform::Vector3 look = target - t->position();
        if (math::SqrMagnitude(look) > 1e-8f)
            t->setRotation(math::Lerp(t->rotation(), math::LookRotation(look), step * 8.f));
        if (math::Distance(t->position(), target) <= 0.2f) {
            end->SetWomanGiant();
            s->gameObject()->SetActive(false);
            s->fusion = true;
        }
    }
    // The phase ends one step after the last member merged.
    if (unfinished) return;
    end->FusionDone();
    fusion = false;
}

void PlayerScript::GetStickmanPoitionsX() {
    // Starting values lie beyond the opposite ends so that the first member replaces both.
    maxX = -100.f;
    minX = 100.f;
    for (auto& m : stickmans)
        if (StickmanScript* s = m.get()) {
            const float x = s->tr->position().x;
            maxX = std::max(maxX, x);
            minX = std::min(minX, x);
        }
}

void PlayerScript::GetStickmanPoitionsZ() {
    maxZ = -100000.f;
    minZ = 100000.f;
    for (auto& m : stickmans)
        if (StickmanScript* s = m.get()) {
            const float z = s->tr->position().z;
            maxZ = std::max(maxZ, z);
            minZ = std::min(minZ, z);
        }
}

float PlayerScript::GetMaxRand() const {
    const float r = GroundScript::rand;
    const float x = tr->position().x;
    // Limits the root so that the outermost members stay within r of the centre. With r = 5, the
    // root at 1 and members from -1 to 3, distX may run from -3 to 3. Needs minX and maxX fresh
    // from this step.
    return math::Clamp(distX, -r - (minX - x), r - (maxX - x));
}

void PlayerScript::SetPoition() {
    GetStickmanPoitionsX();
    GetStickmanPoitionsZ();
    const float step = Time::deltaTime();
    Vector3 pos = tr->position();
    // Without a finger down the target is the current position, so nothing shifts sideways.
    // SetRotation reads v3 too and must run after this.
    v3 = pos;
    if (move) {
        distX = GetMaxRand();
        v3.x = distX;
    }
    // Closes 8% of the sideways gap in a step of 0.02 s; the clamp keeps a long step from
    // overshooting.
    pos += (v3 - pos) * math::Clamp01(step * 4.f);
    // Goes by speedNow rather than move, so the crowd slows to a halt after the finger lifts.
    pos += tr->forward() * speedNow * step;
    tr->setPosition(pos);
}

void PlayerScript::SetRotation() {
    const Vector3 f = tr->forward();
    const Vector3 pos = tr->position();
    // Two units of forward keep the direction from being zero when standing. Facing +z at no speed
    // with 2 units left in x, it is (2, 0, 2), a 45 degree turn.
    const Vector3 look(v3.x + f.x * 2.f - pos.x, 0.f, v3.z + f.z * 2.f - pos.z);
    const platform::Quaternion target = math::LookRotation(look);
    const float k = math::Clamp01(Time::deltaTime() * 12.f);
    // Only members are turned here; the root's forward, which SetPoition advances along, is left
    // as it is.
    for (auto& m : stickmans)
        if (StickmanScript* s = m.get()) s->tr->setRotation(math::Lerp(s->tr->rotation(), target, k));
}
