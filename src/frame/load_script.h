#pragma once
// The loader scene and the scene fade: scene 1 is held until every start-up operation is done.
#include <functional>
#include <memory>
#include <vector>

#include "platform/canvas.h"
#include "platform/scene_graph.h"

namespace StandardAssets {

class LoadScript : public platform::Behaviour {
  public:
    static inline int maxOperation = 0;  // start-up operations still pending; may go below zero
    static inline float loadProgress = 0.f;
    platform::Ref<platform::GameObject> load;  // the loading panel
    bool startLoad = false;
    std::shared_ptr<platform::scenes::AsyncLoad> asyncLoad;

    void Awake() override;
    void Update() override;
    void StartLoad();
    void Load();
    platform::Routine LoadYourAsyncScene();
};

// The loading bar's fill follows the load progress, at most 5 per second.
class LoadBar : public platform::Behaviour {
  public:
    platform::Ref<platform::Image> image;
    void Start() override;
    void LateUpdate() override;
};

// A full-screen image above everything through which every scene change passes.
class Fade : public platform::Behaviour {
  public:
    static inline platform::Ref<Fade> scr;
    platform::Ref<platform::Image> image;
    platform::Color color;
    bool fadeTo0 = true;
    std::vector<std::function<void()>> fadeEvent;
    bool animate = false;
    float alpha = 0.f;

    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    void StartFade(bool fade);
};

}  // namespace StandardAssets
