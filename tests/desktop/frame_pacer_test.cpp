// Frame pacing follows the game's quality settings.
#include "desktop/frame_pacer.h"

#include <gtest/gtest.h>

#include <chrono>

#include "desktop/desktop_window.h"

using bravada::desktop::DesktopWindow;
using bravada::desktop::FramePacer;

TEST(FramePacer, IntervalFromTargetRateAndVSync) {
    struct Case {
        int target, vsync, hz;
        double want;
    } cases[] = {
        {60, 0, 60, 1.0 / 60}, {30, 0, 144, 1.0 / 30}, {-1, 0, 60, 0.0},        {60, 1, 75, 1.0 / 75},
        {30, 2, 60, 2.0 / 60}, {60, 1, 0, 1.0 / 60},   {-1, 1, 120, 1.0 / 120},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FramePacer::interval(c.target, c.vsync, c.hz), c.want, 1e-9)
            << c.target << " fps, vsync " << c.vsync << ", " << c.hz << " Hz";
}

TEST(FramePacer, HoldsFramesToTheInterval) {
    FramePacer p;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 6; ++i) p.wait(0.01);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, 0.045);  // five full intervals after the first frame
}

TEST(DesktopWindow, FitsTheWindowIntoTheDesktopKeepingItsShape) {
    struct Case {
        int w, h, aw, ah, ww, wh;
    } cases[] = {
        {720, 1280, 1920, 1400, 720, 1280},  // fits as asked
        {720, 1280, 1920, 1032, 580, 1032},  // too tall: scaled down
        {720, 1280, 500, 2000, 500, 888},    // too wide
        {720, 1280, 0, 0, 720, 1280},        // no desktop size known
        // A shape too slender for the desktop keeps its aspect and each side at least 64.
        {64, 16384, 1920, 1032, 64, 16384},
        {16384, 64, 1920, 1032, 16384, 64},
        {128, 16384, 1920, 1032, 64, 8192},
        {720, 1280, 30, 30, 64, 113},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        DesktopWindow::fitSize(c.w, c.h, c.aw, c.ah, w, h);
        EXPECT_EQ(w, c.ww) << c.aw << "x" << c.ah;
        EXPECT_EQ(h, c.wh) << c.aw << "x" << c.ah;
    }
}
