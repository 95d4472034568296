#pragma once
// What the run shows the player beyond the figures themselves: the run's scripts report a gate
// passed, a member lost to a hazard or an enemy, a wall broken, and the level's effects
// (RunEffects) answer. A scene without them shows nothing more. What answers here only draws: it
// takes no number from the game's random source and touches no collider, so a run plays the same
// with or without it.
#include <string_view>

#include "platform/math.h"
#include "platform/scene_graph.h"

class RunFeedback : public platform::Behaviour {
  public:
    static inline platform::Ref<RunFeedback> live;  // the level's effects, from their Awake

    // The crowd went through a gate: its own label ("+10", "x2", "-5", "÷2"); good for + and x.
    static void Gate(std::string_view label, bool good) {
        if (RunFeedback* f = live.get()) f->GatePassed(label, good);
    }
    // A member died on a hazard or fell with an enemy.
    static void Loss() {
        if (RunFeedback* f = live.get()) f->MemberLost();
    }
    // A wall was blown apart from `at`.
    static void Wall(const platform::Vector3& at) {
        if (RunFeedback* f = live.get()) f->WallBroken(at);
    }

  protected:
    virtual void GatePassed(std::string_view label, bool good) = 0;
    virtual void MemberLost() = 0;
    virtual void WallBroken(const platform::Vector3& at) = 0;
};
