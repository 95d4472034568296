// Figures are posed from their animator's state: the state's pose in content picks the action, its time
// moves it.
#include "desktop/figure_pose.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/resources.h"

using namespace bravada::desktop;

// The figures' controllers name each state's pose; the names of the states do not matter to it.
TEST(FigurePose, TheFiguresStatesNameTheirPoses) {
    // State names repeat across controllers with different poses: "Idle" expects Idle for the
    // stickman and the boy but Guard for the giant, so each case is looked up in its own
    // controller.
    struct Case {
        const char* controller;
        const char* state;
        FigureAction want;
    } cases[] = {
        {"Animations/Stickman", "Idle", FigureAction::Idle},
        {"Animations/Stickman", "Idle 0", FigureAction::IdleRock},
        {"Animations/Stickman", "Walk0", FigureAction::Walk},
        {"Animations/Stickman", "Walk1", FigureAction::Walk},
        {"Animations/Stickman", "Run 0", FigureAction::Run},
        {"Animations/Stickman", "Run 1", FigureAction::RunAlt},
        {"Animations/Stickman", "Jump", FigureAction::Jump},
        {"Animations/Stickman", "Fall", FigureAction::Fall},
        {"Animations/Stickman", "Die", FigureAction::Die},
        {"Animations/Stickman", "Attack", FigureAction::Attack},
        {"Animations/Giant", "Idle", FigureAction::Guard},
        {"Animations/Giant", "Attack", FigureAction::Attack},
        {"Animations/Giant", "Attack 1", FigureAction::AttackLeft},
        {"Animations/Boy", "Hit", FigureAction::Hit},
        {"Animations/Boy", "Idle", FigureAction::Idle},
    };
    for (const auto& c : cases) {
        auto ctrl = platform::resources::LoadAsset<platform::AnimatorController>(c.controller);
        ASSERT_TRUE(ctrl) << c.controller;
        // The lookup goes by name hash in layer 0. A negative index means no such state, and it
        // has to stop the test here, because the cast to size_t below would turn -1 into a huge
        // index.
        const int i = ctrl->findState(0, platform::Animator::StringToHash(c.state));
        ASSERT_GE(i, 0) << c.state << " of " << c.controller;
        EXPECT_EQ(ctrl->layers[0].states[static_cast<std::size_t>(i)].pose, c.want)
            << c.state << " of " << c.controller;
    }
}

namespace {
// Treats each segment as a round-ended limb from a to b, so its radius counts too: an end at y
// 0.10 with radius 0.04 reaches down to 0.06. A skeleton with no segments would give 1e9.
float lowest(const FigureSkeleton& s) {
    float y = 1e9f;
    for (const auto& p : s) y = std::min({y, p.a.y - p.radius, p.b.y - p.radius});
    return y;
}
float highest(const FigureSkeleton& s) {
    float y = -1e9f;
    for (const auto& p : s) y = std::max({y, p.a.y + p.radius, p.b.y + p.radius});
    return y;
}
// Falls back to the first segment when none is flagged as the head, so the skeleton must hold at
// least one.
const FigureSegment& headOf(const FigureSkeleton& s) {
    for (const auto& p : s)
        if (p.head) return p;
    return s[0];
}
}  // namespace

TEST(FigurePose, StandingFigureFillsOneUnitFromTheGround) {
    FigureSkeleton s;
    buildSkeleton(poseFor(FigureAction::Idle, 0.f, 1.f), s);
    EXPECT_NEAR(lowest(s), 0.f, 0.03f);
    EXPECT_NEAR(highest(s), 1.f, 0.03f);
}

TEST(FigurePose, RunSwapsLegsHalfACycleLaterAndFasterRunsStrideFurther) {
    const FigurePose a = poseFor(FigureAction::Run, 0.25f, 1.f);
    const FigurePose b = poseFor(FigureAction::Run, 0.75f, 1.f);
    // Rules out a motionless pose: with every swing at zero, the two mirror checks below would
    // pass without proving anything.
    EXPECT_GT(a.legs[0].swing, 20.f);
    EXPECT_NEAR(a.legs[0].swing, b.legs[1].swing, 1e-3f);
    EXPECT_NEAR(a.legs[0].swing, -b.legs[0].swing, 1e-3f);
    EXPECT_LT(a.arms[0].swing * a.legs[0].swing, 0.f);  // arms swing against the legs
    // Same moment of the cycle with only the last argument doubled, so the longer stride can come
    // from nothing else.
    EXPECT_GT(poseFor(FigureAction::Run, 0.25f, 2.f).legs[0].swing, a.legs[0].swing);
}

TEST(FigurePose, DyingFigureEndsLyingOnItsBack) {
    FigureSkeleton start, end;
    buildSkeleton(poseFor(FigureAction::Die, 0.f, 1.f), start);
    buildSkeleton(poseFor(FigureAction::Die, 1.f, 1.f), end);
    // Measures one end of the head segment without its radius, so the bounds are not those of the
    // figure's full height.
    EXPECT_GT(headOf(start).a.y, 0.8f);
    EXPECT_LT(headOf(end).a.y, 0.25f);
    EXPECT_LT(headOf(end).a.z, -0.6f);  // backwards: away from where it faced
    EXPECT_GT(lowest(end), -0.05f);     // resting on the ground, not in it
}

TEST(FigurePose, CrossFadeBlendsBetweenPoses) {
    const FigurePose idle = poseFor(FigureAction::Idle, 0.f, 1.f);
    const FigurePose run = poseFor(FigureAction::Run, 0.25f, 1.f);
    // Weight 0 must give the first pose and weight 1 the second; swapped arguments would fail both
    // checks.
    EXPECT_FLOAT_EQ(blend(idle, run, 0.f).legs[0].swing, idle.legs[0].swing);
    EXPECT_FLOAT_EQ(blend(idle, run, 1.f).legs[0].swing, run.legs[0].swing);
    EXPECT_NEAR(blend(idle, run, 0.5f).lean, (idle.lean + run.lean) * 0.5f, 1e-5f);
}
