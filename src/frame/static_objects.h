#pragma once
// The game scene's screens: their registry and the switch between them.
#include <vector>

#include "frame/flow.h"
#include "platform/scene_graph.h"

namespace StandardAssets {

// On each screen's root object: which screen it is, and whether it keeps its own camera.
class CanvasSetup : public platform::Behaviour {
  public:
    bool ownCamera = false;
    CanvasType canvasType = CanvasType::None;
    void OnEnable() override;
};

// One per game scene: finds the screens among `canvases` when the scene object is created.
class CanvasChecker : public platform::Behaviour {
  public:
    static inline platform::Ref<CanvasChecker> scr;
    std::vector<platform::Ref<platform::GameObject>> canvases;
    // Overlays that belong to the menu and the run (the run's coin counter, the hint): drawn while
    // the level screen is up, hidden under every screen that covers it, so none shows through.
    std::vector<platform::Ref<platform::GameObject>> hud;
    platform::Ref<platform::GameObject> menu, settings, game, level, coins, shop, map, rate, debug, gift;

    void Awake() override;
    void OnDestroy() override;
    // The same check over a whole subtree: for every child, its own subtree first, then the child.
    void GetChildren(platform::Transform* parent);

  private:
    void Check(platform::GameObject* obj);
};

// One per game scene, with GameSceneInit: switches screens.
class StaticObjects : public platform::Behaviour {
  public:
    static inline platform::Ref<StaticObjects> scr;
    void Awake() override;
    void OnDestroy() override;

    void OpenMenu();
    void OpenGame();
    void OpenSettings();
    void OpenShop();
    void OpenMap();
    void OpenRate();
    void OpenGift();
    void OpenDebug();
};

// Opens the menu and asks the rate-us prompt once every object of the game scene exists.
class GameSceneInit : public platform::Behaviour {
  public:
    void Start() override;
};

}  // namespace StandardAssets
