#pragma once
// One seedable random source for the whole game, so a run is reproducible from its seed.
//
// random.h: what a script may ask
//   Random::Range(min, max)   ints: max exclusive; floats: both ends included
//   Random::value()           [0, 1]
//   Random::insideUnitCircle()
// Headless runs seed it from --seed; a script that seeds it (InitState) replays the same numbers.
#include <cstdint>

#include "platform/math.h"

namespace platform {

class Random {
  public:
    static void InitState(std::uint64_t seed);
    // Uniform integer from minInclusive up to (or down to) maxExclusive; min when both are equal.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform float in [min, max], both ends included.
    static float Range(float minInclusive, float maxInclusive);
    static float value();  // [0, 1], both ends included
    static Vector2 insideUnitCircle();
    static std::uint64_t nextBits();
};

}  // namespace platform
