/*
 * Predicts how many crowd members a planned path would cost, by replaying two seconds of movement
 * against forecast hazard positions. Once per level, gather() turns the scene's tagged colliders
 * into hazards, boost pads and ramps. Then look() stores the crowd as a grid of offsets from its
 * root and calls predict() for the hazards within range, which fills one ground rectangle per time
 * sample. simulate() only reads that stored state, so many plans can be compared after one look().
 * Its results describe the moment of that look(), so a new frame needs a new one.
 */
#include "autoplay/track_hazards.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "run/player_script.h"
#include "run/spike_script.h"
#include "run/stickman_script.h"
#include "scenery/ground_script.h"
#include "state/settings.h"

namespace bravada::autoplay {

using platform::Matrix4x4;
using platform::Quaternion;
using platform::Vector3;
using platform::Vector4;
namespace math = platform::math;

namespace {
// The heights a running member's body fills (its capsule, with a little to spare), and how far round
// its centre it reaches on the ground.
constexpr float kBodyLow = 0.f, kBodyHigh = 1.35f;
// The count in simulate() widens a hazard by this much on all four sides, so grid members can be
// treated as points.
constexpr float kReach = 0.35f;
// A crowd accelerates and brakes at 40 units/s² and steers towards its lane at this rate per second.
constexpr float kAccel = 40.f;
constexpr float kSteer = 4.f;
// Each 1/15 s sample is walked in four steps of 1/60 s, so speed, steering and pad contact are
// followed more finely than hazards are compared.
constexpr int kSubSteps = 4;
// Members that touch a ramp's foot land this far on: hazards between are passed in the air.
constexpr float kJumpLength = 15.f;
// How far an animated part can swing from where it is now, along the track.
constexpr float kSwing = 8.f;

// Gives the collider's box in its own space; the caller still has to apply the world matrix.
// Spheres and capsules become cubes that enclose them: a capsule of radius 0.3 and height 2 gets a
// half extent of 1 on every axis, whichever way it points. False means the shape has no box here,
// and gather() then leaves the collider out.
bool boxOf(const platform::Collider* c, Vector3& centre, Vector3& half) {
    centre = c->center();
    if (const auto* b = dynamic_cast<const platform::BoxCollider*>(c))
        half = b->size() * 0.5f;
    else if (const auto* s = dynamic_cast<const platform::SphereCollider*>(c))
        half = Vector3(s->radius());
    else if (const auto* k = dynamic_cast<const platform::CapsuleCollider*>(c))
        half = Vector3(std::max(k->radius(), k->height() * 0.5f));
    else
        return false;
    return true;
}

// Scaling the columns of the rotation matrix gives translation * rotation * scale, so scale acts
// along the node's own axes before it is turned.
Matrix4x4 trs(const Vector3& p, const Quaternion& q, const Vector3& s) {
    Matrix4x4 m = glm::mat4_cast(q);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vector4(p, 1.f);
    return m;
}

}  // namespace

Footprint SlabFootprint(const Matrix4x4& world, Vector3 centre, Vector3 half, float y0, float y1) {
    Vector3 c[8];
    // The bits of i choose the sign on each axis (1 for x, 2 for y, 4 for z), so two corners whose
    // indices differ in one bit share an edge. The edge loop below depends on this numbering.
    for (int i = 0; i < 8; ++i)
        c[i] = Vector3(world * Vector4(centre + Vector3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y,
                                                        i & 4 ? half.z : -half.z),
                                       1.f));
    // The bounds start inside out so that the first point taken sets all four. If no point is
    // taken they stay that way, so callers must test `any` before using them.
    Footprint f{1e9f, -1e9f, 1e9f, -1e9f, false};
    auto take = [&f](float x, float z) {
        f.x0 = std::min(f.x0, x);
        f.x1 = std::max(f.x1, x);
        f.z0 = std::min(f.z0, z);
        f.z1 = std::max(f.z1, z);
        f.any = true;
    };
    // The box cut by the slab is a convex solid: its corners are the box's corners inside the slab
    // and the points where the box's edges cross the slab's two planes.
    for (const Vector3& p : c)
        if (p.y >= y0 && p.y <= y1) take(p.x, p.z);
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1) {
            // Starting only from the corner with the bit clear visits each of the 12 edges once.
            if (i & bit) continue;
            const Vector3 &a = c[i], &b = c[i | bit];
            for (float y : {y0, y1})
                if ((a.y - y) * (b.y - y) < 0.f) {
                    // The strict sign test above means the ends lie on opposite sides of the
                    // plane, so the divisor cannot be zero; an end exactly on a plane was already
                    // taken as a corner. For an edge from y = -1 to y = 3 and the plane y = 0, t =
                    // 1 / 4, a quarter of the way along.
                    const float t = (y - a.y) / (b.y - a.y);
                    take(a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t);
                }
        }
    return f;
}

