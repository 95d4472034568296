// The frames of the final blow's flight: the opponent's rag doll launched over the meter, from the
// blow until he rests and on through the moment the paid segment stands out, headless. The rag doll
// is the most expensive thing a frame of the game simulates.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "engine/physics/physics_system.h"
#include "engine/setup.h"
#include "level_end/end_fixture.h"
#include "level_end/meter_script.h"
#include "level_end/ragdoll_script.h"
#include "state/values.h"

namespace {
// A second and a half of game time after the rest test: the stand-out before the win panel and
// the panel's first moments, during which the bodies still lie on the meter.
constexpr int kAfterRest = 90;

void BM_RagdollFlight(benchmark::State& state) {
    platform::log::setMinimumLevel(platform::LogLevel::Warning);
    StandardAssets::Values::upgradeKick = static_cast<int>(state.range(0));
    double seconds = 0, physicsSeconds = 0, frames = 0, flightFrames = 0;
    std::unique_ptr<end_fixture::EndSection> section;
    for (auto _ : state) {
        state.PauseTiming();
        section.reset();  // the last one goes outside the timed frames
        section = std::make_unique<end_fixture::EndSection>();
        end_fixture::EndSection& s = *section;
        StandardAssets::Values::upgradeKick =
            static_cast<int>(state.range(0));  // as the level's start left it
        s.crowd(12);
        s.reachEnd();
        if (s.until([&] { return !s.player->fusion; }, 600) < 0 || s.punchToDeath() < 0) {
            state.SkipWithError("the fight did not end");
            return;
        }
        platform::PhysicsSystem& physics = s.world->physics();
        state.ResumeTiming();
        int after = -1, n = 0;
        const std::clock_t t0 = std::clock();
        // Until the rest test and a little beyond, or 40 game seconds at most.
        for (; n < 60 * 40 && after < kAfterRest; ++n) {
            s.world->frame(end_fixture::kFrame);
            if (after >= 0 || s.end().oneEnd) ++after;
        }
        seconds += static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
        state.PauseTiming();
        if (!s.end().oneEnd) {
            state.SkipWithError("the boy never came to rest");
            return;
        }
        // The physics step alone, on the bodies as they now lie.
        const std::clock_t p0 = std::clock();
        for (int i = 0; i < 60; ++i) physics.step();
        physicsSeconds += static_cast<double>(std::clock() - p0) / CLOCKS_PER_SEC / 60.0;
        frames += n;
        flightFrames += n - after;
        state.ResumeTiming();
    }
    section.reset();
    const double runs = static_cast<double>(state.iterations());
    state.counters["frame_us"] = seconds * 1e6 / frames;
    state.counters["frames_to_rest"] = flightFrames / runs;
    state.counters["resting_physics_us"] = physicsSeconds * 1e6 / runs;
    state.counters["kick"] = static_cast<double>(state.range(0));
    // Rag-doll frames are a third of a level's frames: they keep to the average frame's goal.
    state.SetLabel("goal frame_us <= 55");
    StandardAssets::Values::upgradeKick = 0;
}
// Kick levels a new player and a practised one reach.
BENCHMARK(BM_RagdollFlight)->ArgName("kick")->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
