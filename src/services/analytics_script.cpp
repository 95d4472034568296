/*
 * Turns game moments into named analytics events. The public event methods build a parameter map
 * and pass it to send, directly or through adEvent, which logs it, saves the game if asked,
 * reports it and has the SDK send at once. The registered instance adds the play clock t, which
 * Update advances and level_finish reports and zeroes.
 */
#include "services/analytics_script.h"

#include <algorithm>
#include <cctype>

#include "platform/device.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "state/meta_values.h"
#include "state/sa.h"
#include "state/saturate.h"
#include "state/values.h"

namespace SA = StandardAssets::SA;
using StandardAssets::Values;

BRAVADA_COMPONENT(AnalyticsScript);

namespace {
std::string lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes beyond ASCII have where char is signed.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

void send(const std::string& name, const platform::ParamMap& params, bool save) {
    AnalyticsScript::DubugValues(name, params);
    // Level, skin and rating events save first; advert events pass false and skip it.
    if (save) SA::Hide::Save();
    auto& sdk = platform::services::analytics();
    sdk.ReportEvent(name, params);
    sdk.SendEventsImmediately();
}

const char* levelType() {
    return MapValue::levelActiv ? "adventure" : "normal";
}

// Levels are numbered in cycles of levelCount: the 21st level is number 1 of loop 2.
int levelNumber(int L) {
    // L counts from 0. With 20 levels to a cycle, the 21st level is L = 20, giving 20 % 20 + 1 = 1
    // here and 20 / 20 + 1 = 2 in levelLoop.
    return L % AnalyticsScript::levelCount + 1;  // at most levelCount
}
int levelLoop(int L) {
    return StandardAssets::Saturate::Add(L / AnalyticsScript::levelCount, 1);
}

void adEvent(const char* name, const std::string& str, const std::string& result,
             const std::string& placement) {
    // Any kind of connection counts as online, and the result is sent as text.
    const bool online =
        platform::Device::internetReachability() != platform::NetworkReachability::NotReachable;
    send(name,
         {{"ad_type", lower(str)},
          {"placement", lower(placement)},
          {"result", lower(result)},
          {"connection", std::string(online ? "true" : "false")}},
         false);
}
}  // namespace

void AnalyticsScript::Awake() {
    // One per process: the copy that comes with a reloaded scene steps aside, leaving whatever else
    // shares its object running.
    if (scr && scr.get() != this) {
        setEnabled(false);
        return;
    }
    scr = this;
    platform::DontDestroyOnLoad(gameObject());
}

void AnalyticsScript::OnDestroy() {
    // A copy that stepped aside must not unregister the running instance.
    if (scr.get() == this) scr = nullptr;
}

void AnalyticsScript::Update() {
    if (scr.get() != this) return;
    // The clock starts with play and, once above zero, runs on even if isGame drops, until
    // level_finish zeroes it. Unscaled time, so slowed or paused stretches count in full.
    if (SA::Hide::isGame || t != 0.f) t += platform::Time::unscaledDeltaTime();
}

void AnalyticsScript::DubugValues(const std::string& message, const platform::ParamMap& parameters) {
    std::string text = message + "\n";
    for (auto& [k, v] : parameters) text += k + " = " + platform::ParamText(v) + "\n";
    platform::log::info(text);
}

void AnalyticsScript::level_start() {
    const int L = Values::currentLevel;
    // Raised before the event is built, so the first level started from a count of 0 reports 1;
    // level_finish then repeats the same count.
    Values::allLevels = StandardAssets::Saturate::Add(Values::allLevels, 1);
    send("level_start",
         {{"level_number", levelNumber(L)},
          {"level_name", levelNumber(L)},
          {"level_count", Values::allLevels},
          {"level_loop", levelLoop(L)},
          {"level_random", 0},
          {"level_type", std::string(levelType())}},
         true);
}

void AnalyticsScript::level_finish(const std::string& result) {
    // A win expects currentLevel to have moved on already, so one is taken off: the level started
    // at 4 is won with currentLevel 5, and both events report number 5. Other results use the
    // value as it stands.
    const int L =
        result == "win" ? StandardAssets::Saturate::Sub(Values::currentLevel, 1) : Values::currentLevel;
    const int seconds = static_cast<int>(t);  // truncated towards zero
    // Zeroed here so the next level's time starts afresh; the seconds were taken just above.
    t = 0.f;
    send("level_finish",
         {{"level_number", levelNumber(L)},
          {"level_name", levelNumber(L)},
          {"level_random", 0},
          {"level_loop", levelLoop(L)},
          {"level_count", Values::allLevels},
          {"level_type", std::string(levelType())},
          {"result", result},
          {"time", seconds},
          {"continue", continues}},
         true);
}

void AnalyticsScript::skin_unlock(const std::string& category, const std::string& page,
                                  const std::string& skin, const std::string& type) {
    // The page goes out as the rarity and the category as the skin type.
    send("skin_unlock",
         {{"skin_type", lower(category)},
          {"skin_name", lower(skin)},
          {"skin_rarity", lower(page)},
          {"unlock_type", lower(type)}},
         true);
}

void AnalyticsScript::rate_us(const std::string& reason, int rating) {
    // The rating is sent as text, unlike the numbers in the level events.
    send("rate_us", {{"show_reason", lower(reason)}, {"rate_result", std::to_string(rating)}}, true);
}

void AnalyticsScript::video_ads_available(const std::string& str, const std::string& result,
                                          const std::string& placement) {
    // The three advert reports differ only in event name; adEvent lowercases their values and adds
    // the connection state.
    adEvent("video_ads_available", str, result, placement);
}
void AnalyticsScript::video_ads_started(const std::string& str, const std::string& result,
                                        const std::string& placement) {
    adEvent("video_ads_started", str, result, placement);
}
void AnalyticsScript::video_ads_watch(const std::string& str, const std::string& result,
                                      const std::string& placement) {
    adEvent("video_ads_watch", str, result, placement);
}
