#pragma once
// A single enemy figure on the track: picks one crowd member within reach, and both run to the
// point halfway between them and fall together.
#include "platform/animation.h"
#include "platform/math.h"
#include "platform/scene_graph.h"
#include "run/rival.h"

class StickmanScript;

class EnemyScript : public Rival {
  public:
    platform::Ref<StickmanScript> target;
    bool alive = true;
    float health = 100.f;
    platform::Ref<platform::Transform> tr;
    bool attack = false;  // it has picked its member
    bool activ = false;   // its duel has begun
    platform::Ref<StickmanScript> targetEnemy;
    platform::Ref<platform::Animator> anim;
    platform::Ref<platform::GameObject> objSkin;
    float dis = 0.f;
    platform::Vector3 v3{0.f};  // the meeting point

    static constexpr float reach = 20.f;

    void Start() override;
    void Update() override;

    void StartAI(StickmanScript* stickman);
    platform::Vector3 MeetingPoint() const override { return v3; }
    void Fall() override;
    void GetDamage(float dmg) override;
    void Die();
};
