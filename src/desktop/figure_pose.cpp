/*
 * Poses stick figures by arithmetic alone: an action and its time become joint angles in degrees,
 * and a set of angles becomes ten capsules in figure space. poseFor fills a FigurePose, blend can
 * mix two of them, and buildSkeleton follows each limb outwards from hip or shoulder. jointOf then
 * reads points from the finished skeleton, so it relies on the order in which buildSkeleton stores
 * the segments. No state is kept between calls.
 */
#include "desktop/figure_pose.h"

#include <algorithm>
#include <cmath>

namespace bravada::desktop {

using platform::Vector3;

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.f;

float clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}
// Eases from 0 at e0 to 1 at e1, slow at both ends; halfway gives 0.5. The edges must differ, as
// their distance is the divisor.
float smooth(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.f - 2.f * t);
}

// A punch over u in 0..1: wind up, strike, come back.
LimbPose punch(float u) {
    // Each phase starts at the angles where the one before ended, so the arm does not jump: at u =
    // 0, 0.3, 0.55 and 1 the swing is 0, -25, 90 and 40, the bend 60, 110, 5 and 100.
    LimbPose a;
    if (u < 0.3f) {
        float k = u / 0.3f;
        a.swing = -25.f * k;
        a.bend = 60.f + 50.f * k;
    } else if (u < 0.55f) {
        float k = smooth(0.3f, 0.55f, u);
        a.swing = -25.f + 115.f * k;
        a.bend = 110.f - 105.f * k;
    } else {
        float k = smooth(0.55f, 1.f, u);
        a.swing = 90.f - 50.f * k;
        a.bend = 5.f + 95.f * k;
    }
    a.spread = 8.f;
    return a;
}
LimbPose guardArm() {
    return {45.f, 110.f, 12.f};
}
}  // namespace

