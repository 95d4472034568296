// A frame of the run with the full crowd of 160 members on a level with hazards beside the lane:
// the fixed step (steering, physics, contacts), the updates and the late updates, headless.
#include <benchmark/benchmark.h>

#include <chrono>

#include "alloc_count.h"
#include "engine/physics/physics_system.h"
#include "run/run_fixture.h"

namespace {
std::string hazards() {
    std::vector<std::string> pieces{run_test::ground(30000.f, 60.f)};
    std::vector<std::pair<float, float>> grid;
    for (int i = 0; i < 59; ++i)
        grid.push_back({static_cast<float>(i % 8) * 0.6f - 2.1f, static_cast<float>(i / 8) * 0.6f});
    pieces.push_back(run_test::group(0.f, 10.5f, grid));
    for (int i = 0; i < 40; ++i) {
        const std::string z = std::to_string(30.f + static_cast<float>(i) * 25.f);
        const std::string side = i % 2 ? "-22" : "22";
        pieces.push_back(R"({"name": "Bar", "tag": "Obstacle", "position": [)" + side + ", 0.5, " + z +
                         R"(], "components": [{"type": "BoxCollider", "size": [3, 1, 1]}]})");
        pieces.push_back(
            R"({"name": "Trap", "position": [)" + side + ", 0, " + z +
            R"(], "components": [{"type": "Animator", "controller": "Animations/Spike"}, {"type": "SpikeScript"}]})");
        pieces.push_back(R"({"name": "Coin", "position": [-25, 0.6, )" + z + R"(], "components": [
            {"type": "CoinScript", "col": "Coin", "mr": "Coin"}, {"type": "BoxCollider", "isTrigger": true},
            {"type": "MeshRenderer", "primitive": "Cylinder"}]})");
        pieces.push_back(R"({"name": "Enemy", "position": [28, 0, )" + z +
                         R"(], "components": [{"type": "EnemyScript"}]})");
        pieces.push_back(R"({"name": "Gate", "position": [25, 1, )" + z + R"(], "components": [
            {"component": "MultiScript", "type": "Add", "value": 5}, {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 0.3]}]})");
    }
    return run_test::level(pieces);
}

struct RunScene {
    run_test::RunWorld w{{hazards()}};
    RunScene() {
        platform::log::setMinimumLevel(platform::LogLevel::Warning);
        w.startRun();
        w.frames(30);
        w.grow(160);
    }
};

void BM_RunFrameFullCrowd(benchmark::State& state) {
    RunScene s;
    if (s.w.crowdSize() != 160) state.SkipWithError("the crowd is not full");
    auto* physics = &s.w.world->physics();
    double physicsSeconds = 0;
    std::uint64_t frameAllocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocations();
        s.w.world->frame(run_test::kFrame);
        frameAllocations += bench::allocations() - before;
        // The same step of the physics world once more, timed alone, for its share of the frame.
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        physics->step();
        physics->deliverTriggerEnters();
        physicsSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    if (s.w.crowdSize() != 160 || !s.w.running()) state.SkipWithError("the crowd lost members on the way");
    state.counters["physics_us"] =
        benchmark::Counter(physicsSeconds * 1e6 / static_cast<double>(state.iterations()));
    // Per-frame code allocates nothing: this counts what a frame of the full run still does.
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(frameAllocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RunFrameFullCrowd)->Unit(benchmark::kMicrosecond)->Iterations(3000);
}  // namespace
