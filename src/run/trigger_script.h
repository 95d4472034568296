#pragma once
// Plays "Spike" on every animator below it whenever a member enters; `once` silences it.
#include <vector>

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/scene_graph.h"

class TriggerScript : public platform::Behaviour {
  public:
    std::vector<platform::Ref<platform::Animator>> anim;
    bool once = false;

    void Start() override;
    void OnTriggerEnter(platform::Collider* other) override;
};
