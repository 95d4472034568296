#pragma once
// The final opponent's rag doll: jointed bodies that hang kinematic under the animation until the
// final blow, then fly on their own.
#include <vector>

#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene_graph.h"

class RagdollScript : public platform::Behaviour {
  public:
    std::vector<platform::Ref<platform::Rigidbody>> rbs;
    std::vector<platform::Ref<platform::Rigidbody>> ignore;
    bool ragdoll = false;  // start as a rag doll
    platform::Ref<platform::Rigidbody> checkRbVel;

    void Start() override;
    // On: the animation lets go and the bodies fly; off: the animation holds them.
    void Ragdoll(bool on);
    // Every body (not ignored) flies off with this velocity.
    void Velocity(const platform::Vector3& vel);
    // The flight is over: every body (not ignored) lies still where it is. Left to itself a rag doll
    // on the ground keeps trembling at its joints and never sleeps, costing every step after.
    void Rest();
    void SetTag(platform::GameObject* o);

  private:
    void collect();
    bool ignored(const platform::Rigidbody* rb) const;
};
