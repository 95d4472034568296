#pragma once
// The gift box, found once per save. Its Collect is bound in the level content (a trigger zone's
// contact calls it through the operation registry, see TriggerEvent).
#include "platform/animation.h"
#include "platform/render.h"
#include "platform/scene_graph.h"

class GiftboxCollect : public platform::Behaviour {
  public:
    platform::Ref<platform::ParticleSystem> psCollect, psIdle;
    platform::Ref<platform::MeshRenderer> mesh;
    platform::Ref<platform::Animator> anim;

    void Start() override;
    void Check();
    void Collect();
};
