/*
 * Parses a .NET binary-format stream into flat tables that refer to each other by index. parse
 * checks the header, then calls record until the end record; record passes over library records
 * and objectRecord picks the reader for the rest. Class and array readers call record again for
 * their contents, one level deeper, and store what comes back in values or in the array. Finished
 * objects are registered by id, and references are kept as plain ids, so one may point to an
 * object that appears later. Class layouts are kept in metas, where later records can reuse them
 * by id. A failure makes each reader return false at once, which ends the whole parse.
 */
#include "state/nrbf_reader.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace StandardAssets::nrbf {
namespace {

// Length of the well-formed UTF-8 sequence of a printable character at the start of `s`, or 0:
// overlong forms, surrogates, code points past U+10FFFF and the C1 controls do not count.
std::size_t printableUtf8(std::string_view s) {
    // Reads the first byte unconditionally, so `s` must not be empty; quote calls it only while
    // input is left.
    const auto b0 = static_cast<unsigned char>(s[0]);
    const std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (n == 0 || b0 > 0xF4 || s.size() < n) return 0;
    // Keeps the payload bits of the lead byte: five for a two-byte sequence, four for three bytes,
    // three for four. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    std::uint32_t cp = b0 & (0x3F >> (n - 1));
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Indexed by sequence length, each entry is the smallest code point accepted at that length.
    // C1 81 would decode to 0x41, which is below 0xA0, so it is refused as overlong.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0xA0, 0x800, 0x10000};  // 0xA0: past the C1 controls
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string withArticle(std::string_view noun) {
    // Goes by the first letter alone: "Int32" gives "an Int32", "Boolean" gives "a Boolean", and
    // an empty noun gives just "a ".
    const bool vowel =
        !noun.empty() && std::string_view("AEIOUaeiou").find(noun[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(noun);
}

// Makes text from the file fit for an error message: printable characters pass through, other
// bytes become escapes such as \x0A, and long text is cut.
std::string quote(std::string_view s) {
    std::string out = "'";
    const std::size_t limit = 60;
    std::size_t i = 0;
    // The limit counts input bytes, not output. It is tested only between characters, so a
    // multi-byte character starting at byte 59 is still copied whole.
    while (i < s.size() && i < limit) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = c >= 0x80 ? printableUtf8(s.substr(i)) : 0; n > 0) {
            out += s.substr(i, n);
            i += n;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
            ++i;
        }
    }
    if (i < s.size()) out += "...";
    return out + "'";
}

// Fills in types for class records that carry none, using the class and member names. It needs
// meta.name and meta.members to be set already.
void Parser::inferMemberTypes(ClassMeta& meta) {
    meta.types.assign(meta.members.size(), MemberType{});
    bool any = false;
    for (std::size_t i = 0; i < meta.members.size(); ++i) {
        const Prim p = knownMemberPrim(meta.name, meta.members[i]);
        if (p != Prim::None) meta.types[i] = {BinaryType::Primitive, p};
        any = any || p != Prim::None;
    }
    // classValues takes an empty list to mean that no member is a raw primitive. A pair whose
    // value is a string ends up here.
    if (!any) meta.types.clear();  // every member is a record
}

// Reads one raw value that has no record byte in front. The caller must already know its type,
// since nothing in the stream repeats it.
bool Parser::primitive(Prim p, Value& out) {
    out.kind = Value::Kind::Prim;
    out.prim = p;
    out.bits = 0;
    if (const int size = primSize(p); size > 0) return raw(out.bits, size, primName(p));
    // A Decimal is stored as length-prefixed text; it is stepped over and bits stays 0.
    if (p == Prim::Decimal) return skipLengthPrefixed("a Decimal");
    if (p == Prim::Char) {
        // One UTF-8 encoded character.
        std::uint8_t lead = 0;
        if (!u8(lead, "a Char")) return false;
        // The lead byte tells how many bytes follow: 0x41 none, 0xC3 one, 0xE2 two, 0xF0 three. A
        // continuation byte such as 0x80 cannot start a character and gives -1.
        const int extra = lead < 0x80           ? 0
                          : (lead >> 5) == 0x6  ? 1
                          : (lead >> 4) == 0xE  ? 2
                          : (lead >> 3) == 0x1E ? 3
                                                : -1;
        if (extra < 0) return fail("bad UTF-8 in a Char");
        out.bits = lead;
        for (int i = 0; i < extra; ++i) {
            std::uint8_t b = 0;
            if (!u8(b, "a Char")) return false;
            if ((b & 0xC0) != 0x80) return fail("bad UTF-8 in a Char");
            // The bytes are packed in file order rather than decoded to a code point: C3 A9
            // becomes 0xC3A9.
            out.bits = (out.bits << 8) | b;
        }
        return true;
    }
    return fail("bad primitive type " + std::to_string(static_cast<int>(p)));
}

// The stream holds one type byte for every member first, and only then the extra details of those
// members that need them, hence two passes in the same member order.
bool Parser::memberTypes(ClassMeta& meta) {
    const std::size_t n = meta.members.size();
    if (remaining() < n) return truncated("member types");
    meta.types.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t t = 0;
        // The result can be ignored because the length check above already guarantees n bytes.
        u8(t, "member types");
        if (t > 7)
            return fail("bad member type " + std::to_string(t) + " for member " + quote(meta.members[i]));
        meta.types[i].type = static_cast<BinaryType>(t);
    }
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
            // Class names and library ids of members are read only to get past them; the record
            // that holds the value names its own class.
            if (!skipLengthPrefixed("a member's class name")) return false;
        } else if (mt.type == BinaryType::Class) {
            std::int32_t lib = 0;
            if (!skipLengthPrefixed("a member's class name") || !i32(lib, "a member's library id"))
                return false;
        }
    }
    return true;
}

