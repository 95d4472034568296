#pragma once
// The template's built-in configuration: one nested class per table, every value a static field.
//
// When the defaults are in place: every field that is not a string is constant-initialised (the
// `constinit` fields below; the compiler rejects a default that would need code to run), so it
// holds its default from program load, before any static initialiser of any file runs. The
// design preset (`DesignVersion`) is a set of compile-time constants, and the tables that copy it
// (`DesignSettings`, `AnimationSettings`) copy those constants, so the preset is always "first";
// changing the preset takes effect with the next build, as a new process would see it.
//
// String fields are initialised by code before main. As inline variables they are initialised
// before any static variable defined after this header is included, so even a static initialiser
// that reads them is safe, provided its file includes this header first (which reading them needs).
//
// The account values (attribution key, store id, privacy-policy address) are deployment settings
// (see platform/app_settings.h), so they are accessors rather than fields: the app settings read
// them on first use and keep them for the rest of the process. Never log them.
//
// Nothing writes a Config field after start-up; tests and developer tools may.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "state/color_util.h"
#include "state/design_enums.h"

namespace StandardAssets {

class Config {
  public:
    Config() = delete;

    // Application settings.
    class Settings {
      public:
        static inline std::string gameTitle = "BRAVADA";
        static inline constinit bool multiTouchEnabled = false;
        // Appended to the persistent data folder.
        static inline std::string saveDataFileName = "/data001.dat";
        // The attribution SDK's developer key (setting "attributionKey").
        static std::string attributionKey();
        static inline std::string attributionAppID;  // no second attribution id
        // Social SDK events on or off.
        static inline constinit bool logEvents = true;
        // The store's application id (setting "appID").
        static std::string appID();
        static inline std::string analyticsKey = "";
        static inline constinit std::uint32_t analyticsSessionTime = 300;
    };

    class GameSettings {
      public:
        static inline std::string startCondition = "TAP TO START";
        static inline constinit bool startConditionActive = true;
        // Whether the coin bar is shown.
        static inline constinit bool coinOn = true;
        // Minimum spacing of haptic pulses, seconds.
        static inline constinit float hapticTime = 0.05f;

        // Texts and colours of the level bar.
        class EndPanel {
          public:
            static inline std::string levelName = "LEVEL";
            static inline std::string levelNameBonus = "BONUS";
            static inline std::string endBarTextWin = "COMPLETED!";
            static inline std::string endBarTextLose = "FAILED";
            static inline std::string endBarTextBonus = "BONUS";
            static inline constinit UIColors levelEndBarColorWin = UIColors::purple;
            static inline constinit UIColors levelEndBarColorLose = UIColors::grey;
            static inline constinit UIColors levelEndBarColorBonus = UIColors::gold;
        };
    };

    // The design preset. DesignSettings and AnimationSettings start as copies of it.
    class DesignVersion {
      public:
        static constexpr Version version = Version::game;
        static constexpr UIShapeDesign uiShapeDesign = UIShapeDesign::round;
        static constexpr UIColorDesign uiColorDesign = UIColorDesign::inner;
        static constexpr UIDesignOutline uiOutline = UIDesignOutline::colored;
        static constexpr UIFont uiFont = UIFont::Valken;
        // 220 degrees, full saturation, value 32.5 %.
        static constexpr platform::Color transparentColor = HSVDegreesToRGB(220.f, 1.f, 0.325f, 1.f);
        static constexpr UIEndPanelDesign uiEndPanelDesign = UIEndPanelDesign::bar;
        static constexpr StagePointDesign stagePointDesign = StagePointDesign::round;
        static constexpr bool animationPopupListActive = true;
        static constexpr AnimationStyle animationStyle = AnimationStyle::Popup;
        static constexpr BackgroundColor backgroundColor = BackgroundColor::drittel;
        static constexpr bool textShadow = false;
        static constexpr float buttonScaling = 1.f;
        static constexpr float sideScaling = 0.f;
        static constexpr bool buttonBackground = true;
    };

