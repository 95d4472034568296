#pragma once
// The privacy consent panel: holds the loading screen on the first start until the player accepts,
// and only then lets the ad layer start. Its object lives in the loader and survives scene loads.
#include "platform/scene_graph.h"

class GDPRscript : public platform::Behaviour {
  public:
    static inline platform::Ref<GDPRscript> scr;
    platform::Ref<platform::GameObject> objPanel;

    void Awake() override;
    void OnDestroy() override;

    // With true: shows the panel and holds the loader, unless consent was given before.
    void ActivPanel(bool on);
    void OpenWebsite();
    void Accept();
    // The panel is up and holding the loader.
    bool holding() const { return holding_; }

  private:
    bool holding_ = false;
};
