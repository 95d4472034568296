/*
 * Steps a bare world by one frame and checks the frame count.
 */
#include <gtest/gtest.h>

#include "engine/world.h"

TEST(Smoke, WorldRunsFrames) {
    platform::World w;
    w.frame(1.f / 60.f);
    EXPECT_EQ(platform::Time::frameCount(), 1);
}
