// From the object graph the reader built to a Data: each member found by name and checked
// against its type, with a line saying what and where when it is not what a save holds.
#include <algorithm>
#include <new>
#include <optional>

#include "state/nrbf.h"
#include "state/nrbf_reader.h"

namespace StandardAssets::nrbf {
namespace {

// Where in the record a value sits, for error lines; turned into text only when something is
// wrong, so a good file costs no string building.
struct Where {
    Where(std::string_view m, const char* word = nullptr, std::int64_t i = 0, std::string_view s = {})
        : member(m), indexWord(word), index(i), suffix(s) {}

    // The views are not owned: the member name and suffix must outlive the Where. The suffixes
    // used here are string literals, and the names come from the caller's member list.
    std::string_view member;
    const char* indexWord;  // "entry" or "item", or none
    // Used only when indexWord is set; otherwise it stays 0 and is not printed.
    std::int64_t index;
    // Carries its own separator, since str() adds none: " key" for a part of an entry, "._size"
    // for a member of an object.
    std::string_view suffix;

    // Replaces the suffix instead of adding to it; the member and index stay as they are.
    Where with(std::string_view s) const { return {member, indexWord, index, s}; }
    // Member "Scores", word "entry", index 3 and suffix " key" give "Scores entry 3 key"; with no
    // index word, "Scores" and "._size" give "Scores._size".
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

// Works over the parser's finished tables and does not change them. The read overloads return
// false after recording a reason in `error`, so callers only pass the false upwards, and build()
// turns it into nullopt.
class Builder {
  public:
    explicit Builder(const Parser& p) : p_(p) {}

    // Holds the first failure only; meaningful once build() has returned nullopt.
    std::string error;

    std::optional<Data> build();

  private:
    // Keeps the first message, so a later failure cannot replace the one nearest the cause.
    // Returns false so that a check can report and leave in one statement.
    bool fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }
    bool wrongType(const Where& where, const Value& v, std::string_view expected) {
        return fail("wrong member type: " + where.str() + " holds " + describe(v) + ", expected " +
                    std::string(expected));
    }

    // Null both for a value that is not a reference and for a reference whose id the parser does
    // not have; describe() tells the two apart.
    const ObjRef* object(const Value& v) const {
        return v.kind == Value::Kind::Ref ? p_.find(v.ref) : nullptr;
    }
    // The kind tests come first because object() gives nullptr for nulls and primitives too; only
    // after them does nullptr mean a dangling reference.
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
    // Folds every mismatch (null, primitive, dangling reference, other object kind) into nullptr,
    // so callers need a single test before reporting the wrong type.
    const ClassObj* classOf(const Value& v) const {
        const ObjRef* o = object(v);
        return o && o->kind == ObjRef::Kind::Class ? &p_.classes[o->index] : nullptr;
    }
    const ArrayObj* arrayOf(const Value& v) const {
        const ObjRef* o = object(v);
        return o && o->kind == ObjRef::Kind::Array ? &p_.arrays[o->index] : nullptr;
    }
    std::string_view className(const ClassObj& c) const { return p_.metas[c.meta].name; }
    // An object's values lie in one run of p_.values, in the order of its layout's member names,
    // so name i belongs to firstValue + i. Order in the file therefore does not matter to callers;
    // if a name is repeated, the first one wins.
    const Value* member(const ClassObj& c, std::string_view name) const {
        const auto& names = p_.metas[c.meta].members;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return &p_.values[c.firstValue + i];
        return nullptr;
    }
    // Like member(), but absence is recorded as a failure, so a caller that gets nullptr has only
    // to return false.
    const Value* requireMember(const ClassObj& c, std::string_view name, const Where& owner) {
        const Value* v = member(c, name);
        if (!v) fail(owner.str() + " has no member '" + std::string(name) + "'");
        return v;
    }

    // The type must match exactly: no widening or conversion, so an Int32 member stored as another
    // integer type is refused even if the number would fit.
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
    // The value sits in the low 32 bits of the 64-bit slot; going through uint32_t drops the rest
    // and keeps the sign, so 0xFFFFFFFF reads as -1.
    bool int32(const Value& v, const Where& where, std::int32_t& out) {
        std::uint64_t b = 0;
        if (!prim(v, Prim::Int32, where, b)) return false;
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(b));
        return true;
    }
    // A string slot: nullopt for null, otherwise a view into the input.
    bool stringView(const Value& v, const Where& where, std::optional<std::string_view>& out) {
        out.reset();
        if (v.kind == Value::Kind::Null) return true;
        const ObjRef* o = object(v);
        if (!o || o->kind != ObjRef::Kind::String) return wrongType(where, v, "a string");
        out = p_.strings[o->index];
        return true;
    }
    // Copies the text, so the result does not depend on the input bytes. Null and "" stay
    // distinct: null resets `out`, an empty string sets it to an empty one.
    bool string(const Value& v, const Where& where, NullableString& out) {
        std::optional<std::string_view> view;
        if (!stringView(v, where, view)) return false;
        if (view)
            out = std::string(*view);
        else
            out.reset();
        return true;
    }

