#pragma once
// The save record: one snapshot of everything that outlives the process, written whole to the
// save file. Member order is file order; keep the two in step with src/state/nrbf.cpp.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/ordered_map.h"

namespace StandardAssets {

// .NET keeps the kind in the top two bits of a DateTime; 3 is a local time inside the repeated
// hour when daylight saving ends. We keep all four so a loaded date is written back unchanged.
enum class DateTimeKind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2, LocalAmbiguousDst = 3 };

// A .NET-style date and time: 100-nanosecond ticks since 0001-01-01 00:00:00, plus the kind.
struct DateTime {
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerDay = TicksPerSecond * 86'400;
    // 9999-12-31 23:59:59.9999999, the last tick .NET accepts.
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;

    std::int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;

    // The minimum date (year 1), which the rate-us prompt reads as "never shown".
    static constexpr DateTime MinValue() { return {}; }
    // The local wall-clock time, kind Local.
    static DateTime Now();
    // A calendar date and time; nullopt when a field is out of range.
    static std::optional<DateTime> FromCivil(int year, int month, int day, int hour, int minute, int second,
                                             std::int64_t subSecondTicks = 0,
                                             DateTimeKind kind = DateTimeKind::Unspecified);
    // "yyyy-MM-ddTHH:mm:ss.fffffff", with "Z" for a UTC time (no offset for local times: the
    // record does not carry one).
    std::string ToIsoString() const;
    // Reads what ToIsoString writes; the fraction may have 0 to 7 digits. A trailing "Z" gives
    // kind Utc, otherwise Unspecified.
    static std::optional<DateTime> FromIsoString(std::string_view text);

    bool valid() const { return ticks >= 0 && ticks <= MaxTicks; }
    auto operator<=>(const DateTime&) const = default;
};

const char* DateTimeKindName(DateTimeKind kind);
std::optional<DateTimeKind> DateTimeKindFromName(std::string_view name);

// .NET strings in the maps and the list may be null; nullopt keeps that through a load and save.
using NullableString = std::optional<std::string>;

class Data {
  public:
    bool privacyPolicyAccepted = false;
    std::int32_t currentLevel = 0;
    std::int32_t allLevels = 0;
    std::int32_t coins = 0;
    std::int32_t upgradeKick = 0;
    std::int32_t upgradeMoney = 0;
    OrderedMap<std::string, bool> maps;
    OrderedMap<std::string, bool> skins;
    OrderedMap<std::string, NullableString> select;
    OrderedMap<std::string, NullableString> preSelect;
    OrderedMap<std::string, std::int32_t> watch;
    std::vector<NullableString> adventureWatched;
    DateTime dateTime;
    bool rated = false;
    bool soundOn = false;
    bool hapticOn = false;
    bool firstStart = false;

    bool operator==(const Data&) const = default;
};

}  // namespace StandardAssets
