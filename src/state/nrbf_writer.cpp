// The writer: a Data record as .NET's BinaryFormatter lays it out, byte for byte, so .NET reads
// it into its own StandardAssets.Data and writes back the same file.
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "state/nrbf.h"
#include "state/nrbf_layout.h"

namespace StandardAssets::nrbf {
namespace {

constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kLibraryId = 2;
// The root's collections take the ids after the library's, in member order, and the comparer
// their dictionaries share the next one; what the collections hold (pair arrays, the list's
// items, strings) takes the ids after that, in the order it is written.
constexpr std::int32_t kFirstCollectionId = 3;
constexpr std::int32_t kCollections = collectionMemberCount();
constexpr std::int32_t kComparerId = kFirstCollectionId + kCollections;

// What a .NET Dictionary's bucket count is after `count` adds to a fresh instance: it starts at
// 3 and grows to the next listed prime at or above twice its size whenever it is full.
bool isPrime(std::int64_t n) {
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (std::int64_t d = 3; d * d <= n; d += 2)
        if (n % d == 0) return false;
    return true;
}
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
    for (std::int64_t i = min | 1; i < std::numeric_limits<std::int32_t>::max(); i += 2)
        if (isPrime(i) && (i - 1) % 101 != 0) return i;
    return min;
}
std::int32_t hashSizeFor(std::size_t count) {
    if (count == 0) return 0;
    std::int64_t size = 3;
    while (size < static_cast<std::int64_t>(count)) size = nextHashPrime(2 * size);
    return static_cast<std::int32_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
}
// A .NET List's capacity after `count` adds: 4, then doubling.
std::int32_t listCapacityFor(std::size_t count) {
    if (count == 0) return 0;
    std::int64_t cap = 4;
    while (cap < static_cast<std::int64_t>(count)) cap *= 2;
    return static_cast<std::int32_t>(std::min<std::int64_t>(cap, std::numeric_limits<std::int32_t>::max()));
}

class Encoder {
  public:
    std::vector<std::uint8_t> out;

    void u8(std::uint8_t v) { out.push_back(v); }
    void rec(Rec r) { u8(static_cast<std::uint8_t>(r)); }
    void type(BinaryType t) { u8(static_cast<std::uint8_t>(t)); }
    void prim(Prim p) { u8(static_cast<std::uint8_t>(p)); }
    void i32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Length-prefixed string: 7 bits of the byte length per byte, low bits first.
    void str(std::string_view s) {
        auto len = static_cast<std::uint32_t>(s.size());
        while (len >= 0x80) {
            u8(static_cast<std::uint8_t>(len | 0x80));
            len >>= 7;
        }
        u8(static_cast<std::uint8_t>(len));
        out.insert(out.end(), s.begin(), s.end());
    }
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
        stringValue(std::string_view(*s));
    }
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
            const auto chunk = static_cast<std::int32_t>(
                std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
            rec(Rec::ObjectNullMultiple);
            i32(chunk);
            n -= chunk;
        }
    }

    std::int32_t nextId = kComparerId + 1;

  private:
    // Heterogeneous lookup by string_view; the keys are copies, so they never dangle.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::int32_t, Hash, std::equal_to<>> strings_;
};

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
        if (pairMeta[k] == 0) {
            pairMeta[k] = id;
            e.rec(Rec::SystemClassWithMembersAndTypes);
            e.i32(id);
            e.str(names.pair[k]);
            e.i32(2);
            e.str("key");
            e.str("value");
            e.type(BinaryType::String);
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
        e.stringValue(std::string_view(key));
        writeValue(value);
    }
}

void writeValue(Encoder& e, bool v) {
    e.u8(v ? 1 : 0);
}
void writeValue(Encoder& e, std::int32_t v) {
    e.i32(v);
}
void writeValue(Encoder& e, const NullableString& v) {
    e.stringValue(v);
}
void writeValue(Encoder& e, const DateTime& t) {
    const std::int64_t ticks = std::clamp<std::int64_t>(t.ticks, 0, DateTime::MaxTicks);
    e.u64(static_cast<std::uint64_t>(ticks) | (static_cast<std::uint64_t>(t.kind) & 3) << 62);
}

// One record, breadth first as .NET lays it out: the Data class and its member values, the
// collections it refers to, the comparer they share, then what the collections hold.
class RecordWriter {
  public:
    explicit RecordWriter(const Data& data) : d_(data) { e_.out.reserve(4096); }

    std::vector<std::uint8_t> write() {
        header();
        dataClass();
        memberValues();
        forEachCollection([&](std::int32_t i, const auto& c) { collection(i, c); });
        comparer();
        forEachCollection([&](std::int32_t i, const auto& c) { contents(i, c); });
        e_.rec(Rec::MessageEnd);
        return std::move(e_.out);
    }

  private:
    // visit(index, collection) for each collection member, in member order.
    template <class Visit>
    void forEachCollection(Visit&& visit) const {
        std::int32_t i = 0;
        Data::ForEachMember([&](std::string_view, auto field) {
            if constexpr (isCollection<decltype(field)>) visit(i++, d_.*field);
        });
    }

    void header() {
        e_.rec(Rec::Header);
        e_.i32(kRootId);
        e_.i32(-1);
        e_.i32(1);
        e_.i32(0);
        e_.rec(Rec::Library);
        e_.i32(kLibraryId);
        e_.str(kLibraryName);
    }

