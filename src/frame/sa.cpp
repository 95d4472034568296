// The template's small shared services.
#include "frame/sa.h"

#include "frame/initialize.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/social.h"
#include "state/color_util.h"
#include "state/config.h"
#include "state/values.h"
#include "ui_kit/level_bar.h"
#include "ui_kit/stage_script.h"

namespace StandardAssets {

void SA::PlayHaptic(platform::HapticTypes type) {
    // Pulses closer together than the gate's interval are dropped, not queued.
    if (!Values::hapticAvailable || !Values::hapticOn || !Initialize::hapticReady) return;
    platform::services::haptics().PlayPulse(type);
    Initialize::hapticReady = false;
}

int SA::GetLevel() {
    return Values::currentLevel;
}

std::string SA::GetLevelText() {
    return Config::GameSettings::EndPanel::levelName + " " + std::to_string(Values::currentLevel + 1);
}

platform::Color SA::GetColor(platform::Color color, float alpha) {
    color.a = alpha;
    return color;
}

platform::Color SA::GetColor(float h, float s, float v, float alpha) {
    platform::Color c = HSVToRGB(h / 360.f, s / 100.f, v / 100.f);
    c.a = alpha / 100.f;
    return c;
}

void SA::SetFill(float fill) {
    Values::fillBar = fill;
    // The bar hides itself when it is created; the first progress shows it.
    if (LevelFillBar* bar = LevelFillBar::fillBar.get()) bar->gameObject()->SetActive(true);
}

void SA::Stages(int stagesCount) {
    if (StageScript* s = StageScript::scr.get())
        s->Initialize(stagesCount);
    else
        platform::log::error("SA: Stages needs the level bar's stage row in the scene");
}

void SA::ActivateNextStage() {
    if (StageScript* s = StageScript::scr.get())
        s->ActivateNextStage();
    else
        platform::log::error("SA: ActivateNextStage needs the level bar's stage row in the scene");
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
    if (eventType == EventType::FirstTimeStart) {
        social.LogAppEvent("FIRST", std::nullopt, {});
        return;
    }
    social.LogAppEvent("LevelCompleted", std::nullopt, {{"level", level}});
    platform::ParamValue completed;
    if (Values::levelCompleted) completed = *Values::levelCompleted;
    social.LogAppEvent("LevelData", 1.0f,
                       {{"level", level}, {"neededtime", Values::neededTime}, {"completed", completed}});
}

}  // namespace StandardAssets

#include "platform/render.h"

namespace StandardAssets {

float SA::CameraScale() {
    platform::Camera* cam = platform::Camera::main();
    const float aspect =
        cam ? cam->aspect()
            : static_cast<float>(platform::Screen::width()) / static_cast<float>(platform::Screen::height());
    const float r = std::floor(aspect * 10.f) / 10.f;
    if (r <= 0.5f)
        return (720.f / static_cast<float>(platform::Screen::width())) *
               static_cast<float>(platform::Screen::height()) / 1280.f;
    return 1.f;
}

}  // namespace StandardAssets

#include "frame/game_script.h"
#include "level_end/end_script.h"
#include "run/tutorial_script.h"
#include "services/analytics_script.h"

namespace StandardAssets {

void SA::StartGame() {
    if (TutorialScript* t = TutorialScript::scr.get()) t->StartTutorial(TutorialScript::Tutorial::None);
    AnalyticsScript::level_start();  // raises allLevels and saves
    if (GameScript* g = GameScript::scr.get()) g->StartGame();
    if (EndScript* e = EndScript::scr.get()) e->SetUp();
    Hide::CheckFirstStart();
    Hide::isGame = true;
}

void SA::End(bool levelWin, float delay) {
    Hide::isGame = false;
    Values::levelCompleted = levelWin;
    if (GameScript* g = GameScript::scr.get()) g->End(delay);
    SendEvents(EventType::LevelFinish, 0);
}

}  // namespace StandardAssets
