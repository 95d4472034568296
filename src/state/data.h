#pragma once
// The save record: one snapshot of everything that outlives the process, written whole to the
// save file. Its members come from the list in state/save_members.h, in file order.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/ordered_map.h"
#include "state/save_members.h"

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

// The kinds of collection a save member may be.
using BoolMap = OrderedMap<std::string, bool>;
using StringMap = OrderedMap<std::string, NullableString>;
using Int32Map = OrderedMap<std::string, std::int32_t>;
using StringList = std::vector<NullableString>;

// Every member starts as .NET's default (false, 0, empty, the minimum date), as a record .NET
// creates empty; a fresh game's values are the list's last column.
class Data {
  public:
#define BRAVADA_DATA_FIELD(name, type, home, fresh) type name{};
    BRAVADA_SAVE_MEMBERS(BRAVADA_DATA_FIELD)
#undef BRAVADA_DATA_FIELD

    bool operator==(const Data&) const = default;

    // visit(name, field) for each member in file order; `field` points to the member of Data.
    template <class Visit>
    static constexpr void ForEachMember(Visit&& visit) {
#define BRAVADA_VISIT_MEMBER(name, type, home, fresh) visit(std::string_view(#name), &Data::name);
        BRAVADA_SAVE_MEMBERS(BRAVADA_VISIT_MEMBER)
#undef BRAVADA_VISIT_MEMBER
    }
    // The record of a fresh game: every member at its value in the list's last column.
    static Data Fresh() {
        Data d;
#define BRAVADA_FRESH_MEMBER(name, type, home, fresh) d.name = []() -> type { return fresh; }();
        BRAVADA_SAVE_MEMBERS(BRAVADA_FRESH_MEMBER)
#undef BRAVADA_FRESH_MEMBER
        return d;
    }
    // The same, stopping at the first visit that returns false; then false.
    template <class Visit>
    static constexpr bool AllMembers(Visit&& visit) {
#define BRAVADA_VISIT_MEMBER(name, type, home, fresh) \
    if (!visit(std::string_view(#name), &Data::name)) return false;
        BRAVADA_SAVE_MEMBERS(BRAVADA_VISIT_MEMBER)
#undef BRAVADA_VISIT_MEMBER
        return true;
    }
};

}  // namespace StandardAssets
