// Going from one level to the next, as the game does it: the game scene loads again and its first
// frame builds the level and resets the pools. Every shipped level once, in order, headless.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>

#include "engine/setup.h"
#include "engine/world.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/storage.h"
#include "run/game_manager.h"
#include "state/settings.h"
#include "state/values.h"

namespace {
constexpr int kLevels = 20;

// One level change, on its own so that a profiler can count its instructions alone
// (valgrind --tool=callgrind --toggle-collect='*changeLevel*').
[[gnu::noinline]] void changeLevel(platform::World& world, float dt) {
    world.loadSceneNow(1);
    world.frame(dt);
}

void BM_LevelLoad(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("bravada-bench-load-" + std::to_string(::getpid()));
    const std::string previous = platform::storage::persistentDataPath();
    const int quiet = platform::log::addObserver([](platform::LogLevel, std::string_view) {});
    platform::graphics::setFramesDrawn(false);
    fs::remove_all(dir);
    fs::create_directories(dir);
    platform::storage::setPersistentDataPath(dir.string());
    StandardAssets::Values::ResetToDefaults();
    const float dt = 1.f / 60.f;
    double seconds = 0, loads = 0;
    {
        platform::World world;
        platform::Random::InitState(1);
        world.loadSceneNow(0);
        // The loader hands over to the game scene; the first level's pools are built there.
        for (int i = 0; i < 600 && !GameManager::scr; ++i) world.frame(dt);
        if (!GameManager::scr) state.SkipWithError("the game scene did not load");
        Settings::tut = false;
        for (auto _ : state) {
            if (!GameManager::scr) break;
            for (int level = 0; level < kLevels; ++level) {
                StandardAssets::Values::currentLevel = level;
                // The process's CPU clock: on a shared machine the wall clock counts others' turns too.
                const std::clock_t t0 = std::clock();
                changeLevel(world, dt);
                seconds += static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
                loads += 1;
                if (!world.contentFailure().empty()) {
                    state.SkipWithError(world.contentFailure().c_str());
                    break;
                }
            }
        }
    }
    platform::graphics::setFramesDrawn(true);
    platform::log::removeObserver(quiet);
    platform::storage::setPersistentDataPath(previous);
    fs::remove_all(dir);
    if (loads > 0) state.counters["load_ms"] = seconds * 1e3 / loads;
    // A phone five times slower than this machine then changes level within a tenth of a second.
    state.SetLabel("goal load_ms <= 20");
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
