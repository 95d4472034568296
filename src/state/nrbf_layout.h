#pragma once
// The record layout: the .NET binary format's vocabulary as the save uses it (record, member and
// primitive type codes), the .NET type names of the save's collections, and how each type of
// save member is laid out in the file. The writer and the reader share it.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "state/data.h"

namespace StandardAssets::nrbf {

enum class Rec : std::uint8_t {
    Header = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    ObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    Library = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class Prim : std::uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

const char* primName(Prim p);
// Fixed byte size of a primitive; 0 for the variable-length ones (Char, Decimal).
int primSize(Prim p);
// Primitive types a value slot may carry (Null and String are records, not raw values).
bool isValuePrim(std::uint8_t p);

// ---- the .NET types of the save's collections --------------------------------------------------

constexpr std::string_view kDictionaryPrefix = "System.Collections.Generic.Dictionary`2";
constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1";
constexpr std::string_view kPairPrefix = "System.Collections.Generic.KeyValuePair`2";

// A dictionary's value type; the index into TypeNames' arrays.
enum class ValueKind { Bool, String, Int32 };

// Type names exactly as .NET Framework spells them, so a .NET reader resolves them in mscorlib.
struct TypeNames {
    std::string dictionary[3];
    std::string pair[3];
    std::string pairArray[3];
    std::string comparer;
    std::string list;
};
const TypeNames& typeNames();

template <class V>
constexpr ValueKind valueKindOf() {
    if constexpr (std::is_same_v<V, bool>)
        return ValueKind::Bool;
    else if constexpr (std::is_same_v<V, NullableString>)
        return ValueKind::String;
    else {
        static_assert(std::is_same_v<V, std::int32_t>, "a save map holds bools, strings or 32-bit integers");
        return ValueKind::Int32;
    }
}

// ---- how a member of each type sits in the record -------------------------------------------------

// Primitive members are written inline; the collections are objects of their own, referenced.
template <class T>
struct MemberLayout;
template <>
struct MemberLayout<bool> {
    static constexpr Prim prim = Prim::Boolean;
};
template <>
struct MemberLayout<std::int32_t> {
    static constexpr Prim prim = Prim::Int32;
};
template <>
struct MemberLayout<DateTime> {
    static constexpr Prim prim = Prim::DateTime;
};
template <class V>
struct MemberLayout<OrderedMap<std::string, V>> {
    static constexpr Prim prim = Prim::None;
    static const std::string& className() {
        return typeNames().dictionary[static_cast<int>(valueKindOf<V>())];
    }
};
template <>
struct MemberLayout<StringList> {
    static constexpr Prim prim = Prim::None;
    static const std::string& className() { return typeNames().list; }
};

// The type a `T Data::*` points to, and whether it is a collection (an object of its own).
template <class Field>
struct FieldOf;
template <class T>
struct FieldOf<T Data::*> {
    using type = T;
};
template <class Field>
using FieldType = typename FieldOf<Field>::type;
template <class Field>
constexpr bool isCollection = MemberLayout<FieldType<Field>>::prim == Prim::None;

// How many members are collections, and so objects with ids of their own.
constexpr std::int32_t collectionMemberCount() {
    std::int32_t n = 0;
    Data::ForEachMember([&](std::string_view, auto field) { n += isCollection<decltype(field)> ? 1 : 0; });
    return n;
}

// .NET may leave member types out (FormatterTypeStyle.TypesWhenNeeded) and then writes primitive
// members raw, relying on the reader to know the class. We know the few classes a save holds:
// the primitive type of such a member, or None.
Prim knownMemberPrim(std::string_view className, std::string_view member);

}  // namespace StandardAssets::nrbf