    // One member of the record by its type; `where` names it in an error line.
    bool read(const Value& v, const Where& where, bool& out) { return boolean(v, where, out); }
    // The type of `out` picks the overload, which lets build() and the map reader call read()
    // without knowing the member's type.
    bool read(const Value& v, const Where& where, std::int32_t& out) { return int32(v, where, out); }
    bool read(const Value& v, const Where& where, NullableString& out) { return string(v, where, out); }
    bool read(const Value& v, const Where& where, DateTime& out);
    template <class V>
    bool read(const Value& v, const Where& where, OrderedMap<std::string, V>& out);
    bool read(const Value& v, const Where& where, StringList& out);

    // A reference, so the parser has to outlive the Builder.
    const Parser& p_;
};

template <class V>
bool Builder::read(const Value& v, const Where& at, OrderedMap<std::string, V>& out) {
    // Errors about entries name the member alone, followed by the entry's index.
    const std::string_view name = at.member;
    out.clear();
    if (v.kind == Value::Kind::Null) return true;  // a missing map reads as an empty one
    const ClassObj* dict = classOf(v);
    // A prefix test, because a generic type's full name goes on with its type arguments.
    if (!dict || !className(*dict).starts_with(kDictionaryPrefix)) return wrongType(at, v, "a Dictionary");
    // Required even for an empty map, as it is tested before the pairs may be absent. Only its
    // presence and type count; the entries come from the pairs array.
    const Value* hashSize = requireMember(*dict, "HashSize", at);
    std::int32_t hs = 0;
    if (!hashSize || !int32(*hashSize, at.with(".HashSize"), hs)) return false;
    const Value* pairs = member(*dict, "KeyValuePairs");
    if (!pairs || pairs->kind == Value::Kind::Null) return true;  // .NET leaves these out when empty
    const ArrayObj* arr = arrayOf(*pairs);
    if (!arr || arr->primitive) return wrongType(at.with(".KeyValuePairs"), *pairs, "an array");
    // Elements are stored with their index and nulls are left out, so a count below the length
    // means a null entry. The loop finds the first gap: indexes 0, 1, 3 with length 4 stop at 2,
    // and 0, 1 with length 3 run off the end, also giving 2.
    if (static_cast<std::int64_t>(arr->elements.size()) != arr->length) {
        std::int64_t firstNull = 0;
        while (firstNull < static_cast<std::int64_t>(arr->elements.size()) &&
               arr->elements[static_cast<std::size_t>(firstNull)].first == firstNull)
            ++firstNull;
        return fail(std::string(name) + ": entry " + std::to_string(firstNull) + " is null");
    }
    out.reserve(arr->elements.size());
    // Views of the input, not of the strings in `out`, so they stay valid as `out` fills. Sorting
    // this separate list also leaves the entries in file order.
    std::vector<std::string_view> keys;
    keys.reserve(arr->elements.size());
    for (const auto& [index, element] : arr->elements) {
        const Where entry{name, "entry", index};
        const ClassObj* pair = classOf(element);
        if (!pair) return wrongType(entry, element, "a key/value pair");
        const Value* key = requireMember(*pair, "key", entry);
        const Value* value = key ? requireMember(*pair, "value", entry) : nullptr;
        if (!value) return false;
        std::optional<std::string_view> k;
        if (!stringView(*key, entry.with(" key"), k)) return false;
        if (!k) return fail(entry.str() + " has a null key");
        // A fresh value for each entry, so nothing carries over from the one before.
        V val{};
        if (!read(*value, entry.with(" value"), val)) return false;
        keys.push_back(*k);
        // Repeated keys get through here and are caught after the loop; until then `out` may hold
        // duplicates.
        out.appendUnchecked(std::string(*k), std::move(val));
    }
    // Sorting once finds a repeated key without a quadratic scan.
    std::sort(keys.begin(), keys.end());
    // Equal keys are neighbours once sorted: b, a, b becomes a, b, b, and b is reported.
    if (auto dup = std::adjacent_find(keys.begin(), keys.end()); dup != keys.end())
        return fail(std::string(name) + ": key " + quote(*dup) + " appears twice");
    return true;
}

bool Builder::read(const Value& v, const Where& at, StringList& out) {
    out.clear();
    if (v.kind == Value::Kind::Null) return true;
    const ClassObj* lst = classOf(v);
    if (!lst || !className(*lst).starts_with(kListPrefix)) return wrongType(at, v, "a List");
    const Value* items = requireMember(*lst, "_items", at);
    const Value* size = items ? requireMember(*lst, "_size", at) : nullptr;
    std::int32_t n = 0;
    if (!size || !int32(*size, at.with("._size"), n)) return false;
    // A null array is accepted only with _size 0, which reads as an empty list.
    if (items->kind == Value::Kind::Null) {
        if (n != 0) return fail(at.str() + ": _size is " + std::to_string(n) + " but there are no items");
        return true;
    }
    const ArrayObj* arr = arrayOf(*items);
    if (!arr || arr->primitive) return wrongType(at.with("._items"), *items, "an array of strings");
    // The array may be longer than the list, as .NET keeps spare capacity: length 4 with _size 3
    // is fine. Ruling out negatives here also matters below, where n is cast to unsigned types.
    if (n < 0 || n > arr->length)
        return fail(at.str() + ": _size " + std::to_string(n) + " does not fit " +
                    std::to_string(arr->length) + " items");
    // A long run of nulls is cheap in the file but not in memory: a list longer than the file
    // itself cannot be a real one.
    if (static_cast<std::uint64_t>(n) > p_.inputSize())
        return fail(at.str() + ": _size " + std::to_string(n) + " is absurd for a file of " +
                    std::to_string(p_.inputSize()) + " bytes");
    // Every slot starts as null because null items are not among the stored elements. With n = 3
    // and elements at 0 and 2, slot 1 simply stays null.
    out.assign(static_cast<std::size_t>(n), std::nullopt);
    for (const auto& [index, element] : arr->elements) {
        // Indexes ascend, so the first one at or past n ends the list; what follows is spare
        // capacity.
        if (index >= n) break;
        if (!string(element, {at.member, "item", index}, out[static_cast<std::size_t>(index)])) return false;
    }
    return true;
}

bool Builder::read(const Value& v, const Where& where, DateTime& out) {
    std::uint64_t raw = 0;
    if (!prim(v, Prim::DateTime, where, raw)) return false;
    // The low 62 bits are the ticks and the top two the kind: 0x8000000000000005 gives 5 ticks and
    // kind 2. The mask rules out negative ticks, but 62 bits reach beyond the year 9999, hence the
    // valid() test.
    out.ticks = static_cast<std::int64_t>(raw & 0x3FFF'FFFF'FFFF'FFFFull);
    out.kind = static_cast<DateTimeKind>(raw >> 62);
    if (!out.valid()) return fail(where.str() + " is out of range (" + std::to_string(out.ticks) + " ticks)");
    return true;
}

std::optional<Data> Builder::build() {
    // Wraps the root id as an ordinary reference, so the same lookups and descriptions serve the
    // root as any member.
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
    // A member the file lacks was added after the file was written: it starts at its fresh value.
    // Only where nothing else is off: a name we do not know beside a missing one is a damaged
    // name (its value would be lost unread), and a record with none of ours is not one.
    std::string missing, unknown;
    // Counts our members that the file has. Only the first missing and first unknown names are
    // kept, enough for the error line.
    std::size_t known = 0;
    Data::ForEachMember([&](std::string_view name, auto) {
        if (member(*root, name))
            ++known;
        else if (missing.empty())
            missing = std::string(name);
    });
    for (const std::string_view name : p_.metas[root->meta].members) {
        bool ours = false;
        Data::ForEachMember([&](std::string_view n, auto) { ours = ours || n == name; });
        if (!ours && unknown.empty()) unknown = std::string(name);
    }
    // One missing member and no unknown name passes and gets its fresh value. One missing and one
    // unknown fails, as does a record with none of our members. An unknown name with nothing
    // missing passes, and its value is not read.
    if (!missing.empty() && (!unknown.empty() || known == 0)) {
        fail(owner.str() + " has no member '" + missing + "'" +
             (known == 0 ? std::string(" (nor any other of its members)")
                         : " but one it does not know, '" + unknown + "': a damaged name"));
        return std::nullopt;
    }
    // Built once, on the first record to get this far, then shared by later calls as a read-only
    // source of defaults.
    static const Data fresh = Data::Fresh();
    Data d;
    const bool ok = Data::AllMembers([&](std::string_view name, auto field) {
        const Value* v = member(*root, name);
        // Absent is not the same as null: an absent member takes its fresh value, while a stored
        // null goes to read(), which makes it an empty map or list or a null string, and refuses
        // it for numbers, booleans and dates.
        if (!v) {
            d.*field = fresh.*field;
            return true;
        }
        return read(*v, Where{name}, d.*field);
    });
    // A failed member rejects the whole record; the partly filled Data is dropped.
    if (!ok) return std::nullopt;
    return d;
}

}  // namespace

std::optional<Data> DecodeData(std::span<const std::uint8_t> bytes, std::string* error) {
    auto setError = [&](const std::string& message) {
        // The caller may pass no error string; the result is the same without it.
        if (error) *error = message;
    };
    // The containers and strings used below can throw; the handlers turn that into an error line
    // and nullopt, as the header promises.
    try {
        // Declared before the Builder, which keeps a reference to it and reads its tables
        // throughout build().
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
