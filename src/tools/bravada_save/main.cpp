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

Json toJson(bool v) {
    return v;
}
Json toJson(std::int32_t v) {
    return v;
}
// A null string becomes JSON null and an empty one becomes "", so the two stay distinct and
// toNullable() can read them back.
Json toJson(const NullableString& s) {
    return s ? Json(*s) : Json(nullptr);
}
// The JSON type keeps keys in insertion order, so the output follows the map's own iteration
// order. The overloads for bool and 32-bit integers must stay declared above this template:
// built-in types get no argument-dependent lookup, so later ones would not be found.
template <class V>
Json toJson(const OrderedMap<std::string, V>& map) {
    Json j = Json::object();
    for (const auto& [key, value] : map) j[key] = toJson(value);
    return j;
}
Json toJson(const StandardAssets::StringList& list) {
    Json j = Json::array();
    for (const auto& s : list) j.push_back(toJson(s));
    return j;
}
// Writes the same moment twice, as ticks and as readable text. toDateTime() refuses the pair when
// they disagree, so whoever edits one of them has to delete the other.
Json toJson(const DateTime& t) {
    return Json{
        {"ticks", t.ticks}, {"kind", StandardAssets::DateTimeKindName(t.kind)}, {"iso", t.ToIsoString()}};
}

// ForEachMember hands over each member's name and a pointer to it, and the field's type selects
// the toJson overload. A new member type therefore needs an overload here and a matching read()
// below.
Json toJson(const Data& d) {
    Json j = Json::object();
    Data::ForEachMember([&](std::string_view name, auto field) { j[std::string(name)] = toJson(d.*field); });
    return j;
}

// ---- JSON to Data ---------------------------------------------------------------------------------

std::string shown(const Json& j) {
    // The replace handler keeps dump from throwing on invalid UTF-8 while an error message is
    // being built. Text over 40 bytes is cut to 37 plus three dots, so the excerpt never exceeds
    // 40.
    std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

bool toBool(const Json& j, const std::string& where) {
    if (!j.is_boolean()) throw BadInput(where + ": expected true or false, got " + shown(j));
    return j.get<bool>();
}

// The JSON library stores non-negative literals as unsigned, so they are compared with max before
// the cast: 18446744073709551615 would otherwise turn into -1. That branch does not test min, so
// callers must pass a min of zero or less and a max that is not negative. A number with a fraction
// or exponent, even 3.0, is refused as the wrong type.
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

// Extends the location with each key, so an error deep inside reads like "member.key: expected
// ...". The convert argument checks and converts each value, which lets one function serve all
// three map types.
template <class V, class F>
OrderedMap<std::string, V> toMap(const Json& j, const std::string& where, F convert) {
    if (!j.is_object()) throw BadInput(where + ": expected a JSON object, got " + shown(j));
    OrderedMap<std::string, V> map;
    for (const auto& [key, value] : j.items()) map.insert(key, convert(value, where + "." + key));
    return map;
}

// Needs a kind and at least one of ticks and iso. Any other member is refused, so a slip such as
// "tick" is reported instead of ignored.
DateTime toDateTime(const Json& j, const std::string& where) {
    if (!j.is_object()) throw BadInput(where + ": expected {\"ticks\": ..., \"kind\": ...}, got " + shown(j));
    for (const auto& [key, value] : j.items())
        if (key != "ticks" && key != "kind" && key != "iso")
            throw BadInput(where + ": unknown member '" + key + "'");
    if (!j.contains("kind")) throw BadInput(where + ": missing member 'kind'");
    const Json& kindJson = j.at("kind");
    // A kind that is not a string ends up as nullopt too, and so gets the same error as an unknown
    // name.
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
        // Only this direction is checked: iso text ending in Z contradicts a kind other than Utc,
        // while a kind of Utc passes here whatever the text.
        if (iso->kind == StandardAssets::DateTimeKind::Utc && t.kind != StandardAssets::DateTimeKind::Utc)
            throw BadInput(where + ".iso ends in Z but kind is " + StandardAssets::DateTimeKindName(t.kind));
        if (j.contains("ticks") && iso->ticks != t.ticks)
            throw BadInput(where + ": iso and ticks disagree (edit one and remove the other)");
        // With both members present the values are equal by now; this assignment matters when iso
        // stands alone.
        t.ticks = iso->ticks;
    }
    return t;
}

