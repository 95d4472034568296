#pragma once
// The once-per-process start-up work, and the settings applied again with every scene.
#include "platform/scene_graph.h"
#include "state/sa.h"

namespace StandardAssets {

class Initialize : public platform::Behaviour {
  public:
    enum class Quality { High = 0, Low = 1 };

    static inline bool scriptExists = false;  // a surviving Initialize lives in this process
    // A haptic pulse may be played now: the template services' gate, which this reopens.
    static inline bool& hapticReady = SA::Hide::hapticReady;
    float hapticTime = 0.f;  // seconds since the last pulse

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

    void ExecuteOnlyOnce();
    void ExecuteAlways();
    void LoadSDKs();
    void LoadSocialSDK();
    void SetLightSettings();
    void SetQualitySettings();
    static Quality GetQuality();
    void CheckHaptic();

    // Forgets the surviving instance (tests start a fresh "process").
    static void ResetForTests();

  private:
    bool survivor_ = false;
};

}  // namespace StandardAssets
