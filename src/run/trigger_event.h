#pragma once
// Calls operations bound in content when a collider with the given tag enters this trigger
// (the gift box's pickup zone uses it). Fires once unless `once` is false.
#include <string>

#include "platform/physics.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"

class TriggerEvent : public platform::Behaviour {
  public:
    std::string tag = "Stickman";
    bool once = true;
    platform::PersistentCalls onEnter;

    void OnTriggerEnter(platform::Collider* other) override;

  private:
    bool fired_ = false;
};
