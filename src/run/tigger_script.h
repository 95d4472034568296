#pragma once
// Plays "Trigger" on its animator when the first member enters, then switches itself off.
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/scene_graph.h"

class TiggerScript : public platform::Behaviour {
  public:
    platform::Ref<platform::Animator> anim;

    void OnTriggerEnter(platform::Collider* other) override;
};
