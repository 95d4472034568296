#pragma once
// Small self-contained movers for scenery and menu elements.
#include "platform/scene_graph.h"

// Flies forward through space at 100 units a second and starts over from where it began every 9 s.
class SpaceMove : public platform::Behaviour {
  public:
    static constexpr float period = 9.f;
    static constexpr float flySpeed = 100.f;

    platform::Ref<platform::Transform> tr;
    float t = 0.f;
    platform::Vector3 start{0.f};

    void Start() override;
    void Update() override;
    void ResetPosition();
};

// Glides from where it starts to `b` (local), faster every frame, once Move() is called.
class MoveTo : public platform::Behaviour {
  public:
    platform::Ref<platform::Transform> tr;
    platform::Vector3 a{0.f};
    platform::Vector3 b{0.f};
    bool move = false;
    float t = 0.f;  // never reset: a second Move() finishes at once

    void Start() override;
    void Update() override;
    void Move();
};

// Rises from below into place each time it is enabled (menu elements coming in).
class MoveUp : public platform::Behaviour {
  public:
    platform::Vector3 v2start{0.f, -900.f, 0.f};
    platform::Vector3 v2end{0.f};
    platform::Ref<platform::Transform> tr;
    bool move = false;
    float delta = 0.f;

    void OnEnable() override;
    void Update() override;
};

// Always faces the main camera, upright.
class LookScript : public platform::Behaviour {
  public:
    platform::Ref<platform::Transform> tr;

    void Start() override;
    void Update() override;
};

// Turns about its own up axis.
class NewRotation : public platform::Behaviour {
  public:
    float speed = 0.f;  // degrees per second

    void Update() override;
};

// Turns an effect at 15 degrees a real second: about y when andereRichtung, else backwards about z.
class VFX_Rotation : public platform::Behaviour {
  public:
    static constexpr float turnSpeed = 15.f;

    platform::Ref<platform::Transform> tr;
    bool andereRichtung = false;

    void Start() override;
    void Update() override;
};