// ---- the crowd as a grid ---------------------------------------------------------------------------
void CrowdGrid::clear() {
    // Everything outside the occupied box is still zero.
    for (int z = z0_; z <= z1_; ++z)
        for (int x = x0_; x <= x1_; ++x) sat_[static_cast<std::size_t>(z * (kNx + 1) + x)] = 0;
    // An inside-out box marks the grid as empty: the loops in clear() and finish() then do
    // nothing, and the first add() sets all four bounds.
    x0_ = kNx + 1;
    z0_ = kNz + 1;
    x1_ = z1_ = 0;
    total_ = 0;
}

// Cells are stored one place up, so row 0 and column 0 stay zero and finish() can look back
// without a bounds test. Offsets beyond the grid are counted in its edge cells rather than
// dropped: a dx of 9 lands in the last column, which covers 7.75 to 8.
void CrowdGrid::add(float dx, float dz) {
    const int ix = math::Clamp(static_cast<int>(std::floor((dx - kX0) / kCell)), 0, kNx - 1) + 1;
    const int iz = math::Clamp(static_cast<int>(std::floor((dz - kZ0) / kCell)), 0, kNz - 1) + 1;
    ++sat_[static_cast<std::size_t>(iz * (kNx + 1) + ix)];
    x0_ = std::min(x0_, ix);
    x1_ = std::max(x1_, ix);
    z0_ = std::min(z0_, iz);
    z1_ = std::max(z1_, iz);
    ++total_;
}

// Turns the counts into running sums in place: each entry becomes the number of members at or
// below it in both x and z. It must run once after the last add() and before count(); a second run
// would sum the sums.
void CrowdGrid::finish() {
    for (int z = z0_; z <= z1_; ++z)
        for (int x = x0_; x <= x1_; ++x) {
            const std::size_t i = static_cast<std::size_t>(z * (kNx + 1) + x);
            sat_[i] += sat_[i - 1] + sat_[i - (kNx + 1)] - sat_[i - (kNx + 2)];
        }
}

// Reads the sum as if the whole table had been filled. Below the occupied box nothing has been
// counted yet, and past its far edge the sum no longer grows, so the index is held at that edge,
// since the cells beyond were never written.
int CrowdGrid::at(int x, int z) const {
    if (x < x0_ || z < z0_) return 0;
    return sat_[static_cast<std::size_t>(std::min(z, z1_) * (kNx + 1) + std::min(x, x1_))];
}

// Counts whole cells, so any cell the rectangle touches is included in full. For x from -0.1 to
// 0.1 the indices are 31 and 32 + 1 = 33, which covers offsets from -0.25 to 0.25. The four
// lookups are the usual summed-area difference: the corner sum less the two strips, plus the part
// removed twice.
int CrowdGrid::count(float x0, float x1, float z0, float z1) const {
    if (x1 < x0 || z1 < z0 || total_ == 0) return 0;
    const int ix0 = math::Clamp(static_cast<int>(std::floor((x0 - kX0) / kCell)), 0, kNx);
    const int ix1 = math::Clamp(static_cast<int>(std::floor((x1 - kX0) / kCell)) + 1, 0, kNx);
    const int iz0 = math::Clamp(static_cast<int>(std::floor((z0 - kZ0) / kCell)), 0, kNz);
    const int iz1 = math::Clamp(static_cast<int>(std::floor((z1 - kZ0) / kCell)) + 1, 0, kNz);
    if (ix1 <= ix0 || iz1 <= iz0) return 0;
    return at(ix1, iz1) - at(ix0, iz1) - at(ix1, iz0) + at(ix0, iz0);
}

// ---- the track -------------------------------------------------------------------------------------
void TrackHazards::clear() {
    hazards_.clear();
    pads_.clear();
    jumps_.clear();
    nearCount_ = 0;
}

