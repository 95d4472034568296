#pragma once
// A number label; nothing in the run drives it.
#include "platform/canvas.h"
#include "platform/scene_graph.h"

class WomanCount : public platform::Behaviour {
  public:
    static inline platform::Ref<WomanCount> scr;
    platform::Ref<platform::Text> txt;

    void Init();
    void Refresh(int c);
    void OnDestroy() override;
};
