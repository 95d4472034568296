#pragma once
// Progress events for the analytics SDK, and the level clock they report.
#include <string>

#include "platform/analytics.h"
#include "platform/scene_graph.h"

class AnalyticsScript : public platform::Behaviour {
  public:
    static inline float t = 0.f;  // seconds of the current level, real time
    // Cycle length for numbering levels: the shipped levels, so a level keeps its number on every
    // loop (the game wraps back to the first level after the last).
    static inline int levelCount = 20;
    // Reported as "continue" with "level_finish" (the ad layer's AdsScript::cout).
    static inline int continues = 0;
    static inline platform::Ref<AnalyticsScript> scr;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    static void level_start();
    static void level_finish(const std::string& result);
    static void skin_unlock(const std::string& category, const std::string& page, const std::string& skin,
                            const std::string& type);
    // The prompt's reason for showing, and the stars chosen (0 for none).
    static void rate_us(const std::string& reason, int rating);
    static void video_ads_available(const std::string& str, const std::string& result,
                                    const std::string& placement);
    static void video_ads_started(const std::string& str, const std::string& result,
                                  const std::string& placement);
    static void video_ads_watch(const std::string& str, const std::string& result,
                                const std::string& placement);
    // Writes the event and its parameters to the developer log.
    static void DubugValues(const std::string& message, const platform::ParamMap& parameters);
};
