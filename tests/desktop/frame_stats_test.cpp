/*
 * Checks that the frame time statistics keep separate tallies for each kind of sample and answer
 * percentiles to within about one histogram bin. Samples the histogram cannot place, too long or
 * negative, must still count and show up in the maximum and the report.
 */
#include "desktop/frame_stats.h"

#include <gtest/gtest.h>

using bravada::desktop::FrameStats;

TEST(FrameStats, PercentilesFollowTheFramesWithinABin) {
    FrameStats s;
    // Fed from longest to shortest, so a percentile that relied on arrival order would fail.
    for (int i = 100; i >= 1; --i) s.add(FrameStats::Busy, static_cast<double>(i));  // 1..100 ms
    const std::pair<double, double> cases[] = {
        {0.5, 50.0}, {0.9, 90.0}, {0.99, 99.0}, {1.0, 100.0}, {0.0, 1.0}};
    for (const auto& [q, ms] : cases)
        EXPECT_NEAR(s.percentile(FrameStats::Busy, q), ms, 1.5 * FrameStats::kBinMs) << q;
    EXPECT_EQ(s.count(FrameStats::Busy), 100);
    EXPECT_EQ(s.count(FrameStats::Draw), 0);
    EXPECT_EQ(s.percentile(FrameStats::Draw, 0.9), 0.0) << "no frames: nothing to report";
}

TEST(FrameStats, LongAndBrokenFramesAreKeptNotDropped) {
    FrameStats s;
    for (int i = 0; i < 8; ++i) s.add(FrameStats::Frame, 16.0);
    s.add(FrameStats::Frame, 4000.0);  // a level load beyond the histogram
    s.add(FrameStats::Frame, -1.0);    // a clock that stepped back
    EXPECT_EQ(s.count(FrameStats::Frame), 10);
    EXPECT_DOUBLE_EQ(s.max(FrameStats::Frame), 4000.0);
    EXPECT_DOUBLE_EQ(s.percentile(FrameStats::Frame, 1.0), 4000.0);
    // Sorted, the samples are the negative one, eight of 16 ms and 4000, so the median stays at
    // 16.
    EXPECT_NEAR(s.percentile(FrameStats::Frame, 0.5), 16.0, 1.5 * FrameStats::kBinMs);
    EXPECT_NE(s.report().find("over 10 frames"), std::string::npos) << s.report();
}
