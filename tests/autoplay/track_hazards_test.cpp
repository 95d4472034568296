// The built-in player's view of hazards: which part of a box can touch a running member, and how
// many members a rectangle of the crowd holds.
#include "autoplay/track_hazards.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace bravada::autoplay {
namespace {
using platform::Matrix4x4;
using platform::Vector3;
namespace math = platform::math;

Matrix4x4 barrier(float degrees) {
    // A 9-long boom hinged at x = -4.5, 1.15 high, lowered from upright (80) to flat (0).
    Matrix4x4 m = glm::translate(Matrix4x4(1.f), Vector3(-4.5f, 1.15f, 72.f)) *
                  glm::mat4_cast(math::Euler(0, 0, degrees));
    return glm::translate(m, Vector3(4.5f, 0.f, 0.f)) * glm::scale(Matrix4x4(1.f), Vector3(9.f, 0.3f, 0.3f));
}

TEST(SlabFootprint, OnlyThePartAtBodyHeightCounts) {
    struct Case {
        const char* what;
        Matrix4x4 world;
        bool any;
        float x0, x1;  // expected x extent when any
    };
    const Case cases[] = {
        {"a flat boom spans the track", barrier(0.f), true, -4.5f, 4.5f},
        {"an upright boom only at its post", barrier(80.f), true, -4.8f, -4.2f},
        {"a boom half way down reaches little further", barrier(45.f), true, -4.8f, -4.f},
        {"a box below the ground is harmless", glm::translate(Matrix4x4(1.f), Vector3(0.f, -1.f, 0.f)), false,
         0, 0},
        {"a box above the heads is harmless", glm::translate(Matrix4x4(1.f), Vector3(0.f, 3.f, 0.f)), false,
         0, 0},
    };
    for (const Case& c : cases) {
        const Footprint f = SlabFootprint(c.world, Vector3(0.f), Vector3(0.5f), 0.f, 1.35f);
        EXPECT_EQ(f.any, c.any) << c.what;
        if (!c.any || !f.any) continue;
        EXPECT_NEAR(f.x0, c.x0, 0.35f) << c.what;
        EXPECT_NEAR(f.x1, c.x1, 0.35f) << c.what;
        EXPECT_NEAR(0.5f * (f.z0 + f.z1), 72.f, 0.01f) << c.what;
    }
}

TEST(CrowdGrid, CountsMembersInARectangle) {
    CrowdGrid g;
    g.clear();
    for (int i = 0; i < 10; ++i) g.add(-2.f + 0.5f * static_cast<float>(i), 0.f);  // a row from -2 to 2.5
    g.add(0.f, -3.f);
    g.add(100.f, 100.f);  // beyond the grid: kept at its edge, still counted once
    g.finish();
    EXPECT_EQ(g.total(), 12);
    EXPECT_EQ(g.count(-10.f, 10.f, -20.f, 10.f), 12);
    EXPECT_EQ(g.count(-0.1f, 0.1f, -0.1f, 0.1f), 1);
    EXPECT_EQ(g.count(-2.1f, 0.1f, -0.1f, 0.1f), 5);
    EXPECT_EQ(g.count(-0.1f, 0.1f, -3.1f, 0.1f), 2);
    EXPECT_EQ(g.count(3.f, 5.f, -1.f, 1.f), 0);
    EXPECT_EQ(g.count(1.f, 0.f, -1.f, 1.f), 0);  // an empty rectangle

    // The next frame's crowd, elsewhere: nothing of the last one is left.
    g.clear();
    g.add(5.f, 2.f);
    g.add(5.1f, 2.1f);
    g.add(6.f, 4.f);
    g.finish();
    EXPECT_EQ(g.total(), 3);
    EXPECT_EQ(g.count(-10.f, 10.f, -20.f, 10.f), 3);
    EXPECT_EQ(g.count(-2.1f, 2.6f, -3.1f, 0.1f), 0);
    EXPECT_EQ(g.count(4.9f, 5.2f, 1.9f, 2.2f), 2);
    EXPECT_EQ(g.count(5.f, 10.f, 3.f, 5.f), 1);
    EXPECT_EQ(g.count(-10.f, 4.8f, -20.f, 10.f), 0);
    EXPECT_EQ(g.count(5.5f, 10.f, -20.f, 3.5f), 0);
}
}  // namespace
}  // namespace bravada::autoplay
