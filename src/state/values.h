#pragma once
// The live persistent state and the per-level values, all static.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/data.h"

namespace StandardAssets {

// The saved members (privacyPolicyAccepted ... firstStart) start as the save's list in
// state/save_members.h gives them; the others start here.
class Values {
  public:
    static inline bool privacyPolicyAccepted;
    static inline std::int32_t currentLevel;  // normal levels won so far; shown as currentLevel + 1
    static inline std::int32_t allLevels;     // level starts ever made, replays included
    static inline std::int32_t coins;
    static inline std::int32_t upgradeKick;
    static inline std::int32_t upgradeMoney;
    static inline bool giftCollected = false;
    static inline std::int32_t key = 0;
    static inline std::int32_t star = 0;
    static inline bool soundOn;
    static inline bool hapticOn;
    static inline bool firstStart;
    static inline StringList adventureWatched;
    static inline bool hapticAvailable = false;
    static inline float neededTime = 0.f;
    static inline std::optional<bool> levelCompleted;
    static inline float fillBar = 0.f;

    // The values not saved back to a fresh process's (the saved ones: save_mapping::Reset()); for
    // tests, the game never calls it.
    static void ResetToDefaults();
};

}  // namespace StandardAssets
