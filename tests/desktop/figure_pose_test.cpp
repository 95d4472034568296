// Figures are posed from their animator's state: the state's name picks the action, its time moves it.
#include "desktop/figure_pose.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace bravada::desktop;

TEST(FigurePose, StatesOfTheControllersMapToActions) {
    struct Case {
        const char* state;
        const char* controller;
        FigureAction want;
    } cases[] = {
        {"Idle", "Stickman", FigureAction::Idle},
        {"Idle 0", "Stickman", FigureAction::IdleRock},
        {"Walk0", "Stickman", FigureAction::Walk},
        {"Run 0", "Stickman", FigureAction::Run},
        {"Run 1", "Stickman", FigureAction::RunAlt},
        {"Jump", "Stickman", FigureAction::Jump},
        {"Fall", "Stickman", FigureAction::Fall},
        {"Die", "Stickman", FigureAction::Die},
        {"Attack", "Stickman", FigureAction::Attack},
        {"Idle", "Giant", FigureAction::Guard},
        {"Attack", "Giant", FigureAction::Attack},
        {"Attack 1", "Giant", FigureAction::AttackLeft},
        {"Hit", "Boy", FigureAction::Hit},
        {"Idle", "Boy", FigureAction::Idle},
        {"Something else", "Stickman", FigureAction::Idle},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifyState(c.state, c.controller), c.want) << c.state << " of " << c.controller;
}

namespace {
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
    EXPECT_GT(a.legs[0].swing, 20.f);
    EXPECT_NEAR(a.legs[0].swing, b.legs[1].swing, 1e-3f);
    EXPECT_NEAR(a.legs[0].swing, -b.legs[0].swing, 1e-3f);
    EXPECT_LT(a.arms[0].swing * a.legs[0].swing, 0.f);  // arms swing against the legs
    EXPECT_GT(poseFor(FigureAction::Run, 0.25f, 2.f).legs[0].swing, a.legs[0].swing);
}

TEST(FigurePose, DyingFigureEndsLyingOnItsBack) {
    FigureSkeleton start, end;
    buildSkeleton(poseFor(FigureAction::Die, 0.f, 1.f), start);
    buildSkeleton(poseFor(FigureAction::Die, 1.f, 1.f), end);
    EXPECT_GT(headOf(start).a.y, 0.8f);
    EXPECT_LT(headOf(end).a.y, 0.25f);
    EXPECT_LT(headOf(end).a.z, -0.6f);  // backwards: away from where it faced
    EXPECT_GT(lowest(end), -0.05f);     // resting on the ground, not in it
}

TEST(FigurePose, CrossFadeBlendsBetweenPoses) {
    const FigurePose idle = poseFor(FigureAction::Idle, 0.f, 1.f);
    const FigurePose run = poseFor(FigureAction::Run, 0.25f, 1.f);
    EXPECT_FLOAT_EQ(blend(idle, run, 0.f).legs[0].swing, idle.legs[0].swing);
    EXPECT_FLOAT_EQ(blend(idle, run, 1.f).legs[0].swing, run.legs[0].swing);
    EXPECT_NEAR(blend(idle, run, 0.5f).lean, (idle.lean + run.lean) * 0.5f, 1e-5f);
}
