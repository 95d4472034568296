#pragma once
// A spike trap that springs once when the crowd's front comes within `dist` of it.
#include <string>

#include "platform/animation.h"
#include "platform/scene_graph.h"

class SpikeScript : public platform::Behaviour {
  public:
    float dist = 12.5f;
    std::string animName = "Spike";

    void Awake() override;
    void Update() override;
    // One second after springing: the tutorial's "release" prompt is no longer due.
    void Delay();

  private:
    platform::Ref<platform::Animator> anim_;
};
