/*
 * Pins down the platform's vector, quaternion, scalar and random helpers with small hand-worked
 * cases. Results that rounding may disturb are compared through Equal, Approximately or
 * EXPECT_NEAR, and those that must come out exact through EXPECT_EQ. Random keeps its state
 * between calls, so the random test seeds it before drawing.
 */
#include "platform/math.h"

#include <gtest/gtest.h>

#include "platform/random.h"

using namespace platform;
using namespace platform::math;

TEST(Math, MoveTowardsLandsExactlyAndNeverOvershoots) {
    struct Case {
        Vector3 from, to;
        float step;
        Vector3 expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, 0.25f, {0.25f, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}, 1.f, {1, 0, 0}},                    // exactly reachable
        {{0, 0, 0}, {0.1f, 0.2f, 0.3f}, 5.f, {0.1f, 0.2f, 0.3f}},  // overshoot lands on target bit-exactly
        {{2, 2, 2}, {2, 2, 2}, 0.f, {2, 2, 2}},
        {{0, 0, 0}, {0, 0, 3}, 0.f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Vector3 r = MoveTowards(c.from, c.to, c.step);
        EXPECT_TRUE(Equal(r, c.expected)) << r.x << "," << r.y << "," << r.z;
    }
    // Equal in the loop forgives small errors, so the overshoot case is repeated with ==: adding a
    // scaled difference to the start could round to a neighbour of the target.
    EXPECT_EQ(MoveTowards(Vector3(0.f), Vector3(0.1f, 0.2f, 0.3f), 5.f), Vector3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(MoveTowards(0.3f, 1.7f, 10.f), 1.7f);
    EXPECT_EQ(MoveTowards(1.f, -1.f, 0.5f), 0.5f);
}

TEST(Math, EqualityTolerances) {
    EXPECT_TRUE(Equal(Vector3(1, 2, 3), Vector3(1 + 5e-6f, 2, 3)));
    // With the line above this brackets the tolerance: an offset of 5e-6 passes, 2e-5 does not.
    EXPECT_FALSE(Equal(Vector3(1, 2, 3), Vector3(1 + 2e-5f, 2, 3)));
    EXPECT_TRUE(Equal(Euler(0, 90, 0), AngleAxis(90, {0, 1, 0})));
    EXPECT_FALSE(Equal(Euler(0, 90, 0), Euler(0, 91, 0)));
    EXPECT_TRUE(Approximately(1.f, 1.f + 1e-7f));
    EXPECT_FALSE(Approximately(1.f, 1.001f));
    EXPECT_TRUE(Approximately(0.f, 0.f));
}

TEST(Math, RotationsRoundTripAndInterpolate) {
    const Vector3 angles[] = {{0, 0, 0}, {10, 20, 30}, {0, 270, 0}, {300, 45, 10}, {89, 0, 0}};
    for (const auto& e : angles) {
        Quaternion q = Euler(e);
        // Different angles can describe one rotation, and q and -q rotate alike, so the rebuilt
        // quaternion is compared with both signs instead of comparing angles.
        EXPECT_TRUE(Equal(Euler(EulerAngles(q)), q) || Equal(Euler(EulerAngles(q)), -q)) << e.x << " " << e.y;
    }
    Quaternion look = LookRotation({1, 0, 0});
    EXPECT_TRUE(Equal(Rotate(look, {0, 0, 1}), Vector3(1, 0, 0)));
    EXPECT_TRUE(
        Equal(Rotate(LookRotation({0, 1, 0}), {0, 0, 1}), Vector3(0, 1, 0)));  // forward parallel to up
    Quaternion a = Euler(0, 0, 0), b = Euler(0, 90, 0);
    EXPECT_TRUE(Equal(Lerp(a, b, 0.5f), Euler(0, 45, 0)));
    EXPECT_TRUE(Equal(Lerp(a, b, 2.f), b));  // clamped
    // The last argument is a limit in degrees: 30 of the 90 between a and b are covered, while 500
    // exceeds the gap and stops at b.
    EXPECT_TRUE(Equal(RotateTowards(a, b, 30.f), Euler(0, 30, 0)));
    EXPECT_TRUE(Equal(RotateTowards(a, b, 500.f), b));
    EXPECT_NEAR(Angle(a, b), 90.f, 1e-3f);
}

TEST(Math, ScalarHelpers) {
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-1.f, 0.f, 1.f), 0.f);
    EXPECT_EQ(Lerp(0.f, 10.f, 1.5f), 10.f);
    // The same t of 1.5 that is cut to 1 above extrapolates here: 0 + 10 * 1.5 = 15.
    EXPECT_EQ(LerpUnclamped(0.f, 10.f, 1.5f), 15.f);
    EXPECT_NEAR(Distance(Vector3(0, 0, 0), Vector3(3, 4, 0)), 5.f, 1e-6f);
    EXPECT_NEAR(Magnitude(Vector3(0, 3, 4)), 5.f, 1e-6f);
    EXPECT_EQ(RoundToInt(2.5f), 2);  // halves go to the even neighbour
    EXPECT_EQ(RoundToInt(3.5f), 4);
}

TEST(RandomSource, RangesAndReproducibility) {
    Random::InitState(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(Random::Range(0, 1000));
    Random::InitState(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(0, 1000), first[static_cast<std::size_t>(i)]);

    // Three values are possible, so 2000 draws that miss 3 or 5 mean a wrong range, not bad luck.
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(3, 6);
        EXPECT_GE(v, 3);
        EXPECT_LT(v, 6);  // upper bound excluded
        sawLow |= v == 3;
        sawHigh |= v == 5;
        float f = Random::Range(-1.f, 1.f);
        EXPECT_GE(f, -1.f);
        EXPECT_LE(f, 1.f);
        Vector2 p = Random::insideUnitCircle();
        EXPECT_LE(p.x * p.x + p.y * p.y, 1.f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // An empty range gives back its bound, although the upper bound is otherwise excluded for
    // integers.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(2.f, 2.f), 2.f);
    for (int i = 0; i < 200; ++i) {  // a reversed range: the first bound in, the second out
        int v = Random::Range(-200, -400);
        EXPECT_LE(v, -200);
        EXPECT_GT(v, -400);
    }
}
