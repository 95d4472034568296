#pragma once
#include <vector>

#include "platform/scene_graph.h"

class StickmanScript;

// Recruits placed below this object join the crowd together when any one of them is touched.
class GroupScript : public platform::Behaviour {
  public:
    std::vector<platform::Ref<StickmanScript>> group;
};
