#pragma once
// A speed pad (its collider tagged "Speed"): turning in place until a member picks it up.
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene_graph.h"

class SpeedObject : public platform::Behaviour {
  public:
    platform::Ref<platform::ParticleSystem> psIdle, psCollect;
    platform::Ref<platform::MeshRenderer> mr;
    platform::Ref<platform::Collider> col;
    platform::Ref<platform::Transform> tr;

    static constexpr float turnSpeed = 90.f;  // degrees per second

    void Start() override;
    void Update() override;
    void Collect();
};
