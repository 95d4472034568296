/*
 * Runs the settings panel, the version label and the developer keys. A panel button calls
 * ChangeOption with an index; it flips the flag in Values, saves, and redraws both toggles from
 * Values, which is the only place their state is kept. DeveloperOnly lets one live instance turn
 * key presses into level starts, ends, reloads and stage changes through SA.
 */
#include "frame/settings_script.h"

#include "frame/flow.h"
#include "platform/audio.h"
#include "platform/canvas.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "state/config.h"
#include "state/sa.h"
#include "state/values.h"
#include "ui_kit/level_bar.h"

using platform::GameObject;

namespace StandardAssets {

BRAVADA_COMPONENT_NAMED(SettingsScript, "SettingsScript",
                        platform::field("settings", &SettingsScript::settings),
                        platform::operation("ChangeOption", &SettingsScript::ChangeOption));
BRAVADA_COMPONENT_NAMED(VersionsText, "VersionsText");
BRAVADA_COMPONENT_NAMED(DeveloperOnly, "DeveloperOnly",
                        platform::operation("CheckUI", &DeveloperOnly::CheckUI));

namespace {
// Init comes last so that the button is set up with the new colour and text. A toggle that is not
// assigned is skipped.
void drawToggle(ButtonScript* toggle, bool on) {
    if (!toggle) return;
    toggle->button.uiColor = on ? UIColors::green : UIColors::red;
    toggle->button.text = on ? "ON" : "OFF";
    toggle->Init();
}
}  // namespace

void SettingsScript::OnEnable() {
    if (Config::DesignSettings::version != StandardAssets::Version::game) return;
    if (GameObject* s = settings.settings.get()) s->SetActive(true);
    RefreshButtons();
}

void SettingsScript::RefreshButtons() {
    if (Config::DesignSettings::version != StandardAssets::Version::game) return;
    drawToggle(settings.soundButton.get(), Values::soundOn);
    drawToggle(settings.hapticButton.get(), Values::hapticOn);
}

// The index comes from the scene's button and must match the order of Option. An index without a
// case changes no flag, but the save and redraw below still run.
void SettingsScript::ChangeOption(int optionIndex) {
    switch (static_cast<Option>(optionIndex)) {
        case Option::PrivacyPolicy:
            SA::Hide::OpenPrivacyPolicy();
            break;
        case Option::Haptic:
            Values::hapticOn = !Values::hapticOn;
            break;
        case Option::Sound:
            Values::soundOn = !Values::soundOn;
            // SetMuted takes the opposite of soundOn, so it has to follow the flip above.
            platform::audio::SetMuted(!Values::soundOn);  // at once, even for an effect still sounding
            break;
        default:
            break;
    }
    SA::Hide::Save();
    RefreshButtons();
}

void VersionsText::OnEnable() {
    if (auto* t = GetComponent<platform::Text>())
        t->text = "VERSION " + platform::Device::applicationVersion();
}

// The first live instance wins. A second one switches itself off, since two would each react to
// the same key press and, for example, add stages twice.
void DeveloperOnly::Awake() {
    if (DeveloperOnly* live = scr.get(); live && live != this) {
        setEnabled(false);
        return;
    }
    scr = this;
}

// A switched-off duplicate also passes here and must not unregister the live instance.
void DeveloperOnly::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
}

void DeveloperOnly::Update() {
    if (platform::Input::developerKeys()) GamePhaseChanger();
}

void DeveloperOnly::GamePhaseChanger() {
    using platform::Input;
    // Start only from the menu and end only a running level: a second win would count a level twice.
    if (Input::GetKeyDown("f") && !SA::Hide::isGame) SA::StartGame();
    // SA::End clears isGame at once, so g and h pressed in the same frame end the level only once,
    // as a win.
    if (Input::GetKeyDown("g") && SA::Hide::isGame) SA::End(true, 0.f);
    if (Input::GetKeyDown("h") && SA::Hide::isGame) SA::End(false, 0.f);
    // Needs no running level: it reloads the active scene through the fade from any state.
    if (Input::GetKeyDown("j")) SA::LoadScene(-1);
    if (Input::GetKeyDown("x")) {
        SA::ActivateNextStage();
        platform::log::info("X");
    }
    if (Input::GetKeyDown("y")) {
        SA::Stages(3);
        platform::log::info("Y");
    }
}

// Disables the components, not their objects, so scripts on them go on running. It is a single
// pass: StartCondition::Start, for one, enables its text and image again if it runs later.
void DeveloperOnly::CheckUI() {
    if (Config::Developer::uiActive) return;
    for (platform::Image* i : platform::FindObjectsOfType<platform::Image>(true)) i->setEnabled(false);
    for (platform::Text* t : platform::FindObjectsOfType<platform::Text>(true)) t->setEnabled(false);
}

}  // namespace StandardAssets
