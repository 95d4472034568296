#pragma once
// The final blow's throw: how hard the kick level launches the boy, how long his flight may last and
// how far that can carry him. The fight launches him; the meter is built no longer than his reach.
#include <algorithm>

#include "platform/math.h"

struct Launch {
    // Game seconds a launched boy may fly: beyond, he counts as at rest where he is.
    static constexpr float maxFlight = 20.f;

    // Up by k / 7.5 + 12.5, forward by k + 1 (0 to 200) + 20.
    static platform::Vector3 Velocity(int kick, const platform::Vector3& forward) {
        const float k = static_cast<float>(kick);
        return platform::Vector3(0.f, 1.f, 0.f) * (k / 7.5f + 12.5f) +
               forward * (static_cast<float>(std::clamp(kick, -1, 199) + 1) + 20.f);
    }
    // The farthest along the track a launch at that kick level carries him within maxFlight: nothing
    // drives him forward after the launch, so he is never faster along the track than then.
    static float Reach(int kick) { return Velocity(kick, platform::Vector3(0.f, 0.f, 1.f)).z * maxFlight; }
};