// Ramp and pad rectangles and each hazard's zMid are fixed here and not measured again, while a
// hazard's own position is read afresh in predict(). The near-infinite slab takes the full
// outline, whatever the height.
void TrackHazards::gather() {
    clear();
    for (platform::Collider* c : platform::FindObjectsOfType<platform::Collider>()) {
        Vector3 centre, half;
        if (!boxOf(c, centre, half)) continue;
        const Footprint whole =
            SlabFootprint(c->transform()->localToWorldMatrix(), centre, half, -1e9f, 1e9f);
        if (c->CompareTag("Speed")) {
            pads_.push_back({c, whole});
            continue;
        }
        if (c->CompareTag("Jump")) {
            jumps_.push_back(whole);
            continue;
        }
        if (!c->CompareTag("Obstacle")) continue;
        Hazard h;
        h.col = c;
        h.centre = centre;
        h.half = half;
        h.zMid = 0.5f * (whole.z0 + whole.z1);
        // The nearest animator above it, and which of its targets carries the collider.
        for (platform::Transform* t = c->transform(); t; t = t->parent()) {
            platform::Animator* a = t->GetComponent<platform::Animator>();
            // The climb ends at the first animator found, even when none of its targets carries
            // the collider; `node` then stays null and predict() treats the hazard as still.
            if (!a) continue;
            h.anim = a;
            h.trap = a->GetComponent<SpikeScript>();
            if (a->controller && !a->controller->layers.empty()) {
                const auto& targets = a->controller->layers[0].targets;
                for (int i = 0; i < static_cast<int>(targets.size()); ++i) {
                    const platform::AnimationTarget& tg = targets[static_cast<std::size_t>(i)];
                    platform::Transform* node =
                        tg.path.empty() ? a->transform() : a->transform()->Find(tg.path);
                    if (!node || !c->transform()->IsChildOf(node)) continue;
                    // One driven node is kept per hazard, the first match in target order. Targets
                    // on other nodes are passed over, so the position and rotation indices always
                    // belong to the same node.
                    if (h.node && h.node.get() != node) continue;
                    h.node = node;
                    if (tg.property == platform::AnimatedProperty::Position) h.posTarget = i;
                    if (tg.property == platform::AnimatedProperty::Rotation) h.rotTarget = i;
                }
            }
            break;
        }
        hazards_.push_back(h);
    }
    // look() needs this order: it stops at the first hazard too far ahead, and when more than
    // kMaxNear are in range it keeps those with the lowest zMid.
    std::sort(hazards_.begin(), hazards_.end(),
              [](const Hazard& a, const Hazard& b) { return a.zMid < b.zMid; });
}

