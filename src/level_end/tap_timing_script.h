#pragma once
// The tap-timing gauge of the end section: an arrow swinging between -deg and +deg that stops on a tap.
#include "platform/scene_graph.h"

class TapTimingScript : public platform::Behaviour {
  public:
    static inline platform::Ref<TapTimingScript> scr;
    platform::Ref<platform::Transform> trArrow;
    float deg = 66.f;
    bool bl = false;  // sweeping towards +deg
    bool move = false;
    int f = 7;      // sectors of the half circle
    float n = 0.f;  // sector width in degrees, stored at the tap

    void Init();
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    // The arrow's angle about z, in (-180, 180].
    float GetDeg() const;
    void MoveArrow();
    void InputCheck();
    void CheckAction();
};
