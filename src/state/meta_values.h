#pragma once
// The meta-game's persistent values: the four skin maps, the finished islands and the rate-us
// record. Their screens (the shop, the map, the rate-us prompt) read and write them under their
// own names (ShopScript::ShopValues, MapScript::MapValue, RateUsScript::dateTime); they live here
// so that the save maps them without knowing any screen. They exist from program start, so a save
// never finds them missing, and start as the save's list (state/save_members.h) gives them.
#include <cstdint>
#include <string>

#include "state/data.h"
#include "state/ordered_map.h"

// The skin maps: category to owned, chosen and pre-chosen skin, adverts watched per skin.
// select["Skin"] is the skin the crowd wears.
class ShopValues {
  public:
    static inline StandardAssets::OrderedMap<std::string, bool> skins;
    static inline StandardAssets::OrderedMap<std::string, StandardAssets::NullableString> select;
    static inline StandardAssets::OrderedMap<std::string, StandardAssets::NullableString> preSelect;
    static inline StandardAssets::OrderedMap<std::string, std::int32_t> watch;
};

// Island name to finished; and, not saved, whether an island's level is being played.
class MapValue {
  public:
    static inline StandardAssets::OrderedMap<std::string, bool> maps;
    static inline bool levelActiv = false;
    // The island being played, as the player reads it; what the level texts say while levelActiv.
    static inline std::string islandName;
};

// When the rate-us prompt last showed, and whether the player has rated.
class RateUsValues {
  public:
    static inline StandardAssets::DateTime dateTime;
    static inline bool rated;
};
