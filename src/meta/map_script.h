#pragma once
// The adventure map: islands unlocked by level count and played with their own level.
#include <memory>
#include <string>
#include <vector>

#include "frame/ordered_map.h"
#include "platform/render.h"
#include "platform/scene_graph.h"

class MapScript : public platform::Behaviour {
public:
    // Island name to finished; exists from program start.
    class MapValue {
    public:
        static inline StandardAssets::OrderedMap<std::string, bool> maps;
    };

    // One island: the reward skin that names it and the sky its level is played under.
    class Map {
    public:
        std::string skinName;
        std::shared_ptr<platform::Material> skyBox;
        bool fog = false;
        platform::Color fogColor = platform::Color::white();
    };

    static inline bool levelActiv = false;  // an adventure level is being played
    static Map currentMap;                  // the island being played while levelActiv
    static inline platform::Ref<MapScript> scr;

    std::vector<Map> map;  // the islands, in map order
};

inline MapScript::Map MapScript::currentMap;