void TrackHazards::predict(const Hazard& h, Near& n) const {
    const platform::Collider* c = h.col.get();
    const Matrix4x4 wc = c->transform()->localToWorldMatrix();
    // Near slots are reused from one look() to the next, so the flag is reset before any of the
    // early returns through still().
    n.moving = false;
    auto still = [&](float y0, float y1) {
        const Footprint f = SlabFootprint(wc, h.centre, h.half, y0, y1);
        n.at.fill(f);
    };
    // A trap that has not sprung yet will have by the time the crowd is on it.
    if (h.trap && h.trap->enabled()) return still(-1e9f, 1e9f);
    platform::Animator* a = h.anim.get();
    platform::Transform* node = h.node.get();
    // Without a single settled state to read curves from, as during a transition, the hazard is
    // assumed to stay where it is now for the whole horizon.
    if (!a || !node || !a->enabled() || a->IsInTransition(0)) return still(kBodyLow, kBodyHigh);
    const platform::AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    const platform::AnimatorState* s = info.state;
    if (!s) return still(kBodyLow, kBodyHigh);
    const auto curveFor = [s](int target) {
        return target >= 0 && target < static_cast<int>(s->curveOf.size())
                   ? s->curveOf[static_cast<std::size_t>(target)]
                   : -1;
    };
    const int cp = curveFor(h.posTarget), cr = curveFor(h.rotTarget);
    float rate = s->speed * a->speed;
    if (s->speedParameter >= 0 && a->controller &&
        s->speedParameter < static_cast<int>(a->controller->parameters.size()))
        rate *= a->GetFloat(a->controller->parameters[static_cast<std::size_t>(s->speedParameter)].nameHash);
    // The rate becomes clip fractions per second. At speed 1 a 2 s clip gives 0.5, so one sample
    // step of 1/15 s moves u by about 0.033. A zero length gives rate 0, which the next line
    // treats as still; so does a negative rate.
    rate = s->length > 0.f ? rate / s->length : 0.f;
    if ((cp < 0 && cr < 0) || !(rate > 0.f)) return still(kBodyLow, kBodyHigh);

    const auto& targets = a->controller->layers[0].targets;
    const bool relPos = cp >= 0 && targets[static_cast<std::size_t>(h.posTarget)].relative;
    const bool relRot = cr >= 0 && targets[static_cast<std::size_t>(h.rotTarget)].relative;
    const float u0 = info.poseTime();
    float raw[3] = {0.f, 0.f, 0.f};
    // The pose the animation started from: where it is now, less what the curve adds now.
    Vector3 restPos = node->localPosition();
    Quaternion restRot = node->localRotation();
    // A relative curve adds to a rest pose, which is recovered by taking off its present value. If
    // the node is at x = 5 and the curve now gives 2, the rest is 3, and a later value of -1 puts
    // it at x = 2.
    if (cp >= 0 && relPos) {
        s->curves[static_cast<std::size_t>(cp)].sample(u0, raw);
        restPos -= Vector3(raw[0], raw[1], raw[2]);
    }
    if (cr >= 0 && relRot) {
        s->curves[static_cast<std::size_t>(cr)].sample(u0, raw);
        // Rotations do not commute: the pose is built below as rest * curve, so the curve's
        // inverse has to go on the right here.
        restRot = restRot * math::Inverse(math::Euler(Vector3(raw[0], raw[1], raw[2])));
    }
    const platform::Transform* parent = node->parent();
    const Matrix4x4 up = parent ? parent->localToWorldMatrix() : Matrix4x4(1.f);
    // The collider's placement relative to the driven node. It is fixed while only that node
    // moves, so each sample rebuilds the world matrix as parent * new local pose * this; the
    // parent is held where it is now.
    const Matrix4x4 below = glm::inverse(node->localToWorldMatrix()) * wc;
    for (int k = 0; k < kSamples; ++k) {
        float u = u0 + static_cast<float>(k) * kStep * rate;
        // A looping clip wraps, so 1.2 becomes 0.2; any other stops at its last pose.
        u = s->loop ? u - std::floor(u) : std::min(u, 1.f);
        Vector3 pos = node->localPosition();
        Quaternion rot = node->localRotation();
        if (cp >= 0) {
            s->curves[static_cast<std::size_t>(cp)].sample(u, raw);
            pos = relPos ? restPos + Vector3(raw[0], raw[1], raw[2]) : Vector3(raw[0], raw[1], raw[2]);
        }
        if (cr >= 0) {
            s->curves[static_cast<std::size_t>(cr)].sample(u, raw);
            const Quaternion e = math::Euler(Vector3(raw[0], raw[1], raw[2]));
            rot = relRot ? restRot * e : e;
        }
        n.at[static_cast<std::size_t>(k)] = SlabFootprint(up * trs(pos, rot, node->localScale()) * below,
                                                          h.centre, h.half, kBodyLow, kBodyHigh);
    }
    // A clip that has come to its end holds still.
    const Footprint& f0 = n.at[0];
    for (const Footprint& f : n.at)
        if (f.any != f0.any || std::fabs(f.x0 - f0.x0) + std::fabs(f.x1 - f0.x1) + std::fabs(f.z0 - f0.z0) +
                                       std::fabs(f.z1 - f0.z1) >
                                   1e-3f) {
            n.moving = true;
            break;
        }
}

bool TrackHazards::look(const PlayerScript& p) {
    // Cleared before any return, so after a failed look() simulate() finds no hazards and reports
    // no losses.
    nearCount_ = 0;
    const platform::Transform* root = p.tr.get();
    if (!root) return false;
    x_ = root->position().x;
    z_ = root->position().z;
    grid_.clear();
    left_ = back_ = 1e9f;
    right_ = front_ = -1e9f;
    for (const auto& ref : p.stickmans) {
        const StickmanScript* s = ref.get();
        // Members in the air cannot be hit by what they pass over, so they count neither in the
        // grid nor in the crowd's bounds.
        if (!s || !s->alive || s->jumping || !s->tr) continue;
        const Vector3 at = s->tr->position();
        const float dx = at.x - x_, dz = at.z - z_;
        grid_.add(dx, dz);
        left_ = std::min(left_, dx);
        right_ = std::max(right_, dx);
        back_ = std::min(back_, dz);
        front_ = std::max(front_, dz);
    }
    if (grid_.total() == 0) return false;
    grid_.finish();
    v_ = p.speedNow;
    boostLeft_ = p.boost ? std::max(0.f, Settings::boostTime - p.boostTime) : 0.f;
    range_ = GroundScript::rand;

    const float nearFrom = z_ + back_ - 1.f;
    // The farthest the crowd's front could get in the horizon at full boost speed, plus a margin.
    // kSwing then widens the test, because zMid is where the hazard stood when it was gathered.
    const float nearTo = z_ + front_ + Settings::moveBoostSpeed * kStep * kSamples + 2.f;
    for (int i = 0; i < static_cast<int>(hazards_.size()) && nearCount_ < kMaxNear; ++i) {
        const Hazard& h = hazards_[static_cast<std::size_t>(i)];
        if (h.zMid + kSwing < nearFrom) continue;
        if (h.zMid - kSwing > nearTo) break;
        const platform::Collider* c = h.col.get();
        if (!c || !c->enabled() || !c->gameObject()->activeInHierarchy()) continue;
        Near& n = near_[static_cast<std::size_t>(nearCount_++)];
        n.hazard = i;
        predict(h, n);
        // Members that leave from a ramp just before it fly over it.
        n.safeX0 = 1.f;
        // A span with its start above its end means nobody is spared; simulate() tests for that.
        n.safeX1 = 0.f;
        const Footprint& f = n.at[0];
        if (!f.any) continue;
        for (const Footprint& j : jumps_)
            if (j.z1 <= f.z0 + 0.5f && f.z1 <= j.z0 + kJumpLength) {
                // The ramp's own width is spared. A ramp over z 20 to 22 covers a hazard at 25 to
                // 27, since 27 is within 20 + 15, but not one at 34 to 36.
                n.safeX0 = j.x0;
                n.safeX1 = j.x1;
            }
    }
    return true;
}

