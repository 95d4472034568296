// The save file codec: round trips, damaged and hostile input, and the leniencies .NET files need.
#include "state/nrbf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "state/save_samples.h"

namespace {

using StandardAssets::Data;
using StandardAssets::DateTime;
using StandardAssets::DateTimeKind;
using StandardAssets::nrbf::DecodeData;
using StandardAssets::nrbf::EncodeData;

// A null error pointer is passed straight on, for callers that want just the result.
std::optional<Data> decode(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr) {
    return DecodeData(std::span<const std::uint8_t>(bytes.data(), bytes.size()), error);
}

// ---- round trips ----------------------------------------------------------------------------------

struct RoundTripCase {
    const char* name;
    Data data;
};

std::vector<RoundTripCase> roundTripCases() {
    Data ambiguous;
    ambiguous.dateTime = {636'000'000'000'000'000, DateTimeKind::LocalAmbiguousDst};
    Data local;
    local.dateTime = *DateTime::FromCivil(2023, 5, 6, 7, 8, 9, 0, DateTimeKind::Local);
    // Keys run downwards from w299 to w0, with values from 0 to 299000. A codec that sorted its
    // keys would return them in another order and fail the comparison.
    Data manyEntries;
    for (int i = 0; i < 300; ++i)
        manyEntries.watch.insert(std::string("w").append(std::to_string(299 - i)), i * 1000);
    return {{"defaults", Data{}},
            {"full", save_samples::Full()},
            {"big", save_samples::Big()},
            {"long list", save_samples::LongList()},
            {"ambiguous local date", ambiguous},
            {"local date", local},
            {"300 entries", manyEntries}};
}

TEST(NrbfRoundTrip, EveryMemberComesBackExactly) {
    for (const auto& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto bytes = EncodeData(c.data);
        const auto back = decode(bytes, &error);
        ASSERT_TRUE(back) << error;
        // Compares the whole record; the loop below then names the first skins entry that moved.
        EXPECT_EQ(*back, c.data);
        // Order is part of the record: compare it explicitly so a failure says where.
        ASSERT_EQ(back->skins.size(), c.data.skins.size());
        for (std::size_t i = 0; i < c.data.skins.size(); ++i)
            EXPECT_EQ(back->skins.entry(i).first, c.data.skins.entry(i).first);
        // Encoding must depend on the record alone: saving what was just loaded gives the same
        // bytes again.
        EXPECT_EQ(EncodeData(*back), bytes) << "a second save of the same record differs";
    }
}

TEST(NrbfRoundTrip, FileStartsWithHeaderLibraryAndDataClass) {
    const auto bytes = EncodeData(save_samples::Full());
    // Written out by hand so that the encoder is not checked against itself. The header is record
    // type 0, root object 1, header id -1 and format version 1.0; then come library 2 and class
    // object 1, whose name is 19 bytes long.
    std::vector<std::uint8_t> expected = {
        0x00, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1,   0,   0,   0,   0, 0, 0, 0,  // header
        0x0C, 2, 0, 0, 0, 7,    'B',  'r',  'a',  'v', 'a', 'd', 'a',              // library
        0x05, 1, 0, 0, 0, 19};
    for (char c : std::string_view("StandardAssets.Data")) expected.push_back(static_cast<std::uint8_t>(c));
    // The member count, 17, as a little-endian 32-bit number. It has to agree with the number of
    // names listed below.
    for (std::uint8_t b : {17, 0, 0, 0}) expected.push_back(b);
    for (const char* m : {"privacyPolicyAccepted", "currentLevel", "allLevels", "coins", "upgradeKick",
                          "upgradeMoney", "maps", "skins", "select", "preSelect", "watch", "adventureWatched",
                          "dateTime", "rated", "soundOn", "hapticOn", "firstStart"}) {
        // One byte is enough for the length, since these names are all shorter than 128 bytes.
        expected.push_back(static_cast<std::uint8_t>(std::strlen(m)));
        expected.insert(expected.end(), m, m + std::strlen(m));
    }
    ASSERT_GE(bytes.size(), expected.size());
    // Just the start is compared, as the type information and the values that follow depend on the
    // record.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    EXPECT_EQ(bytes.back(), 0x0B) << "the file ends with the end record";
}

// ---- damaged files --------------------------------------------------------------------------------

TEST(NrbfDamage, EveryPrefixFailsAsTruncated) {
    const auto bytes = EncodeData(save_samples::Full());
    // The longest prefix lacks nothing but the end record's single byte, and even that must be
    // reported as truncated.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(decode(prefix, &error)) << "prefix of " << n << " bytes decoded";
        EXPECT_NE(error.find("truncated"), std::string::npos) << n << ": " << error;
    }
}

TEST(NrbfDamage, FlippedBytesFailCleanlyOrDecodeToAStableRecord) {
    const auto bytes = EncodeData(save_samples::Full());
    int failed = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The masks flip the lowest bit, the highest bit and all eight. A length byte of 0x07
        // becomes 0x06, 0x87 and 0xF8, which gives a slightly short length, a length that
        // continues into the next byte, and both a changed value and a continuation.
        for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            auto damaged = bytes;
            damaged[i] ^= mask;
            std::string error;
            const auto d = decode(damaged, &error);
            if (!d) {
                ++failed;
                EXPECT_FALSE(error.empty()) << "byte " << i;
                // The message must stay on one line, even when it quotes a damaged name.
                EXPECT_EQ(error.find('\n'), std::string::npos) << "byte " << i << ": " << error;
                continue;
            }
            // Whatever a damaged file decodes to must save and load as itself.
            const auto again = decode(EncodeData(*d), &error);
            ASSERT_TRUE(again) << "byte " << i << ": " << error;
            EXPECT_EQ(*again, *d) << "byte " << i;
        }
    }
    // Without this, a decoder that accepted everything would pass.
    EXPECT_GT(failed, 0);
}

