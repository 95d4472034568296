#pragma once
// A number label; nothing in the run drives it.
#include "platform/canvas.h"
#include "platform/scene_graph.h"
#include "state/reachable.h"

class WomanCount : public Reachable<WomanCount> {
  public:
    platform::Ref<platform::Text> txt;

    void Init();
    void Refresh(int c);
};
