#pragma once
// The design choices of the UI kit. Values are fixed (they are stored as 32-bit integers and named
// by content files), so new members go at the end.
#include <cstdint>

namespace StandardAssets {

// Which six-colour palette a styled element uses.
enum class UIColors : std::int32_t {
    blue = 0,
    gold = 1,
    green = 2,
    red = 3,
    purple = 4,
    orange = 5,
    pink = 6,
    grey = 7,
    dark = 8
};

// Corner radii of buttons and bars.
enum class UIShapeDesign : std::int32_t { round = 0, rounded = 1, edge = 2 };

// Layer layout of buttons and level bars.
enum class UIColorDesign : std::int32_t { mono = 0, inner = 1, outer = 2 };

// What replaces palette entry 0 (the outline).
enum class UIDesignOutline : std::int32_t {
    white = 0,
    colored = 1,
    black = 2,
    green = 3,
    red = 4,
    blue = 5,
    gold = 6,
    custom = 7,
    bluegrey = 8
};

// Button effect.
enum class UIVFX : std::int32_t { none = 0, gloss = 1, glow = 2 };

enum class UIButtonSize : std::int32_t {
    XSmall = 0,
    Small = 1,
    Medium = 2,
    Large = 3,
    Round = 4,
    SmallIcon = 5
};

enum class UIButtonHeight : std::int32_t { def = 0, big = 1, biggest = 2 };

enum class UIFont : std::int32_t { Heavitas = 0, Valken = 1, Tommy = 2, Titan = 3, Sans = 4, Baloo = 5 };

enum class UIIcon : std::int32_t {
    Lock = 0,
    Ad = 1,
    Shop = 2,
    Settings = 3,
    Sound = 4,
    Haptic = 5,
    Back = 6,
    Restart = 7,
    Alert = 8,
    x = 9,
    Timer = 10,
    None = 11
};

// Drop shadow on or off.
enum class UIShadow : std::int32_t { ShadowEnabled = 0, None = 1 };

// The design version; `game` is the only one and picks the `game` variant of every screen.
enum class Version : std::int32_t { game = 0 };

// Background gradient layout.
enum class BackgroundColor : std::int32_t { linear = 0, drittel = 1 };

// How single items pop in.
enum class AnimationStyle : std::int32_t { Fade = 0, Popup = 1, PopupUpOnly = 2 };

// End-of-level bar variant.
enum class UIEndPanelDesign : std::int32_t { round = 0, bar = 1, without = 2 };

// Which text and colour the end-of-level bar shows.
enum class EndOutcome : std::int32_t { Win = 0, Lose = 1, Bonus = 2 };

// Look of the level bar's stage points.
enum class StagePointDesign : std::int32_t { round = 0, diagonal = 1 };

}  // namespace StandardAssets
