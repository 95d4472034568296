#pragma once
// The rate-us prompt's persistent memory and its once-per-win flag.
#include <string>

#include "frame/data.h"
#include "platform/scene_graph.h"

class RateUsScript : public platform::Behaviour {
public:
    static inline StandardAssets::DateTime dateTime = StandardAssets::DateTime::MinValue();  // last shown
    static inline bool rated = false;
    static inline bool winOnce = false;
    static inline platform::Ref<RateUsScript> scr;
    std::string reason;  // why the prompt shows: "new_player" or "after_24h"
};
