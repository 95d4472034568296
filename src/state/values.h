#pragma once
// The live persistent state and the per-level values, all static.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/data.h"

namespace StandardAssets {

class Values {
  public:
    static inline bool privacyPolicyAccepted = false;
    static inline std::int32_t currentLevel = 0;  // normal levels won so far; shown as currentLevel + 1
    static inline std::int32_t allLevels = 0;     // level starts ever made, replays included
    static inline std::int32_t coins = 0;
    static inline std::int32_t upgradeKick = 0;
    static inline std::int32_t upgradeMoney = 0;
    static inline bool giftCollected = false;
    static inline std::int32_t key = 0;
    static inline std::int32_t star = 0;
    static inline bool soundOn = true;
    static inline bool hapticOn = true;
    static inline bool firstStart = true;
    static inline std::vector<NullableString> adventureWatched;
    static inline bool hapticAvailable = false;
    static inline float neededTime = 0.f;
    static inline std::optional<bool> levelCompleted;
    static inline float fillBar = 0.f;

    // Every field back to its default, as in a fresh process (tests; the game never calls it).
    static void ResetToDefaults();
};

}  // namespace StandardAssets
