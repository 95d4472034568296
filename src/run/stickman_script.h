#pragma once
// One stick figure: the leader, a recruit waiting on the track, or a member of the running crowd.
// It reacts to what its trigger touches, flies a ballistic jump, pairs off with an enemy, dies and
// shrinks away, and shows its skin only when the crowd is near.
#include "meta/skin_builder.h"
#include "platform/animation.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene_graph.h"
#include "platform/time.h"
#include "run/crowd.h"
#include "run/rival.h"

class GroupScript;
namespace StandardAssets {
class IconEffect;
}

class StickmanScript : public platform::Behaviour, public SkinWearer {
  public:
    platform::Ref<Crowd> player;  // none for a waiting recruit or a parked gate member
    platform::Ref<platform::Transform> tr;
    bool fusion = false;
    platform::Ref<platform::GameObject> objSkin;
    platform::Ref<GroupScript> myGroup;
    platform::Ref<platform::Animator> animPop;
    bool randomSkin = false;
    platform::Ref<platform::Transform> preParent;
    platform::Vector3 Target{0.f, 0.f, 10.f};  // jump target offset
    float firingAngle = 80.f;                  // degrees
    float gravity = 9.81f;
    bool jumping = false;
    platform::Ref<platform::Transform> Projectile;  // what the jump moves
    platform::Ref<Rival> targetEnemy;
    platform::Ref<platform::Animator> anim;
    bool isAttacking = false;
    bool alive = true;
    float health = 100.f;
    platform::Ref<Rival> enemy;  // paired in a duel
    platform::Ref<platform::Collider> col;
    bool scaleDead = false;
    float scaleTime = 0.f;
    platform::Ref<StandardAssets::IconEffect> iconEffect;  // the speech bubble over the head

    // Within this distance of the crowd root a hidden skin shows.
    static constexpr float skinDistance = 60.f;
    // Where a jumping member flies: the level's jump parent, set by the level assembly while its
    // scene lives; none puts a jumping member at the scene root.
    static inline platform::Ref<platform::Transform> jumpParent;

    platform::Ref<platform::GameObject>& skinObject() override { return objSkin; }
    platform::Ref<platform::Animator>& skinAnimator() override { return anim; }
    platform::GameObject* wearerObject() const override { return gameObject(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(platform::Collider* other) override;

    void Init();
    platform::Vector3 GetPosition() const;
    void Collect(StickmanScript* collect);
    void Die();
    void GetDamage(float dmg);
    void StartAI(Rival* e);
    void Attack();
    void GoInUp();
    void SetSkin();
    void SetSkinObj(platform::GameObject* obj);
    // Shows the speech bubble with a random icon (a recruit joining, a gate adding).
    void ShowSpeech();

    // Seconds a dying member stands before it shrinks away.
    static constexpr float kShrinkDelay = 1.5f;
    // A gate's new member: a free one of the pool comes back to life at `at` and joins p's crowd
    // (the end of its list), running, with its speech bubble and its pop.
    void JoinCrowd(Crowd& p, const platform::Vector3& at);
    // A gate takes this member: it leaves its crowd's root and shrinks away at once, without the
    // fall. The crowd drops it from its list.
    void LeaveCrowd();
    platform::Routine SimulateProjectile();
    // The idle pose of the selected skin, started on layer 0 from the beginning.
    static void ApplyIdlePose(platform::Animator* anim);

  private:
    void ShrinkAway();
    // Off its parent to the world's root, staying out of the scene when it is one of the process's
    // members.
    void Detach();
};
