#pragma once
// The crowd root: one object for the whole process that the crowd's members hang under. While a
// run is on it turns the finger's sideways drag into a lateral target, moves forward at the current
// speed, keeps the outermost members on the track and turns every member towards where it steers.
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/scene_graph.h"
#include "run/crowd.h"

class PlayerScript : public Crowd {
  public:
    static inline platform::Ref<PlayerScript> scr;
    static inline platform::Ref<StickmanScript> playerStickman;  // the leader

    float distX = 0.f;          // the world x the root steers to
    bool tutDone = false;       // the tutorial's "release" prompt is over
    bool showTut = false;       // that prompt is up and time is frozen
    platform::Vector3 v3{0.f};  // desired root position this step
    float distSpeed = 0.f;
    float speedNow = 0.f;
    float boostTime = 0.f;
    float fusSpeed = 0.f;
    // A run that can no longer reach the end is lost: this many game seconds with the finger down
    // and no step closer to the end trigger.
    static constexpr float noProgressSeconds = 10.f;
    float stuckTime = 0.f;  // game seconds so far with the finger down and no step closer
    float closestEnd =
        -1.f;  // the nearest the crowd came to the end trigger along the track; -1: not yet measured
    platform::Ref<platform::Transform> trEnd;  // the level's end trigger, found once it is needed

    void Awake() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;

    void ResetValues();
    void Run(bool run) override;
    void SetBoost();
    void SetSpeed();
    void GetInput();
    void CheckMove();
    void CheckTut();
    void CheckProgress();
    void SetPoition();
    void SetRotation();
    void GetStickmanPoitionsX();
    void GetStickmanPoitionsZ();
    float GetMaxRand() const;
    // The merge phase at the end of the track, each physics step while `fusion` is set.
    void Fusion();

    // Members join and leave through these, so their triggers stop pairing with each other while
    // they run together and pair again once they leave.
    static constexpr int kCrowdPairGroup = 1;
    void Add(StickmanScript* s) override;
    // Removes a member from the crowd list; true when it was in it.
    bool Remove(StickmanScript* s) override;
    void Clear();
    // False when no member can be within `distance` of `at`: a box around the members, taken once
    // a frame (and again after a join), spares every enemy a scan of the whole crowd while it is far.
    bool MayReach(const platform::Vector3& at, float distance);

  private:
    bool owner_ = false;
    std::int64_t boxFrame_ = -1;
    std::uint64_t joins_ = 0, boxJoins_ = 0;
    platform::Vector3 boxMin_{0.f}, boxMax_{0.f};
};
