// One frame with 10,000 behaviours, each with an Update and a LateUpdate.
#include <benchmark/benchmark.h>

#include "engine/world.h"
#include "platform/resources.h"

namespace {
struct Spinner : platform::Behaviour {
    float angle = 0;
    float speed = 1;
    void Update() override { angle += speed * platform::Time::deltaTime(); }
    // Once the angle passes 1000 the speed becomes -1 and stays so, since the other branch keeps
    // the current value.
    void LateUpdate() override { speed = angle > 1000.f ? -1.f : speed; }
};
BRAVADA_COMPONENT(Spinner, platform::field("speed", &Spinner::speed));

void BM_FrameWith10000Behaviours(benchmark::State& state) {
    platform::World world;
    const int n = 10000;
    for (int i = 0; i < n; ++i) platform::CreateGameObject("s")->AddComponent<Spinner>();
    world.frame(1.f / 60.f);  // Start everything
    for (auto _ : state) world.frame(1.f / 60.f);
    // The rate is n times the iterations over the elapsed time, and kInvert makes it seconds per
    // behaviour: a frame of 500 microseconds gives 50 ns, Update and LateUpdate together.
    state.counters["ns_per_behaviour"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWith10000Behaviours)->Unit(benchmark::kMicrosecond);
}  // namespace
