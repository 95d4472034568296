// bravada-save: shows a save file as JSON and writes one from JSON, for inspecting and editing
// progress by hand.
//
//   bravada-save dump FILE    prints every member of the save record as JSON
//   bravada-save write FILE   reads that JSON on standard input and replaces FILE atomically
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage.h"
#include "state/data.h"
#include "state/nrbf.h"

namespace {

using Json = nlohmann::ordered_json;
using StandardAssets::Data;
using StandardAssets::DateTime;
using StandardAssets::NullableString;
using StandardAssets::OrderedMap;

constexpr const char* kUsage =
    "usage: bravada-save dump FILE     print the save file as JSON\n"
    "       bravada-save write FILE    write the save file from JSON on standard input\n";

// Bad input: the message is printed as one line and the tool exits with status 1.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- Data to JSON ---------------------------------------------------------------------------------

Json nullableToJson(const NullableString& s) {
    return s ? Json(*s) : Json(nullptr);
}

template <class V, class F>
Json mapToJson(const OrderedMap<std::string, V>& map, F convert) {
    Json j = Json::object();
    for (const auto& [key, value] : map) j[key] = convert(value);
    return j;
}

Json toJson(const Data& d) {
    auto same = [](const auto& v) { return Json(v); };
    Json j = Json::object();
    j["privacyPolicyAccepted"] = d.privacyPolicyAccepted;
    j["currentLevel"] = d.currentLevel;
    j["allLevels"] = d.allLevels;
    j["coins"] = d.coins;
    j["upgradeKick"] = d.upgradeKick;
    j["upgradeMoney"] = d.upgradeMoney;
    j["maps"] = mapToJson(d.maps, same);
    j["skins"] = mapToJson(d.skins, same);
    j["select"] = mapToJson(d.select, nullableToJson);
    j["preSelect"] = mapToJson(d.preSelect, nullableToJson);
    j["watch"] = mapToJson(d.watch, same);
    Json list = Json::array();
    for (const auto& s : d.adventureWatched) list.push_back(nullableToJson(s));
    j["adventureWatched"] = std::move(list);
    j["dateTime"] = Json{{"ticks", d.dateTime.ticks},
                         {"kind", StandardAssets::DateTimeKindName(d.dateTime.kind)},
                         {"iso", d.dateTime.ToIsoString()}};
    j["rated"] = d.rated;
    j["soundOn"] = d.soundOn;
    j["hapticOn"] = d.hapticOn;
    j["firstStart"] = d.firstStart;
    return j;
}

// ---- JSON to Data ---------------------------------------------------------------------------------

std::string shown(const Json& j) {
    std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

bool toBool(const Json& j, const std::string& where) {
    if (!j.is_boolean()) throw BadInput(where + ": expected true or false, got " + shown(j));
    return j.get<bool>();
}

std::int64_t toInteger(const Json& j, const std::string& where, std::int64_t min, std::int64_t max,
                       const char* what) {
    bool inRange = false;
    std::int64_t v = 0;
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        inRange = u <= static_cast<std::uint64_t>(max);
        v = inRange ? static_cast<std::int64_t>(u) : 0;
    } else if (j.is_number_integer()) {
        v = j.get<std::int64_t>();
        inRange = v >= min && v <= max;
    } else {
        throw BadInput(where + ": expected " + what + ", got " + shown(j));
    }
    if (!inRange) throw BadInput(where + ": " + shown(j) + " is out of range for " + what);
    return v;
}

std::int32_t toInt32(const Json& j, const std::string& where) {
    return static_cast<std::int32_t>(toInteger(j, where, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max(), "a 32-bit integer"));
}

NullableString toNullable(const Json& j, const std::string& where) {
    if (j.is_null()) return std::nullopt;
    if (!j.is_string()) throw BadInput(where + ": expected a string or null, got " + shown(j));
    return j.get<std::string>();
}

template <class V, class F>
OrderedMap<std::string, V> toMap(const Json& j, const std::string& where, F convert) {
    if (!j.is_object()) throw BadInput(where + ": expected a JSON object, got " + shown(j));
    OrderedMap<std::string, V> map;
    for (const auto& [key, value] : j.items()) map.insert(key, convert(value, where + "." + key));
    return map;
}

DateTime toDateTime(const Json& j) {
    const std::string where = "dateTime";
    if (!j.is_object()) throw BadInput(where + ": expected {\"ticks\": ..., \"kind\": ...}, got " + shown(j));
    for (const auto& [key, value] : j.items())
        if (key != "ticks" && key != "kind" && key != "iso")
            throw BadInput(where + ": unknown member '" + key + "'");
    if (!j.contains("kind")) throw BadInput(where + ": missing member 'kind'");
    const Json& kindJson = j.at("kind");
    const auto kind = kindJson.is_string() ? StandardAssets::DateTimeKindFromName(kindJson.get<std::string>())
                                           : std::nullopt;
    if (!kind)
        throw BadInput(where +
                       ".kind: expected \"Unspecified\", \"Utc\", \"Local\" or \"LocalAmbiguousDst\", got " +
                       shown(kindJson));
    if (!j.contains("ticks") && !j.contains("iso")) throw BadInput(where + ": needs 'ticks' or 'iso'");
    DateTime t;
    t.kind = *kind;
    if (j.contains("ticks"))
        t.ticks =
            toInteger(j.at("ticks"), where + ".ticks", 0, DateTime::MaxTicks, "ticks (0 to 9999-12-31)");
    if (j.contains("iso")) {
        const Json& isoJson = j.at("iso");
        const auto iso =
            isoJson.is_string() ? DateTime::FromIsoString(isoJson.get<std::string>()) : std::nullopt;
        if (!iso)
            throw BadInput(where + ".iso: expected \"yyyy-MM-ddTHH:mm:ss.fffffff\", got " + shown(isoJson));
        if (iso->kind == StandardAssets::DateTimeKind::Utc && t.kind != StandardAssets::DateTimeKind::Utc)
            throw BadInput(where + ".iso ends in Z but kind is " + StandardAssets::DateTimeKindName(t.kind));
        if (j.contains("ticks") && iso->ticks != t.ticks)
            throw BadInput(where + ": iso and ticks disagree (edit one and remove the other)");
        t.ticks = iso->ticks;
    }
    return t;
}

using StandardAssets::nrbf::kDataMemberNames;

Data fromJson(const Json& j) {
    if (!j.is_object())
        throw BadInput("expected a JSON object with the save record's members, got " + shown(j));
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (const char* m : kDataMemberNames) known = known || key == m;
        if (!known) throw BadInput("unknown member '" + key + "'");
    }
    for (const char* m : kDataMemberNames)
        if (!j.contains(m)) throw BadInput(std::string("missing member '") + m + "'");

