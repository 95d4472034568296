#pragma once
// The adventure map: islands unlocked by level count and played with their own level.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/ordered_map.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"

class MapScript : public platform::Behaviour {
public:
    // One island: the level it opens at, the skin its level rewards and the sky it is played under.
    class Map {
    public:
        std::string skinName;
        int level = 0;
        std::shared_ptr<platform::Material> skyBox;
        bool fog = false;
        platform::Color fogColor = platform::Color::white();
        static std::vector<platform::FieldInfo<Map>> bravadaFields() {
            return {platform::field("skinName", &Map::skinName), platform::field("level", &Map::level)};
        }
    };
    // Island name to finished; exists from program start.
    class MapValue {
    public:
        static inline StandardAssets::OrderedMap<std::string, bool> maps;
    };

    static inline bool levelActiv = false;        // an adventure level is being played
    static inline std::optional<Map> currentMap;  // which one
    static inline platform::Ref<MapScript> scr;
    std::vector<Map> map;  // the islands, in map order

    // The skin every character wears during an adventure level; null outside one.
    static const std::string* AdventureSkin() { return levelActiv && currentMap ? &currentMap->skinName : nullptr; }
};
