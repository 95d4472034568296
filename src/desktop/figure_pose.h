#pragma once
// Figures (crowd members, the giant, the final opponent) are drawn as stick figures posed in code
// from what their animator plays: the state's pose in content picks an action, its pose time moves it.
// Poses are made in a figure space one unit high: feet at y = 0, facing +z, left at -x.
#include <array>

#include "platform/animation.h"
#include "platform/math.h"

namespace bravada::desktop {

using platform::FigureAction;

struct LimbPose {
    float swing = 0.f;   // degrees forward (+z) from hanging down
    float bend = 0.f;    // knee backwards / elbow forwards, degrees
    float spread = 0.f;  // degrees out to the side
};

struct FigurePose {
    float bob = 0.f;                         // pelvis lift, figure units
    float lean = 0.f;                        // torso forward, degrees
    float bodyPitch = 0.f;                   // whole body about the feet, degrees (negative: falls backwards)
    float bodyRoll = 0.f;                    // whole body sideways about the feet, degrees
    float lift = 0.f;                        // whole body up (lying bodies rest on their back)
    std::array<LimbPose, 2> legs{}, arms{};  // [0] left, [1] right
};

// t: the pose time of the state (0..1, a cycle for looping states); speed: the "speed" parameter.
// A state of no figure (None) stands idle.
FigurePose poseFor(FigureAction action, float t, float speed);
FigurePose blend(const FigurePose& a, const FigurePose& b, float w);

// The figure's parts as capsules between two points (a sphere when they meet), in figure space.
struct FigureSegment {
    platform::Vector3 a, b;
    float radius;
    bool head;
};
constexpr int kFigureSegments = 10;
using FigureSkeleton = std::array<FigureSegment, kFigureSegments>;
// build: 0 standard, 1 stocky (thick torso and limbs), 2 slender (thin, with a big head); the joints
// stay where they are, so what hangs on a figure's head, hands or feet fits every build.
void buildSkeleton(const FigurePose& pose, FigureSkeleton& out, int build = 0);

// The parts things can hang on, and where each sits in a skeleton.
enum class FigureJoint { Head, HandL, HandR, FootL, FootR };
platform::Vector3 jointOf(const FigureSkeleton& s, FigureJoint j);

}  // namespace bravada::desktop
