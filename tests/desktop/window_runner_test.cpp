// `bravada` in a window: the real game for a few frames, the screenshot of its last frame, and a
// closed window ending the run with status 0. Each run opens its own window; these tests run in
// their own process (see CMakeLists.txt).
#include "desktop/window_runner.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "desktop_test_support.h"
#include "headless/app.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {
// A fresh directory for one test, removed with all it holds at the end of the scope. Removal
// reports through an error code, so a failed clean-up can't throw out of the destructor.
struct TempDir {
    fs::path path;
    TempDir() : path(testing_support::freshTempDir("bravada-window")) {}
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Calls the application as a shell would, with the program name first. The argv pointers lead into
// the strings of args, which is taken by value so that they are writable and stay alive until
// runApp returns.
int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    static std::string name = "bravada";
    argv.push_back(name.data());
    for (auto& a : args) argv.push_back(a.data());
    return bravada::runApp(static_cast<int>(argv.size()), argv.data());
}

// Loads a PNG; returns how many different colours it has (0 when it cannot be read).
int distinctColours(const fs::path& file, int& w, int& h) {
    std::vector<std::uint8_t> img;
    if (!desktop_test::loadPng(file.string(), w, h, img)) return 0;
    std::vector<std::uint32_t> seen;
    // Looks at every 97th pixel of four bytes and stops at 64 colours, which is plenty to tell a
    // drawn frame from a blank one. A 360x640 image gives 2376 samples, and as 97 and 360 share no
    // factor they fall on all columns rather than a few.
    for (std::size_t i = 0; i + 3 < img.size() && seen.size() < 64; i += 4 * 97) {
        // Only the first three bytes count, so pixels that differ in the fourth alone are one
        // colour.
        std::uint32_t c = (static_cast<std::uint32_t>(img[i]) << 16) |
                          (static_cast<std::uint32_t>(img[i + 1]) << 8) | img[i + 2];
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
    return static_cast<int>(seen.size());
}
}  // namespace

TEST(WindowRunner, RunsTheGameAndWritesTheLastFrame) {
    TempDir tmp;
    const fs::path shot = tmp.path / "last.png";
    ASSERT_EQ(run({"--frames", "20", "--size", "360x640", "--screenshot", shot.string(), "--data-dir",
                   (tmp.path / "data").string()}),
              0);
    int w = 0, h = 0;
    EXPECT_GT(distinctColours(shot, w, h), 3) << "the screenshot is missing or blank";
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 640);
}

TEST(WindowRunner, ClosingTheWindowEndsWithStatusZeroAndKeepsTheFrame) {
    TempDir tmp;
    const fs::path shot = tmp.path / "closed.png";
    // Shared by both threads. It is set once the run has returned, so that the closer stops
    // waiting even if video never started, and join() below can't hang on it.
    std::atomic<bool> done{false};
    std::thread closer([&] {
        // Wait for the window to be up and a few frames drawn, then close it as a user would.
        while (!done && !SDL_WasInit(SDL_INIT_VIDEO))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        if (!done) SDL_PushEvent(&quit);
    });
    const auto start = std::chrono::steady_clock::now();
    // The 60 second limit is only a fallback. Finishing in under 30 shows that the quit event
    // ended the run and not the clock.
    const int status = run({"--seconds", "60", "--size", "360x640", "--screenshot", shot.string(),
                            "--data-dir", (tmp.path / "data").string()});
    done = true;
    closer.join();
    EXPECT_EQ(status, 0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30.0);
    int w = 0, h = 0;
    EXPECT_GT(distinctColours(shot, w, h), 3);
}

// The game itself runs normally here; the failed write alone has to turn the exit status into 1.
// Nothing can be created under /proc, whatever rights the test runs with.
TEST(WindowRunner, AScreenshotThatCannotBeWrittenFailsTheRun) {
    TempDir tmp;
    EXPECT_EQ(run({"--frames", "2", "--size", "360x640", "--screenshot", "/proc/nowhere/x.png", "--data-dir",
                   (tmp.path / "data").string()}),
              1);
}

TEST(WindowRunner, StatsPrintTheFrameTimesOfEveryPartAtExit) {
    TempDir tmp;
    testing::internal::CaptureStderr();
    const int status =
        run({"--frames", "30", "--size", "360x640", "--stats", "--data-dir", (tmp.path / "data").string()});
    // Capture ends before the first assertion, so failures print normally and can quote what the
    // run wrote.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0) << err;
    EXPECT_NE(err.find("frame times over 30 frames"), std::string::npos) << err;
    for (const char* part : {"frame", "busy", "update", "draw", "swap"}) {
        // Each part has a line of its own, indented by two spaces. Searching with the newline and
        // the trailing space keeps "frame" from matching inside other text.
        const auto at = err.find("\n  " + std::string(part) + " ");
        ASSERT_NE(at, std::string::npos) << part << " missing in\n" << err;
        double p50 = 0, p90 = 0, p99 = 0, top = 0;
        // The offset of 3 skips the newline and the two spaces, then the name's length leads to
        // the four numbers. sscanf skips the padding between them.
        ASSERT_EQ(std::sscanf(err.c_str() + at + 3 + std::string(part).size(), "%lf %lf %lf %lf", &p50, &p90,
                              &p99, &top),
                  4)
            << part;
        EXPECT_GT(top, 0.0) << part << ": every part of a drawn frame takes some time";
        EXPECT_LE(p50, p90);
        EXPECT_LE(p90, p99);
        EXPECT_LE(p99, top + 1e-9);
    }
}