// A hand-written stream: just enough of the format to say what each hostile case holds.
struct Bytes {
    std::vector<std::uint8_t> b;
    // Keeps the low eight bits. Each writer returns the object itself so that a record can be
    // written as one chain.
    Bytes& u8(int v) {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // Four bytes, lowest first. It takes 64 bits so that sizes and negative ids need no cast at
    // the call: -1 becomes FF FF FF FF.
    Bytes& i32(std::int64_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<int>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& i64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<int>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // The length goes before the text in groups of seven bits, lowest group first, with the top
    // bit set while more follow. A length of 200 is written as C8 01; anything under 128 takes one
    // byte.
    Bytes& str(std::string_view s) {
        auto n = static_cast<std::uint32_t>(s.size());
        while (n >= 0x80) {
            u8(static_cast<int>(n | 0x80) & 0xFF);
            n >>= 7;
        }
        u8(static_cast<int>(n));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& add(const Bytes& other) {
        b.insert(b.end(), other.b.begin(), other.b.end());
        return *this;
    }
    // Seventeen bytes: the record type, the id of the root object, the header id -1 and format
    // version 1.0. The root id names the object that the decoder has to return.
    Bytes& header(int root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
    // A string record, which gives the text an object id so that ref can point to it later.
    Bytes& string(int id, std::string_view s) { return u8(6).i32(id).str(s); }
    // Stands for an object defined elsewhere in the stream, before or after this point.
    Bytes& ref(int id) { return u8(9).i32(id); }
    Bytes& end() { return u8(11); }
};

struct HostileCase {
    const char* name;
    Bytes bytes;
    const char* error;  // a part of the message
};

std::vector<HostileCase> hostileCases() {
    std::vector<HostileCase> cases;
    auto add = [&](const char* name, Bytes b, const char* error) {
        cases.push_back({name, std::move(b), error});
    };
    add("empty file", Bytes{}, "truncated");
    add("JSON text", Bytes{}.u8('{').u8('"'), "not a .NET serialised file");
    // The version is two numbers, major 2 and minor 0 here, where header writes 1 and 0.
    add("other format version", Bytes{}.u8(0).i32(1).i32(-1).i32(2).i32(0), "format version 2.0");
    add("header only", Bytes{}.header(), "truncated");
    add("unknown record", Bytes{}.header().u8(0x2A), "unknown record type 0x2A");
    add("remoting record", Bytes{}.header().u8(21), "not supported");
    add("second header", Bytes{}.header().header(), "second header");
    // The five length bytes decode to 0x7FFFFFFF: four groups of seven ones, then 7 shifted up by
    // 28 bits. It is a well-formed length, but the file ends right after it.
    add("string longer than the file",
        Bytes{}.header().u8(6).i32(1).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x07), "truncated");
    // The fifth byte still says that more follow, so the prefix itself is bad, whatever comes
    // next.
    add("length prefix too long", Bytes{}.header().u8(6).i32(1).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF),
        "bad length");
    // A count this large cannot be backed by the few bytes of this stream, and is expected to be
    // refused as a count.
    add("huge member count", Bytes{}.header().u8(4).i32(1).str("X").i32(0x7FFFFFFF), "member count");
    add("negative array length", Bytes{}.header().u8(16).i32(1).i32(-1), "negative array length");
    // About two thousand million 32-bit integers are announced and none follow, so the lack of
    // data has to be noticed from the length.
    add("huge primitive array", Bytes{}.header().u8(15).i32(1).i32(0x7FFFFFFF).u8(8), "truncated");
    // Two dimensions of 0x7FFFFFFF multiply to nearly 2^62, far beyond a 32-bit length.
    add("array dimensions overflow",
        Bytes{}.header().u8(7).i32(1).u8(2).i32(2).i32(0x7FFFFFFF).i32(0x7FFFFFFF), "too large");
    // The array has two places and the run claims five.
    add("null run past the array", Bytes{}.header().u8(16).i32(1).i32(2).u8(13).u8(5), "overruns");
    // A run of zero nulls would fill no place in the array, so it is refused instead of being
    // skipped.
    add("empty null run", Bytes{}.header().u8(16).i32(1).i32(2).u8(13).u8(0), "empty run of nulls");
    // A run of nulls fills several places in an array, while the member m here takes a single
    // value.
    add("null run outside an array",
        Bytes{}.header().u8(4).i32(1).str("X").i32(1).str("m").u8(2).u8(13).u8(1), "outside an array");
    add("end inside an object", Bytes{}.header().u8(4).i32(1).str("X").i32(1).str("m").u8(2).end(),
        "end record inside");
    add("reference at top level", Bytes{}.header().ref(1), "reference outside");
    // Record type 1 borrows the class layout of an earlier object; here that is object 99, which
    // was never defined.
    add("unknown metadata", Bytes{}.header().u8(1).i32(5).i32(99), "unknown metadata 99");
    add("id used twice", Bytes{}.header().string(1, "a").string(1, "b").end(), "defined twice");
    add("bad member type", Bytes{}.header().u8(4).i32(1).str("X").i32(1).str("m").u8(9), "bad member type 9");
    add("null as a primitive type", Bytes{}.header().u8(4).i32(1).str("X").i32(1).str("m").u8(0).u8(17),
        "bad primitive type 17");
    add("class from an unknown library", Bytes{}.header().u8(3).i32(1).str("X").i32(0).i32(7),
        "unknown library 7");
    // The header names object 5 as the root, but the stream defines object 1 and nothing else.
    add("root missing", Bytes{}.header(5).string(1, "x").end(), "root object 5 is missing");
    // The text equals the class name, yet a string is not an object of that class.
    add("root is a string", Bytes{}.header().string(1, "StandardAssets.Data").end(), "not a save record");
    // A huge array of nulls costs five bytes in the file and must cost nothing in memory.
    add("huge run of nulls", Bytes{}.header().u8(16).i32(1).i32(0x7FFFFFFF).u8(14).i32(0x7FFFFFFF).end(),
        "the root is an array");
    // Ten thousand arrays of one item, each being the item of the one before: 90,000 bytes after
    // the header, and never finished. The depth limit has to stop the decoder before it reaches
    // the end of the data, or the message would be "truncated".
    Bytes deep;
    deep.header();
    for (int i = 0; i < 10000; ++i) deep.u8(16).i32(i + 1).i32(1);
    add("nesting ten thousand deep", deep, "nested too deeply");
    return cases;
}

TEST(NrbfDamage, HostileStreamsAreRejectedWithAReason) {
    for (const auto& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(decode(c.bytes.b, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Names quoted from a damaged file come out as printable text: UTF-8 stays, other bytes are escaped.
TEST(NrbfDamage, NamesFromTheFileAreQuotedAsPrintableText) {
    // Each pair is the raw name and its expected quoted form. In the third, C3 opens a two-byte
    // character but the bracket cannot continue it, so C3 alone is escaped and the bracket stays.
    const std::pair<std::string, std::string> cases[] = {
        {"Caf\xC3\xA9", "'Caf\xC3\xA9'"},
        {"X\xFF", "'X\\xFF'"},
        {"\xC3(", "'\\xC3('"},
        {"\x1B[31mred", "'\\x1B[31mred'"},
        {"\xC2\x85", "'\\xC2\\x85'"},                    // C1 control
        {"\xC0\xAF", "'\\xC0\\xAF'"},                    // overlong '/'
        {"\xED\xA0\x80", "'\\xED\\xA0\\x80'"},           // surrogate
        {"\xF4\x90\x80\x80", "'\\xF4\\x90\\x80\\x80'"},  // past U+10FFFF
        {"\xE2\x82", "'\\xE2\\x82'"},                    // cut short
        {"\xF0\x9F\x98\x80!", "'\xF0\x9F\x98\x80!'"},
    };
    for (const auto& [name, quoted] : cases) {
        std::string error;
        // A class that names a library nobody defined is a short way to get an error that quotes a
        // name from the file.
        EXPECT_FALSE(decode(Bytes{}.header().u8(3).i32(1).str(name).i32(0).i32(7).b, &error));
        EXPECT_NE(error.find("class " + quoted + " names unknown library 7"), std::string::npos) << error;
    }
}

// ---- records written by hand, as another writer might ----------------------------------------------

// One member of a hand-written StandardAssets.Data: its type byte, the extra type information,
// and the bytes of its value.
struct Member {
    std::string name;
    // 0 is a primitive, 1 a string, 2 any object and 3 a class named in info.
    int type;
    // For a primitive this is its one-byte type code, for a class its name. Strings and plain
    // objects have none.
    Bytes info;
    Bytes value;
};

// The smallest complete record: numbers zero, flags false and collections null. Tests change
// single members of it, so that an error can come only from their change.
std::vector<Member> defaultMembers() {
    auto prim = [](const char* name, int p, int size) {
        // The value is as many zero bytes as the type takes: 1 for a Boolean, 4 for an Int32, 8
        // for a date.
        Bytes v;
        for (int i = 0; i < size; ++i) v.u8(0);
        return Member{name, 0, Bytes{}.u8(p), v};
    };
    // The class name is made up and the value is the null record, 10. A test that needs content
    // swaps the value for a reference.
    auto collection = [](const char* name) {
        return Member{name, 3, Bytes{}.str("SomeCollection"), Bytes{}.u8(10)};
    };
    return {prim("privacyPolicyAccepted", 1, 1),
            prim("currentLevel", 8, 4),
            prim("allLevels", 8, 4),
            prim("coins", 8, 4),
            prim("upgradeKick", 8, 4),
            prim("upgradeMoney", 8, 4),
            collection("maps"),
            collection("skins"),
            collection("select"),
            collection("preSelect"),
            collection("watch"),
            collection("adventureWatched"),
            prim("dateTime", 13, 8),
            prim("rated", 1, 1),
            prim("soundOn", 1, 1),
            prim("hapticOn", 1, 1),
            prim("firstStart", 1, 1)};
}

// The reference points into the vector, so use it before anything is added or erased.
Member& member(std::vector<Member>& ms, std::string_view name) {
    for (auto& m : ms)
        if (m.name == name) return m;
    // Throws on a misspelt name, so that a test cannot go on without its change.
    throw std::logic_error("no member " + std::string(name));
}

// Header, library, the Data class record (object 1), then `tail` and the end record.
Bytes dataFile(const std::vector<Member>& ms, const Bytes& tail = {},
               std::string_view className = "StandardAssets.Data", std::string_view library = "Bravada") {
    Bytes b;
    b.header().u8(12).i32(2).str(library).u8(5).i32(1).str(className).i32(
        static_cast<std::int64_t>(ms.size()));
    // The format groups these by kind, not by member: first all names, then all type bytes, then
    // the extra type information, then the library id and last the values. The loops must
    // therefore stay separate and run in the same order.
    for (const auto& m : ms) b.str(m.name);
    for (const auto& m : ms) b.u8(m.type);
    for (const auto& m : ms) b.add(m.info);
    // The id of the library record written above; the two must match.
    b.i32(2);
    // Values may refer to objects that appear later, in tail.
    for (const auto& m : ms) b.add(m.value);
    return b.add(tail).end();
}

// A Dictionary (object `id`) whose pair array is object id + 1; each pair is written with its
// own full type information, as the key and value bytes given.
Bytes dictionary(int id, const std::vector<std::pair<Bytes, Bytes>>& pairs, int valueType = 0,
                 int valuePrim = 1, bool nullEntry = false) {
    Bytes b;
    b.u8(4).i32(id).str("System.Collections.Generic.Dictionary`2[[whatever]]").i32(4);
    b.str("Version").str("Comparer").str("HashSize").str("KeyValuePairs");
    // Four type bytes for the four members, then an extra byte for each of the two primitives,
    // Version and HashSize. Code 8 is Int32; the other two members need nothing more.
    b.u8(0).u8(2).u8(0).u8(5).u8(8).u8(8);
    b.i32(1).u8(10).i32(53).ref(id + 1);
    // The length counts the null entry too, or the pairs would not fit the array.
    b.u8(16).i32(id + 1).i32(static_cast<std::int64_t>(pairs.size()) + (nullEntry ? 1 : 0));
    if (nullEntry) b.u8(10);
    // Pair ids run downwards from a start of their own, so dictionary 50 uses -50001, -50002 and
    // so on. They cannot clash with those of another dictionary or with the positive ids in the
    // tests.
    int pairId = -1000 * id;
    for (const auto& [key, value] : pairs) {
        b.u8(4)
            .i32(--pairId)
            .str("System.Collections.Generic.KeyValuePair`2[[x]]")
            .i32(2)
            .str("key")
            .str("value");
        b.u8(1).u8(valueType);
        // Just a primitive value type is followed by its type code; an extra byte after a string
        // or object type would shift everything behind it.
        if (valueType == 0) b.u8(valuePrim);
        b.add(key).add(value);
    }
    return b;
}

// The stated size is independent of items, so a test can make the two disagree. The items must be
// an array record with object id id + 1, which _items refers to.
Bytes list(int id, int size, const Bytes& items) {
    Bytes b;
    b.u8(4)
        .i32(id)
        .str("System.Collections.Generic.List`1[[System.String]]")
        .i32(3)
        .str("_items")
        .str("_size")
        .str("_version");
    // Type 6 is a string array, followed by the two primitives _size and _version, which are both
    // Int32.
    b.u8(6).u8(0).u8(0).u8(8).u8(8).ref(id + 1).i32(size).i32(0);
    return b.add(items);
}

struct HandWrittenCase {
    const char* name;
    Bytes bytes;
    const char* error;  // nullptr: must decode
};

std::vector<HandWrittenCase> handWrittenCases() {
    std::vector<HandWrittenCase> cases;
    // Starts from a fresh default record each time, so no edit carries over into another case.
    auto with = [](auto edit) {
        auto ms = defaultMembers();
        edit(ms);
        return ms;
    };
    auto add = [&](const char* name, Bytes b, const char* error) {
        cases.push_back({name, std::move(b), error});
    };

    // The type code and the value change together: a Boolean has one byte where an Int32 has four,
    // so the stream itself stays well formed and the type is the sole fault.
    add("coins as a boolean", dataFile(with([](auto& ms) {
            member(ms, "coins") = {"coins", 0, Bytes{}.u8(1), Bytes{}.u8(1)};
        })),
        "wrong member type: coins holds a Boolean, expected an Int32");
    // A member missing is one added after the file was written, unless the record shows damage.
    add("member missing beside one we do not know (a damaged name)",
        dataFile(with([](auto& ms) { member(ms, "coins").name = "coinz"; })),
        "no member 'coins' but one it does not know, 'coinz'");
    // The message names the first missing member and adds that none of the others were found
    // either.
    add("none of our members", dataFile({{"somethingElse", 0, Bytes{}.u8(8), Bytes{}.i32(1)}}),
        "no member 'privacyPolicyAccepted' (nor any other");
    add("another class", dataFile(defaultMembers(), {}, "StandardAssets.Other"), "not a save record");
    // Nothing in the file has id 77, which can be known only once the whole stream is read.
    add("map points nowhere", dataFile(with([](auto& ms) { member(ms, "skins").value = Bytes{}.ref(77); })),
        "skins holds a reference to missing object 77");
    add("map is a string",
        dataFile(with([](auto& ms) { member(ms, "skins").value = Bytes{}.string(20, "Ninja"); })),
        "expected a Dictionary");
    // Makes skins refer to object 50; the cases below put a dictionary with that id in the tail.
    auto skinsAt50 = with([](auto& ms) { member(ms, "skins").value = Bytes{}.ref(50); });
    // The two keys are separate string objects, 60 and 61, with the same text. Duplicates must be
    // found by text, not by object id.
    add("duplicate key",
        dataFile(skinsAt50, dictionary(50, {{Bytes{}.string(60, "A"), Bytes{}.u8(1)},
                                            {Bytes{}.string(61, "A"), Bytes{}.u8(0)}})),
        "skins: key 'A' appears twice");
    add("null key", dataFile(skinsAt50, dictionary(50, {{Bytes{}.u8(10), Bytes{}.u8(1)}})), "null key");
    // The null is written before the pair, which is why the message speaks of entry 0.
    add("null pair",
        dataFile(skinsAt50, dictionary(50, {{Bytes{}.string(60, "A"), Bytes{}.u8(1)}}, 0, 1, true)),
        "skins: entry 0 is null");
    add("integer in a boolean map",
        dataFile(skinsAt50, dictionary(50, {{Bytes{}.string(60, "A"), Bytes{}.i32(5)}}, 0, 8)),
        "skins entry 0 value holds an Int32, expected a Boolean");
    auto listAt70 = with([](auto& ms) { member(ms, "adventureWatched").value = Bytes{}.ref(70); });
    // The string array has two places, both filled by one run of nulls, while _size claims five. A
    // _size smaller than the array is normal, as it leaves spare room; a larger one is not.
    add("list size beyond its items",
        dataFile(listAt70, list(70, 5, Bytes{}.u8(17).i32(71).i32(2).u8(13).u8(2))),
        "_size 5 does not fit 2 items");
    // An object array may hold anything, so the type must be checked per item. This one is a boxed
    // Int32 with the value 3.
    add("list item not a string",
        dataFile(listAt70, list(70, 1, Bytes{}.u8(16).i32(71).i32(1).u8(8).u8(8).i32(3))),
        "adventureWatched item 0 holds an Int32, expected a string");
    // One tick past the last valid date, so the limit is tested right at its edge.
    add("date past year 9999",
        dataFile(with([](auto& ms) { member(ms, "dateTime").value = Bytes{}.i64(DateTime::MaxTicks + 1); })),
        "out of range");

    // What .NET writers do that we must take.
    add("members in another order, plus one we do not know", dataFile(with([](auto& ms) {
            // Names, types and values come from the same vector and so move together. The unknown
            // member is accepted here because none of ours is missing, unlike the 'coinz' case.
            std::reverse(ms.begin(), ms.end());
            ms.push_back({"addedInAnUpdate", 0, Bytes{}.u8(8), Bytes{}.i32(9)});
        })),
        nullptr);
    // Reading stops at the end record, so what follows it must not matter.
    add("bytes after the end record", dataFile(defaultMembers()).u8(0xAB).u8(0xCD), nullptr);
    add("a Unity-style library name",
        dataFile(defaultMembers(), {}, "StandardAssets.Data",
                 "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"),
        nullptr);
    // The values are declared as plain objects, so each one carries its own type: record 8, type 1
    // for Boolean, then the value 1.
    add("boolean map values typed as objects",
        dataFile(skinsAt50, dictionary(50, {{Bytes{}.string(60, "A"), Bytes{}.u8(8).u8(1).u8(1)}}, 2)),
        nullptr);
    return cases;
}

// A save written before members were added reads whole; what it lacks starts as in a fresh game.
TEST(NrbfHandWritten, MembersTheFileLacksStartAtTheirFreshValues) {
    auto ms = defaultMembers();
    member(ms, "coins").value = Bytes{}.i32(250);
    // Two members go and no unknown one is added, so the record must count as an older save and
    // not as a damaged one.
    ms.erase(std::find_if(ms.begin(), ms.end(), [](const Member& m) { return m.name == "soundOn"; }));
    ms.pop_back();  // firstStart
    std::string error;
    const auto d = decode(dataFile(ms).b, &error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->coins, 250);
    // Separates a member that was written as false from one that is absent: the first keeps its
    // false, the second gets its fresh value.
    EXPECT_FALSE(d->hapticOn) << "as written";
    EXPECT_TRUE(d->soundOn) << "fresh, not .NET's default";
    EXPECT_TRUE(d->firstStart);
}

TEST(NrbfHandWritten, ReportsWhatIsWrongAndTakesWhatIsRight) {
    for (const auto& c : handWrittenCases()) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto d = decode(c.bytes.b, &error);
        // With an expected message the decoding must fail and say it; without one it must succeed.
        if (c.error) {
            EXPECT_FALSE(d);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        } else {
            EXPECT_TRUE(d) << error;
        }
    }
}

TEST(NrbfHandWritten, CollectionsThatAreNullReadAsEmpty) {
    auto ms = defaultMembers();
    member(ms, "coins").value = Bytes{}.i32(12);
    member(ms, "soundOn").value = Bytes{}.u8(1);
    std::string error;
    const auto d = decode(dataFile(ms).b, &error);
    ASSERT_TRUE(d) << error;
    // A plain Data stands for the zeros, false flags and null collections in the file, so just the
    // two changed members are set.
    Data expected;
    expected.coins = 12;
    expected.soundOn = true;
    EXPECT_EQ(*d, expected);
}

TEST(NrbfHandWritten, UntypedClassRecordsAndSharedStrings) {
    // The record with no member type information, as .NET writes it with TypesWhenNeeded
    // (primitive members raw, so the reader must know the class), and the select value pointing
    // back at the string written as a skins key.
    auto ms = defaultMembers();
    // Built by hand because dataFile writes record type 5, which carries type information. Type 3
    // goes from the names straight to the library id and the values.
    Bytes b;
    b.header()
        .u8(12)
        .i32(2)
        .str("Bravada")
        .u8(3)
        .i32(1)
        .str("StandardAssets.Data")
        .i32(static_cast<std::int64_t>(ms.size()));
    for (const auto& m : ms) b.str(m.name);
    b.i32(2);
    for (const auto& m : ms) {
        // The two maps under test refer to objects 50 and 80, the other collections are null, and
        // primitives are written as bare bytes without any type.
        if (m.name == "skins")
            b.ref(50);
        else if (m.name == "select")
            b.ref(80);
        else if (m.type == 3)
            b.u8(10);
        else
            b.add(m.value);
    }
    // Defines string 60, "Ninja", as a skins key. The select map after it uses a reference to 60
    // as its value, so the text is in the file once and both maps must see it.
    b.add(dictionary(50, {{Bytes{}.string(60, "Ninja"), Bytes{}.u8(1)}}));
    b.add(dictionary(80, {{Bytes{}.string(61, "Skin"), Bytes{}.ref(60)}}, 1));
    b.end();
    std::string error;
    const auto d = decode(b.b, &error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->skins.get("Ninja"), true);
    ASSERT_TRUE(d->select.contains("Skin"));
    EXPECT_EQ(d->select.get("Skin"), std::optional<std::string>("Ninja"));
}

// ---- the checked-in seed files ------------------------------------------------------------------

TEST(NrbfCorpus, EverySeedFileDecodes) {
    const auto dir = std::filesystem::path(BRAVADA_TEST_DIR) / "state" / "fuzz_corpus";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra brackets around the first argument keep the line from being read as a function
        // declaration.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        std::string error;
        const auto d = decode(bytes, &error);
        ASSERT_TRUE(d) << error;
        // Both sides are optionals, so a failed second decode is unequal to d and fails the check
        // too.
        EXPECT_EQ(decode(EncodeData(*d)), d);
        ++files;
    }
    // An empty or half-filled directory would otherwise pass without testing anything.
    EXPECT_GE(files, 6);
}

}  // namespace
