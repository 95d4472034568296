#pragma once
#include "platform/scene_graph.h"

// Developer aid, placed in no shipped scene: "z" drops 200 members under its parent.
class SpawnTest : public platform::Behaviour {
  public:
    const platform::GameObject* o = nullptr;  // the member template, loaded on first use
    void Update() override;
};
