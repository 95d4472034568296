#pragma once
#include "platform/scene_graph.h"

// A recruit's place in a level: registers itself while the level is being built.
class StickmanSpawn : public platform::Behaviour {
  public:
    platform::Ref<platform::Transform> tr;
    void Awake() override;
};