// Reads the values of one object whose layout is metas[metaIndex]. The layout is passed as an
// index, not a reference, because a nested class may append to metas and move its contents.
bool Parser::classValues(std::int32_t id, std::uint32_t metaIndex, int depth) {
    const std::size_t n = metas[metaIndex].members.size();
    // Every member value takes at least one byte, and so does every slot that enclosing
    // records claimed and have not filled yet: together they must fit in what is left, which
    // keeps the slots claimed at once below the file size however deep the nesting.
    if (n + unfilled_ > remaining()) return truncated("member values");
    // Claim the slots before reading: nested records append their own after them.
    const std::size_t first = values.size();
    // An object's values stay contiguous even when members nest. If an outer class with two
    // members claims slots 0 and 1, a class nested in the first takes slots from 2 on, and the
    // outer one still fills 0 and 1.
    values.resize(first + n);
    unfilled_ += n;
    for (std::size_t i = 0; i < n; ++i) {
        // The slot about to be read stops counting as unfilled before its record is parsed, so the
        // check in a nested call covers only the slots still waiting after it.
        --unfilled_;
        const ClassMeta& meta = metas[metaIndex];  // re-read: nested records may grow `metas`
        Value v;
        if (!meta.types.empty() && meta.types[i].type == BinaryType::Primitive) {
            if (!primitive(meta.types[i].prim, v)) return false;
        } else {
            if (!record(Context::Member, depth + 1, &v, nullptr)) return false;
        }
        // Written by index after the read, since nested records may have resized values and moved
        // its storage.
        values[first + i] = v;
    }
    // Happens after the members are read, so nested objects come before their owner in classes.
    classes.push_back({metaIndex, static_cast<std::uint32_t>(first)});
    return addObject(id, {ObjRef::Kind::Class, static_cast<std::uint32_t>(classes.size() - 1)});
}

