#pragma once
// Starts the level on a tap that lands outside the interface.
#include "platform/scene_graph.h"

namespace StandardAssets {

class OnClick : public platform::Behaviour {
  public:
    void Update() override;
    // The pointer's press began on the interface, or a ray through every interface element at the
    // pointer hits at least one.
    static bool IsPointerOverUIElement();

  private:
    bool started_ = false;
};

}  // namespace StandardAssets
