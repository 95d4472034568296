// bravada-save, run as a developer runs it: JSON out, JSON in, and a clear line for bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "state/nrbf.h"
#include "state/save_samples.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using StandardAssets::Data;

#ifdef BRAVADA_SAVE_TOOL
// Set by the build; when it is missing, SetUp fails each test before a command is built.
const char* const kTool = BRAVADA_SAVE_TOOL;
#else
const char* const kTool = nullptr;
#endif

// Reads raw bytes, as save files are binary. A file that cannot be opened reads as empty.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Replaces the whole file. The temporary stream closes at the end of the statement, so the tool
// sees all of the text.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}
// Quotes a path for the shell, so that spaces in it do not split it into several arguments.
std::string arg(const fs::path& p) {
    std::string out = "'";
    out += p.string();
    out += '\'';
    return out;
}

// status is the exit code, or -1 when the command did not exit normally.
struct Result {
    int status;
    std::string out, err;
};

// Gives each test its own scratch folder and runs the tool there with all three standard streams
// tied to files.
class SaveTool : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(kTool, nullptr) << "bravada-save was not built";
        dir_ = fs::temp_directory_path() / ("bravada-save-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // args reaches the shell as written, so paths in it go through arg first. input becomes the
    // tool's standard input, which is where write reads its JSON.
    Result run(const std::string& args, const std::string& input = "") {
        // Written even when empty: the tool then meets the end of its input at once instead of
        // waiting on a terminal.
        spit(dir_ / "stdin", input);
        const std::string cmd = std::string("'") + kTool + "' " + args + " <" + arg(dir_ / "stdin") + " >" +
                                arg(dir_ / "stdout") + " 2>" + arg(dir_ / "stderr");
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir_ / "stdout"), slurp(dir_ / "stderr")};
    }
    fs::path dir_;
};

// A complete, valid save with the awkward values in it: nulls in a map and a list, a key outside
// ASCII, and Island2 before Island1, so that sorting the keys would show. ticks and iso name the
// same moment, as write refuses a date whose two forms disagree.
Json sampleJson() {
    return Json::parse(R"({
      "privacyPolicyAccepted": true, "currentLevel": 12, "allLevels": 30, "coins": 4500,
      "upgradeKick": 2, "upgradeMoney": 3,
      "maps": {"Island2": true, "Island1": false},
      "skins": {"Default": true, "Ninja": false, "Ниндзя": true},
      "select": {"Skin": "Default"},
      "preSelect": {"Skin": null},
      "watch": {"Ninja": 1},
      "adventureWatched": ["Island2", null],
      "dateTime": {"ticks": 638189536890000000, "kind": "Local", "iso": "2023-05-06T07:08:09.0000000"},
      "rated": false, "soundOn": true, "hapticOn": false, "firstStart": true
    })");
}

TEST_F(SaveTool, WriteThenDumpGivesTheSameJsonAndTheGameReadsTheFile) {
    const fs::path file = dir_ / "data001.dat";
    const Json in = sampleJson();
    const Result w = run("write " + arg(file), in.dump());
    ASSERT_EQ(w.status, 0) << w.err;

    // The file is also decoded directly, without the tool, so an error that write and dump share
    // cannot cancel itself out.
    const std::string bytes = slurp(file);
    std::string error;
    const auto d = StandardAssets::nrbf::DecodeData(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->coins, 4500);
    // Entries count from 0 in the order written, so the third skin is at 2.
    EXPECT_EQ(d->skins.entry(2).first, "Ниндзя");
    // The key exists with a null value, so the result must be nullopt and not the "x" passed in.
    EXPECT_EQ(d->preSelect.get("Skin", "x"), std::nullopt);
    EXPECT_EQ(d->adventureWatched, (std::vector<StandardAssets::NullableString>{"Island2", std::nullopt}));
    EXPECT_EQ(d->dateTime.kind, StandardAssets::DateTimeKind::Local);

    const Result dump = run("dump " + arg(file));
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(Json::parse(dump.out), in) << dump.out;  // ordered: map order must survive too
}

// Reads a stored sample instead of the tool's own output, so dump is tested apart from write.
TEST_F(SaveTool, DumpsAFileTheDotNetFormatterWrote) {
    const Result r =
        run("dump " + arg(fs::path(BRAVADA_TEST_DIR) / "state" / "fuzz_corpus" / "mono_null_preselect.dat"));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["preSelect"], Json::parse(R"({"Skin": null})"));
    EXPECT_EQ(j["select"], Json::parse(R"({"Skin": "Default"})"));
    EXPECT_EQ(j["dateTime"]["iso"], "2020-01-01T00:00:00.0000000");
    EXPECT_EQ(j["dateTime"]["kind"], "Unspecified");
}

