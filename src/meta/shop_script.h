#pragma once
// The shop: the skin catalogue and the four persistent skin maps.
#include <cstdint>
#include <string>

#include "frame/data.h"
#include "frame/ordered_map.h"
#include "platform/scene_graph.h"

class ShopScript : public platform::Behaviour {
public:
    // The persistent skin maps; select["Skin"] is the skin the crowd wears. They exist from
    // program start, so a save never finds them missing.
    class ShopValues {
    public:
        static inline StandardAssets::OrderedMap<std::string, bool> skins;
        static inline StandardAssets::OrderedMap<std::string, StandardAssets::NullableString> select;
        static inline StandardAssets::OrderedMap<std::string, StandardAssets::NullableString> preSelect;
        static inline StandardAssets::OrderedMap<std::string, std::int32_t> watch;
    };

    static inline platform::Ref<ShopScript> scr;
};