Outcome TrackHazards::simulate(const Plan& plan) const {
    Outcome out;
    if (nearCount_ == 0) return out;
    float x = x_, z = z_, v = v_, boost = boostLeft_;
    // Keeps the crowd's outer members on the ground, not just its root. With a range of 4.5 and
    // members from -1 to 1 around the root, the lane is held between -3.5 and 3.5.
    const float lane = math::Clamp(plan.lane, -range_ - left_, range_ - right_);
    std::uint32_t padsTaken = 0;
    const float dt = kStep / kSubSteps;
    float t = 0.f;
    for (int k = 0; k < kSamples; ++k) {
        // Sample 0 is the present, so the crowd is compared before it moves; this keeps sample k
        // in step with at[k], which predict() computed for the same moment.
        if (k > 0)
            for (int i = 0; i < kSubSteps; ++i, t += dt) {
                const bool down = t < plan.downFor;
                const float target =
                    down ? (boost > 0.f ? Settings::moveBoostSpeed : Settings::moveSpeed) : 0.f;
                v = math::MoveTowards(v, target, kAccel * dt);
                // Steering works only while the finger is down. Each step closes 4/60 of the
                // remaining gap, so a lane 3 units away moves the crowd 0.2 in the first step and
                // less in each one after. After a release the crowd only brakes: from speed 10 it
                // stops in 15 steps.
                if (down) x += (lane - x) * math::Clamp01(dt * kSteer);
                z += v * dt;
                boost = std::max(0.f, boost - dt);
                // padsTaken holds one bit per pad so that a pad boosts once in a run; its 32 bits
                // are why the loop stops at 32.
                for (std::size_t j = 0; j < pads_.size() && j < 32; ++j) {
                    const Pad& pad = pads_[j];
                    const platform::Collider* pc = pad.col.get();
                    if ((padsTaken >> j & 1u) || !pc || !pc->enabled() ||
                        !pc->gameObject()->activeInHierarchy())
                        continue;
                    if (z + front_ >= pad.span.z0 && z + back_ <= pad.span.z1 && x + right_ >= pad.span.x0 &&
                        x + left_ <= pad.span.x1) {
                        boost = Settings::boostTime;
                        padsTaken |= 1u << j;
                    }
                }
            }
        for (int i = 0; i < nearCount_; ++i) {
            const Near& n = near_[static_cast<std::size_t>(i)];
            const Footprint& f = n.at[static_cast<std::size_t>(k)];
            // A cheap test against the crowd's outer bounds, which skips the grid lookups for
            // hazards that cannot touch anyone.
            if (!f.any || f.z1 + kReach < z + back_ || f.z0 - kReach > z + front_ ||
                f.x1 + kReach < x + left_ || f.x0 - kReach > x + right_)
                continue;
            // The hazard is moved into offsets from the simulated root, since the crowd keeps the
            // shape it had in look(). With the root at x = 1, a hazard from 2 to 3 covers offsets
            // 0.65 to 2.35. Members hit are not removed, so 5 members under a hazard for 3 samples
            // add 15: longer contact weighs more.
            int hit = grid_.count(f.x0 - kReach - x, f.x1 + kReach - x, f.z0 - kReach - z, f.z1 + kReach - z);
            if (n.safeX1 > n.safeX0)
                hit -=
                    grid_.count(std::max(f.x0 - kReach, n.safeX0) - x, std::min(f.x1 + kReach, n.safeX1) - x,
                                f.z0 - kReach - z, f.z1 + kReach - z);
            (n.moving ? out.moving : out.still) += static_cast<float>(hit);
        }
    }
    return out;
}

}  // namespace bravada::autoplay
