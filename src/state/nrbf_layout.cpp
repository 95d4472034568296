/*
 * Spells the .NET type names of the save's collections, names and sizes primitives, and works out
 * a member's primitive type when a file omits it. typeNames builds its strings on the first call
 * and hands every caller the same object. knownMemberPrim starts from a class name: the save's own
 * class is answered from Data's member list, dictionaries and lists from fixed member names, and a
 * pair from the value type written inside its generic name. Prim::None means that no raw primitive
 * type is known.
 */
#include "state/nrbf_layout.h"

#include <initializer_list>
#include <utility>

#include "state/nrbf.h"

namespace StandardAssets::nrbf {
namespace {

// The text typeNames puts after each generic argument. It is part of the finished names, so
// changing a character here changes every one of them.
constexpr std::string_view kMscorlib =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// Joins pieces; also keeps clear of a GCC 12 false warning on `"literal" + std::string`.
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts) out.append(p);
    return out;
}

// Takes the bare name without a library part and compares it exactly. System.String is not in the
// table, so a string value gives None and is read as a record.
Prim primitiveNamed(std::string_view typeName) {
    static constexpr std::pair<std::string_view, Prim> names[] = {
        {"System.Boolean", Prim::Boolean},   {"System.Byte", Prim::Byte},
        {"System.Char", Prim::Char},         {"System.Decimal", Prim::Decimal},
        {"System.Double", Prim::Double},     {"System.Int16", Prim::Int16},
        {"System.Int32", Prim::Int32},       {"System.Int64", Prim::Int64},
        {"System.SByte", Prim::SByte},       {"System.Single", Prim::Single},
        {"System.TimeSpan", Prim::TimeSpan}, {"System.DateTime", Prim::DateTime},
        {"System.UInt16", Prim::UInt16},     {"System.UInt32", Prim::UInt32},
        {"System.UInt64", Prim::UInt64}};
    for (const auto& [name, prim] : names)
        if (name == typeName) return prim;
    return Prim::None;
}

// The type name of the second generic argument in "Name`2[[A, lib],[B, lib]]".
std::string_view secondGenericArgument(std::string_view className) {
    // For a pair of string and int, the text after the first "],[" is "System.Int32, mscorlib,
    // ...", and cutting at the comma leaves "System.Int32". A name without a second argument gives
    // an empty view, which primitiveNamed turns into None.
    const auto sep = className.find("],[");
    if (sep == std::string_view::npos) return {};
    const auto rest = className.substr(sep + 3);
    return rest.substr(0, rest.find_first_of(",]"));
}

}  // namespace

const char* primName(Prim p) {
    switch (p) {
        case Prim::Boolean:
            return "Boolean";
        case Prim::Byte:
            return "Byte";
        case Prim::Char:
            return "Char";
        case Prim::Decimal:
            return "Decimal";
        case Prim::Double:
            return "Double";
        case Prim::Int16:
            return "Int16";
        case Prim::Int32:
            return "Int32";
        case Prim::Int64:
            return "Int64";
        case Prim::SByte:
            return "SByte";
        case Prim::Single:
            return "Single";
        case Prim::TimeSpan:
            return "TimeSpan";
        case Prim::DateTime:
            return "DateTime";
        case Prim::UInt16:
            return "UInt16";
        case Prim::UInt32:
            return "UInt32";
        case Prim::UInt64:
            return "UInt64";
        default:
            return "?";
    }
}

int primSize(Prim p) {
    switch (p) {
        case Prim::Boolean:
        case Prim::Byte:
        case Prim::SByte:
            return 1;
        case Prim::Int16:
        case Prim::UInt16:
            return 2;
        case Prim::Int32:
        case Prim::UInt32:
        case Prim::Single:
            return 4;
        case Prim::Double:
        case Prim::Int64:
        case Prim::UInt64:
        // Both time types are stored as one 64-bit number, so they are read like an Int64.
        case Prim::TimeSpan:
        case Prim::DateTime:
            return 8;
        default:
            return 0;
    }
}

bool isValuePrim(std::uint8_t p) {
    // Code 4 lies inside the range but has no Prim enumerator, so it is refused along with 0 and
    // everything from 17 up.
    return (p >= 1 && p <= 16 && p != 4);
}

const TypeNames& typeNames() {
    // A function-local static is initialised once, even with several threads calling, and lives
    // until the program ends, so references to its strings can be kept.
    static const TypeNames names = [] {
        auto arg = [](std::string_view t) { return concat({"[", t, ", ", kMscorlib, "]"}); };
        const std::string key = arg("System.String");
        // The order must follow ValueKind (Bool, String, Int32), because MemberLayout uses that
        // enum as the index into these arrays.
        const std::string values[3] = {arg("System.Boolean"), arg("System.String"), arg("System.Int32")};
        TypeNames n;
        for (int i = 0; i < 3; ++i) {
            n.dictionary[i] = concat({kDictionaryPrefix, "[", key, ",", values[i], "]"});
            n.pair[i] = concat({"System.Collections.Generic.KeyValuePair`2[", key, ",", values[i], "]"});
            n.pairArray[i] = n.pair[i] + "[]";
        }
        n.comparer = concat({"System.Collections.Generic.GenericEqualityComparer`1[", key, "]"});
        n.list = concat({kListPrefix, "[", key, "]"});
        return n;
    }();
    return names;
}

Prim knownMemberPrim(std::string_view className, std::string_view member) {
    Prim found = Prim::None;
    if (className == kDataClassName) {
        // The type comes from each member pointer's own declaration, so a member that
        // ForEachMember lists needs no entry here. A collection yields None, as does a name that
        // matches nothing.
        Data::ForEachMember([&](std::string_view name, auto field) {
            if (name == member) found = MemberLayout<FieldType<decltype(field)>>::prim;
        });
    } else if (className.starts_with(kDictionaryPrefix)) {
        if (member == "Version" || member == "HashSize") found = Prim::Int32;
    } else if (className.starts_with(kListPrefix)) {
        if (member == "_size" || member == "_version") found = Prim::Int32;
    } else if (className.starts_with(kPairPrefix)) {
        if (member == "value") found = primitiveNamed(secondGenericArgument(className));
    }
    return found;
}

}  // namespace StandardAssets::nrbf