// Reads the element type of a BinaryArray: the type byte, then whatever detail that type carries.
// Class names and library ids are skipped, because elements that are objects bring their own
// records.
bool Parser::elementType(MemberType& t) {
    std::uint8_t b = 0;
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

// Reads the elements that follow any kind of array header. Primitive elements are checked for
// length and passed over, so only their count is kept; other elements are read as records and
// stored.
bool Parser::arrayElements(std::int32_t id, std::int64_t length, const MemberType& elem, int depth) {
    ArrayObj arr;
    arr.length = length;
    if (elem.type == BinaryType::Primitive) {
        arr.primitive = true;
        const int size = primSize(elem.prim);
        // Checked before moving, so a huge declared length cannot push pos_ past the end. An
        // element of variable size is counted as at least one byte. With 10 Int32 elements, 40
        // bytes must be left.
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
        // One record may fill several slots, so index moves by what each record covered and not by
        // one per pass.
        while (index < length) {
            Value v;
            std::int64_t nulls = 0;
            if (!record(Context::Element, depth + 1, &v, &nulls)) return false;
            if (nulls > 0) {
                // In an array of 4 at element 3 only one slot is left, so a run of 2 nulls is
                // refused.
                if (nulls > length - index)
                    return fail("a run of " + std::to_string(nulls) + " nulls overruns an array of " +
                                std::to_string(length) + " at element " + std::to_string(index));
                index += nulls;
                continue;
            }
            // Only non-null elements are stored, each with its index, so a long array of nulls
            // takes no room per slot. A reader of arr must treat missing indexes as null.
            if (v.kind != Value::Kind::Null) arr.elements.emplace_back(index, v);
            ++index;
        }
    }
    arrays.push_back(std::move(arr));
    return addObject(id, {ObjRef::Kind::Array, static_cast<std::uint32_t>(arrays.size() - 1)});
}

// Reads one record and any library records ahead of it. `out` receives the value and is null only
// at the top level; `nulls` receives the length of a null run, or -1 for the end record, and is
// null for class members.
bool Parser::record(Context ctx, int depth, Value* out, std::int64_t* nulls) {
    if (depth > kMaxDepth) return fail("records nested too deeply");
    for (;;) {
        // Set again on every pass, so that after a library record it marks the record that
        // follows.
        recordStart_ = pos_;
        std::uint8_t type = 0;
        if (!u8(type, "a record type")) return false;
        const auto r = static_cast<Rec>(type);
        if (r != Rec::Library) return objectRecord(r, ctx, depth, out, nulls);
        // A library record precedes the record that uses it.
        if (!library()) return false;
    }
}

// Enforces where each record may appear. The checks on `top` also protect the pointers: the
// branches that write to `out` without testing it are refused at the top level, where it is null.
bool Parser::objectRecord(Rec r, Context ctx, int depth, Value* out, std::int64_t* nulls) {
    const bool top = ctx == Context::TopLevel;
    switch (r) {
        case Rec::ClassWithId:
            return classWithId(depth, out);
        case Rec::SystemClassWithMembers:
        case Rec::ClassWithMembers:
        case Rec::SystemClassWithMembersAndTypes:
        case Rec::ClassWithMembersAndTypes:
            return classWithMembers(r, depth, out);
        case Rec::ObjectString:
            return objectString(out);
        case Rec::BinaryArray:
            return binaryArray(depth, out);
        case Rec::ArraySinglePrimitive:
        case Rec::ArraySingleObject:
        case Rec::ArraySingleString:
            return singleArray(r, depth, out);
        case Rec::MemberPrimitiveTyped:
            if (top) return fail("primitive value outside an object");
            return memberPrimitive(out);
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
        case Rec::ObjectNullMultiple:
            return nullRun(r, ctx, out, nulls);
        case Rec::MessageEnd:
            if (!top) return fail("end record inside an object");
            *nulls = -1;  // tells the top level to stop
            return true;
        case Rec::Header:
            // parse reads the one valid header itself, so one met here is always an extra.
            return fail("second header record");
        case Rec::MethodCall:
        case Rec::MethodReturn:
            return fail("remoting call records are not supported");
        case Rec::Library:
            break;  // read by record()
    }
    // Reached by bytes that match no enumerator, since the cast in record lets any value through.
    // A byte of 0x63 is reported as "0x63".
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(r));
    return fail(std::string("unknown record type ") + hex);
}