// Starts from the default pose, so a case sets only what differs. The idle, moving and falling
// cases use whole multiples of cyc, which makes t = 0 and t = 1 the same pose; jump, death, attack
// and hit clamp t, so a late time holds the last pose.
FigurePose poseFor(FigureAction action, float t, float speed) {
    FigurePose p;
    const float cyc = 2.f * kPi * t;
    switch (action) {
        case FigureAction::None:
        case FigureAction::Idle:
            p.bob = 0.006f * std::sin(cyc);
            for (int i = 0; i < 2; ++i) {
                p.arms[i] = {2.f * std::sin(cyc + static_cast<float>(i)), 10.f, 7.f};
                p.legs[i].spread = 3.f;
            }
            break;
        case FigureAction::IdleRock:
            p.bodyRoll = 6.f * std::sin(cyc);
            for (int i = 0; i < 2; ++i) {
                p.arms[i] = {10.f, 35.f, 140.f + 15.f * std::sin(2.f * cyc + kPi * static_cast<float>(i))};
                p.legs[i].spread = 6.f;
            }
            break;
        case FigureAction::Guard:
            p.bob = 0.01f * std::sin(2.f * cyc);
            p.lean = 6.f;
            for (int i = 0; i < 2; ++i) {
                p.arms[i] = guardArm();
                p.legs[i] = {i == 0 ? 12.f : -10.f, 18.f, 5.f};
            }
            break;
        case FigureAction::Walk:
        case FigureAction::Run:
        case FigureAction::RunAlt: {
            const bool walk = action == FigureAction::Walk;
            // Speed lengthens the stride only within limits: speed 0 gives 0.75, 1 gives 1, and
            // 2.2 or more gives 1.3, so a running thigh swings at most 49.4 degrees.
            const float k = std::clamp(0.75f + 0.25f * speed, 0.75f, 1.3f);
            const float stride = (walk ? 25.f : 38.f) * k;
            p.lean = walk ? 3.f : (action == FigureAction::RunAlt ? 24.f : 12.f);
            p.bob = (walk ? 0.012f : 0.03f) * std::fabs(std::cos(cyc));
            for (int i = 0; i < 2; ++i) {
                const float ph = cyc + kPi * static_cast<float>(i);
                p.legs[i].swing = stride * std::sin(ph);
                // The knee folds as the leg swings through, and the heel kicks up behind.
                p.legs[i].bend = (walk ? 5.f : 10.f) + (walk ? 35.f : 55.f) * std::max(0.f, std::cos(ph)) +
                                 (walk ? 0.f : 30.f) * std::max(0.f, -std::sin(ph));
                if (action == FigureAction::RunAlt) {
                    p.arms[i] = {-70.f, 10.f, 14.f};
                } else {
                    // The minus sign sets each arm against the leg on its own side.
                    p.arms[i].swing = -stride * (walk ? 0.7f : 0.9f) * std::sin(ph);
                    p.arms[i].bend = walk ? 15.f : 80.f;
                    p.arms[i].spread = 6.f;
                }
            }
            break;
        }
        case FigureAction::Jump: {
            // Rises to 1 at t = 0.5 and returns to 0, so the tuck opens again for the landing:
            // halfway, the thigh is at 35 degrees and the knee at 95.
            const float s = std::sin(kPi * clamp01(t));
            p.lean = -5.f;
            for (int i = 0; i < 2; ++i) {
                p.legs[i] = {35.f * s, 95.f * s, 4.f};
                p.arms[i] = {10.f, 20.f, 30.f + 120.f * s};
            }
            break;
        }
        case FigureAction::Fall:
            p.bodyPitch = -15.f;
            for (int i = 0; i < 2; ++i) {
                const float ph = 3.f * cyc + kPi * static_cast<float>(i);
                p.arms[i] = {0.f, 20.f, 120.f + 25.f * std::sin(ph)};
                p.legs[i] = {25.f * std::sin(2.f * cyc + kPi * static_cast<float>(i)), 40.f, 12.f};
            }
            break;
        case FigureAction::Die: {
            const float u = smooth(0.f, 0.7f, clamp01(t));
            p.bodyPitch = -90.f * u;
            // The turn by -90 degrees brings the torso's axis down to y = 0, and 0.07, the
            // standard torso radius, raises it until the back just touches the ground.
            p.lift = 0.07f * u;
            for (int i = 0; i < 2; ++i) {
                p.arms[i] = {0.f, 15.f, 20.f + 60.f * u};
                p.legs[i] = {0.f, 20.f * u, 4.f + 10.f * u};
            }
            break;
        }
        case FigureAction::Attack:
        case FigureAction::AttackLeft: {
            // The stickman's attack loops: left and right take turns. The giant's two attack states
            // are one punch each: "Attack" the right hand, "Attack 1" the left.
            p.lean = 10.f;
            p.legs[0] = {15.f, 20.f, 5.f};
            p.legs[1] = {-15.f, 15.f, 5.f};
            float u = clamp01(t);
            int striking = action == FigureAction::Attack ? 1 : 0;
            p.arms[0] = guardArm();
            p.arms[1] = guardArm();
            p.arms[static_cast<std::size_t>(striking)] = punch(u);
            break;
        }
        case FigureAction::Hit: {
            const float r = std::sin(kPi * clamp01(t));
            p.lean = -30.f * r;
            for (int i = 0; i < 2; ++i) {
                p.arms[i] = {40.f * r, 40.f, 10.f + 40.f * r};
                p.legs[i] = {i == 0 ? 10.f * r : -5.f * r, 20.f * r, 5.f};
            }
            break;
        }
    }
    return p;
}

// w = 0 gives a and 1 gives b. Mixing angles rather than points keeps the limbs at full length,
// because buildSkeleton applies its fixed lengths afterwards.
FigurePose blend(const FigurePose& a, const FigurePose& b, float w) {
    w = clamp01(w);
    auto mix = [w](float x, float y) { return x + (y - x) * w; };
    FigurePose p;
    p.bob = mix(a.bob, b.bob);
    p.lean = mix(a.lean, b.lean);
    p.bodyPitch = mix(a.bodyPitch, b.bodyPitch);
    p.bodyRoll = mix(a.bodyRoll, b.bodyRoll);
    p.lift = mix(a.lift, b.lift);
    for (std::size_t i = 0; i < 2; ++i) {
        p.legs[i] = {mix(a.legs[i].swing, b.legs[i].swing), mix(a.legs[i].bend, b.legs[i].bend),
                     mix(a.legs[i].spread, b.legs[i].spread)};
        p.arms[i] = {mix(a.arms[i].swing, b.arms[i].swing), mix(a.arms[i].bend, b.arms[i].bend),
                     mix(a.arms[i].spread, b.arms[i].spread)};
    }
    return p;
}