// One member from its JSON by its type; `where` names it in an error.
void read(const Json& j, const std::string& where, bool& out) {
    out = toBool(j, where);
}
void read(const Json& j, const std::string& where, std::int32_t& out) {
    out = toInt32(j, where);
}
void read(const Json& j, const std::string& where, StandardAssets::BoolMap& out) {
    out = toMap<bool>(j, where, toBool);
}
void read(const Json& j, const std::string& where, StandardAssets::StringMap& out) {
    out = toMap<NullableString>(j, where, toNullable);
}
void read(const Json& j, const std::string& where, StandardAssets::Int32Map& out) {
    out = toMap<std::int32_t>(j, where, toInt32);
}
// Appends to out instead of replacing it, so the list must be empty on entry. Errors name the
// element by index, as in "member[2]".
void read(const Json& j, const std::string& where, StandardAssets::StringList& out) {
    if (!j.is_array()) throw BadInput(where + ": expected a JSON array, got " + shown(j));
    for (std::size_t k = 0; k < j.size(); ++k)
        out.push_back(toNullable(j[k], where + "[" + std::to_string(k) + "]"));
}
void read(const Json& j, const std::string& where, DateTime& out) {
    out = toDateTime(j, where);
}

using StandardAssets::nrbf::kDataMemberNames;

// Both name checks run before any value is converted. A partial object is refused, so defaults
// never fill in for members left out of the JSON.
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

    Data d;
    // The same walk as in toJson(), in the other direction: the field's type picks the read()
    // overload, and the member's name is both the JSON key and the start of any error location.
    Data::ForEachMember([&](std::string_view name, auto field) {
        const std::string where(name);
        read(j.at(where), where, d.*field);
    });
    return d;
}

// Parses, refusing duplicate keys: in a map they would silently drop an entry.
Json parseStrict(const std::string& text) {
    // One set of keys per object still open, so the same key in two different objects is no
    // duplicate.
    std::vector<std::set<std::string>> open;
    std::string topKey;
    std::string duplicate;
    // Keys of the outermost object arrive at depth 1, and topKey remembers the latest one to place
    // a deeper duplicate: {"a":{"k":1,"k":2}} gives: duplicate key "k" in a. Only the first
    // duplicate is kept. Returning true keeps every parsed value, and the error waits until
    // parsing ends, so a syntax error is reported first.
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
        // Drops the library's bracketed exception tag and keeps the readable text after it.
        if (auto p = what.find("] "); what.starts_with("[json.exception") && p != std::string::npos)
            what = what.substr(p + 2);
        throw BadInput("bad JSON: " + what);
    }
    if (!duplicate.empty()) throw BadInput(duplicate);
    return j;
}

// Nothing reaches standard output until the file has been read and decoded, so a failure leaves no
// partial JSON behind.
int dump(const std::string& path) {
    std::string error;
    auto bytes = platform::storage::readFile(path, &error);
    if (!bytes) throw BadInput(error);
    auto data = StandardAssets::nrbf::DecodeData(*bytes, &error);
    if (!data) throw BadInput(path + ": " + error);
    std::cout << toJson(*data).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    return 0;
}

// The whole input is read, parsed and checked before the file is touched, so bad JSON leaves an
// existing save as it was.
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
    // A wrong command line, an empty file name included, ends with status 2; failures during the
    // work end with 1.
    if (args.size() != 2 || (args[0] != "dump" && args[0] != "write") || args[1].empty()) {
        std::cerr << kUsage;
        return 2;
    }
    // Catches every standard exception, not only BadInput, so an error thrown by a library also
    // ends as one line and status 1.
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