bool Parser::library() {
    std::int32_t id = 0;
    std::string_view name;
    if (!i32(id, "a library id") || !lengthPrefixed(name, "a library name")) return false;
    // insert reports whether the id was new. The set is also what classWithMembers checks, so a
    // library must come before the first class that names it.
    if (!libraries_.insert(id).second) return fail("library id " + std::to_string(id) + " defined twice");
    return true;
}

// Reads an object that reuses the layout of an earlier class record: metaId is the id of that
// earlier object, so the stream carries no names or types again.
bool Parser::classWithId(int depth, Value* out) {
    std::int32_t id = 0, metaId = 0;
    if (!i32(id, "an object id") || !i32(metaId, "a metadata id")) return false;
    auto it = metaById_.find(metaId);
    if (it == metaById_.end())
        return fail("class record refers to unknown metadata " + std::to_string(metaId));
    if (!classValues(id, it->second, depth)) return false;
    if (out) *out = {Value::Kind::Ref, Prim::None, id, 0};
    return true;
}

bool Parser::classWithMembers(Rec r, int depth, Value* out) {
    std::int32_t id = 0, memberCount = 0;
    ClassMeta meta;
    if (!i32(id, "an object id") || !lengthPrefixed(meta.name, "a class name") ||
        !count(memberCount, "member count", 1))
        return false;
    meta.members.resize(static_cast<std::size_t>(memberCount));
    for (auto& m : meta.members)
        if (!lengthPrefixed(m, "a member name")) return false;
    // Only the records with types carry them in the stream; for the others the known classes
    // supply them. Either way this must come before the library id, which follows the types.
    if (r == Rec::SystemClassWithMembersAndTypes || r == Rec::ClassWithMembersAndTypes) {
        if (!memberTypes(meta)) return false;
    } else {
        inferMemberTypes(meta);
    }
    if (r == Rec::ClassWithMembers || r == Rec::ClassWithMembersAndTypes) {
        std::int32_t lib = 0;
        if (!i32(lib, "a library id")) return false;
        if (!libraries_.count(lib))
            return fail("class " + quote(meta.name) + " names unknown library " + std::to_string(lib));
    }
    metas.push_back(std::move(meta));
    const auto metaIndex = static_cast<std::uint32_t>(metas.size() - 1);
    // Registered before the values are read, so that a nested object of the same class can already
    // refer to this layout by id.
    if (!metaById_.emplace(id, metaIndex).second)
        return fail("object id " + std::to_string(id) + " defined twice");
    if (!classValues(id, metaIndex, depth)) return false;
    if (out) *out = {Value::Kind::Ref, Prim::None, id, 0};
    return true;
}

bool Parser::objectString(Value* out) {
    std::int32_t id = 0;
    std::string_view s;
    if (!i32(id, "an object id") || !lengthPrefixed(s, "a string")) return false;
    strings.push_back(s);
    // The string is stored under its id and the member receives only a reference to it, so several
    // members can share one string.
    if (!addObject(id, {ObjRef::Kind::String, static_cast<std::uint32_t>(strings.size() - 1)})) return false;
    if (out) *out = {Value::Kind::Ref, Prim::None, id, 0};
    return true;
}

bool Parser::binaryArray(int depth, Value* out) {
    std::int32_t id = 0, rank = 0;
    std::uint8_t shape = 0;
    if (!i32(id, "an object id") || !u8(shape, "an array shape") || !i32(rank, "an array rank")) return false;
    if (shape > 5) return fail("bad array shape " + std::to_string(shape));
    // Shapes 0 and 3 are one-dimensional by definition. The cap of 32 is also the most dimensions
    // a .NET array can have.
    if (rank < 1 || rank > 32 || ((shape == 0 || shape == 3) && rank != 1))
        return fail("bad array rank " + std::to_string(rank));
    std::int64_t total = 1;
    for (std::int32_t i = 0; i < rank; ++i) {
        std::int32_t len = 0;
        if (!count(len, "array length", 0)) return false;
        // The dimensions are flattened into one count, so a 2 by 3 array is read as 6 elements.
        // Checking after each step keeps the 64-bit product from overflowing, as neither factor
        // exceeds the 32-bit range.
        total *= len;
        if (total > std::numeric_limits<std::int32_t>::max()) return fail("array too large");
    }
    if (shape >= 3) {  // the *Offset shapes carry lower bounds
        for (std::int32_t i = 0; i < rank; ++i) {
            std::int32_t lower = 0;
            // The bounds are read only to reach the element type behind them; stored indexes count
            // from 0.
            if (!i32(lower, "an array lower bound")) return false;
        }
    }
    MemberType elem;
    if (!elementType(elem) || !arrayElements(id, total, elem, depth)) return false;
    if (out) *out = {Value::Kind::Ref, Prim::None, id, 0};
    return true;
}