    // The design in force, read by the UI kit.
    class DesignSettings {
      public:
        // Selects the variant of each screen; `game` is the only one.
        static inline constinit Version version = DesignVersion::version;
        static inline constinit UIShapeDesign uiShapeDesign = DesignVersion::uiShapeDesign;
        static inline constinit UIColorDesign uiColorDesign = DesignVersion::uiColorDesign;
        static inline constinit UIDesignOutline uiOutline = DesignVersion::uiOutline;
        // Used when uiOutline is `custom`: hue 1 (a full turn), saturation 1, value 1, i.e. red.
        static inline constinit platform::Color customUIOutlineColor = HSVToRGB(1.f, 1.f, 1.f);
        static inline constinit UIFont uiFont = DesignVersion::uiFont;
        static inline constinit platform::Color transparentColor = DesignVersion::transparentColor;
        static inline constinit float transparentAlpha = 0.5f;
        static inline constinit UIEndPanelDesign uiEndPanelDesign = DesignVersion::uiEndPanelDesign;
        static inline constinit StagePointDesign stagePointDesign = DesignVersion::stagePointDesign;
        static inline constinit bool ui3DDesign = false;
        static inline constinit BackgroundColor backgroundColor = DesignVersion::backgroundColor;
        static inline constinit bool textShadow = DesignVersion::textShadow;
        // Drop-shadow offset in canvas units.
        static inline constinit platform::Vector2 shadowOffset{1.5f, -3.f};
        static inline constinit float buttonScaling = DesignVersion::buttonScaling;
        static inline constinit float sideScaling = DesignVersion::sideScaling;
        static inline constinit bool buttonBackground = DesignVersion::buttonBackground;

        class Colors {
          public:
            // 220 degrees, full saturation, value 50 %, alpha 0.375.
            static inline constinit platform::Color shadowColor = HSVDegreesToRGB(220.f, 1.f, 0.5f, 0.375f);
        };
    };

    class AnimationSettings {
      public:
        // Group reveal of panels.
        static inline constinit bool animationPopupListActive = DesignVersion::animationPopupListActive;
        // Single-item pop.
        static inline constinit AnimationStyle animationStyle = DesignVersion::animationStyle;
        static inline constinit float popupListSpeed = 0.1f;
        static inline constinit float popupSpeed = 7.5f;
        static inline constinit float animationPopupScaleUp = 1.1f;
        // Button press squash.
        static inline constinit float animationPopupScaleDown = 0.875f;
        static inline constinit bool animationFadeInOn = true;
        static inline constinit float fadeInSpeed = 5.f;
        // Scene fade, alpha units per second.
        static inline constinit float fadeSceneSpeed = 3.75f;
    };

    // Applied at every start-up pass.
    class LightSettings {
      public:
        // How the scene's ambient light is given; the start-up code hands it to the renderer.
        enum class AmbientMode : std::int32_t {
            Skybox = 0,    // from the sky
            Gradient = 1,  // sky, equator and ground colours
            Flat = 2,      // one ambient colour
        };
        static inline constinit platform::Color ambientLight{0.5f, 0.5f, 0.5f, 1.f};
        static inline constinit AmbientMode ambientMode = AmbientMode::Flat;
        static inline constinit bool searchAllLightsInScene = false;
        static inline constinit platform::Color lightColor{1.f, 1.f, 1.f, 1.f};
        static inline constinit float shadowStrength = 0.75f;
        static inline constinit float shadowNormalBias = 0.f;
        static inline constinit float shadowBias = 0.f;
        static inline constinit float shadowNearPlane = 0.1f;
    };

    class QualitySettings {
      public:
        static inline constinit std::int32_t vSyncCount = 0;  // no vertical sync
        static inline constinit std::int32_t targetFrameRate = 60;
        // The physics step (1/60 s); the fight's slow motion restores it too.
        static inline constinit float fixedDeltaTime = 0.016666668f;
        // Devices with less memory (megabytes) run at low quality.
        static inline constinit std::int32_t systemMemorySize = 3000;
    };

    class MarketingSettings {
      public:
        static inline constinit bool requestStoreReview = false;
        static inline constinit std::int32_t requestStoreReviewAfterLevel = 5;
        static inline std::vector<std::string> localNotification{"17:35", "19:35"};
        // The privacy-policy web address (setting "privacyPolicyURL").
        static std::string privacyPolicyURL();
        static inline constinit bool showPrivacyPolicy = false;
        static inline std::string privacyPolicyTitle = "Important";
        static inline std::string privacyPolicyContent = "By choosing OK, I agree with the Terms of Use.";
        static inline std::string privacyPolicyPositive = "OK";
        static inline std::string privacyPolicyNeutral = "Terms of Use";
    };

    class Developer {
      public:
        // When false, the developer tool may hide every interface image and text.
        static inline constinit bool uiActive = true;
    };
};

}  // namespace StandardAssets
