#pragma once
// Times of the window's frames, kept as histograms so that a run of any length costs a fixed amount
// of memory and nothing per frame; at exit the percentiles of each part are printed (--stats).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bravada::desktop {

class FrameStats {
  public:
    // What a frame is made of. Busy is the frame without the pacer's wait: what the machine spent.
    enum Part { Frame, Busy, Update, Draw, Swap, kParts };
    static constexpr double kBinMs = 0.02;       // resolution of the percentiles
    static constexpr double kLongestMs = 250.0;  // longer frames count in the last bin, and in max

    FrameStats();
    void add(Part part, double ms);
    std::int64_t count(Part part) const { return counts_[part]; }
    // The frame time (ms) that a share q (0..1) of the frames did not exceed, to the bin's upper edge.
    double percentile(Part part, double q) const;
    double max(Part part) const { return max_[part]; }
    // A table of p50, p90, p99 and max per part, in milliseconds.
    std::string report() const;

  private:
    static constexpr std::size_t kBins = static_cast<std::size_t>(kLongestMs / kBinMs) + 1;
    std::array<std::vector<std::uint32_t>, kParts> bins_;
    std::array<std::int64_t, kParts> counts_{};
    std::array<double, kParts> max_{};
};

}  // namespace bravada::desktop