bool Parser::singleArray(Rec r, int depth, Value* out) {
    std::int32_t id = 0, length = 0;
    if (!i32(id, "an object id") || !count(length, "array length", 0)) return false;
    MemberType elem;
    if (r == Rec::ArraySinglePrimitive) {
        std::uint8_t p = 0;
        if (!u8(p, "an array's primitive type")) return false;
        if (!isValuePrim(p)) return fail("bad array primitive type " + std::to_string(p));
        elem = {BinaryType::Primitive, static_cast<Prim>(p)};
    } else {
        // The record type itself implies the element type. arrayElements reads both of these as
        // records, so strings and objects take the same path.
        elem.type = r == Rec::ArraySingleString ? BinaryType::String : BinaryType::Object;
    }
    if (!arrayElements(id, length, elem, depth)) return false;
    if (out) *out = {Value::Kind::Ref, Prim::None, id, 0};
    return true;
}

bool Parser::memberPrimitive(Value* out) {
    std::uint8_t p = 0;
    if (!u8(p, "a primitive type")) return false;
    if (!isValuePrim(p)) return fail("bad primitive type " + std::to_string(p));
    // The type comes from the stream here, so it is checked before the cast. `out` is never null,
    // because objectRecord refuses this record at the top level.
    return primitive(static_cast<Prim>(p), *out);
}

bool Parser::nullRun(Rec r, Context ctx, Value* out, std::int64_t* nulls) {
    // A class member has exactly one slot, so a run makes sense only in an array. This check also
    // comes before any use of `nulls`, which is null for members.
    if (ctx != Context::Element) return fail("a run of nulls outside an array");
    std::int32_t n = 0;
    if (r == Rec::ObjectNullMultiple256) {
        std::uint8_t b = 0;
        if (!u8(b, "a null count")) return false;
        n = b;
    } else if (!count(n, "null count", 0)) {
        return false;
    }
    // arrayElements takes a count of 0 to mean an ordinary single element, so an empty run would
    // wrongly use up one slot.
    if (n == 0) return fail("empty run of nulls");
    *nulls = n;
    *out = {};
    return true;
}

bool Parser::parse() {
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
    // The root id is kept for whoever uses the tables; headerId is read only to reach the version
    // numbers.
    if (!i32(rootId, "the header") || !i32(headerId, "the header") || !i32(major, "the header") ||
        !i32(minor, "the header"))
        return false;
    if (major != 1 || minor != 0)
        return fail("not a .NET serialised file: format version " + std::to_string(major) + "." +
                    std::to_string(minor));
    for (;;) {
        // Starts at 0 for each record, and only the end record makes it negative. A stream that
        // stops without an end record therefore fails in record instead of finishing the loop.
        std::int64_t end = 0;
        if (!record(Context::TopLevel, 0, nullptr, &end)) return false;
        if (end < 0) break;  // anything after the end record is not ours to read
    }
    // Objects are registered as they finish, not in id order. Sorting puts equal ids side by side,
    // so one pass finds a repeat: 5, 2, 5 becomes 2, 5, 5. It also leaves objects ordered by id.
    std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto dup = std::adjacent_find(objects.begin(), objects.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; });
    if (dup != objects.end()) {
        error = "damaged: object id " + std::to_string(dup->first) + " is defined twice";
        return false;
    }
    return true;
}

}  // namespace StandardAssets::nrbf
