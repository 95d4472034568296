#pragma once
// The hint overlay: a short instruction with an animated finger. Fades run on real time, so a
// prompt also shows while the game is frozen.
#include <cstdint>
#include <string>

#include "platform/animation.h"
#include "platform/canvas.h"
#include "platform/scene_graph.h"
#include "state/reachable.h"

class TutorialScript : public Reachable<TutorialScript> {
  public:
    enum class Tutorial : std::int32_t { None = 0, Tap = 1, Drag = 2, DragLR = 3, Release = 4, SwipeL = 5 };

    platform::Ref<platform::Text> txt;
    platform::Ref<platform::Animator> animFinger;
    platform::Ref<platform::GameObject> objFinger;
    Tutorial currentTutorial = Tutorial::None;
    bool shootDone = false;
    bool fadeIn = false;
    bool fade = false;
    platform::Ref<platform::CanvasGroup> cg;

    static constexpr float fadeSpeed = 6.f;  // opacity per real second

    void Awake() override;
    void Update() override;

    void StartTutorial(Tutorial tut);
    void StartFade(bool in);
    void ChangeText(const std::string& str);
};
