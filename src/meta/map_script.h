#pragma once
// The adventure map: islands unlocked by level count and played with their own level.
#include <string>

#include "frame/ordered_map.h"
#include "platform/scene_graph.h"

class MapScript : public platform::Behaviour {
public:
    // Island name to finished; exists from program start.
    class MapValue {
    public:
        static inline StandardAssets::OrderedMap<std::string, bool> maps;
    };

    static inline bool levelActiv = false;  // an adventure level is being played
    static inline platform::Ref<MapScript> scr;
};
