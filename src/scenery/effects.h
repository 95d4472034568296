#pragma once
// Scenery effects: halos that chase each other, particle effects fired at random, animations
// started at chosen points so copies do not move in step, and the randomiser switch.
#include <vector>

#include "platform/render.h"
#include "platform/scene_graph.h"

// Switches its halos on one after another; each stays on for `stay` seconds.
class HaloMove : public platform::Behaviour {
  public:
    std::vector<platform::Ref<platform::Renderer>> halos;
    int index = 0;
    float f = 0.f;
    std::vector<float> stayOnTime;  // one timer per halo
    float speed = 0.01f;            // seconds between switch-ons
    float stay = 0.25f;             // seconds a halo stays on

    void Start() override;
    void Update() override;
};

// Every `speed` seconds plays `c` effects picked at random from `ps` (the same one may come twice).
class RandomPS : public platform::Behaviour {
  public:
    std::vector<platform::Ref<platform::ParticleSystem>> ps;
    float speed = 1.f;
    float t = 0.f;
    unsigned c = 1;

    void Update() override;
};

// Draws its particles behind the interface (order 0) while the watched node's height lies strictly
// inside (checkYMin, checkYMax), in front of it (order 1) otherwise.
class CheckParticle : public platform::Behaviour {
  public:
    platform::Ref<platform::ParticleSystemRenderer> ps;
    float checkYMin = -660.f;
    float checkYMax = 0.f;
    platform::Ref<platform::Transform> tr;

    void OnEnable() override;
    void Update() override;
};

// Plays "plop" from `start` when enabled; the animation's event calls Plop() for the puff.
class AnimatorRandom : public platform::Behaviour {
  public:
    float start = 0.f;
    platform::Ref<platform::ParticleSystem> psPlop;

    void OnEnable() override;
    void Plop();
};

// Restarts the animator on its object (or below) from `delay` of its current state.
class AnimDelayer : public platform::Behaviour {
  public:
    float delay = 0.f;

    void Start() override;
};

// Its mesh is drawn exactly when the randomiser setting is on.
class RandScript : public platform::Behaviour {
  public:
    void Start() override;
};
