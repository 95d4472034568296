#include "state/values.h"

namespace StandardAssets {

void Values::ResetToDefaults() {
    privacyPolicyAccepted = false;
    currentLevel = allLevels = coins = upgradeKick = upgradeMoney = 0;
    giftCollected = false;
    key = star = 0;
    soundOn = hapticOn = firstStart = true;
    adventureWatched.clear();
    hapticAvailable = false;
    neededTime = 0.f;
    levelCompleted.reset();
    fillBar = 0.f;
}

}  // namespace StandardAssets
