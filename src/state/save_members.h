#pragma once
// The save record's members, one a line, in file order: the name in the file, its type (which
// fixes its .NET type and its JSON form), where the game keeps it, and its value in a fresh game.
//
// Everything that touches the save is a loop over this list: the record (state/data.h), its .NET
// layout, reader and writer (state/nrbf_*.cpp), save, load and the fresh state
// (state/save_mapping.cpp), bravada-save's JSON, and the tests' reset. Adding a member is one line
// here (and its home, where the game keeps it). Members keep their place: the order is the file's.
//
// The types: bool, std::int32_t, DateTime, BoolMap, StringMap, Int32Map, StringList (state/data.h).
#define BRAVADA_SAVE_MEMBERS(M)                                          \
    M(privacyPolicyAccepted, bool, Values::privacyPolicyAccepted, false) \
    M(currentLevel, std::int32_t, Values::currentLevel, 0)               \
    M(allLevels, std::int32_t, Values::allLevels, 0)                     \
    M(coins, std::int32_t, Values::coins, 0)                             \
    M(upgradeKick, std::int32_t, Values::upgradeKick, 0)                 \
    M(upgradeMoney, std::int32_t, Values::upgradeMoney, 0)               \
    M(maps, BoolMap, MapValue::maps, {})                                 \
    M(skins, BoolMap, ShopValues::skins, {})                             \
    M(select, StringMap, ShopValues::select, {})                         \
    M(preSelect, StringMap, ShopValues::preSelect, {})                   \
    M(watch, Int32Map, ShopValues::watch, {})                            \
    M(adventureWatched, StringList, Values::adventureWatched, {})        \
    M(dateTime, DateTime, RateUsValues::dateTime, DateTime::MinValue())  \
    M(rated, bool, RateUsValues::rated, false)                           \
    M(soundOn, bool, Values::soundOn, true)                              \
    M(hapticOn, bool, Values::hapticOn, true)                            \
    M(firstStart, bool, Values::firstStart, true)
