// The run's feedback at work on a full crowd: the count over the crowd changing, a gate pop, a
// loss's flash and camera shake and a wall burst every few frames. A frame must allocate nothing;
// the same frames without the effects (effects:0) show what they cost.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "alloc_count.h"
#include "engine/sdk/outside_services.h"
#include "run/run_feedback.h"
#include "run/run_fixture.h"

namespace {
void BM_RunFrameWithEffects(benchmark::State& state) {
    platform::log::setMinimumLevel(platform::LogLevel::Warning);
    // A fresh ad network: an advert left on screen by an earlier benchmark would hold the tap back.
    platform::sdk::resetSimulatedAdNetwork(1);
    // The end far ahead: the crowd keeps closing in on it, so the run stays on.
    const std::string end = R"({"name": "End", "tag": "End", "position": [0, 0, 29000]})";
    const bool effects = state.range(0) != 0;
    run_test::RunWorld w({run_test::level({run_test::ground(30000.f, 60.f), end})},
                         effects ? R"({"template": "Prefabs/Effects/RunEffects"})" : "",
                         R"(, "maxMulti": 159)");
    if (effects != (RunFeedback::live.get() != nullptr)) state.SkipWithError("the effects did not load");
    w.startRun();
    w.frames(30);
    w.grow(160);
    w.frames(60);  // the new members' colliders are made at their first physics step
    auto& crowd = w.crowd().stickmans;
    const std::vector<std::string> labels{"+10", "x2", "-5",
                                          "\xC3\xB7"
                                          "2"};
    platform::Ref<StickmanScript> aside;
    std::uint64_t allocations = 0, frame = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocations();
        // The count changes every few frames (a member steps out of the list and back).
        if (frame % 8 == 3) {
            if (aside) {
                crowd.push_back(aside);
                aside = nullptr;
            } else {
                aside = crowd.back();
                crowd.pop_back();
            }
        }
        if (frame % 12 == 0) RunFeedback::Gate(labels[frame / 12 % labels.size()], frame % 24 == 0);
        if (frame % 20 == 1) RunFeedback::Loss();
        if (frame % 45 == 2) RunFeedback::Wall(w.crowd().tr->position() + platform::Vector3(0.f, 0.f, 20.f));
        w.world->frame(run_test::kFrame);
        allocations += bench::allocations() - before;
        ++frame;
    }
    if (aside) crowd.push_back(aside);
    if (!w.running()) state.SkipWithError("the run ended on the way");
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    if (allocations > 0) state.SkipWithError("a frame with the effects at work allocated");
    state.SetLabel("goal allocs_per_frame <= 0");
}
BENCHMARK(BM_RunFrameWithEffects)
    ->ArgName("effects")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000);
}  // namespace
