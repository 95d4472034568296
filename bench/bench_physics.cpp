// One physics step of a running crowd: 160 kinematic capsules moving through 300 static triggers
// (coins and gate volumes) along a track, with the trigger callbacks. Only the physics step is
// timed (pushing the moved transforms, the Bullet step, write-back, trigger tests and callbacks).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/physics/physics_system.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace {
using namespace platform;

struct Counter : Behaviour {
    static inline long enters = 0;
    void OnTriggerEnter(Collider*) override { ++enters; }
};

constexpr int kMembers = 160;
constexpr int kTriggers = 300;
constexpr float kTrackLength = 150.f;

struct Scene {
    std::vector<Transform*> crowd;
    std::vector<Vector3> offsets;
    float z = -5.f;
};

// The track: a ground box, rows of four coins and every fifth row a gate volume, 300 triggers in all.
void buildTrack() {
    GameObject* ground = CreateGameObject("Ground");
    ground->transform()->setPosition({0, -0.5f, 70});
    ground->AddComponent<BoxCollider>()->setSize({12, 1, 200});
    int made = 0;
    for (int row = 0; made < kTriggers; ++row) {
        const float z = static_cast<float>(row) * kTrackLength / 60.f;
        if (row % 5 == 4) {
            GameObject* gate = CreateGameObject("Gate");
            gate->transform()->setPosition({row % 10 == 4 ? -2.f : 2.f, 1.f, z});
            auto* box = gate->AddComponent<BoxCollider>();
            box->setSize({4.f, 2.f, 0.3f});
            box->setIsTrigger(true);
            gate->AddComponent<Counter>();
            ++made;
            continue;
        }
        for (int lane = 0; lane < 4 && made < kTriggers; ++lane, ++made) {
            GameObject* coin = CreateGameObject("Coin");
            coin->transform()->setPosition({-3.f + 2.f * lane, 0.6f, z});
            auto* box = coin->AddComponent<BoxCollider>();
            box->setSize({0.6f, 0.6f, 0.15f});
            box->setIsTrigger(true);
            coin->AddComponent<Counter>();
        }
    }
}

// The crowd: members packed in a disc, as the crowd's formation places them.
void buildCrowd(Scene& s, bool membersAreTriggers) {
    for (int i = 0; i < kMembers; ++i) {
        const float r = 0.3f * std::sqrt(static_cast<float>(i)) * 1.1f;
        const float a = static_cast<float>(i) * 2.39996f;  // golden angle
        const Vector3 offset{r * std::cos(a), 0.6f, r * std::sin(a)};
        GameObject* m = CreateGameObject("Member");
        m->setTag("Stickman");
        m->transform()->setPosition(offset + Vector3(0, 0, s.z));
        m->AddComponent<Rigidbody>()->setIsKinematic(true);
        auto* capsule = m->AddComponent<CapsuleCollider>();
        capsule->setRadius(0.25f);
        capsule->setHeight(1.2f);
        capsule->setIsTrigger(membersAreTriggers);
        s.crowd.push_back(m->transform());
        s.offsets.push_back(offset);
    }
}

// The crowd's scripts: forward at running speed with a gentle sideways sway, back to the start at the end.
void moveCrowd(Scene& s, float dt, std::int64_t step) {
    s.z += 9.f * dt;
    if (s.z > kTrackLength + 5.f) s.z = -5.f;
    const float sway = 2.f * std::sin(static_cast<float>(step) * 0.02f);
    for (std::size_t i = 0; i < s.crowd.size(); ++i)
        s.crowd[i]->setPosition(s.offsets[i] + Vector3(sway, 0, s.z));
}

void runCrowd(benchmark::State& state, bool membersAreTriggers) {
    log::setMinimumLevel(LogLevel::Warning);
    World world;
    Time::setFixedDeltaTime(1.f / 60.f);
    Scene scene;
    buildTrack();
    buildCrowd(scene, membersAreTriggers);
    world.frame(0.f);  // everything starts
    PhysicsSystem& physics = world.physics();
    const float dt = Time::fixedDeltaTime();
    std::int64_t step = 0;
    // One full lap first, so every pair the lap meets has been seen once.
    for (; step < 1200; ++step) {
        moveCrowd(scene, dt, step);
        physics.step();
        physics.deliverTriggerEnters();
    }
    Counter::enters = 0;
    const std::uint64_t allocationsBefore = PhysicsSystem::bulletAllocations();
    double pairs = 0, tests = 0;
    for (auto _ : state) {
        moveCrowd(scene, dt, step++);
        const auto t0 = std::chrono::steady_clock::now();
        physics.step();
        physics.deliverTriggerEnters();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        const auto st = physics.stats();
        pairs += st.triggerPairs;
        tests += st.overlapTests;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["trigger_pairs"] = pairs / n;
    state.counters["exact_tests"] = tests / n;
    state.counters["enters_per_step"] = static_cast<double>(Counter::enters) / n;
    state.counters["bullet_allocs_per_step"] =
        static_cast<double>(PhysicsSystem::bulletAllocations() - allocationsBefore) / n;
}

void BM_PhysicsStep160KinematicCapsules300Triggers(benchmark::State& state) {
    runCrowd(state, false);
}
BENCHMARK(BM_PhysicsStep160KinematicCapsules300Triggers)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same crowd with the members' capsules as trigger volumes themselves: every pair of
// neighbouring members is a trigger pair too.
void BM_PhysicsStep160TriggerCapsules300Triggers(benchmark::State& state) {
    runCrowd(state, true);
}
BENCHMARK(BM_PhysicsStep160TriggerCapsules300Triggers)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
