#pragma once
// The settings screen (sound, haptics, privacy policy), the version label and the developer keys.
#include <vector>

#include "platform/resources.h"
#include "platform/scene_graph.h"
#include "ui_kit/button.h"

namespace StandardAssets {

class SettingsScript : public platform::Behaviour {
  public:
    enum class Option { Sound = 0, Haptic = 1, PrivacyPolicy = 2 };

    // The screen of one design variant: its root and the two toggles (styled buttons whose colour
    // and caption show the option).
    class Version {
      public:
        platform::Ref<platform::GameObject> settings;
        platform::Ref<ButtonScript> soundButton, hapticButton;
        static std::vector<platform::FieldInfo<Version>> bravadaFields() {
            return {platform::field("settings", &Version::settings),
                    platform::field("soundButton", &Version::soundButton),
                    platform::field("hapticButton", &Version::hapticButton)};
        }
    };

    Version settings;

    void OnEnable() override;
    // The settings buttons pass their Option; every press saves and redraws.
    void ChangeOption(int optionIndex);
    void RefreshButtons();
};

// "VERSION 0.1.0" on its own text whenever it is shown.
class VersionsText : public platform::Behaviour {
  public:
    void OnEnable() override;
};

// Keyboard shortcuts that drive the level flow; live only when the game was started with
// --dev-keys.
class DeveloperOnly : public platform::Behaviour {
  public:
    static inline platform::Ref<DeveloperOnly> scr;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    // F start, G win, H lose, J reload, X light the next stage point, Y add three stage points.
    void GamePhaseChanger();
    // Hides every interface image and text when the developer settings turn the interface off.
    void CheckUI();
};

}  // namespace StandardAssets
