// The template's small shared services.
#include "state/sa.h"

#include <cmath>

#include "platform/audio.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/social.h"
#include "state/color_util.h"
#include "state/config.h"
#include "state/meta_values.h"
#include "state/saturate.h"
#include "state/values.h"

namespace StandardAssets {

void SA::PlayHaptic(platform::HapticTypes type) {
    // Pulses closer together than the gate's interval are dropped, not queued.
    if (!Values::hapticAvailable || !Values::hapticOn || !Hide::hapticReady) return;
    platform::services::haptics().PlayPulse(type);
    // Closes the gate behind this pulse: later calls return early until hapticReady is set true
    // again.
    Hide::hapticReady = false;
}

int SA::GetLevel() {
    return Values::currentLevel;
}

std::string SA::GetLevelText() {
    // An island is no level of the count: it goes by its name.
    if (MapValue::levelActiv && !MapValue::islandName.empty()) return MapValue::islandName;
    // The number shown is one above the stored level, so currentLevel 4 reads as 5.
    return Config::GameSettings::EndPanel::levelName + " " +
           std::to_string(Saturate::Add(Values::currentLevel, 1));
}

// Works on its own copy, so the caller's colour keeps its alpha; alpha is stored as given, not as
// a percentage.
platform::Color SA::GetColor(platform::Color color, float alpha) {
    color.a = alpha;
    return color;
}

// Takes hue in degrees and the rest in percent: (180, 50, 100, 50) converts HSV 0.5, 0.5, 1 and
// sets alpha 0.5.
platform::Color SA::GetColor(float h, float s, float v, float alpha) {
    platform::Color c = HSVToRGB(h / 360.f, s / 100.f, v / 100.f);
    c.a = alpha / 100.f;
    return c;
}

void SA::PlaySound(std::string_view effect) {
    // The option is the master mute; keep the two in step whoever wrote the option (the save, a test).
    if (platform::audio::muted() == Values::soundOn) platform::audio::SetMuted(!Values::soundOn);
    if (Values::soundOn) platform::audio::Play(effect);
}

void SA::Hide::OpenPrivacyPolicy() {
    platform::Device::OpenURL(Config::MarketingSettings::privacyPolicyURL());
}

void SA::SendEvents(EventType eventType, int level) {
    if (!Config::Settings::logEvents) {
        platform::log::error("Events sind ausgeschaltet. In Config.Settings logEvents true setzen.");
        return;
    }
    auto& social = platform::services::social();
    // The first start ignores level; every other event type falls through to the two level events
    // below.
    if (eventType == EventType::FirstTimeStart) {
        social.LogAppEvent("FIRST", std::nullopt, {});
        return;
    }
    social.LogAppEvent("LevelCompleted", std::nullopt, {{"level", level}});
    // Stays default-constructed when levelCompleted is empty, so the "completed" key is sent
    // either way.
    platform::ParamValue completed;
    if (Values::levelCompleted) completed = *Values::levelCompleted;
    social.LogAppEvent("LevelData", 1.0f,
                       {{"level", level}, {"neededtime", Values::neededTime}, {"completed", completed}});
}

float SA::CameraScale() {
    platform::Camera* cam = platform::Camera::main();
    const float aspect =
        cam ? cam->aspect()
            : static_cast<float>(platform::Screen::width()) / static_cast<float>(platform::Screen::height());
    // Rounds down to one decimal, so 1080x1920 (0.5625) becomes 0.5 and takes the narrow branch,
    // as do ratios up to about 0.6.
    const float r = std::floor(aspect * 10.f) / 10.f;
    // Equals 0.5625 divided by the screen's own ratio: 1080x1920 gives 1, the taller 1080x2160
    // gives 1.125.
    if (r <= 0.5f)
        return (720.f / static_cast<float>(platform::Screen::width())) *
               static_cast<float>(platform::Screen::height()) / 1280.f;
    return 1.f;
}

}  // namespace StandardAssets
