#pragma once
// The reader: a .NET binary stream to its object graph (classes, strings, arrays by id), checked
// as it goes against damage and hostile input. Turning the graph into a Data is nrbf_decode.cpp.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "state/nrbf_layout.h"

namespace StandardAssets::nrbf {

// "a Boolean", "an Int32".
std::string withArticle(std::string_view noun);
// A name or key from the file, quoted for an error line: every byte that is not printable text
// (controls, bytes that do not form UTF-8) escaped and long ones shortened, so a hostile file can
// neither flood or split the log nor put malformed text on a terminal.
std::string quote(std::string_view s);

// How deep records may nest inline (structs inside arrays inside structs ...). Real files nest
// two or three levels; the limit keeps a hostile file from exhausting the stack.
constexpr int kMaxDepth = 64;

struct Value {
    enum class Kind : std::uint8_t { Null, Prim, Ref };
    Kind kind = Kind::Null;
    Prim prim = Prim::None;
    std::int32_t ref = 0;
    std::uint64_t bits = 0;
};

struct MemberType {
    BinaryType type = BinaryType::Object;
    Prim prim = Prim::None;
};

// Names and strings are views into the input, which outlives the parse: no copies of the long
// .NET type names.
struct ClassMeta {
    std::string_view name;
    std::vector<std::string_view> members;
    std::vector<MemberType> types;  // empty when the record carried no type information
};

// A class instance's member values are a slice of Parser::values, in member order.
struct ClassObj {
    std::uint32_t meta = 0;
    std::uint32_t firstValue = 0;
};

struct ArrayObj {
    std::int64_t length = 0;
    bool primitive = false;  // primitive elements are skipped, not kept
    // Non-null elements only, by index: null runs cost nothing however long they claim to be.
    std::vector<std::pair<std::int64_t, Value>> elements;
};

struct ObjRef {
    enum class Kind : std::uint8_t { String, Class, Array };
    Kind kind;
    std::uint32_t index;
};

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

    const ObjRef* find(std::int32_t id) const {
        auto it = std::lower_bound(objects.begin(), objects.end(), id,
                                   [](const auto& entry, std::int32_t key) { return entry.first < key; });
        return it != objects.end() && it->first == id ? &it->second : nullptr;
    }

  private:
    enum class Context { TopLevel, Member, Element };

    bool fail(const std::string& message) {
        if (error.empty()) error = message + " at byte " + std::to_string(recordStart_);
        return false;
    }
    bool truncated(const char* what) {
        if (error.empty())
            error = "truncated at byte " + std::to_string(bytes_.size()) + " while reading " + what;
        return false;
    }
    std::size_t remaining() const { return bytes_.size() - pos_; }

    bool u8(std::uint8_t& v, const char* what) {
        if (remaining() < 1) return truncated(what);
        v = bytes_[pos_++];
        return true;
    }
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
            if (i == 4 && b > 0x07) return fail(std::string("bad length of ") + what);
            len |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
            if (i == 4) return fail(std::string("bad length of ") + what);
        }
        if (len > remaining()) return truncated(what);
        s = std::string_view(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
        pos_ += len;
        return true;
    }
    bool skipLengthPrefixed(const char* what) {
        std::string_view s;
        return lengthPrefixed(s, what);
    }

    bool primitive(Prim p, Value& out);
    static void inferMemberTypes(ClassMeta& meta);
    bool memberTypes(ClassMeta& meta);
    bool classValues(std::int32_t id, std::uint32_t metaIndex, int depth);
    bool elementType(MemberType& t);
    bool arrayElements(std::int32_t id, std::int64_t length, const MemberType& elem, int depth);
    bool record(Context ctx, int depth, Value* out, std::int64_t* nulls);
    // One record of each kind, its type byte read; `out` is the value a slot gets.
    bool objectRecord(Rec r, Context ctx, int depth, Value* out, std::int64_t* nulls);
    bool library();
    bool classWithId(int depth, Value* out);
    bool classWithMembers(Rec r, int depth, Value* out);
    bool objectString(Value* out);
    bool binaryArray(int depth, Value* out);
    bool singleArray(Rec r, int depth, Value* out);
    bool memberPrimitive(Value* out);
    bool nullRun(Rec r, Context ctx, Value* out, std::int64_t* nulls);
    bool addObject(std::int32_t id, ObjRef ref) {
        objects.emplace_back(id, ref);
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::size_t recordStart_ = 0;
    std::size_t unfilled_ = 0;  // value slots claimed by enclosing class records, not yet read
    std::unordered_map<std::int32_t, std::uint32_t> metaById_;
    std::unordered_set<std::int32_t> libraries_;
};

}  // namespace StandardAssets::nrbf
