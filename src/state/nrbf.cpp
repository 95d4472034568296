/*
 * Converts a save record between a Data value and the byte stream of .NET's BinaryFormatter. For
 * writing, an Encoder appends records to one buffer, and its id counter and string table decide
 * which object gets which id. For reading, a Parser turns the bytes into flat tables linked by
 * object id, then a Builder starts at the root object, looks members up by name and fills a Data.
 * The Builder needs a Parser whose parse() has succeeded, because that call sorts the id table
 * last. Parsed text stays a view into the input until the Builder copies it.
 */
#include "state/nrbf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace StandardAssets::nrbf {
namespace {

// ---- the format's vocabulary --------------------------------------------------------------------

enum class Rec : std::uint8_t {
    // The values are the stream's own codes, so the numbers must stay as they are.
    // Parser::record() casts an input byte straight to this type, which can give a value with no
    // name here; its switch then matches nothing and the byte is reported as unknown.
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

// Tells how a member or element is stored and what follows its code: Primitive and PrimitiveArray
// add a Prim byte, SystemClass a class name, Class a name and a library id, the others nothing.
// memberTypes() and elementType() compare with 7, the highest code, before casting, so a new entry
// means changing both bounds.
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

// There is no 4, and isValuePrim() refuses it. None also serves as the answer "no known primitive
// type" in primitiveNamed() and knownMemberPrim().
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

// Goes by the first letter, giving "an Int32" and "a Boolean". The empty test comes first because
// noun[0] would be out of range.
std::string withArticle(std::string_view noun) {
    const bool vowel =
        !noun.empty() && std::string_view("AEIOUaeiou").find(noun[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(noun);
}

// Length of the well-formed UTF-8 sequence of a printable character at the start of `s`, or 0:
// overlong forms, surrogates, code points past U+10FFFF and the C1 controls do not count.
std::size_t printableUtf8(std::string_view s) {
    // The lead byte alone fixes the length, so `s` must not be empty. A stray continuation byte
    // (0x80 to 0xBF) gets n = 0, and a lead above 0xF4 could start nothing at or below U+10FFFF.
    const auto b0 = static_cast<unsigned char>(s[0]);
    const std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (n == 0 || b0 > 0xF4 || s.size() < n) return 0;
    // Keeps the payload bits of the lead: the mask is 0x1F for two bytes, 0x0F for three and 0x07
    // for four. For C3 A9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9, which is not below
    // 0xA0, so the result is 2.
    std::uint32_t cp = b0 & (0x3F >> (n - 1));
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Indexed by sequence length. A code point below its entry was written with more bytes than it
    // needs, such as C0 80 for zero.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0xA0, 0x800, 0x10000};  // 0xA0: past the C1 controls
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// A name or key from the file, quoted for an error line: every byte that is not printable text
// (controls, bytes that do not form UTF-8) escaped and long ones shortened, so a hostile file can
// neither flood or split the log nor put malformed text on a terminal.
std::string quote(std::string_view s) {
    std::string out = "'";
    // Counts input bytes, not output characters. A multi-byte character that starts before the
    // limit is kept whole, so up to three more bytes can be taken.
    const std::size_t limit = 60;
    std::size_t i = 0;
    while (i < s.size() && i < limit) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = c >= 0x80 ? printableUtf8(s.substr(i)) : 0; n > 0) {
            out += s.substr(i, n);
            i += n;
        } else {
            // One byte is escaped and the scan resumes at the next, so a bad byte does not swallow
            // the text after it. A line feed comes out as the four characters \x0A.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
            ++i;
        }
    }
    if (i < s.size()) out += "...";
    return out + "'";
}

// Fixed byte size of a primitive; 0 for the variable-length ones (Char, Decimal).
int primSize(Prim p) {
    // These sizes decide how far the reader moves: raw() consumes this many bytes and
    // arrayElements() multiplies by it to skip an array, so a wrong entry would misplace the
    // records that follow. None, Null and String also give 0, and primitive() then refuses them.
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
        case Prim::TimeSpan:
        case Prim::DateTime:
            return 8;
        default:
            return 0;
    }
}

// Primitive types a value slot may carry (Null and String are records, not raw values).
bool isValuePrim(std::uint8_t p) {
    // Call this before casting an input byte to Prim for a value. 4 is the gap in the numbering;
    // 0, 17 and 18 lie outside the range.
    return (p >= 1 && p <= 16 && p != 4);
}

// Type names exactly as .NET Framework spells them, so a .NET reader resolves them in mscorlib.
constexpr std::string_view kMscorlib =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
// Both prefixes stop before the bracketed type arguments, so starts_with() in the reader accepts
// other argument types and assembly versions. The Builder checks the entries themselves
// afterwards.
constexpr std::string_view kDictionaryPrefix = "System.Collections.Generic.Dictionary`2";
constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1";

// The order is an index: Bool is 0, String 1 and Int32 2 in the arrays of TypeNames, in pairMeta
// and in dictMeta. A new kind needs all of them enlarged and a matching entry in typeNames().
enum class ValueKind { Bool, String, Int32 };

struct TypeNames {
    std::string dictionary[3];
    std::string pair[3];
    std::string pairArray[3];
    std::string comparer;
    std::string list;
};

// Joins pieces; also keeps clear of a GCC 12 false warning on `"literal" + std::string`.
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts) out.append(p);
    return out;
}

