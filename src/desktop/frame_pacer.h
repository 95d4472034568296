#pragma once
// Paces the window's frames by the game's quality settings: with vertical sync the display's
// refresh rate divided by the sync count, otherwise the target frame rate (none: as fast as the
// machine draws). The pacer also sleeps when vertical sync is asked for, because some displays
// (a virtual X server, a hidden window) swap without waiting.
#include <chrono>

namespace bravada::desktop {

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    // Seconds per frame for these settings; 0 means unpaced.
    static double interval(int targetFrameRate, int vSyncCount, int refreshHz);

    // Sleeps until the next frame is due. A frame that came late moves the schedule on rather than
    // letting the next frames hurry to catch up.
    void wait(double intervalSeconds);

  private:
    Clock::time_point next_{};
    bool started_ = false;
};

}  // namespace bravada::desktop
