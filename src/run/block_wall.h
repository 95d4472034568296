#pragma once
// A breakable wall: the first member through blows its pieces apart, once.
#include <vector>

#include "platform/physics.h"
#include "platform/scene_graph.h"

class BlockWall : public platform::Behaviour {
  public:
    std::vector<platform::Ref<platform::Rigidbody>> rbs;  // the pieces, collected at start

    static constexpr float force = 100.f;
    static constexpr float radius = 5.f;

    void Start() override;
    void OnTriggerEnter(platform::Collider* other) override;
    void Explode(platform::Transform* other);
};