namespace {
// Hanging down, swung forward by `swing` and out to `side` by `spread` (degrees).
Vector3 limbDir(float swing, float spread, float side) {
    // The result has length 1, so callers scale it by the limb's length. With no spread, swing 0
    // gives (0, -1, 0) and swing 90 gives (0, 0, 1).
    const float s = swing * kDeg, o = spread * kDeg;
    return {side * std::sin(o), -std::cos(o) * std::cos(s), std::cos(o) * std::sin(s)};
}
}  // namespace

// The indices follow buildSkeleton's order: torso 0, head 1, then left thigh, shin, upper arm and
// forearm as 2 to 5, and the right ones as 6 to 9. Hands and feet are the far ends, b, of their
// limb's last segment. Change both functions together.
Vector3 jointOf(const FigureSkeleton& s, FigureJoint j) {
    switch (j) {
        case FigureJoint::Head:
            return s[1].a;
        case FigureJoint::HandL:
            return s[5].b;
        case FigureJoint::FootL:
            return s[3].b;
        case FigureJoint::HandR:
            return s[9].b;
        case FigureJoint::FootR:
            return s[7].b;
    }
    return s[1].a;
}

void buildSkeleton(const FigurePose& p, FigureSkeleton& out, int build) {
    constexpr float kThigh = 0.245f, kShin = 0.235f, kUpperArm = 0.15f, kForearm = 0.14f;
    static constexpr float kLimbs[3] = {0.032f, 0.05f, 0.022f}, kTorsos[3] = {0.07f, 0.118f, 0.04f},
                           kHeads[3] = {0.095f, 0.1f, 0.108f};
    const int b = build < 0 || build > 2 ? 0 : build;
    const float kLimb = kLimbs[b], kTorso = kTorsos[b], kHead = kHeads[b];
    const float lean = p.lean * kDeg;
    const Vector3 up(0.f, std::cos(lean), std::sin(lean));
    // Upright, the parts stack to about one unit: pelvis 0.5, neck 0.77, head centre 0.89, and the
    // standard head radius of 0.095 makes 0.985.
    const Vector3 pelvis(0.f, 0.5f + p.bob, 0.f);
    const Vector3 neck = pelvis + up * 0.27f;
    const Vector3 head = neck + up * 0.12f;
    int n = 0;
    out[n++] = {pelvis, neck, kTorso, false};
    out[n++] = {head, head, kHead, true};
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.f : 1.f;
        const LimbPose& leg = p.legs[static_cast<std::size_t>(i)];
        const Vector3 hip = pelvis + Vector3(side * 0.05f, 0.f, 0.f);
        const Vector3 knee = hip + limbDir(leg.swing, leg.spread, side) * kThigh;
        // The bend is subtracted here but added for the forearm, so knees fold backwards and
        // elbows forwards: swing 35 with bend 95 points the shin at -60 degrees.
        const Vector3 foot = knee + limbDir(leg.swing - leg.bend, leg.spread, side) * kShin;
        out[n++] = {hip, knee, kLimb, false};
        out[n++] = {knee, foot, kLimb, false};
        const LimbPose& arm = p.arms[static_cast<std::size_t>(i)];
        const Vector3 shoulder = neck - up * 0.03f + Vector3(side * 0.085f, 0.f, 0.f);
        const Vector3 elbow = shoulder + limbDir(arm.swing + p.lean, arm.spread, side) * kUpperArm;
        const Vector3 hand = elbow + limbDir(arm.swing + p.lean + arm.bend, arm.spread, side) * kForearm;
        out[n++] = {shoulder, elbow, kLimb, false};
        out[n++] = {elbow, hand, kLimb, false};
    }
    // The whole body turns about the feet (falling over, rocking), then lifts.
    if (p.bodyPitch != 0.f || p.bodyRoll != 0.f || p.lift != 0.f) {
        // The right-hand factor applies first, so the pitch comes before the roll. The lift is
        // added after the turn; added before it, a lying body would slide along z instead of
        // rising.
        const platform::Quaternion q = glm::angleAxis(p.bodyRoll * kDeg, Vector3(0, 0, 1)) *
                                       glm::angleAxis(p.bodyPitch * kDeg, Vector3(1, 0, 0));
        const Vector3 lift(0.f, p.lift, 0.f);
        for (auto& s : out) {
            s.a = q * s.a + lift;
            s.b = q * s.b + lift;
        }
    }
}

}  // namespace bravada::desktop
