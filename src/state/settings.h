#pragma once
// The run's tuning values. They are static and start at their defaults; constructing a Settings
// object (the game scene does, each time it loads) fits them to the level and the screen:
//   - skinID follows the current level every time;
//   - mul and sens are fitted to the screen once per process (`once` records it), so a second
//     scene load does not divide the sensitivity again.
#include <cstdint>

class Settings {
  public:
    // Run animation variant; members play animation "run" = runID + 1.
    static inline constinit std::int32_t runID = 1;
    // Which variant of the final opponent is shown.
    static inline constinit std::int32_t skinBoyID = 0;
    // Skin of the crowd while the shop is off: the current level mod 9 once a Settings object exists.
    static inline constinit std::int32_t skinID = 4;
    // Steering sensitivity; divided by 40 once per process.
    static inline constinit float sens = 1.0f;
    static inline constinit float moveSpeed = 9.0f;
    static inline constinit float moveBoostSpeed = 15.0f;
    static inline constinit float boostTime = 2.0f;  // seconds
    // Fighters close in at attackSpeed * 2 units per second.
    static inline constinit float attackSpeed = 9.0f;
    // Scale step of the camera's follow distance and of the giant's growth.
    static inline constinit float scaleFactor = 0.25f;
    // Touch pixels to a 720-pixel-wide reference: 720 / screen width, set once per process.
    static inline constinit float mul = 0.f;
    // Skin shop and skin rewards on.
    static inline constinit bool shop = true;
    // Adventure map on.
    static inline constinit bool adventure = false;
    // The first level is the tutorial level.
    static inline constinit bool tut = false;
    // Read by the scenery randomiser.
    static inline constinit bool rand = true;
    // The once-per-process fitting has been done.
    static inline constinit bool once = false;

    // The reference width the touch scale maps to.
    static constexpr float referenceWidth = 720.f;

    // Fits the tuning to `currentLevel` and, on the first object of the process, to a screen
    // `screenWidthPixels` wide. A width of 0 or less (no screen known) leaves the touch scale at
    // the reference (mul = 1) with a warning, instead of an infinite scale.
    Settings(std::int32_t currentLevel, int screenWidthPixels);

    // A build may switch the adventure map on or off with the deployment setting "adventure"
    // ("on"/"off", also "true"/"false", "1"/"0"); without one, or with anything else, the table
    // default stays. Once per process, at start-up.
    static void ReadDeployment();
};
