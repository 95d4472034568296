#include "state/design_enums.h"

#include "platform/resources.h"

// Content files name the design choices; names are listed in value order.
BRAVADA_ENUM(StandardAssets::UIColors, "blue", "gold", "green", "red", "purple", "orange", "pink", "grey",
             "dark")
BRAVADA_ENUM(StandardAssets::UIShapeDesign, "round", "rounded", "edge")
BRAVADA_ENUM(StandardAssets::UIColorDesign, "mono", "inner", "outer")
BRAVADA_ENUM(StandardAssets::UIDesignOutline, "white", "colored", "black", "green", "red", "blue", "gold",
             "custom", "bluegrey")
BRAVADA_ENUM(StandardAssets::UIVFX, "none", "gloss", "glow")
BRAVADA_ENUM(StandardAssets::UIButtonSize, "XSmall", "Small", "Medium", "Large", "Round", "SmallIcon")
BRAVADA_ENUM(StandardAssets::UIButtonHeight, "def", "big", "biggest")
BRAVADA_ENUM(StandardAssets::UIFont, "Heavitas", "Valken", "Tommy", "Titan", "Sans", "Baloo")
BRAVADA_ENUM(StandardAssets::UIIcon, "Lock", "Ad", "Shop", "Settings", "Sound", "Haptic", "Back", "Restart",
             "Alert", "x", "Timer", "None")
BRAVADA_ENUM(StandardAssets::UIShadow, "ShadowEnabled", "None")
BRAVADA_ENUM(StandardAssets::Version, "game")
BRAVADA_ENUM(StandardAssets::BackgroundColor, "linear", "drittel")
BRAVADA_ENUM(StandardAssets::AnimationStyle, "Fade", "Popup", "PopupUpOnly")
BRAVADA_ENUM(StandardAssets::UIEndPanelDesign, "round", "bar", "without")
BRAVADA_ENUM(StandardAssets::EndOutcome, "Win", "Lose", "Bonus")
BRAVADA_ENUM(StandardAssets::StagePointDesign, "round", "diagonal")
