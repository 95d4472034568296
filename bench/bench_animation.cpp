// One frame of animation for a full crowd: 160 stickmen, as the pools hold, running, idling and
// cross-fading on the game's own controller.
#include <benchmark/benchmark.h>

#include "engine/animation/animation_system.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace {

constexpr int kAnimators = 160;

struct Crowd {
    platform::World world;
    std::vector<platform::Animator*> animators;
    platform::AnimationSystem* system = nullptr;

    Crowd() {
        auto controller = platform::resources::LoadAsset<platform::AnimatorController>("Animations/Stickman");
        if (!controller) throw std::runtime_error("Animations/Stickman does not load");
        for (int i = 0; i < kAnimators; ++i) {
            auto* a = platform::CreateGameObject("Stickman")->AddComponent<platform::Animator>();
            a->controller = controller;
            // Most run (both variants), some stand; start them out of step.
            a->SetInteger("run", i % 5 == 0 ? 0 : 1 + i % 2);
            a->Play(i % 5 == 0 ? "Idle" : "Run 1", 0, static_cast<float>(i) / kAnimators);
            animators.push_back(a);
        }
        system = &world.animation();
        world.clock().deltaTime = 1.f / 60.f;
    }
};

void BM_Animate160Animators(benchmark::State& state) {
    platform::log::setMinimumLevel(platform::LogLevel::Error);
    Crowd crowd;
    for (auto _ : state) crowd.system->advance();
    state.counters["ns_per_animator"] = benchmark::Counter(
        kAnimators, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Animate160Animators)->Unit(benchmark::kMicrosecond);

// As the crowd controller does every frame: each member's speed set by hash, then the frame's step;
// every 30th frame the crowd stops or starts, so 160 cross-fades begin at once.
void BM_Animate160AnimatorsWithParameterWrites(benchmark::State& state) {
    platform::log::setMinimumLevel(platform::LogLevel::Error);
    Crowd crowd;
    const int speed = platform::Animator::StringToHash("speed");
    const int run = platform::Animator::StringToHash("run");
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        const bool running = (frame / 30) % 2 == 0;
        for (auto* a : crowd.animators) {
            a->SetFloat(speed, running ? 1.f : 0.f);
            a->SetInteger(run, running ? 2 : 0);
        }
        crowd.system->advance();
    }
    state.counters["ns_per_animator"] = benchmark::Counter(
        kAnimators, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Animate160AnimatorsWithParameterWrites)->Unit(benchmark::kMicrosecond);

}  // namespace