    // The class record with every member's name and type: the type codes, then for each its
    // primitive type or its class name.
    void dataClass() {
        e_.rec(Rec::ClassWithMembersAndTypes);
        e_.i32(kRootId);
        e_.str(kDataClassName);
        e_.i32(static_cast<std::int32_t>(std::size(kDataMemberNames)));
        for (const char* m : kDataMemberNames) e_.str(m);
        Data::ForEachMember([&](std::string_view, auto field) {
            e_.type(isCollection<decltype(field)> ? BinaryType::SystemClass : BinaryType::Primitive);
        });
        Data::ForEachMember([&](std::string_view, auto field) {
            using Layout = MemberLayout<FieldType<decltype(field)>>;
            if constexpr (Layout::prim == Prim::None)
                e_.str(Layout::className());
            else
                e_.prim(Layout::prim);
        });
        e_.i32(kLibraryId);
    }

    // Primitives inline; each collection a reference to its own record.
    void memberValues() {
        std::int32_t nextCollection = kFirstCollectionId;
        Data::ForEachMember([&](std::string_view, auto field) {
            if constexpr (isCollection<decltype(field)>)
                e_.ref(nextCollection++);
            else
                writeValue(e_, d_.*field);
        });
    }

    // A dictionary's record shape depends on its value type and on whether it has pairs at all;
    // the first of each shape carries the member list, the others refer to it.
    template <class V>
    void collection(std::int32_t index, const OrderedMap<std::string, V>& map) {
        const auto& names = typeNames();
        const std::int32_t id = kFirstCollectionId + index;
        const int k = static_cast<int>(valueKindOf<V>());
        const bool hasPairs = map.size() > 0;
        if (hasPairs) contentIds_[index] = e_.nextId++;
        std::int32_t& meta = dictMeta_[k][hasPairs ? 1 : 0];
        if (meta == 0) {
            meta = id;
            e_.rec(Rec::SystemClassWithMembersAndTypes);
            e_.i32(id);
            e_.str(names.dictionary[k]);
            e_.i32(hasPairs ? 4 : 3);
            e_.str("Version");
            e_.str("Comparer");
            e_.str("HashSize");
            if (hasPairs) e_.str("KeyValuePairs");
            e_.type(BinaryType::Primitive);
            e_.type(BinaryType::SystemClass);
            e_.type(BinaryType::Primitive);
            if (hasPairs) e_.type(BinaryType::SystemClass);
            e_.prim(Prim::Int32);
            e_.str(names.comparer);
            e_.prim(Prim::Int32);
            if (hasPairs) e_.str(names.pairArray[k]);
        } else {
            e_.rec(Rec::ClassWithId);
            e_.i32(id);
            e_.i32(meta);
        }
        e_.i32(static_cast<std::int32_t>(map.size()));  // Version: one change per entry added
        e_.ref(kComparerId);
        e_.i32(hashSizeFor(map.size()));
        if (hasPairs) e_.ref(contentIds_[index]);
    }

    void collection(std::int32_t index, const StringList& list) {
        const std::int32_t id = kFirstCollectionId + index;
        contentIds_[index] = e_.nextId++;
        if (listMeta_ == 0) {
            listMeta_ = id;
            e_.rec(Rec::SystemClassWithMembersAndTypes);
            e_.i32(id);
            e_.str(typeNames().list);
            e_.i32(3);
            e_.str("_items");
            e_.str("_size");
            e_.str("_version");
            e_.type(BinaryType::StringArray);
            e_.type(BinaryType::Primitive);
            e_.type(BinaryType::Primitive);
            e_.prim(Prim::Int32);
            e_.prim(Prim::Int32);
        } else {
            e_.rec(Rec::ClassWithId);
            e_.i32(id);
            e_.i32(listMeta_);
        }
        e_.ref(contentIds_[index]);
        e_.i32(static_cast<std::int32_t>(list.size()));  // _size
        e_.i32(static_cast<std::int32_t>(list.size()));  // _version: one change per item added
    }

    void comparer() {
        e_.rec(Rec::SystemClassWithMembersAndTypes);
        e_.i32(kComparerId);
        e_.str(typeNames().comparer);
        e_.i32(0);
    }

    template <class V>
    void contents(std::int32_t index, const OrderedMap<std::string, V>& map) {
        if (map.size() == 0) return;
        writePairs(e_, map, valueKindOf<V>(), contentIds_[index], pairMeta_,
                   [&](const V& v) { writeValue(e_, v); });
    }

    // The list's item array at the list's capacity, the spare slots as nulls.
    void contents(std::int32_t index, const StringList& list) {
        const std::int32_t capacity = listCapacityFor(list.size());
        e_.rec(Rec::ArraySingleString);
        e_.i32(contentIds_[index]);
        e_.i32(capacity);
        std::int64_t nulls = 0;
        for (const auto& item : list) {
            if (!item) {
                ++nulls;
                continue;
            }
            e_.nullRun(nulls);
            nulls = 0;
            e_.stringValue(item);
        }
        e_.nullRun(nulls + capacity - static_cast<std::int64_t>(list.size()));
    }

    Encoder e_;
    const Data& d_;
    std::int32_t contentIds_[kCollections] = {};  // each collection's pair array or item array
    std::int32_t dictMeta_[3][2] = {};
    std::int32_t listMeta_ = 0;
    std::int32_t pairMeta_[3] = {};
};

}  // namespace

std::vector<std::uint8_t> EncodeData(const Data& data) {
    return RecordWriter(data).write();
}

}  // namespace StandardAssets::nrbf