// Builds the names on first use. A function-local static is initialised once even with several
// threads, and the reference stays valid until the program ends.
const TypeNames& typeNames() {
    static const TypeNames names = [] {
        // Puts one type argument in its own brackets together with its assembly. The brackets are
        // needed because the assembly name itself contains commas; they also produce the `],[`
        // that secondGenericArgument() looks for.
        auto arg = [](std::string_view t) { return concat({"[", t, ", ", kMscorlib, "]"}); };
        const std::string key = arg("System.String");
        // Must follow the order of ValueKind, because the loop below stores entry i under index i.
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

// ---- writing --------------------------------------------------------------------------------------

constexpr std::int32_t kRootId = 1;
// These ids are settled before writing starts, so the root can refer to its maps and list ahead of
// their records. The object ids must stay distinct, since the reader refuses an object id that
// occurs twice.
constexpr std::int32_t kLibraryId = 2;
// Map i gets id kFirstMapId + i, so the maps take 3 to 7. kListId has to follow directly, because
// EncodeData() writes the root's references in one loop from here up to kListId.
constexpr std::int32_t kFirstMapId = 3;  // the five maps, then the list
constexpr std::int32_t kListId = 8;
constexpr std::int32_t kComparerId = 9;
constexpr std::int32_t kFirstFreeId = 10;

// What a .NET Dictionary's bucket count is after `count` adds to a fresh instance: it starts at
// 3 and grows to the next listed prime at or above twice its size whenever it is full.
bool isPrime(std::int64_t n) {
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (std::int64_t d = 3; d * d <= n; d += 2)
        if (n % d == 0) return false;
    return true;
}
// Returns the first listed prime that is at least `min`, so 6 gives 7 and 14 gives 17. The table
// must stay ascending for that.
std::int64_t nextHashPrime(std::int64_t min) {
    static constexpr std::int64_t primes[] = {
        3,       7,       11,      17,      23,      29,     37,      47,      59,      71,      89,
        107,     131,     163,     197,     239,     293,    353,     431,     521,     631,     761,
        919,     1103,    1327,    1597,    1931,    2333,   2801,    3371,    4049,    4861,    5839,
        7013,    8419,    10103,   12143,   14591,   17519,  21023,   25229,   30293,   36353,   43627,
        52361,   62851,   75431,   90523,   108631,  130363, 156437,  187751,  225307,  270371,  324449,
        389357,  467237,  560689,  672827,  807403,  968897, 1162687, 1395263, 1674319, 2009191, 2411033,
        2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
    for (std::int64_t p : primes)
        if (p >= min) return p;
    // Past 7199369, the last entry, odd candidates are tried one by one; `min | 1` makes an even
    // start odd. Primes one above a multiple of 101 are passed over. If nothing is found below the
    // 32-bit limit, `min` comes back, which still lets the loop in hashSizeFor() advance.
    for (std::int64_t i = min | 1; i < std::numeric_limits<std::int32_t>::max(); i += 2)
        if (isPrime(i) && (i - 1) % 101 != 0) return i;
    return min;
}
// Follows the growth step by step, because the result depends on the path taken: for 8 entries the
// size goes from 3 to nextHashPrime(6) = 7 and then to nextHashPrime(14) = 17, although 11 would
// be large enough.
std::int32_t hashSizeFor(std::size_t count) {
    if (count == 0) return 0;
    std::int64_t size = 3;
    while (size < static_cast<std::int64_t>(count)) size = nextHashPrime(2 * size);
    return static_cast<std::int32_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
}
// A .NET List's capacity after `count` adds: 4, then doubling.
std::int32_t listCapacityFor(std::size_t count) {
    // Five items go from 4 to 8. EncodeData() writes an item array of this length and fills the
    // surplus slots with nulls.
    if (count == 0) return 0;
    std::int64_t cap = 4;
    while (cap < static_cast<std::int64_t>(count)) cap *= 2;
    return static_cast<std::int32_t>(std::min<std::int64_t>(cap, std::numeric_limits<std::int32_t>::max()));
}

// Appends to `out` and never goes back to patch it, so counts, ids and references must be known
// when they are written. It does not check structure: the caller has to emit fields in the
// format's order. The id counter and string table belong to one stream, so use a new Encoder for
// each.
class Encoder {
  public:
    std::vector<std::uint8_t> out;

    void u8(std::uint8_t v) { out.push_back(v); }
    void rec(Rec r) { u8(static_cast<std::uint8_t>(r)); }
    void type(BinaryType t) { u8(static_cast<std::uint8_t>(t)); }
    void prim(Prim p) { u8(static_cast<std::uint8_t>(p)); }
    // Writes the least significant byte first whatever the host's byte order. Going through
    // unsigned makes negative values shift as plain bits, so -1 becomes FF FF FF FF.
    void i32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Length-prefixed string: 7 bits of the byte length per byte, low bits first.
    void str(std::string_view s) {
        // For 300 bytes (0x12C) the first byte is 0xAC, the low seven bits plus the continue flag,
        // and the second is 0x02. Lengths below 128 take one byte. Parser::lengthPrefixed() is the
        // inverse.
        auto len = static_cast<std::uint32_t>(s.size());
        while (len >= 0x80) {
            u8(static_cast<std::uint8_t>(len | 0x80));
            len >>= 7;
        }
        u8(static_cast<std::uint8_t>(len));
        out.insert(out.end(), s.begin(), s.end());
    }
    // The id may belong to an object written later, because the reader resolves references after
    // it has read the whole stream.
    void ref(std::int32_t id) {
        rec(Rec::MemberReference);
        i32(id);
    }

    // A string slot: equal strings are written once and referenced after, as .NET does for a
    // shared instance.
    void stringValue(const NullableString& s) {
        if (!s) {
            rec(Rec::ObjectNull);
            return;
        }
        // The explicit view selects the overload below, which does the sharing.
        stringValue(std::string_view(*s));
    }
    // Map keys, map values and list items go through the same table, so a key written for one map
    // becomes a reference when it turns up in another. The text is copied just on its first
    // appearance; later lookups work on the view.
    void stringValue(std::string_view s) {
        if (auto it = strings_.find(s); it != strings_.end()) {
            ref(it->second);
            return;
        }
        const std::int32_t id = nextId++;
        rec(Rec::ObjectString);
        i32(id);
        str(s);
        strings_.emplace(std::string(s), id);
    }

    // Uses the shortest record for the run: one null takes 1 byte, 2 to 255 take 2 bytes, and
    // longer runs take 5. Zero writes nothing, which callers rely on, since the reader refuses an
    // empty run.
    void nullRun(std::int64_t n) {
        while (n > 0) {
            if (n == 1) {
                rec(Rec::ObjectNull);
                return;
            }
            if (n < 256) {
                rec(Rec::ObjectNullMultiple256);
                u8(static_cast<std::uint8_t>(n));
                return;
            }
            // The count field is a signed 32-bit number, so a longer run is split and the rest
            // goes round the loop again.
            const auto chunk = static_cast<std::int32_t>(
                std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
            rec(Rec::ObjectNullMultiple);
            i32(chunk);
            n -= chunk;
        }
    }

    // One counter serves arrays, strings and pairs. Pairs take the negated number, so a pair and a
    // string never share even the magnitude of an id.
    std::int32_t nextId = kFirstFreeId;

  private:
    // Heterogeneous lookup by string_view; the keys are copies, so they never dangle.
    struct Hash {
        using is_transparent = void;
        // std::hash gives a std::string and a view of the same text the same result, so a view can
        // find a stored string.
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::int32_t, Hash, std::equal_to<>> strings_;
};

// One map as the encoder lays it out: its value type, its size and the id of its pair array.
struct MapView {
    ValueKind kind;
    std::size_t size;
    // Stays 0 for an empty map, which gets neither a pair array nor a KeyValuePairs member.
    std::int32_t pairArrayId = 0;
};

// Writes one map as an array with its pair structs inline. The caller shares pairMeta between
// calls: the first pair of a value kind carries the full class description, and later pairs of
// that kind, in this map or another, refer back to it. `kind` has to agree with what writeValue
// emits, because the declared type is taken from it.
template <class Map, class WriteValue>
void writePairs(Encoder& e, const Map& map, ValueKind kind, std::int32_t arrayId, std::int32_t (&pairMeta)[3],
                WriteValue writeValue) {
    const auto& names = typeNames();
    const int k = static_cast<int>(kind);
    e.rec(Rec::BinaryArray);
    e.i32(arrayId);
    e.u8(0);  // single-dimensional
    e.i32(1);
    e.i32(static_cast<std::int32_t>(map.size()));
    e.type(BinaryType::SystemClass);
    e.str(names.pair[k]);  // the element type
    for (const auto& [key, value] : map) {
        // Key/value pairs are structs: .NET gives them negative ids.
        const std::int32_t id = -(e.nextId++);
        // 0 can mean "not described yet" because a real pair id is below zero. If the first pair
        // gets -16, the next one of the same kind is a ClassWithId naming metadata -16.
        if (pairMeta[k] == 0) {
            pairMeta[k] = id;
            e.rec(Rec::SystemClassWithMembersAndTypes);
            e.i32(id);
            e.str(names.pair[k]);
            e.i32(2);
            e.str("key");
            e.str("value");
            e.type(BinaryType::String);
            // A String code stands alone, while a Primitive code must be followed by a Prim byte.
            // This is a system class, so no library id comes after the types.
            if (kind == ValueKind::String) {
                e.type(BinaryType::String);
            } else {
                e.type(BinaryType::Primitive);
                e.prim(kind == ValueKind::Bool ? Prim::Boolean : Prim::Int32);
            }
        } else {
            e.rec(Rec::ClassWithId);
            e.i32(id);
            e.i32(pairMeta[k]);
        }
        // Key first, matching the member order declared above. The key is a string record or a
        // reference with its own type byte, whereas Boolean and Int32 values are bare bytes whose
        // type comes from the class description.
        e.stringValue(std::string_view(key));
        writeValue(value);
    }
}

// ---- member types of the classes a save holds ------------------------------------------------------

// .NET may leave member types out (FormatterTypeStyle.TypesWhenNeeded) and then writes
// primitive members raw, relying on the reader to know the class. We know the few classes a
// save holds; for any other class such members cannot be told apart and read as records.
Prim primitiveNamed(std::string_view typeName) {
    // A name that is not listed, System.String among them, gives None, and the caller then reads
    // the member as a record.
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
    // In `[[System.String, mscorlib...],[System.Int32, mscorlib...]]` the text after `],[` is cut
    // at its first comma, which leaves System.Int32. A name without the separator gives an empty
    // view, for which primitiveNamed() answers None.
    const auto sep = className.find("],[");
    if (sep == std::string_view::npos) return {};
    const auto rest = className.substr(sep + 3);
    return rest.substr(0, rest.find_first_of(",]"));
}

// A wrong answer here shifts the read position: a raw Int32 taken for a record would have its
// first byte read as a record type. A primitive member added to the save class therefore has to be
// listed here as well as in EncodeData() and Builder::build().
Prim knownMemberPrim(std::string_view className, std::string_view member) {
    if (className == kDataClassName) {
        if (member == "privacyPolicyAccepted" || member == "rated" || member == "soundOn" ||
            member == "hapticOn" || member == "firstStart")
            return Prim::Boolean;
        if (member == "currentLevel" || member == "allLevels" || member == "coins" ||
            member == "upgradeKick" || member == "upgradeMoney")
            return Prim::Int32;
        if (member == "dateTime") return Prim::DateTime;
    } else if (className.starts_with(kDictionaryPrefix)) {
        if (member == "Version" || member == "HashSize") return Prim::Int32;
    } else if (className.starts_with(kListPrefix)) {
        if (member == "_size" || member == "_version") return Prim::Int32;
    } else if (className.starts_with("System.Collections.Generic.KeyValuePair`2")) {
        // The class alone does not fix the value's type, so it is taken from the type name. For
        // System.String the answer is None, which fits, since strings are stored as records.
        if (member == "value") return primitiveNamed(secondGenericArgument(className));
    }
    return Prim::None;
}

// ---- reading --------------------------------------------------------------------------------------

// How deep records may nest inline (structs inside arrays inside structs ...). Real files nest
// two or three levels; the limit keeps a hostile file from exhausting the stack.
constexpr int kMaxDepth = 64;

// One slot of a class or array. For Prim, `bits` holds the raw value zero-extended to 64 bits; for
// Ref, `ref` is an object id that the Builder resolves later, since the object may come further on
// in the stream.
struct Value {
    enum class Kind : std::uint8_t { Null, Prim, Ref };
    Kind kind = Kind::Null;
    Prim prim = Prim::None;
    std::int32_t ref = 0;
    std::uint64_t bits = 0;
};

// The default, Object, means that the slot starts with a record byte. `prim` affects how a slot is
// read just when `type` is Primitive; a PrimitiveArray member is itself a record.
struct MemberType {
    BinaryType type = BinaryType::Object;
    Prim prim = Prim::None;
};

// Names and strings are views into the input, which outlives the parse: no copies of the long
// .NET type names.
struct ClassMeta {
    // One description serves all instances that name it through ClassWithId. When `types` is not
    // empty it has one entry per member.
    std::string_view name;
    std::vector<std::string_view> members;
    std::vector<MemberType> types;  // empty when the record carried no type information
};

// A class instance's member values are a slice of Parser::values, in member order.
struct ClassObj {
    // Indices rather than pointers, because the vectors they refer to grow, and may move, while
    // the stream is being read.
    std::uint32_t meta = 0;
    std::uint32_t firstValue = 0;
};

struct ArrayObj {
    // Taken from the array record, so it counts nulls too. Comparing it with elements.size() tells
    // whether an entry is null.
    std::int64_t length = 0;
    bool primitive = false;  // primitive elements are skipped, not kept
    // Non-null elements only, by index: null runs cost nothing however long they claim to be.
    std::vector<std::pair<std::int64_t, Value>> elements;
};

struct ObjRef {
    enum class Kind : std::uint8_t { String, Class, Array };
    // Selects which of the Parser's vectors `index` belongs to: strings, classes or arrays.
    Kind kind;
    std::uint32_t index;
};

// Reads the input once, front to back. The reading methods return false after recording an error,
// and callers pass that up at once. Class instances and arrays are entered in `objects` after
// their contents, and references stay plain ids, so cycles and forward references need no special
// treatment here.
class Parser {
  public:
    explicit Parser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool parse();
    std::size_t inputSize() const { return bytes_.size(); }

    std::string error;
    std::int32_t rootId = 0;
    std::vector<ClassMeta> metas;
    std::vector<std::string_view> strings;
    std::vector<ClassObj> classes;
    std::vector<ArrayObj> arrays;
    std::vector<Value> values;
    // Every object by id, sorted once the stream is read (one allocation, not one per object).
    std::vector<std::pair<std::int32_t, ObjRef>> objects;

    // A binary search, so it works once parse() has sorted `objects`. Null means that the stream
    // defines no object with this id.
    const ObjRef* find(std::int32_t id) const {
        auto it = std::lower_bound(objects.begin(), objects.end(), id,
                                   [](const auto& entry, std::int32_t key) { return entry.first < key; });
        return it != objects.end() && it->first == id ? &it->second : nullptr;
    }

  private:
    // What the caller can accept. TopLevel takes the end record but no null, reference or bare
    // primitive; Member takes exactly one value; Element takes one value or a run of nulls.
    enum class Context { TopLevel, Member, Element };

    // Keeps the first message and returns false, so callers can write `return fail(...)`. The byte
    // shown is the start of the record begun last, which may be a nested one, and not the exact
    // place where reading stopped.
    bool fail(const std::string& message) {
        if (error.empty()) error = message + " at byte " + std::to_string(recordStart_);
        return false;
    }
    bool truncated(const char* what) {
        if (error.empty())
            error = "truncated at byte " + std::to_string(bytes_.size()) + " while reading " + what;
        return false;
    }
    // The subtraction cannot wrap: wherever pos_ moves forward, the step has first been checked
    // against this value.
    std::size_t remaining() const { return bytes_.size() - pos_; }

    bool u8(std::uint8_t& v, const char* what) {
        if (remaining() < 1) return truncated(what);
        v = bytes_[pos_++];
        return true;
    }
    // `size` must be 1 to 8. Bytes are combined lowest first, so 2C 01 00 00 gives 0x12C = 300.
    // When too few are left, neither `v` nor the position changes.
    bool raw(std::uint64_t& v, int size, const char* what) {
        if (remaining() < static_cast<std::size_t>(size)) return truncated(what);
        v = 0;
        for (int i = 0; i < size; ++i)
            v |= static_cast<std::uint64_t>(bytes_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
        pos_ += static_cast<std::size_t>(size);
        return true;
    }
    bool i32(std::int32_t& v, const char* what) {
        std::uint64_t b = 0;
        if (!raw(b, 4, what)) return false;
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(b));
        return true;
    }
    // A count that must be non-negative and, since each counted thing takes at least
    // `minBytesEach` bytes, must fit in what is left of the file.
    bool count(std::int32_t& v, const char* what, std::size_t minBytesEach) {
        if (!i32(v, what)) return false;
        if (v < 0) return fail(std::string("negative ") + what + " " + std::to_string(v));
        // Multiplied in 64 bits so that a large count cannot wrap. Because this runs before the
        // caller sizes a vector, an inflated count fails without costing memory. Array lengths
        // pass 0 to skip the test, as a few bytes can stand for a long run of nulls.
        if (minBytesEach > 0 && static_cast<std::uint64_t>(v) * minBytesEach > remaining())
            return fail(std::string("truncated or damaged: ") + what + " " + std::to_string(v) +
                        " needs more than the " + std::to_string(remaining()) + " bytes left");
        return true;
    }
    bool lengthPrefixed(std::string_view& s, const char* what) {
        std::uint32_t len = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = 0;
            if (!u8(b, what)) return false;
            // Four bytes give 28 bits and the fifth may add 3, so a length fits in 31 bits. A
            // fifth byte above 0x07 is either too large or asks for a sixth.
            if (i == 4 && b > 0x07) return fail(std::string("bad length of ") + what);
            len |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
            if (i == 4) return fail(std::string("bad length of ") + what);
        }
        if (len > remaining()) return truncated(what);
        // The bytes are taken as they are, without a UTF-8 check; quote() escapes bad ones when a
        // name or key reaches a message.
        s = std::string_view(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
        pos_ += len;
        return true;
    }
    bool skipLengthPrefixed(const char* what) {
        std::string_view s;
        return lengthPrefixed(s, what);
    }

    bool primitive(Prim p, Value& out);
    // Fills in types for a record that carries none. Members that knownMemberPrim() does not
    // recognise keep the default Object: in a KeyValuePair with Int32 values, `key` stays Object
    // and `value` becomes a Primitive Int32.
    static void inferMemberTypes(ClassMeta& meta) {
        meta.types.assign(meta.members.size(), MemberType{});
        bool any = false;
        for (std::size_t i = 0; i < meta.members.size(); ++i) {
            const Prim p = knownMemberPrim(meta.name, meta.members[i]);
            if (p != Prim::None) meta.types[i] = {BinaryType::Primitive, p};
            any = any || p != Prim::None;
        }
        if (!any) meta.types.clear();  // every member is a record
    }
    bool memberTypes(ClassMeta& meta);
    bool classValues(std::int32_t id, std::uint32_t metaIndex, int depth);
    bool elementType(MemberType& t);
    bool arrayElements(std::int32_t id, std::int64_t length, const MemberType& elem, int depth);
    bool record(Context ctx, int depth, Value* out, std::int64_t* nulls);
    // Accepts any id, repeated ones included; parse() finds duplicates in one pass after sorting.
    bool addObject(std::int32_t id, ObjRef ref) {
        objects.emplace_back(id, ref);
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::size_t recordStart_ = 0;
    std::size_t unfilled_ = 0;  // value slots claimed by enclosing class records, not yet read
    // Holds the records that carry a full description, under their object id. An id introduced by
    // a ClassWithId record is not entered, so a later ClassWithId must name the original
    // description.
    std::unordered_map<std::int32_t, std::uint32_t> metaById_;
    // Kept apart from object ids, so a library and an object may have the same number.
    std::unordered_set<std::int32_t> libraries_;
};

bool Parser::primitive(Prim p, Value& out) {
    // Reads one raw value, with no record byte in front of it. A Decimal is length-prefixed text
    // that is passed over, leaving `bits` at 0.
    out.kind = Value::Kind::Prim;
    out.prim = p;
    out.bits = 0;
    if (const int size = primSize(p); size > 0) return raw(out.bits, size, primName(p));
    if (p == Prim::Decimal) return skipLengthPrefixed("a Decimal");
    if (p == Prim::Char) {
        // One UTF-8 encoded character.
        std::uint8_t lead = 0;
        if (!u8(lead, "a Char")) return false;
        // The top bits of the lead byte tell how many bytes follow: 110 means one, 1110 two and
        // 11110 three. Anything else from 0x80 up, such as a continuation byte, cannot start a
        // character.
        const int extra = lead < 0x80           ? 0
                          : (lead >> 5) == 0x6  ? 1
                          : (lead >> 4) == 0xE  ? 2
                          : (lead >> 3) == 0x1E ? 3
                                                : -1;
        if (extra < 0) return fail("bad UTF-8 in a Char");
        // The encoded bytes are packed in stream order and not decoded, so C3 A9 is kept as
        // 0xC3A9.
        out.bits = lead;
        for (int i = 0; i < extra; ++i) {
            std::uint8_t b = 0;
            if (!u8(b, "a Char")) return false;
            if ((b & 0xC0) != 0x80) return fail("bad UTF-8 in a Char");
            out.bits = (out.bits << 8) | b;
        }
        return true;
    }
    return fail("bad primitive type " + std::to_string(static_cast<int>(p)));
}

bool Parser::memberTypes(ClassMeta& meta) {
    const std::size_t n = meta.members.size();
    // Guarantees one byte per member, which is why the loop below does not look at the result of
    // u8(). It also comes before the resize, so the vector cannot outgrow the input.
    if (remaining() < n) return truncated("member types");
    meta.types.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t t = 0;
        u8(t, "member types");
        if (t > 7)
            return fail("bad member type " + std::to_string(t) + " for member " + quote(meta.members[i]));
        meta.types[i].type = static_cast<BinaryType>(t);
    }
    // The codes of all members come first, and the extra information follows in member order for
    // the types that have some. For an Int32, a dictionary and a string the bytes are 0, 3, 1,
    // then Prim code 8, then a class name, and nothing for the string.
    for (std::size_t i = 0; i < n; ++i) {
        auto& mt = meta.types[i];
        if (mt.type == BinaryType::Primitive || mt.type == BinaryType::PrimitiveArray) {
            std::uint8_t p = 0;
            if (!u8(p, "a member's primitive type")) return false;
            if (!isValuePrim(p))
                return fail("bad primitive type " + std::to_string(p) + " for member " +
                            quote(meta.members[i]));
            mt.prim = static_cast<Prim>(p);
        } else if (mt.type == BinaryType::SystemClass) {
            // Must be read to reach the next member, but is not kept: the Builder checks the class
            // of the object it actually finds.
            if (!skipLengthPrefixed("a member's class name")) return false;
        } else if (mt.type == BinaryType::Class) {
            std::int32_t lib = 0;
            if (!skipLengthPrefixed("a member's class name") || !i32(lib, "a member's library id"))
                return false;
        }
    }
    return true;
}

bool Parser::classValues(std::int32_t id, std::uint32_t metaIndex, int depth) {
    // Copied out, because nested class records can add to `metas` and move its entries while the
    // values are being read.
    const std::size_t n = metas[metaIndex].members.size();
    // Every member value takes at least one byte, and so does every slot that enclosing
    // records claimed and have not filled yet: together they must fit in what is left, which
    // keeps the slots claimed at once below the file size however deep the nesting.
    if (n + unfilled_ > remaining()) return truncated("member values");
    // Claim the slots before reading: nested records append their own after them.
    const std::size_t first = values.size();
    values.resize(first + n);
    // The whole claim is added here and given back one slot at a time, just before each read, so a
    // nested class sees exactly what its enclosing records are still owed. With 5 members,
    // unfilled_ is still raised by 3 while the second one is read.
    unfilled_ += n;
    for (std::size_t i = 0; i < n; ++i) {
        --unfilled_;
        const ClassMeta& meta = metas[metaIndex];  // re-read: nested records may grow `metas`
        Value v;
        // A Primitive member is stored raw. The other types, strings and arrays included, start
        // with a record byte, and so do all members when the class has no type information.
        if (!meta.types.empty() && meta.types[i].type == BinaryType::Primitive) {
            if (!primitive(meta.types[i].prim, v)) return false;
        } else {
            if (!record(Context::Member, depth + 1, &v, nullptr)) return false;
        }
        // Stored by index after the read, since a nested record may have reallocated `values`.
        values[first + i] = v;
    }
    classes.push_back({metaIndex, static_cast<std::uint32_t>(first)});
    return addObject(id, {ObjRef::Kind::Class, static_cast<std::uint32_t>(classes.size() - 1)});
}

bool Parser::elementType(MemberType& t) {
    std::uint8_t b = 0;
    // Like a single entry of memberTypes(), except that the extra information follows directly
    // after the code.
    if (!u8(b, "an array's element type")) return false;
    if (b > 7) return fail("bad array element type " + std::to_string(b));
    t.type = static_cast<BinaryType>(b);
    if (t.type == BinaryType::Primitive || t.type == BinaryType::PrimitiveArray) {
        std::uint8_t p = 0;
        if (!u8(p, "an array's primitive type")) return false;
        if (!isValuePrim(p)) return fail("bad array primitive type " + std::to_string(p));
        t.prim = static_cast<Prim>(p);
    } else if (t.type == BinaryType::SystemClass) {
        return skipLengthPrefixed("an array's class name");
    } else if (t.type == BinaryType::Class) {
        std::int32_t lib = 0;
        return skipLengthPrefixed("an array's class name") && i32(lib, "an array's library id");
    }
    return true;
}

bool Parser::arrayElements(std::int32_t id, std::int64_t length, const MemberType& elem, int depth) {
    ArrayObj arr;
    arr.length = length;
    // Raw elements have no record bytes, so an array of fixed-size values is skipped in one move.
    // The Builder refuses a primitive array where it expects map pairs or list items, so the
    // contents are not needed.
    if (elem.type == BinaryType::Primitive) {
        arr.primitive = true;
        const int size = primSize(elem.prim);
        // `length` is below 2^31 and `size` at most 8, so the product fits in 64 bits. Char and
        // Decimal count as one byte each, the least they can take, which keeps the element loop
        // below within the bytes left.
        if (static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(size > 0 ? size : 1) >
            remaining())
            return truncated("array elements");
        if (size > 0) {
            pos_ += static_cast<std::size_t>(length) * static_cast<std::size_t>(size);
        } else {
            Value skipped;
            for (std::int64_t i = 0; i < length; ++i)
                if (!primitive(elem.prim, skipped)) return false;
        }
    } else {
        std::int64_t index = 0;
        // One record fills one slot or, for a run of nulls, several. In an array of 10 at element
        // 4, a run of 6 ends the array exactly, while a run of 7 is an error.
        while (index < length) {
            Value v;
            std::int64_t nulls = 0;
            if (!record(Context::Element, depth + 1, &v, &nulls)) return false;
            if (nulls > 0) {
                if (nulls > length - index)
                    return fail("a run of " + std::to_string(nulls) + " nulls overruns an array of " +
                                std::to_string(length) + " at element " + std::to_string(index));
                index += nulls;
                continue;
            }
            // Appended in ascending index order. Builder::list() stops at the first index past the
            // list's size and depends on this.
            if (v.kind != Value::Kind::Null) arr.elements.emplace_back(index, v);
            ++index;
        }
    }
    arrays.push_back(std::move(arr));
    return addObject(id, {ObjRef::Kind::Array, static_cast<std::uint32_t>(arrays.size() - 1)});
}

bool Parser::record(Context ctx, int depth, Value* out, std::int64_t* nulls) {
    // `out` may be null at top level, because the cases that write it without a test refuse that
    // context first. `nulls` must be given for TopLevel, where -1 reports the end record, and for
    // Element, where it receives the length of a run; for Member it is not touched.
    if (depth > kMaxDepth) return fail("records nested too deeply");
    // The loop is there for Library records, which are not values themselves: after one, the next
    // record is read for the same slot.
    for (;;) {
        recordStart_ = pos_;
        std::uint8_t type = 0;
        if (!u8(type, "a record type")) return false;
        const bool top = ctx == Context::TopLevel;
        switch (static_cast<Rec>(type)) {
            case Rec::Library: {
                std::int32_t id = 0;
                std::string_view name;
                if (!i32(id, "a library id") || !lengthPrefixed(name, "a library name")) return false;
                if (!libraries_.insert(id).second)
                    return fail("library id " + std::to_string(id) + " defined twice");
                continue;  // a library record precedes the record that uses it
            }
            case Rec::ClassWithId: {
                std::int32_t id = 0, metaId = 0;
                if (!i32(id, "an object id") || !i32(metaId, "a metadata id")) return false;
                auto it = metaById_.find(metaId);
                if (it == metaById_.end())
                    return fail("class record refers to unknown metadata " + std::to_string(metaId));
                if (!classValues(id, it->second, depth)) return false;
                if (out) *out = {Value::Kind::Ref, Prim::None, id, 0};
                return true;
            }
            case Rec::SystemClassWithMembers:
            case Rec::ClassWithMembers:
            case Rec::SystemClassWithMembersAndTypes:
            case Rec::ClassWithMembersAndTypes: {
                const auto r = static_cast<Rec>(type);
                std::int32_t id = 0, memberCount = 0;
                ClassMeta meta;
                if (!i32(id, "an object id") || !lengthPrefixed(meta.name, "a class name") ||
                    !count(memberCount, "member count", 1))
                    return false;
                // The count was checked at one byte per member, the size of an empty name, so this
                // allocation stays in proportion to the input.
                meta.members.resize(static_cast<std::size_t>(memberCount));
                for (auto& m : meta.members)
                    if (!lengthPrefixed(m, "a member name")) return false;
                if (r == Rec::SystemClassWithMembersAndTypes || r == Rec::ClassWithMembersAndTypes) {
                    if (!memberTypes(meta)) return false;
                } else {
                    inferMemberTypes(meta);
                }
                // The id comes after the member types and before the values. The two System
                // variants carry none, so reading one there would eat into the first value.
                if (r == Rec::ClassWithMembers || r == Rec::ClassWithMembersAndTypes) {
                    std::int32_t lib = 0;
                    if (!i32(lib, "a library id")) return false;
                    if (!libraries_.count(lib))
                        return fail("class " + quote(meta.name) + " names unknown library " +
                                    std::to_string(lib));
                }
                // Registered before the values are read, so an instance nested inside this one can
                // already name this description through ClassWithId.
                metas.push_back(std::move(meta));
                const auto metaIndex = static_cast<std::uint32_t>(metas.size() - 1);
                if (!metaById_.emplace(id, metaIndex).second)
                    return fail("object id " + std::to_string(id) + " defined twice");
                if (!classValues(id, metaIndex, depth)) return false;
                if (out) *out = {Value::Kind::Ref, Prim::None, id, 0};
                return true;
            }
            case Rec::ObjectString: {
                std::int32_t id = 0;
                std::string_view s;
                if (!i32(id, "an object id") || !lengthPrefixed(s, "a string")) return false;
                strings.push_back(s);
                if (!addObject(id, {ObjRef::Kind::String, static_cast<std::uint32_t>(strings.size() - 1)}))
                    return false;
                if (out) *out = {Value::Kind::Ref, Prim::None, id, 0};
                return true;
            }
            case Rec::BinaryArray: {
                std::int32_t id = 0, rank = 0;
                std::uint8_t shape = 0;
                if (!i32(id, "an object id") || !u8(shape, "an array shape") || !i32(rank, "an array rank"))
                    return false;
                // Shapes 0 and 3 are the single-dimensional ones, without and with a lower bound,
                // so they go with rank 1 and no other.
                if (shape > 5) return fail("bad array shape " + std::to_string(shape));
                if (rank < 1 || rank > 32 || ((shape == 0 || shape == 3) && rank != 1))
                    return fail("bad array rank " + std::to_string(rank));
                std::int64_t total = 1;
                for (std::int32_t i = 0; i < rank; ++i) {
                    std::int32_t len = 0;
                    if (!count(len, "array length", 0)) return false;
                    // Dimensions are flattened into one length: 3 by 4 becomes 12 elements.
                    // `total` is held within 32 bits after each turn, so the next product cannot
                    // overflow 64 bits.
                    total *= len;
                    if (total > std::numeric_limits<std::int32_t>::max()) return fail("array too large");
                }
                if (shape >= 3) {  // the *Offset shapes carry lower bounds
                    // The lower bounds have to be read to reach the element type, but they do not
                    // change how many elements follow.
                    for (std::int32_t i = 0; i < rank; ++i) {
                        std::int32_t lower = 0;
                        if (!i32(lower, "an array lower bound")) return false;
                    }
                }
                MemberType elem;
                if (!elementType(elem) || !arrayElements(id, total, elem, depth)) return false;
                if (out) *out = {Value::Kind::Ref, Prim::None, id, 0};
                return true;
            }
            case Rec::ArraySinglePrimitive:
            case Rec::ArraySingleObject:
            case Rec::ArraySingleString: {
                std::int32_t id = 0, length = 0;
                if (!i32(id, "an object id") || !count(length, "array length", 0)) return false;
                MemberType elem;
                // Here the record type itself gives the element type, and a primitive array adds
                // one Prim byte.
                if (static_cast<Rec>(type) == Rec::ArraySinglePrimitive) {
                    std::uint8_t p = 0;
                    if (!u8(p, "an array's primitive type")) return false;
                    if (!isValuePrim(p)) return fail("bad array primitive type " + std::to_string(p));
                    elem = {BinaryType::Primitive, static_cast<Prim>(p)};
                } else {
                    elem.type = static_cast<Rec>(type) == Rec::ArraySingleString ? BinaryType::String
                                                                                 : BinaryType::Object;
                }
                if (!arrayElements(id, length, elem, depth)) return false;
                if (out) *out = {Value::Kind::Ref, Prim::None, id, 0};
                return true;
            }
            case Rec::MemberPrimitiveTyped: {
                // Also protects the write through `out`, which is null at top level. The reference
                // and null cases below do the same.
                if (top) return fail("primitive value outside an object");
                std::uint8_t p = 0;
                if (!u8(p, "a primitive type")) return false;
                if (!isValuePrim(p)) return fail("bad primitive type " + std::to_string(p));
                return primitive(static_cast<Prim>(p), *out);
            }
            case Rec::MemberReference: {
                if (top) return fail("reference outside an object");
                std::int32_t id = 0;
                if (!i32(id, "a reference")) return false;
                *out = {Value::Kind::Ref, Prim::None, id, 0};
                return true;
            }
            case Rec::ObjectNull:
                if (top) return fail("null outside an object");
                *out = {};
                return true;
            case Rec::ObjectNullMultiple256:
            case Rec::ObjectNullMultiple: {
                // A member slot holds one value, so a run has no meaning there; `nulls` is also a
                // null pointer for members.
                if (ctx != Context::Element) return fail("a run of nulls outside an array");
                std::int32_t n = 0;
                if (static_cast<Rec>(type) == Rec::ObjectNullMultiple256) {
                    std::uint8_t b = 0;
                    if (!u8(b, "a null count")) return false;
                    n = b;
                } else if (!count(n, "null count", 0)) {
                    return false;
                }
                // arrayElements() takes a count of 0 to mean "no run", so an empty run let through
                // would be counted as one null element.
                if (n == 0) return fail("empty run of nulls");
                *nulls = n;
                *out = {};
                return true;
            }
            case Rec::MessageEnd:
                if (!top) return fail("end record inside an object");
                *nulls = -1;  // tells the top level to stop
                return true;
            case Rec::Header:
                return fail("second header record");
            case Rec::MethodCall:
            case Rec::MethodReturn:
                return fail("remoting call records are not supported");
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", type);
        return fail(std::string("unknown record type ") + hex);
    }
}

bool Parser::parse() {
    // Call this once on a new Parser, and use the tables just when it returns true.
    recordStart_ = 0;
    std::uint8_t first = 0;
    if (!u8(first, "the header")) return false;
    if (first != 0) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", first);
        error = std::string("not a .NET serialised file: it starts with ") + hex + ", not a header record";
        return false;
    }
    std::int32_t headerId = 0, major = 0, minor = 0;
    // rootId is kept for the Builder. headerId is read to get past it and is not compared with
    // anything.
    if (!i32(rootId, "the header") || !i32(headerId, "the header") || !i32(major, "the header") ||
        !i32(minor, "the header"))
        return false;
    if (major != 1 || minor != 0)
        return fail("not a .NET serialised file: format version " + std::to_string(major) + "." +
                    std::to_string(minor));
    for (;;) {
        // Ordinary records leave this at 0 and the end record sets it to -1. Input that stops
        // without an end record fails as truncated when the next record type is read.
        std::int64_t end = 0;
        if (!record(Context::TopLevel, 0, nullptr, &end)) return false;
        if (end < 0) break;  // anything after the end record is not ours to read
    }
    // Serves both find() and the duplicate test: after sorting, equal ids are neighbours. Two
    // objects under one id would make every reference to it ambiguous.
    std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto dup = std::adjacent_find(objects.begin(), objects.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; });
    if (dup != objects.end()) {
        error = "damaged: object id " + std::to_string(dup->first) + " is defined twice";
        return false;
    }
    return true;
}

// ---- from the object graph to Data -------------------------------------------------------------------

// Where in the record a value sits, for error lines; turned into text only when something is
// wrong, so a good file costs no string building.
struct Where {
    // Not explicit, so callers can pass {name} or {name, "entry", 3}; with the suffix " key" the
    // latter reads `maps entry 3 key`. The parts are views and pointers, so a Where must not
    // outlive the names it was built from.
    Where(std::string_view m, const char* word = nullptr, std::int64_t i = 0, std::string_view s = {})
        : member(m), indexWord(word), index(i), suffix(s) {}

    std::string_view member;
    const char* indexWord;  // "entry" or "item", or none
    std::int64_t index;
    std::string_view suffix;

    // Replaces the suffix rather than adding to it, and leaves the original as it was.
    Where with(std::string_view s) const { return {member, indexWord, index, s}; }
    std::string str() const {
        std::string out(member);
        if (indexWord) {
            out += ' ';
            out += indexWord;
            out += ' ';
            out += std::to_string(index);
        }
        out += suffix;
        return out;
    }
};

// Turns the parser's tables into a Data and checks types on the way. It refers to the Parser
// instead of copying it, so the Parser must outlive it. As there, the first error is kept and
// false is passed up.
class Builder {
  public:
    explicit Builder(const Parser& p) : p_(p) {}

    std::string error;

    std::optional<Data> build();

  private:
    bool fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }
    bool wrongType(const Where& where, const Value& v, std::string_view expected) {
        return fail("wrong member type: " + where.str() + " holds " + describe(v) + ", expected " +
                    std::string(expected));
    }

    // Null covers a null value, a primitive, and a reference to an id that the stream does not
    // define.
    const ObjRef* object(const Value& v) const {
        return v.kind == Value::Kind::Ref ? p_.find(v.ref) : nullptr;
    }
    std::string describe(const Value& v) const {
        if (v.kind == Value::Kind::Null) return "null";
        if (v.kind == Value::Kind::Prim) return withArticle(primName(v.prim));
        const ObjRef* o = object(v);
        if (!o) return "a reference to missing object " + std::to_string(v.ref);
        switch (o->kind) {
            case ObjRef::Kind::String:
                return "a string";
            case ObjRef::Kind::Array:
                return "an array";
            case ObjRef::Kind::Class:
                return "an object of type " + quote(p_.metas[p_.classes[o->index].meta].name);
        }
        return "?";
    }
    // One null test at the caller thus covers nulls, primitives, strings, arrays and missing
    // objects. arrayOf() works the same way.
    const ClassObj* classOf(const Value& v) const {
        const ObjRef* o = object(v);
        return o && o->kind == ObjRef::Kind::Class ? &p_.classes[o->index] : nullptr;
    }
    const ArrayObj* arrayOf(const Value& v) const {
        const ObjRef* o = object(v);
        return o && o->kind == ObjRef::Kind::Array ? &p_.arrays[o->index] : nullptr;
    }
    std::string_view className(const ClassObj& c) const { return p_.metas[c.meta].name; }
    // A name's position among the members is also the position of its value in the slice. The
    // pointer goes into Parser::values, which no longer changes at this stage.
    const Value* member(const ClassObj& c, std::string_view name) const {
        const auto& names = p_.metas[c.meta].members;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return &p_.values[c.firstValue + i];
        return nullptr;
    }
    // Records the error itself, so on null the caller just has to stop.
    const Value* requireMember(const ClassObj& c, std::string_view name, const Where& owner) {
        const Value* v = member(c, name);
        if (!v) fail(owner.str() + " has no member '" + std::string(name) + "'");
        return v;
    }

    // The type must match exactly: an Int16 is not widened to Int32. A primitive that came in a
    // MemberPrimitiveTyped record passes as well, since the parser produces the same Value for it.
    bool prim(const Value& v, Prim want, const Where& where, std::uint64_t& bits) {
        if (v.kind != Value::Kind::Prim || v.prim != want)
            return wrongType(where, v, withArticle(primName(want)));
        bits = v.bits;
        return true;
    }
    bool boolean(const Value& v, const Where& where, bool& out) {
        std::uint64_t b = 0;
        if (!prim(v, Prim::Boolean, where, b)) return false;
        out = b != 0;
        return true;
    }
    bool int32(const Value& v, const Where& where, std::int32_t& out) {
        std::uint64_t b = 0;
        if (!prim(v, Prim::Int32, where, b)) return false;
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(b));
        return true;
    }
    // A string slot: nullopt for null, otherwise a view into the input.
    bool stringView(const Value& v, const Where& where, std::optional<std::string_view>& out) {
        // Cleared first, so neither a null slot nor a failure leaves old text behind.
        out.reset();
        if (v.kind == Value::Kind::Null) return true;
        const ObjRef* o = object(v);
        if (!o || o->kind != ObjRef::Kind::String) return wrongType(where, v, "a string");
        out = p_.strings[o->index];
        return true;
    }
    bool string(const Value& v, const Where& where, NullableString& out) {
        std::optional<std::string_view> view;
        if (!stringView(v, where, view)) return false;
        if (view)
            out = std::string(*view);
        else
            out.reset();
        return true;
    }

    template <class V, class ReadValue>
    bool map(const Value& v, std::string_view name, OrderedMap<std::string, V>& out, ReadValue readValue);
    bool list(const Value& v, std::vector<NullableString>& out);

    const Parser& p_;
};

// Reads one Dictionary; readValue converts the value part, which lets one body serve Boolean,
// string and Int32 maps. On failure `out` may be partly filled, and build() then drops the whole
// Data.
template <class V, class ReadValue>
bool Builder::map(const Value& v, std::string_view name, OrderedMap<std::string, V>& out,
                  ReadValue readValue) {
    const Where at{name};
    out.clear();
    if (v.kind == Value::Kind::Null) return true;  // a missing map reads as an empty one
    const ClassObj* dict = classOf(v);
    if (!dict || !className(*dict).starts_with(kDictionaryPrefix)) return wrongType(at, v, "a Dictionary");
    const Value* hashSize = requireMember(*dict, "HashSize", at);
    std::int32_t hs = 0;
    // HashSize has to be present and an Int32, but its value has no effect on the result: the
    // entries come from the pair array.
    if (!hashSize || !int32(*hashSize, at.with(".HashSize"), hs)) return false;
    const Value* pairs = member(*dict, "KeyValuePairs");
    if (!pairs || pairs->kind == Value::Kind::Null) return true;  // .NET leaves these out when empty
    const ArrayObj* arr = arrayOf(*pairs);
    if (!arr || arr->primitive) return wrongType(at.with(".KeyValuePairs"), *pairs, "an array");
    // The parser leaves nulls out, so fewer elements than the length means that some entry is
    // null. The scan finds the first gap: with length 3 and elements at 0 and 2, elements[1]
    // carries index 2, so entry 1 is reported.
    if (static_cast<std::int64_t>(arr->elements.size()) != arr->length) {
        std::int64_t firstNull = 0;
        while (firstNull < static_cast<std::int64_t>(arr->elements.size()) &&
               arr->elements[static_cast<std::size_t>(firstNull)].first == firstNull)
            ++firstNull;
        return fail(std::string(name) + ": entry " + std::to_string(firstNull) + " is null");
    }
    out.reserve(arr->elements.size());
    std::vector<std::string_view> keys;
    keys.reserve(arr->elements.size());
    for (const auto& [index, element] : arr->elements) {
        const Where entry{name, "entry", index};
        const ClassObj* pair = classOf(element);
        if (!pair) return wrongType(entry, element, "a key/value pair");
        const Value* key = requireMember(*pair, "key", entry);
        // `value` is not looked up once `key` is missing, so a null here stands for either
        // failure, with its error already recorded.
        const Value* value = key ? requireMember(*pair, "value", entry) : nullptr;
        if (!value) return false;
        std::optional<std::string_view> k;
        if (!stringView(*key, entry.with(" key"), k)) return false;
        if (!k) return fail(entry.str() + " has a null key");
        V val{};
        if (!readValue(*value, entry.with(" value"), val)) return false;
        // A view into the input and not into `out`, so it stays valid while `out` grows.
        keys.push_back(*k);
        out.appendUnchecked(std::string(*k), std::move(val));
    }
    // Sorting once finds a repeated key without a quadratic scan.
    std::sort(keys.begin(), keys.end());
    if (auto dup = std::adjacent_find(keys.begin(), keys.end()); dup != keys.end())
        return fail(std::string(name) + ": key " + quote(*dup) + " appears twice");
    return true;
}

// Reads a List of strings whose backing array may be longer than the list itself: `_size`, not the
// array length, says how many items count. A null member gives an empty list.
bool Builder::list(const Value& v, std::vector<NullableString>& out) {
    const Where at{"adventureWatched"};
    out.clear();
    if (v.kind == Value::Kind::Null) return true;
    const ClassObj* lst = classOf(v);
    if (!lst || !className(*lst).starts_with(kListPrefix)) return wrongType(at, v, "a List");
    const Value* items = requireMember(*lst, "_items", at);
    const Value* size = items ? requireMember(*lst, "_size", at) : nullptr;
    std::int32_t n = 0;
    if (!size || !int32(*size, at.with("._size"), n)) return false;
    if (items->kind == Value::Kind::Null) {
        if (n != 0) return fail(at.str() + ": _size is " + std::to_string(n) + " but there are no items");
        return true;
    }
    const ArrayObj* arr = arrayOf(*items);
    if (!arr || arr->primitive) return wrongType(at.with("._items"), *items, "an array of strings");
    if (n < 0 || n > arr->length)
        return fail(at.str() + ": _size " + std::to_string(n) + " does not fit " +
                    std::to_string(arr->length) + " items");
    // A long run of nulls is cheap in the file but not in memory: a list longer than the file
    // itself cannot be a real one.
    if (static_cast<std::uint64_t>(n) > p_.inputSize())
        return fail(at.str() + ": _size " + std::to_string(n) + " is absurd for a file of " +
                    std::to_string(p_.inputSize()) + " bytes");
    // All slots start as null and the stored elements overwrite theirs, which puts back the nulls
    // the parser left out. With `_size` 3 and elements at 0 and 2, slot 1 stays null.
    out.assign(static_cast<std::size_t>(n), std::nullopt);
    for (const auto& [index, element] : arr->elements) {
        // Slots from `_size` onward are spare capacity. Indices ascend, so nothing after this
        // element can matter either.
        if (index >= n) break;
        if (!string(element, {at.member, "item", index}, out[static_cast<std::size_t>(index)])) return false;
    }
    return true;
}

std::optional<Data> Builder::build() {
    // Wraps the header's root id as an ordinary reference, so the lookup and description helpers
    // work for the root too.
    const Value rootValue{Value::Kind::Ref, Prim::None, p_.rootId, 0};
    if (!object(rootValue)) {
        fail("damaged: the root object " + std::to_string(p_.rootId) + " is missing");
        return std::nullopt;
    }
    const ClassObj* root = classOf(rootValue);
    if (!root || className(*root) != kDataClassName) {
        fail("not a save record: the root is " + describe(rootValue) + ", expected '" +
             std::string(kDataClassName) + "'");
        return std::nullopt;
    }
    const Where owner{"the save record"};
    Data d;
    // Members are found by name, so their order in the stream is free and extra ones are ignored.
    // The helpers below return false with the error already set when a member is missing or has
    // the wrong type.
    auto get = [&](const char* name) { return requireMember(*root, name, owner); };
    auto boolMember = [&](const char* name, bool& out) {
        const Value* v = get(name);
        return v && boolean(*v, {name}, out);
    };
    auto intMember = [&](const char* name, std::int32_t& out) {
        const Value* v = get(name);
        return v && int32(*v, {name}, out);
    };
    auto readBool = [&](const Value& v, const Where& where, bool& out) { return boolean(v, where, out); };
    auto readInt = [&](const Value& v, const Where& where, std::int32_t& out) {
        return int32(v, where, out);
    };
    auto readString = [&](const Value& v, const Where& where, NullableString& out) {
        return string(v, where, out);
    };
    auto mapMember = [&](const char* name, auto& out, auto readValue) {
        const Value* v = get(name);
        return v && map(*v, name, out, readValue);
    };

    // && stops at the first failure, so the message names the first bad member in this order. `d`
    // may then be half filled and is not returned.
    bool ok = boolMember("privacyPolicyAccepted", d.privacyPolicyAccepted) &&
              intMember("currentLevel", d.currentLevel) && intMember("allLevels", d.allLevels) &&
              intMember("coins", d.coins) && intMember("upgradeKick", d.upgradeKick) &&
              intMember("upgradeMoney", d.upgradeMoney) && mapMember("maps", d.maps, readBool) &&
              mapMember("skins", d.skins, readBool) && mapMember("select", d.select, readString) &&
              mapMember("preSelect", d.preSelect, readString) && mapMember("watch", d.watch, readInt);
    if (ok) {
        const Value* v = get("adventureWatched");
        ok = v && list(*v, d.adventureWatched);
    }
    if (ok) {
        const Value* v = get("dateTime");
        std::uint64_t raw = 0;
        ok = v && prim(*v, Prim::DateTime, {"dateTime"}, raw);
        if (ok) {
            // The low 62 bits are the ticks and the top two the kind: 0x4000000000000001 splits
            // into 1 tick and kind 1. EncodeData() packs them the same way. 62 bits can hold more
            // ticks than a DateTime allows, hence the range test that follows.
            d.dateTime.ticks = static_cast<std::int64_t>(raw & 0x3FFF'FFFF'FFFF'FFFFull);
            d.dateTime.kind = static_cast<DateTimeKind>(raw >> 62);
            if (!d.dateTime.valid())
                ok = fail("dateTime is out of range (" + std::to_string(d.dateTime.ticks) + " ticks)");
        }
    }
    ok = ok && boolMember("rated", d.rated) && boolMember("soundOn", d.soundOn) &&
         boolMember("hapticOn", d.hapticOn) && boolMember("firstStart", d.firstStart);
    if (!ok) return std::nullopt;
    return d;
}

}  // namespace

// Writes the stream in one pass: header, library, root, dictionaries, list, comparer, pair arrays,
// item array, end record. References may point forward because their ids are settled first, but a
// ClassWithId has to come after the record whose description it names.
std::vector<std::uint8_t> EncodeData(const Data& data) {
    const auto& names = typeNames();
    Encoder e;
    e.out.reserve(4096);

    e.rec(Rec::Header);
    // Root id, header id, then format version 1.0, which Parser::parse() insists on.
    e.i32(kRootId);
    e.i32(-1);
    e.i32(1);
    e.i32(0);

    // Has to come before the root, because the reader refuses a class that names a library it has
    // not yet seen.
    e.rec(Rec::Library);
    e.i32(kLibraryId);
    e.str(kLibraryName);

    e.rec(Rec::ClassWithMembersAndTypes);
    e.i32(kRootId);
    e.str(kDataClassName);
    // Must equal the number of names, of type codes (6 + 6 + 5) and of values below, all in one
    // order: a Boolean, five Int32, five maps, the list, the DateTime and four Booleans.
    e.i32(17);
    for (const char* m : kDataMemberNames) e.str(m);
    for (int i = 0; i < 6; ++i) e.type(BinaryType::Primitive);
    for (int i = 0; i < 6; ++i) e.type(BinaryType::SystemClass);
    for (int i = 0; i < 5; ++i) e.type(BinaryType::Primitive);
    // The extra type information, in member order. A change to the codes above must be matched
    // here, or the reader loses its place.
    e.prim(Prim::Boolean);
    for (int i = 0; i < 5; ++i) e.prim(Prim::Int32);
    const int b = static_cast<int>(ValueKind::Bool), s = static_cast<int>(ValueKind::String),
              n = static_cast<int>(ValueKind::Int32);
    e.str(names.dictionary[b]);
    e.str(names.dictionary[b]);
    e.str(names.dictionary[s]);
    e.str(names.dictionary[s]);
    e.str(names.dictionary[n]);
    e.str(names.list);
    e.prim(Prim::DateTime);
    for (int i = 0; i < 4; ++i) e.prim(Prim::Boolean);
    e.i32(kLibraryId);

    // Primitives go out bare, with no record byte, because the description above gives their
    // types.
    e.u8(data.privacyPolicyAccepted ? 1 : 0);
    e.i32(data.currentLevel);
    e.i32(data.allLevels);
    e.i32(data.coins);
    e.i32(data.upgradeKick);
    e.i32(data.upgradeMoney);
    for (std::int32_t id = kFirstMapId; id <= kListId; ++id) e.ref(id);
    // Without the clamp a negative or oversized tick count would run into the two kind bits above
    // it.
    const std::int64_t ticks = std::clamp<std::int64_t>(data.dateTime.ticks, 0, DateTime::MaxTicks);
    e.u64(static_cast<std::uint64_t>(ticks) | (static_cast<std::uint64_t>(data.dateTime.kind) & 3) << 62);
    e.u8(data.rated ? 1 : 0);
    e.u8(data.soundOn ? 1 : 0);
    e.u8(data.hapticOn ? 1 : 0);
    e.u8(data.firstStart ? 1 : 0);

    // The maps, breadth first as .NET lays them out: the dictionaries, the list, then what they
    // point to (the shared comparer, the pair arrays, the list's item array).
    MapView maps[5] = {{ValueKind::Bool, data.maps.size()},
                       {ValueKind::Bool, data.skins.size()},
                       {ValueKind::String, data.select.size()},
                       {ValueKind::String, data.preSelect.size()},
                       {ValueKind::Int32, data.watch.size()}};
    // Ids are settled now because each dictionary refers to its pair array before that is written.
    // With all five maps filled the arrays get 10 to 14 and the item array 15; with just one
    // filled they get 10 and 11.
    for (auto& m : maps)
        if (m.size > 0) m.pairArrayId = e.nextId++;
    const std::int32_t itemsId = e.nextId++;

    // A dictionary's record shape depends on its value type and on whether it has pairs at all.
    std::int32_t dictMeta[3][2] = {};
    for (int i = 0; i < 5; ++i) {
        const MapView& m = maps[i];
        const std::int32_t id = kFirstMapId + i;
        const int k = static_cast<int>(m.kind);
        const bool hasPairs = m.size > 0;
        // 0 means that this shape has not been described yet. If `maps` and `skins` both have
        // entries, `maps` is written in full under id 3 and `skins` as a ClassWithId naming 3. If
        // `skins` is empty, its shape differs and it needs a description of its own.
        std::int32_t& meta = dictMeta[k][hasPairs ? 1 : 0];
        if (meta == 0) {
            meta = id;
            e.rec(Rec::SystemClassWithMembersAndTypes);
            e.i32(id);
            e.str(names.dictionary[k]);
            // An empty dictionary leaves out KeyValuePairs, so count, names, types, class names
            // and values must all follow hasPairs together.
            e.i32(hasPairs ? 4 : 3);
            e.str("Version");
            e.str("Comparer");
            e.str("HashSize");
            if (hasPairs) e.str("KeyValuePairs");
            e.type(BinaryType::Primitive);
            e.type(BinaryType::SystemClass);
            e.type(BinaryType::Primitive);
            if (hasPairs) e.type(BinaryType::SystemClass);
            e.prim(Prim::Int32);
            e.str(names.comparer);
            e.prim(Prim::Int32);
            if (hasPairs) e.str(names.pairArray[k]);
        } else {
            e.rec(Rec::ClassWithId);
            e.i32(id);
            e.i32(meta);
        }
        e.i32(static_cast<std::int32_t>(m.size));  // Version: one change per entry added
        // All five dictionaries refer to the one comparer object, which is written after the list.
        e.ref(kComparerId);
        e.i32(hashSizeFor(m.size));
        if (hasPairs) e.ref(m.pairArrayId);
    }

    const auto listSize = data.adventureWatched.size();
    const std::int32_t capacity = listCapacityFor(listSize);
    e.rec(Rec::SystemClassWithMembersAndTypes);
    e.i32(kListId);
    e.str(names.list);
    e.i32(3);
    e.str("_items");
    e.str("_size");
    e.str("_version");
    // A StringArray code has no extra information, so just the two Int32 codes follow the three
    // types.
    e.type(BinaryType::StringArray);
    e.type(BinaryType::Primitive);
    e.type(BinaryType::Primitive);
    e.prim(Prim::Int32);
    e.prim(Prim::Int32);
    e.ref(itemsId);
    // `_size` and then `_version`; both equal the number of items, as after that many adds to a
    // new list.
    e.i32(static_cast<std::int32_t>(listSize));
    e.i32(static_cast<std::int32_t>(listSize));

    e.rec(Rec::SystemClassWithMembersAndTypes);
    e.i32(kComparerId);
    e.str(names.comparer);
    // No members, so neither types nor values follow. The record is needed even when all maps are
    // empty, since their dictionaries still refer to it.
    e.i32(0);

    // Shared by the calls below, so `skins` can reuse the pair description written for `maps`, and
    // `preSelect` that of `select`.
    std::int32_t pairMeta[3] = {};
    auto writeBool = [&](bool v) { e.u8(v ? 1 : 0); };
    auto writeInt = [&](std::int32_t v) { e.i32(v); };
    auto writeString = [&](const NullableString& v) { e.stringValue(v); };
    // The kind passed here must match both the entry in `maps` above and the writer. A map without
    // entries has no array id and is skipped.
    if (maps[0].size) writePairs(e, data.maps, ValueKind::Bool, maps[0].pairArrayId, pairMeta, writeBool);
    if (maps[1].size) writePairs(e, data.skins, ValueKind::Bool, maps[1].pairArrayId, pairMeta, writeBool);
    if (maps[2].size)
        writePairs(e, data.select, ValueKind::String, maps[2].pairArrayId, pairMeta, writeString);
    if (maps[3].size)
        writePairs(e, data.preSelect, ValueKind::String, maps[3].pairArrayId, pairMeta, writeString);
    if (maps[4].size) writePairs(e, data.watch, ValueKind::Int32, maps[4].pairArrayId, pairMeta, writeInt);

    // Written even for an empty list, then with capacity 0 and no elements, because the list
    // refers to it either way.
    e.rec(Rec::ArraySingleString);
    e.i32(itemsId);
    e.i32(capacity);
    std::int64_t nulls = 0;
    for (const auto& item : data.adventureWatched) {
        // Nulls are counted and go out as one run before the next string: two nulls and a string
        // give a run of 2 and then the string record.
        if (!item) {
            ++nulls;
            continue;
        }
        e.nullRun(nulls);
        nulls = 0;
        e.stringValue(item);
    }
    // Joins trailing null items with the unused capacity. For 5 items of which the last is null,
    // the capacity is 8 and the run is 1 + 8 - 5 = 4, which with the four strings before it fills
    // the 8 slots.
    e.nullRun(nulls + capacity - static_cast<std::int64_t>(listSize));

    e.rec(Rec::MessageEnd);
    // `out` is a member of a local object, so without the explicit move it would be copied.
    return std::move(e.out);
}

std::optional<Data> DecodeData(std::span<const std::uint8_t> bytes, std::string* error) {
    // The caller may pass no error string; when there is one, it is written just on failure.
    auto setError = [&](const std::string& message) {
        if (error) *error = message;
    };
    try {
        // The parser's views point into `bytes` and the builder refers to the parser, so both stay
        // within this scope. The Data that leaves it owns copies of its strings.
        Parser parser(bytes);
        if (!parser.parse()) {
            setError(parser.error);
            return std::nullopt;
        }
        Builder builder(parser);
        auto data = builder.build();
        if (!data) setError(builder.error);
        return data;
    } catch (const std::bad_alloc&) {
        setError("out of memory while reading the save record");
    } catch (const std::exception& ex) {
        setError(std::string("cannot read the save record: ") + ex.what());
    }
    return std::nullopt;
}

}  // namespace StandardAssets::nrbf
