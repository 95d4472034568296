#pragma once
// The track's ground: publishes the lateral bound every run script steers against.
#include "platform/scene_graph.h"

class GroundScript : public platform::Behaviour {
public:
    // Half the track's width less half a unit: the outermost member's x stays within [-rand, rand].
    // Holds the value of the ground created last.
    static inline float rand = 0.f;

    void Awake() override;
};
