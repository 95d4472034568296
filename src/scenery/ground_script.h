#pragma once
// The track's ground: publishes the lateral bound every run script steers against, and lays its
// side rails along the whole track.
#include "platform/scene_graph.h"

class GroundScript : public platform::Behaviour {
  public:
    // Half the track's width less half a unit: the outermost member's x stays within [-rand, rand].
    // Holds the value of the ground created last.
    static inline float rand = 0.f;

    // The right and left rails: children of the ground in content, moved beside it when it wakes.
    // A rail's pivot is its far end and it runs one unit back along -z, so a z scale of the
    // track's length covers the track.
    platform::Ref<platform::Transform> r, l;

    void Awake() override;
};
