#pragma once
// A short shake of the game camera on top of the path the camera rig smooths along. The shake is
// put on after the frame's updates and taken off before the rig's next step, so the rig never
// smooths from a shaken place and the camera is back on its path the frame the shake ends. It sits
// on the rig's object before CameraScript, so its fixed step runs first.
#include "platform/math.h"
#include "platform/scene_graph.h"
#include "state/reachable.h"

class CameraShake : public Reachable<CameraShake> {
  public:
    float seconds = 0.28f;   // how long a shake lasts, real seconds
    float strength = 0.28f;  // its largest offset, world units, fading to nothing

    void Awake() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // Starts (or restarts) the live camera's shake.
    static void Shake();
    bool shaking() const { return left_ > 0.f; }
    // Where the camera would be without the shake.
    platform::Vector3 path() const;

  private:
    void TakeOff();
    float left_ = 0.f;
    bool on_ = false;
    platform::Vector3 path_{0.f}, shown_{0.f};
};
