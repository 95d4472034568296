#pragma once
// Save records the save-file tests share.
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/data.h"

namespace save_samples {

using StandardAssets::Data;
using StandardAssets::DateTime;
using StandardAssets::DateTimeKind;
using StandardAssets::NullableString;
using StandardAssets::OrderedMap;

// Every member set away from its default, with the awkward cases together: null strings, a
// string shared between maps and the list, non-ASCII and escaped characters, extreme integers.
inline Data Full() {
    Data d;
    d.privacyPolicyAccepted = true;
    d.currentLevel = 41;
    d.allLevels = 97;
    d.coins = 2'147'483'647;
    d.upgradeKick = 7;
    d.upgradeMoney = -2'147'483'647 - 1;
    d.maps.insert("Island3", true);
    d.maps.insert("Island1", false);
    d.maps.insert("Island2", true);
    for (const char* s : {"Default", "Ninja", "Pirate", "Knight", "Ниндзя", ""})
        d.skins.insert(s, std::string(s).size() % 2 == 0);
    d.select.insert("Skin", "Ninja");
    d.select.insert("Hat", std::nullopt);
    d.preSelect.insert("Skin", std::nullopt);
    d.preSelect.insert("Hat", "Pirate");
    d.watch.insert("Knight", 3);
    d.watch.insert("Pirate", -1);
    d.adventureWatched = {
        "Island2", std::nullopt, "Island1", "Island2", "tab\tquote\"back\\slash", std::string(300, 'x')};
    d.dateTime = *DateTime::FromCivil(2024, 2, 29, 23, 59, 58, 1'234'567, DateTimeKind::Utc);
    d.rated = true;
    d.soundOn = true;
    d.hapticOn = false;
    d.firstStart = true;
    return d;
}

// A late-game save: 60 skins, 10 islands, 10 watched islands.
inline Data Big() {
    Data d;
    d.currentLevel = 250;
    d.allLevels = 400;
    d.coins = 98'765;
    d.soundOn = d.hapticOn = true;
    for (int i = 0; i < 60; ++i) d.skins.insert("Skin" + std::to_string(i), i % 3 == 0);
    for (int i = 0; i < 10; ++i) d.maps.insert("Island" + std::to_string(i), i % 2 == 0);
    for (int i = 0; i < 10; ++i) d.adventureWatched.push_back("Island" + std::to_string(i));
    for (int i = 0; i < 20; ++i) d.watch.insert("Skin" + std::to_string(i * 3), i);
    d.select.insert("Skin", "Skin3");
    d.preSelect.insert("Skin", "Skin3");
    d.dateTime = *DateTime::FromCivil(2025, 6, 1, 12, 0, 0, 0, DateTimeKind::Local);
    return d;
}

// A list long enough for every way of writing nulls: single, short runs and runs over 255.
inline Data LongList() {
    Data d;
    for (int i = 0; i < 700; ++i) {
        const bool null = (i >= 100 && i < 400) || i == 450 || (i >= 500 && i < 510);
        d.adventureWatched.push_back(null ? std::nullopt
                                          : std::optional<std::string>("Island" + std::to_string(i % 7)));
    }
    d.dateTime = {DateTime::MaxTicks, DateTimeKind::Unspecified};
    return d;
}

// One line per member, maps and the list in order: the text the C# fixture prints too, and
// what gtest shows for a Data.
inline std::string quote(const NullableString& s) {
    if (!s) return "null";
    std::string out = "\"";
    for (char c : *s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}
inline std::string text(bool v) {
    return v ? "true" : "false";
}
inline std::string text(std::int32_t v) {
    return std::to_string(v);
}
inline std::string text(const NullableString& v) {
    return quote(v);
}
inline std::string text(const StandardAssets::StringList& list) {
    std::string out = "[";
    for (const auto& s : list) {
        if (out.size() > 1) out += ',';
        out += quote(s);
    }
    return out + ']';
}
// .NET shows both local kinds as Local.
inline std::string text(const DateTime& t) {
    const char* kind =
        t.kind == DateTimeKind::LocalAmbiguousDst ? "Local" : StandardAssets::DateTimeKindName(t.kind);
    return std::to_string(t.ticks) + ' ' + kind;
}
template <class V>
inline std::string text(const OrderedMap<std::string, V>& m) {
    std::string out = "{";
    for (const auto& [k, v] : m) {
        if (out.size() > 1) out += ',';
        out += quote(k);
        out += ':';
        out += text(v);
    }
    out += '}';
    return out;
}

inline std::string canonical(const Data& d) {
    std::string out;
    Data::ForEachMember([&](std::string_view name, auto field) {
        out.append(name).append(1, '=').append(text(d.*field)).append(1, '\n');
    });
    return out;
}

}  // namespace save_samples

namespace StandardAssets {
inline void PrintTo(const Data& d, std::ostream* os) {
    *os << "\n" << save_samples::canonical(d);
}
}  // namespace StandardAssets
