#pragma once
// A coin on the track: counted once, by the first member that touches it.
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene_graph.h"

class CoinScript : public platform::Behaviour {
  public:
    platform::Ref<platform::ParticleSystem> ps;
    platform::Ref<platform::MeshRenderer> mr;
    platform::Ref<platform::Collider> col;

    static constexpr float turnSpeed = 90.f;  // degrees per second

    void Update() override;
    void OnTriggerEnter(platform::Collider* other) override;
};
