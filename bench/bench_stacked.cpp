// A level with its gates stacked in one place, as a hostile or careless content edit makes it: the
// level's load and its run through the stack, from no gates up to as many as a level may hold. Gates
// at rest overlap each other by the thousand; what the level costs must grow no faster than they do.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/content.h"
#include "engine/setup.h"
#include "platform/log.h"
#include "run/run_fixture.h"

namespace {
constexpr float kStackZ = 30.f;
constexpr std::size_t kGatePairObjects = 15;  // Prefabs/Track/GatePair: a holder and two gates of seven
constexpr std::size_t kOtherObjects = 75;     // the ground and Prefabs/Track/EndSection
constexpr int kMostPairs =
    static_cast<int>((platform::content::kMostLevelObjects - kOtherObjects) / kGatePairObjects);

std::string stackedLevel(int pairs) {
    std::vector<std::string> pieces{run_test::ground()};
    for (int i = 0; i < pairs; ++i)
        pieces.push_back(
            R"({"template": "Prefabs/Track/GatePair", "position": [0, 0, )" + std::to_string(kStackZ) +
            R"(], "children": [{"name": "Left", "components": [{"component": "MultiScript", "type": "Add", "value": 1}]}, {"name": "Right", "components": [{"component": "MultiScript", "type": "Add", "value": 1}]}]})");
    pieces.push_back(R"({"template": "Prefabs/Track/EndSection", "position": [0, 0, 250]})");
    return run_test::level(pieces);
}

// Each iteration loads the level again and runs the crowd from the start through the stack. At the
// most a level may hold, a frame must leave a phone five times slower than this machine its 60 frames
// a second, and the load must stay short.
void BM_StackedGates(benchmark::State& state) {
    const int pairs = static_cast<int>(state.range(0));
    platform::log::setMinimumLevel(platform::LogLevel::Warning);
    run_test::RunWorld w({stackedLevel(pairs)});
    double loadSeconds = 0, runSeconds = 0, frames = 0;
    for (auto _ : state) {
        // The process's CPU clock: on a shared machine the wall clock counts others' turns too.
        const std::clock_t t0 = std::clock();
        w.reload();
        const std::clock_t t1 = std::clock();
        loadSeconds += static_cast<double>(t1 - t0) / CLOCKS_PER_SEC;
        if (!platform::FindWithTag("End")) {
            state.SkipWithError("the level did not load");
            return;
        }
        w.startRun();
        int ran = 1;
        for (; ran < 1200 && w.running() && w.rootZ() < kStackZ + 10.f; ++ran) w.frames(1);
        w.release();
        runSeconds += static_cast<double>(std::clock() - t1) / CLOCKS_PER_SEC;
        frames += ran + 1;
        if (w.rootZ() < kStackZ + 10.f) {
            state.SkipWithError("the crowd did not pass the stack");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pairs"] = pairs;
    state.counters["load_ms"] = loadSeconds * 1e3 / n;
    state.counters["frame_us"] = runSeconds * 1e6 / frames;
    if (pairs == kMostPairs) state.SetLabel("goal frame_us <= 3300; goal load_ms <= 1000");
}
// No gates, a hundred, four hundred and as many pairs as a level may hold beside its ground and end.
BENCHMARK(BM_StackedGates)
    ->ArgName("pairs")
    ->Arg(0)
    ->Arg(100)
    ->Arg(400)
    ->Arg(kMostPairs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
}  // namespace