TEST_F(SaveTool, DateMayBeGivenAsIsoTextAlone) {
    Json in = sampleJson();
    // Replaces the whole date, so no ticks remain and write has to work them out from the text.
    in["dateTime"] = Json{{"kind", "Utc"}, {"iso", "2024-02-29T23:59:58.1234567Z"}};
    const fs::path file = dir_ / "d.dat";
    ASSERT_EQ(run("write " + arg(file), in.dump()).status, 0);
    const Json out = Json::parse(run("dump " + arg(file)).out);
    // A tick is 100 ns, so the seven decimals .1234567 are exactly the last seven digits of the
    // count.
    EXPECT_EQ(out["dateTime"]["ticks"], 638'448'479'981'234'567LL);
    EXPECT_EQ(out["dateTime"]["iso"], "2024-02-29T23:59:58.1234567Z");
}

// Each failure must give status 1, a single line on the error stream and an unchanged save.
TEST_F(SaveTool, BadInputGetsOneLineAndStatusOneAndLeavesTheFileAlone) {
    const fs::path file = dir_ / "data001.dat";
    ASSERT_EQ(run("write " + arg(file), sampleJson().dump()).status, 0);
    // The write rows aim at this existing file, and its bytes are compared with this copy after
    // each run.
    const std::string before = slurp(file);
    spit(dir_ / "short.dat", before.substr(0, 100));
    spit(dir_ / "notes.txt", "{\"coins\": 5}");

    // Makes one change to the valid sample, so the error reported can only come from that change.
    auto edited = [](auto edit) {
        Json j = sampleJson();
        edit(j);
        return j.dump();
    };
    // message is a part of the expected line. The duplicate key row is raw text, because a Json
    // object cannot hold the same key twice. Its input lacks most members too, yet the duplicate
    // is what must be reported.
    const struct {
        const char* name;
        std::string args, input;
        const char* message;
    } cases[] = {
        {"missing file", "dump " + arg(dir_ / "nope.dat"), "", "cannot open"},
        {"truncated file", "dump " + arg(dir_ / "short.dat"), "", "truncated"},
        {"not a save file", "dump " + arg(dir_ / "notes.txt"), "", "not a .NET serialised file"},
        {"JSON syntax", "write " + arg(file), "{\"coins\": ", "bad JSON"},
        {"not an object", "write " + arg(file), "[1, 2]", "expected a JSON object"},
        {"missing member", "write " + arg(file), edited([](Json& j) { j.erase("coins"); }),
         "missing member 'coins'"},
        {"unknown member", "write " + arg(file), edited([](Json& j) { j["gems"] = 1; }),
         "unknown member 'gems'"},
        {"fraction", "write " + arg(file), edited([](Json& j) { j["coins"] = 1.5; }),
         "coins: expected a 32-bit integer"},
        {"too large", "write " + arg(file), edited([](Json& j) { j["coins"] = 3'000'000'000LL; }),
         "out of range"},
        {"map value", "write " + arg(file), edited([](Json& j) { j["skins"]["Ninja"] = "yes"; }),
         "skins.Ninja: expected true or false"},
        {"list item", "write " + arg(file), edited([](Json& j) { j["adventureWatched"][1] = 7; }),
         "adventureWatched[1]"},
        {"date kind", "write " + arg(file), edited([](Json& j) { j["dateTime"]["kind"] = "Mars"; }),
         "dateTime.kind"},
        {"date disagrees", "write " + arg(file), edited([](Json& j) { j["dateTime"]["ticks"] = 5; }),
         "disagree"},
        {"date out of range", "write " + arg(file), edited([](Json& j) {
             // One tick past the largest .NET DateTime, 9999-12-31T23:59:59.9999999.
             j["dateTime"] = Json{{"kind", "Utc"}, {"ticks", 3'155'378'976'000'000'000LL}};
         }),
         "out of range"},
        {"duplicate key", "write " + arg(file), R"({"skins": {"Ninja": true, "Ninja": false}, "coins": 1})",
         "duplicate key \"Ninja\" in skins"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(c.args, c.input);
        EXPECT_EQ(r.status, 1);
        // rfind from position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(r.err.rfind("bravada-save: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The first line break must also be the last character, which rules out a second line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
        EXPECT_EQ(slurp(file), before) << "a failed write touched the save file";
    }
}

// Mistakes in the command line give 2, while bad data gives 1. An empty file name counts as the
// former.
TEST_F(SaveTool, BadUsagePrintsUsageAndStatusTwo) {
    for (const char* args : {"", "dump", "frob x.dat", "dump a b", "write ''"}) {
        SCOPED_TRACE(args);
        const Result r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: bravada-save dump FILE"), std::string::npos) << r.err;
    }
    // Help that was asked for is a success and goes to standard output, not to the error stream.
    const Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage:"), std::string::npos);
}

}  // namespace
