/*
 * Counts frame times in bins of fixed width and reads percentiles back by adding up the bins, next
 * to an exact maximum per part.
 */
#include "desktop/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bravada::desktop {

namespace {
// Must stay in the order of the Part enum, which indexes it.
constexpr const char* kNames[FrameStats::kParts] = {"frame", "busy", "update", "draw", "swap"};
}

FrameStats::FrameStats() {
    for (auto& b : bins_) b.assign(kBins, 0);
}

void FrameStats::add(Part part, double ms) {
    if (!(ms >= 0.0)) ms = 0.0;  // a clock that stepped back (or NaN) counts as nothing
    // 16.71 ms falls in bin 835, whose upper edge is 16.72; times past the end share the last bin.
    const auto bin = std::min(kBins - 1, static_cast<std::size_t>(ms / kBinMs));
    ++bins_[part][bin];
    ++counts_[part];
    max_[part] = std::max(max_[part], ms);
}

double FrameStats::percentile(Part part, double q) const {
    // No frames give 0. Otherwise, with 5 frames and q = 0.5, the third shortest decides. The
    // bin's edge is capped at the maximum, so one frame of 16.71 ms reports 16.71, not 16.72.
    const std::int64_t n = counts_[part];
    if (n == 0) return 0.0;
    // The smallest bin by which ceil(q * n) frames are counted.
    const auto want =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(q * static_cast<double>(n))));
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < kBins; ++i) {
        seen += bins_[part][i];
        // The last bin holds everything longer: only the maximum is known there.
        if (seen >= want)
            return i + 1 == kBins ? max_[part] : std::min(max_[part], static_cast<double>(i + 1) * kBinMs);
    }
    return max_[part];
}

std::string FrameStats::report() const {
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line, "frame times over %lld frames, ms:    p50      p90      p99      max\n",
                  static_cast<long long>(*std::max_element(counts_.begin(), counts_.end())));
    out += line;
    for (int p = 0; p < kParts; ++p) {
        const auto part = static_cast<Part>(p);
        std::snprintf(line, sizeof line, "  %-32s %8.2f %8.2f %8.2f %8.2f\n", kNames[p],
                      percentile(part, 0.5), percentile(part, 0.9), percentile(part, 0.99), max(part));
        out += line;
    }
    return out;
}

}  // namespace bravada::desktop
