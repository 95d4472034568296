#pragma once
// The crowd as its members and the camera see it: the root they hang under, the members in joining
// order, the phase of the run and the members' extents. PlayerScript is the crowd and steers it;
// members reach it through this, so they need not know how it steers.
#include <vector>

#include "platform/scene_graph.h"

class StickmanScript;

class Crowd : public platform::Behaviour {
  public:
    // The process's crowd, set and cleared with PlayerScript::scr.
    static inline platform::Ref<Crowd> live;

    platform::Ref<platform::Transform> tr;
    std::vector<platform::Ref<StickmanScript>> stickmans;  // the crowd, in joining order
    bool fight = false;                                    // the end of the track was reached
    bool move = false;                                     // the finger is down
    bool boost = false;
    bool fusion = false;                                   // the merge phase at the end of the track
    float minX = 0.f, maxX = 0.f, minZ = 0.f, maxZ = 0.f;  // members' extents; maxZ is the front

    // Every member runs (or stands, false) in its animation.
    virtual void Run(bool run) = 0;
    // Members join and leave through these; Remove is true when the member was in the list.
    virtual void Add(StickmanScript* s) = 0;
    virtual bool Remove(StickmanScript* s) = 0;
};
