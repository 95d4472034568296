#pragma once
// How interface elements appear: a pop with overshoot (and an optional pulse), a panel revealing
// its groups one after another, a lighter pop for single items, and a full-screen fade-in. Each
// restarts whenever its object is enabled, so showing a screen again replays it.
#include <vector>

#include "platform/canvas.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"
#include "platform/time.h"

namespace StandardAssets {

// Moves `current` the fraction min(1, dt * rate) of its way to `target`, then at most dt * rate
// further along the line, landing on the target: the ease-out ends in finite time.
platform::Vector3 Approach(const platform::Vector3& current, const platform::Vector3& target, float dt,
                           float rate);
// Reached: closer than 0.00001.
bool Reached(const platform::Vector3& a, const platform::Vector3& b);

class AnimationPopup : public platform::Behaviour {
  public:
    platform::Ref<platform::Transform> tr;
    platform::Vector3 currentScale{1.f};
    float scaleUpScaling = 1.25f, scaleDownScaling = 0.875f, scaleSpeed = 7.5f;
    float speed = 0.125f;  // of the pulse
    int up = 0;            // pop phase: grow, shrink, settle
    bool startAnimation = false;
    bool startScale = false;  // popped once: pulsing allowed
    bool scaleup = false;     // pulsing wanted (set by other scripts)
    bool down2 = false;
    bool wait = false;
    int xy = 0;

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
    void WaitEnd() { wait = false; }

  private:
    void Pop(float dt);
    void Pulse(float dt);
};

class AnimationPopupList : public platform::Behaviour {
  public:
    class Child {
      public:
        std::vector<platform::Ref<platform::GameObject>> childElement;
        static std::vector<platform::FieldInfo<Child>> bravadaFields();
    };
    class Parent {
      public:
        std::vector<Child> childList;
        static std::vector<platform::FieldInfo<Parent>> bravadaFields();
    };

    Parent parentList;
    float speed = 1.f;
    bool endPanel = false;
    int currentIndex = 0;

    void OnEnable() override { Init(); }
    void OnDisable() override { DisableAllChildren(); }
    void Init();
    void ActivateAll();
    void DisableAllChildren();
    void QueueNext();
    void ActivateElement();
    platform::Routine WaitFor();
};

class CharAnimationPopup : public platform::Behaviour {
  public:
    platform::Ref<platform::Transform> tr;
    platform::Vector3 currentScale{1.f};
    bool startAnimation = false;
    bool animationUp = false;
    bool ownSpeed = false;
    float speed = 7.5f;

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
};

class ImageFadeIn : public platform::Behaviour {
  public:
    platform::Ref<platform::CanvasGroup> canvasGroup;
    bool animationStart = false;

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
};

}  // namespace StandardAssets
