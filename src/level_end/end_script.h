#pragma once
// The final fight: the crowd merges into the giant heroine, each tap makes her punch the boy, and
// the final blow sends him flying as a rag doll across the multiplier meter.
#include <vector>

#include "platform/animation.h"
#include "platform/canvas.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene_graph.h"
#include "run/track_end.h"

class RagdollScript;
class StickmanScript;

class EndScript : public TrackEnd {
  public:
    // The opponent.
    class Boy {
      public:
        platform::Ref<platform::Transform> tr;
        int size = 0;
        float health = 0.f;
        platform::Ref<RagdollScript> ragdoll;

        Boy() = default;
        Boy(platform::Transform* t, int s, float h);
        void SetUp();
        void GetDamage(float d);
        void Die();
    };

    static inline platform::Ref<EndScript> scr;
    platform::Ref<platform::Image> imgHealth;
    platform::Ref<platform::GameObject> objCanvas;
    float boyHealth = 100.f;
    platform::Ref<platform::Text> boyHealthText;
    platform::Ref<platform::Rigidbody> boyHips;
    std::vector<platform::Ref<platform::GameObject>> objNormalSkins;
    bool activated = false;
    platform::Ref<StickmanScript> stickmanInEnd;
    platform::Ref<platform::Transform> trGiantWoman;
    platform::Ref<platform::Animator> animGirl;
    platform::Ref<platform::GameObject> objEnemy;
    platform::Ref<platform::ParticleSystem> psMerge, psPunchGirl;
    int mergeCount = 0;
    float dmg = 0.f;
    bool isPunching = false;
    bool moveEnd = true;
    float t = 0.f;
    platform::Vector3 startPoint{0.f}, pre{0.f};
    Boy boy;
    platform::Vector3 v3End{0.f};
    bool oneEnd = false;

    // Damage per punch for the members absorbed.
    static float DamageFor(int merged);
    // The giant's scale after that many merges.
    static float GiantScaleFor(int merged);
    // The boy's launch velocity at a kick level, before turning it into the giant's forward.
    static platform::Vector3 LaunchVelocity(int kick, const platform::Vector3& forward);
    float flight = 0.f;  // game seconds since the launch (Launch::maxFlight at most)

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    void SetUp();
    void ActivEnemys() override;
    platform::Transform* giant() const override { return trGiantWoman.get(); }
    platform::Rigidbody* opponentHips() const override { return boyHips.get(); }
    int merged() const override { return mergeCount; }
    void SetWomanGiant() override;
    void HitBoy();
    void Punch(bool p);
    void SetTime();
    void MoveBoy();
    // The merge phase is over: show the health bar, take the damage, turn the camera to the fight.
    void FusionDone() override;
};

// On the giant's animated model: receives the punch animation's events.
class AnimHandle : public platform::Behaviour {
  public:
    // The moment of impact.
    void Punch();
    // The punch is over: the next tap is taken.
    void Done();
};
