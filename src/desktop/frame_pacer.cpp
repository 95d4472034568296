#include "desktop/frame_pacer.h"

#include <thread>

namespace bravada::desktop {

double FramePacer::interval(int targetFrameRate, int vSyncCount, int refreshHz) {
    if (vSyncCount > 0) {
        int hz = refreshHz > 0 ? refreshHz : 60;
        return static_cast<double>(vSyncCount > 4 ? 4 : vSyncCount) / static_cast<double>(hz);
    }
    if (targetFrameRate > 0) return 1.0 / static_cast<double>(targetFrameRate);
    return 0.0;
}

void FramePacer::wait(double intervalSeconds) {
    const auto now = Clock::now();
    if (intervalSeconds <= 0.0) {
        started_ = false;
        return;
    }
    const auto step =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(intervalSeconds));
    if (!started_ || now > next_ + step) {
        // First paced frame, or more than a frame late: start the schedule from now.
        started_ = true;
        next_ = now + step;
        return;
    }
    // Sleep most of the way, then yield for the last stretch (sleeps overshoot by up to a millisecond).
    const auto coarse = next_ - std::chrono::milliseconds(1);
    if (coarse > now) std::this_thread::sleep_until(coarse);
    while (Clock::now() < next_) std::this_thread::yield();
    next_ += step;
}

}  // namespace bravada::desktop