    auto b = [&](const char* name) { return toBool(j.at(name), name); };
    auto i = [&](const char* name) { return toInt32(j.at(name), name); };
    Data d;
    d.privacyPolicyAccepted = b("privacyPolicyAccepted");
    d.currentLevel = i("currentLevel");
    d.allLevels = i("allLevels");
    d.coins = i("coins");
    d.upgradeKick = i("upgradeKick");
    d.upgradeMoney = i("upgradeMoney");
    d.maps = toMap<bool>(j.at("maps"), "maps", toBool);
    d.skins = toMap<bool>(j.at("skins"), "skins", toBool);
    d.select = toMap<NullableString>(j.at("select"), "select", toNullable);
    d.preSelect = toMap<NullableString>(j.at("preSelect"), "preSelect", toNullable);
    d.watch = toMap<std::int32_t>(j.at("watch"), "watch", toInt32);
    const Json& list = j.at("adventureWatched");
    if (!list.is_array()) throw BadInput("adventureWatched: expected a JSON array, got " + shown(list));
    for (std::size_t k = 0; k < list.size(); ++k)
        d.adventureWatched.push_back(toNullable(list[k], "adventureWatched[" + std::to_string(k) + "]"));
    d.dateTime = toDateTime(j.at("dateTime"));
    d.rated = b("rated");
    d.soundOn = b("soundOn");
    d.hapticOn = b("hapticOn");
    d.firstStart = b("firstStart");
    return d;
}

// Parses, refusing duplicate keys: in a map they would silently drop an entry.
Json parseStrict(const std::string& text) {
    std::vector<std::set<std::string>> open;
    std::string topKey;
    std::string duplicate;
    auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            if (!open.empty()) open.pop_back();
        } else if (event == Json::parse_event_t::key && !open.empty()) {
            const auto key = parsed.get<std::string>();
            if (depth == 1) topKey = key;
            if (!open.back().insert(key).second && duplicate.empty())
                duplicate = "duplicate key \"" + key + "\"" + (depth > 1 ? " in " + topKey : std::string());
        }
        return true;
    };
    Json j;
    try {
        j = Json::parse(text, watch);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        if (auto p = what.find("] "); what.starts_with("[json.exception") && p != std::string::npos)
            what = what.substr(p + 2);
        throw BadInput("bad JSON: " + what);
    }
    if (!duplicate.empty()) throw BadInput(duplicate);
    return j;
}

int dump(const std::string& path) {
    std::string error;
    auto bytes = platform::storage::readFile(path, &error);
    if (!bytes) throw BadInput(error);
    auto data = StandardAssets::nrbf::DecodeData(*bytes, &error);
    if (!data) throw BadInput(path + ": " + error);
    std::cout << toJson(*data).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    return 0;
}

int write(const std::string& path) {
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const Data data = fromJson(parseStrict(text));
    std::string error;
    if (!platform::storage::writeFileAtomic(path, StandardAssets::nrbf::EncodeData(data), &error))
        throw BadInput(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() != 2 || (args[0] != "dump" && args[0] != "write") || args[1].empty()) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        const std::string path(args[1]);
        return args[0] == "dump" ? dump(path) : write(path);
    } catch (const std::exception& e) {
        // One line, whatever the input held.
        std::string line = e.what();
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        std::cerr << "bravada-save: " << line << '\n';
    }
    return 1;
}
