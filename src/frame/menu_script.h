#pragma once
// The menu screen and the "TAP TO START" prompt.
#include "platform/canvas.h"
#include "platform/scene_graph.h"

namespace StandardAssets {

class MenuScript : public platform::Behaviour {
  public:
    platform::Ref<platform::GameObject> menu;  // the menu of the game design variant
    void OnEnable() override;
};

class StartCondition : public platform::Behaviour {
  public:
    platform::Ref<platform::Text> text;
    platform::Ref<platform::Image> image;
    void Start() override;
};

// The scene object whose creation fits the run's tuning to the level and the screen.
class SettingsObject : public platform::Behaviour {
  public:
    void Awake() override;
};

}  // namespace StandardAssets
