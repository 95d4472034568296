/*
 * Resets the unsaved statics; these values must match values.h's initialisers.
 */
#include "state/values.h"

namespace StandardAssets {

void Values::ResetToDefaults() {
    giftCollected = false;
    key = star = 0;
    hapticAvailable = false;
    neededTime = 0.f;
    // Empty is distinct from false.
    levelCompleted.reset();
    fillBar = 0.f;
}

}  // namespace StandardAssets
