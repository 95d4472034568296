#pragma once
#include <vector>

#include "platform/scene_graph.h"

// A recruit's place in a level: registers itself while the level is being built.
class StickmanSpawn : public platform::Behaviour {
  public:
    // The current level's markers in registration order; the level assembly empties it with the
    // level scene.
    static inline std::vector<platform::Ref<StickmanSpawn>> all;
    platform::Ref<platform::Transform> tr;
    void Awake() override;
};
