// Ten levels played by the built-in player, headless, from the loader scene: how much faster than
// real time the levels run, and the average frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "autoplay/autoplayer.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/storage.h"
#include "state/values.h"

namespace {
void BM_AutoplayTenLevels(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("bravada-bench-autoplay-" + std::to_string(::getpid()));
    const std::string previous = platform::storage::persistentDataPath();
    const int quiet = platform::log::addObserver([](platform::LogLevel, std::string_view) {});
    // As the headless runner: nobody draws these frames.
    platform::graphics::setFramesDrawn(false);
    double playSeconds = 0, wallSeconds = 0, cpuSeconds = 0, frames = 0;
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        platform::storage::setPersistentDataPath(dir.string());
        StandardAssets::Values::ResetToDefaults();
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        {
            platform::World world;
            platform::Random::InitState(1);
            world.loadSceneNow(0);
            bravada::autoplay::Autoplayer player;
            const float dt = 1.f / 60.f;
            while (player.levelsFinished() < 10 && player.levelSeconds() < 900.f) {
                player.beforeFrame(dt);
                world.frame(dt);
                frames += 1;
                if (auto r = player.afterFrame(dt)) playSeconds += r->seconds;
            }
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    }
    platform::graphics::setFramesDrawn(true);
    platform::log::removeObserver(quiet);
    platform::storage::setPersistentDataPath(previous);
    fs::remove_all(dir);
    state.counters["play_to_wall"] = playSeconds / wallSeconds;
    state.counters["us_per_frame"] = wallSeconds / frames * 1e6;
    // The same on the process's CPU clock: on a shared machine the wall clock counts others' turns too.
    state.counters["play_to_cpu"] = playSeconds / cpuSeconds;
    state.counters["cpu_us_per_frame"] = cpuSeconds / frames * 1e6;
    state.counters["play_seconds"] = playSeconds / static_cast<double>(state.iterations());
    state.SetLabel(
        "goal play_to_wall >= 300; goal us_per_frame <= 55; goal play_to_cpu >= 300; goal cpu_us_per_frame "
        "<= 55");
}
BENCHMARK(BM_AutoplayTenLevels)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
