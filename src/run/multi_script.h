#pragma once
// An arithmetic gate across the track: adds to, subtracts from, multiplies or divides the crowd.
// Passing one gate of a pair makes its partner impassable.
#include <cstdint>
#include <memory>

#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene_graph.h"

class StickmanScript;

class MultiScript : public platform::Behaviour {
  public:
    enum class Type : std::int32_t { Add = 0, Sub = 1, Mul = 2, Div = 3 };

    // The largest value content may give a gate: no level needs more.
    static constexpr int maxValue = 10000;

    Type type = Type::Add;
    int value = 0;
    platform::Ref<platform::TextMesh> txt;
    platform::Ref<platform::MeshRenderer> mr;
    std::shared_ptr<platform::Material> matGood, matBad;
    bool activ = false;
    platform::Ref<MultiScript> other;
    platform::Ref<platform::ParticleSystem> psIdle, psEnter;
    // Round-robin cursor into the gate pool, shared by every gate for the whole process.
    static inline int index = 0;

    void Start() override;
    void OnTriggerEnter(platform::Collider* other) override;

    void SetUp();
    void Touch();

    // One free gate member joins beside a random crowd member; false when no gate member is free.
    static bool AddOne();
    // The first crowd member leaves and shrinks away at once.
    static void RemoveOne();
    // Free: parked at the world origin, or no longer alive.
    static bool IsFree(const StickmanScript& m);
};
