#pragma once
// What the run asks of the end of the track (the final fight, EndScript): the giant the crowd
// merges into, the opponent's hips the camera follows once he flies, how many members have merged,
// and the merge's start, steps and end.
#include "platform/physics.h"
#include "platform/scene_graph.h"

class TrackEnd : public platform::Behaviour {
  public:
    static inline platform::Ref<TrackEnd> live;  // the level's, from its start
    virtual platform::Transform* giant() const = 0;
    virtual platform::Rigidbody* opponentHips() const = 0;
    virtual int merged() const = 0;
    // The crowd has reached the end trigger: the enemies wake and the merge begins.
    virtual void ActivEnemys() = 0;
    // One more member has reached the giant.
    virtual void SetWomanGiant() = 0;
    // The merge phase is over: the fight begins.
    virtual void FusionDone() = 0;
};
