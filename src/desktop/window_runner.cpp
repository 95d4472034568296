/*
 * Runs the game in a window, from opening it to the exit status. Setup goes from window to
 * renderer to audio to world, and the scene must load before the loop starts. Each pass polls
 * events, steps the world by a clamped time, draws, serves captures, swaps and then waits for the
 * next frame. The seed from the options feeds the random generator, the simulated adverts and the
 * autoplayer alike. A static initialiser registers the entry point.
 */
#include "desktop/window_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "autoplay/autoplayer.h"
#include "desktop/audio_mixer.h"
#include "desktop/desktop_window.h"
#include "desktop/frame_capture.h"
#include "desktop/frame_pacer.h"
#include "desktop/frame_renderer.h"
#include "desktop/frame_stats.h"
#include "engine/sdk/outside_services.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/time.h"

namespace bravada::desktop {

namespace {
// Real frames longer than this (a dragged window, a debugger stop) count as this long, so the game
// does not leap ahead.
constexpr double kLongestFrame = 0.1;
}  // namespace

int runWindow(const Options& o) {
    DesktopWindow window;
    WindowConfig config;
    config.width = o.width;
    config.height = o.height;
    if (!platform::Device::productName().empty()) config.title = platform::Device::productName();
    std::string error;
    if (!window.open(config, &error)) {
        std::fprintf(stderr, "bravada: %s\n(use --headless to run without a window)\n", error.c_str());
        return 1;
    }
    FrameRenderer renderer;
    if (!renderer.init(&error)) {
        std::fprintf(stderr, "bravada: the renderer could not start: %s\n", error.c_str());
        return 1;
    }

    FrameCapture captures;
    captures.install();
    // Sound is a nicety: without a device the game goes on silently.
    platform::audio::setBackend(AudioMixer::open(platform::resources::contentRoot() + "/Sounds"));

    int status = 0;
    {
        // The enclosing block destroys the world before the audio backend is cleared and the
        // renderer released below.
        int w = 0, h = 0;
        window.drawableSize(w, h);
        // The screen is at least 1 by 1, even if the window reports no drawable area yet.
        platform::screen::setSize(std::max(1, w), std::max(1, h));
        platform::World world;
        platform::Random::InitState(o.seed);
        // In a window the player closes adverts; they do not close by themselves.
        platform::sdk::resetSimulatedAdNetwork(o.seed).setAutoClose(false);
        if (!world.loadSceneNow(0)) {
            stopForContent(world);
            return 1;
        }

        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        std::unique_ptr<FrameStats> stats = o.stats ? std::make_unique<FrameStats>() : nullptr;
        FramePacer pacer;
        const auto start = Clock::now();
        auto last = start;
        std::int64_t frames = 0;
        // A frame count of 0 skips the loop, but the scene is still loaded and can be captured
        // below.
        const bool noFrames = o.frames && *o.frames == 0;
        // With --autoplay the built-in player drives the same input feed the mouse does.
        autoplay::Autoplayer player(o.seed);
        bool levelsDone = false;
        while (!noFrames) {
            const auto frameStart = Clock::now();
            if (!window.pollEvents()) break;
            window.drawableSize(w, h);
            // A drawable area of zero leaves the game with its last screen size.
            if (w > 0 && h > 0) platform::screen::setSize(w, h);
            const auto now = Clock::now();
            // The first frame has no predecessor to measure from and counts as 1/60 s.
            double dt = frames == 0 ? 1.0 / 60.0 : std::chrono::duration<double>(now - last).count();
            // Statistics get the real interval, before clamping.
            if (stats && frames > 0) stats->add(FrameStats::Frame, ms(last, now));
            last = now;
            // A pause of 2 s reaches the game as 0.1 s.
            const float frameDt = static_cast<float>(std::clamp(dt, 0.0, kLongestFrame));
            // Input has to be fed before the world steps to count in this frame; the result is
            // read right after the step.
            if (o.autoplay) player.beforeFrame(frameDt);
            world.frame(frameDt);
            if (o.autoplay) {
                if (auto report = player.afterFrame(frameDt)) {
                    std::printf("%s\n", report->line().c_str());
                    std::fflush(stdout);
                    levelsDone = o.levels && player.levelsFinished() >= *o.levels;
                }
            }
            ++frames;
            // Checked before drawing, so a frame that ended in a content failure is not shown.
            if (stopForContent(world)) {
                status = 1;
                break;
            }
            const auto drawStart = Clock::now();
            renderer.draw(w, h);
            const auto drawEnd = Clock::now();
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            const bool finished =
                levelsDone || (o.frames && frames >= *o.frames) || (o.seconds && elapsed >= *o.seconds);
            // Requested after drawing and before the swap, while the finished picture is still in
            // the back buffer; its contents are undefined after a swap.
            if (finished && !o.screenshot.empty()) captures.request(o.screenshot);
            // The write comes first in the condition because it must run every frame, also for
            // captures requested elsewhere. Only a failed final screenshot changes the exit
            // status.
            if (!captures.writePending(renderer, w, h) && finished && !o.screenshot.empty()) status = 1;
            window.swap();
            if (stats) {
                const auto swapEnd = Clock::now();
                stats->add(FrameStats::Update, ms(now, drawStart));
                stats->add(FrameStats::Draw, ms(drawStart, drawEnd));
                stats->add(FrameStats::Swap, ms(drawEnd, swapEnd));
                // Busy covers the work from polling to the end of the swap and leaves out the wait
                // below.
                stats->add(FrameStats::Busy, ms(frameStart, swapEnd));
            }
            if (finished) break;
            // Read again each frame, so a change of the quality setting takes effect at the next
            // wait.
            const int vsync = platform::QualitySettings::vSyncCount;
            window.setVSync(vsync);
            pacer.wait(FramePacer::interval(platform::Time::targetFrameRate(), vsync, window.refreshRate()));
        }
        // Closing the window leaves the loop before the last pass could ask for its screenshot.
        if ((noFrames || window.closed()) && !o.screenshot.empty()) {
            // The last frame was already shown (or none ran): draw the world as it is to keep it.
            window.drawableSize(w, h);
            renderer.draw(w, h);
            captures.request(o.screenshot);
            if (!captures.writePending(renderer, w, h)) status = 1;
        }
        if (stats) std::fprintf(stderr, "%s", stats->report().c_str());
    }
    platform::audio::setBackend(nullptr);
    renderer.release();
    return status;
}

namespace {
// The window is what `bravada` opens unless --headless is given.
const bool registered = [] {
    // Runs during static initialisation, so linking this object is enough to install the runner.
    bravada::setWindowRunner(&runWindow);
    return true;
}();
}  // namespace

}  // namespace bravada::desktop
