// Frames of the run with a full crowd on a level with hazards beside the lane: the fixed step
// (steering, physics, contacts), the updates and the late updates, headless; 160 and 400 members,
// and how the frame scales from 10 to 1000 members and from 10 to 640 hazard rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "alloc_count.h"
#include "engine/physics/physics_system.h"
#include "engine/setup.h"
#include "run/run_fixture.h"

namespace {
// Hazards beside the lane, `rows` of them 25 units apart: a bar and a trap, a coin, an enemy and
// a gate per row, left and right in turn. The end stands far beyond the frames timed, so the crowd
// keeps coming closer to it (a run that does not is lost).
std::string hazards(int rows, bool recruits) {
    std::vector<std::string> pieces{run_test::ground(30000.f, 60.f),
                                    R"({"name": "Finish", "tag": "End", "position": [0, 0, 29000]})"};
    std::vector<std::pair<float, float>> grid;
    for (int i = 0; i < 59; ++i)
        grid.push_back({static_cast<float>(i % 8) * 0.6f - 2.1f, static_cast<float>(i / 8) * 0.6f});
    if (recruits) pieces.push_back(run_test::group(0.f, 10.5f, grid));
    for (int i = 0; i < rows; ++i) {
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

// A running crowd of `members` past `rows`: the leader, 59 recruits when the crowd is that large,
// the rest from the gate pool.
constexpr int kRecruited = 60;
struct RunScene {
    run_test::RunWorld w;
    RunScene(int members, int rows)
        : w({hazards(rows, members >= kRecruited)}, "",
            R"(, "maxMulti": )" +
                std::to_string(members >= kRecruited ? members - kRecruited : members - 1)) {
        platform::log::setMinimumLevel(platform::LogLevel::Warning);
        w.startRun();
        w.frames(30);
        w.grow(members);
    }
};

// Frames of the run, timed whole; the physics step of the same state once more, timed alone.
void runFrames(benchmark::State& state, int members, int rows, const char* goal) {
    RunScene s(members, rows);
    if (s.w.crowdSize() != members) state.SkipWithError("the crowd is not full");
    auto* physics = &s.w.world->physics();
    double physicsSeconds = 0;
    std::uint64_t frameAllocations = 0;
    platform::PhysicsSystem::Stats frameStats;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocations();
        s.w.world->frame(run_test::kFrame);
        frameAllocations += bench::allocations() - before;
        state.PauseTiming();
        frameStats = physics->stats();
        const auto t0 = std::chrono::steady_clock::now();
        physics->step();
        physics->deliverTriggerEnters();
        physicsSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    if (s.w.crowdSize() != members || !s.w.running())
        state.SkipWithError("the crowd lost members on the way");
    const double n = static_cast<double>(state.iterations());
    state.counters["physics_us"] = benchmark::Counter(physicsSeconds * 1e6 / n);
    // Per-frame code allocates nothing: this counts what a frame of the full run still does.
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(frameAllocations) / n);
    // What the last frame's physics step went through: broadphase pairs with a trigger, exact tests,
    // and leaves the pair searches met.
    state.counters["trigger_pairs"] = frameStats.triggerPairs;
    state.counters["overlap_tests"] = frameStats.overlapTests;
    state.counters["candidates"] = frameStats.candidates;
    state.counters["members"] = members;
    state.counters["rows"] = rows;
    state.SetLabel(goal);
}

void BM_RunFrameFullCrowd(benchmark::State& state) {
    runFrames(state, 160, 40, "goal time_us <= 100");
}
BENCHMARK(BM_RunFrameFullCrowd)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_RunFrame400Members(benchmark::State& state) {
    runFrames(state, 400, 40, "goal time_us <= 250");
}
BENCHMARK(BM_RunFrame400Members)->Unit(benchmark::kMicrosecond)->Iterations(1500);

// How the frame grows with the crowd and with the track's hazards: linear is the goal (scripts/bench
// fits the exponent between the ends of each series).
void BM_RunFrameScaling(benchmark::State& state) {
    runFrames(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
              "goal linear in members and rows");
}
BENCHMARK(BM_RunFrameScaling)
    ->ArgNames({"members", "rows"})
    ->Args({10, 40})
    ->Args({100, 40})
    ->Args({1000, 40})
    ->Args({160, 10})
    ->Args({160, 640})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);
}  // namespace
