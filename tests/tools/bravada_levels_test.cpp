// bravada-levels, run as a level designer runs it: every shipped level passes, each kind of fault is
// named with its file and object, and `show` tells the crowd the gates leave.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

#ifdef BRAVADA_LEVELS_TOOL
// The build passes the tool's path in as a macro. Without it the pointer is null and SetUp fails
// each test with a clear message.
const char* const kTool = BRAVADA_LEVELS_TOOL;
#else
const char* const kTool = nullptr;
#endif

// What one run of the tool left behind. status is its exit code, or -1 when the command did not
// exit normally; out and err hold the full text of the two streams.
struct Result {
    int status;
    std::string out, err;
};

// Gives each test an empty scratch folder and the means to write a level into it, run the tool
// through the shell and read back what it printed.
class LevelsTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal assertion here skips the test body, so run never builds a command from a null
        // tool path.
        ASSERT_NE(kTool, nullptr) << "bravada-levels was not built";
        // The process id keeps test programs that run at the same time apart. Tests within one
        // process share the path, so TearDown has to clear it before the next one starts.
        dir_ = fs::temp_directory_path() / ("bravada-levels-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Runs the tool and waits for it to finish. args goes to the shell as written, so callers put
    // their own single quotes around paths. Each run overwrites the out and err files, which is
    // why their text is copied into the Result at once.
    Result run(const std::string& args) {
        const std::string cmd = std::string("'") + kTool + "' " + args + " >'" + (dir_ / "out").string() +
                                "' 2>'" + (dir_ / "err").string() + "'";
        const int raw = std::system(cmd.c_str());
        // system returns a wait status, not an exit code, so it has to be unpacked. The -1 equals
        // none of the statuses the tests expect.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir_ / "out"), slurp(dir_ / "err")};
    }
    // A level file made of the given pieces (JSON objects, comma separated) and a ground.
    fs::path level(const std::string& name, const std::string& pieces, bool ground = true) {
        // The name serves as both the file name and the level's own name. Some tests depend on it:
        // Level6 and Level9 take their place in the campaign from it, and Isle is looked up by it.
        const fs::path p = dir_ / (name + ".json");
        std::string children;
        // The ground comes first, so the caller's pieces start at index 1 of children; the
        // expected path /children/1/... of the huge gate relies on that. It is 10 wide, which puts
        // the track's edges at x -5 and 5.
        if (ground)
            children =
                R"({"template": "Prefabs/Track/Ground", "position": [0, -0.5, 150], "scale": [10, 1, 310]})";
        // The comma goes in only after a ground, since JSON allows none at the front. The pieces
        // themselves must not end with one either.
        if (!pieces.empty()) children += (children.empty() ? "" : ", ") + pieces;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the tool opens it.
        std::ofstream(p) << "{\"name\": \"" << name << "\", \"children\": [" << children << "]}";
        return p;
    }
    // Holds the level files and the captured output of the latest run.
    fs::path dir_;
};

// The one end that a valid level needs, at z 200. It has no trailing comma, so tests put it last
// in their list of pieces.
const char* const kEnd = R"({"template": "Prefabs/Track/EndSection", "position": [0, 0, 200]})";

// Builds a gate pair from short labels: "+5" adds, "-20" subtracts, "x2" multiplies, and a label
// with another first character, such as "/2", divides. A label must not be empty. extra is pasted
// into the left gate's component after its value, so it has to begin with a comma, as in ,
// "other": "B/Right".
std::string gatePair(const std::string& name, int z, const std::string& left, const std::string& right,
                     const std::string& extra = "") {
    auto gate = [&](const char* side, const std::string& op) {
        // Only the first character picks the type. The rest goes into the JSON unchecked, which
        // lets tests write bad values: "+-1" becomes an Add gate with the value -1.
        const std::string type = op[0] == '+' ? "Add" : op[0] == '-' ? "Sub" : op[0] == 'x' ? "Mul" : "Div";
        return std::string(R"({"name": ")") + side +
               R"(", "components": [{"component": "MultiScript", "type": ")" + type + R"(", "value": )" +
               op.substr(1) + (std::string(side) == "Left" ? extra : "") + "}]}";
    };
    // The pair's name and the child names Left and Right form the object paths seen in the
    // reports, such as A/Left.
    return R"({"template": "Prefabs/Track/GatePair", "name": ")" + name + R"(", "position": [0, 0, )" +
           std::to_string(z) + R"(], "children": [)" + gate("Left", left) + ", " + gate("Right", right) +
           "]}";
}

// With no file named, check goes through the shipped levels.
TEST_F(LevelsTool, EveryShippedLevelPasses) {
    const Result r = run("check");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The files are counted here independently of the tool, so the "N of N" line below fails if
    // the tool skips a level or rejects one.
    std::size_t shipped = 0;
    for (const auto& e : fs::directory_iterator(fs::path(BRAVADA_CONTENT_DIR) / "Levels"))
        shipped += e.path().extension() == ".json";
    EXPECT_GE(shipped, 21u);  // the tutorial and at least twenty numbered levels
    EXPECT_NE(r.out.find(std::to_string(shipped) + " of " + std::to_string(shipped) + " levels pass"),
              std::string::npos)
        << r.out;
}

TEST_F(LevelsTool, EachFaultIsNamedWithItsFileAndObject) {
    // Five groups of 12 give 60 markers, one more than the 59 that get a recruit. The report must
    // name the last marker of a group, S11, as they count from S0.
    std::string sixtyMarkers;
    for (int i = 0; i < 5; ++i)
        sixtyMarkers += std::string(i ? ", " : "") +
                        R"({"template": "Prefabs/Track/Group12", "position": [0, 0, )" +
                        std::to_string(30 + 20 * i) + "]}";
    std::string crowdedLevel;  // more objects than a level may hold
    // These 20000 objects reach the limit by themselves; the ground and the end section then push
    // the level past it. Each ends with a comma, so kEnd can follow directly.
    for (int i = 0; i < 20000; ++i) crowdedLevel += R"({"name": "P"}, )";
    // One fault per row. object is the text expected right after the file name: a piece's path,
    // "level" for a fault of the whole level, or "content error" when the content itself is
    // refused. For closed_by_blocks, the blocks are 2.4 wide and 1.2 deep, so four of them cover x
    // -4.8 to 4.8. The one at z 80.3 begins at 79.7, and only from there do all four stand side by
    // side, hence the z in the message.
    const struct {
        const char* name;
        std::string pieces;
        bool ground;
        const char* object;
        const char* message;
    } cases[] = {
        {"content", R"({"template": "Prefabs/Track/NoSuchPiece"}, )" + std::string(kEnd), true,
         "content error", "NoSuchPiece"},
        {"lonely_marker",
         R"({"name": "Stray", "position": [0, 0, 40], "components": [{"type": "StickmanSpawn"}]}, )" +
             std::string(kEnd),
         true, "Stray", "spawn marker without a GroupScript"},
        {"sixty_markers", sixtyMarkers + ", " + kEnd, true, "Group12/S11",
         "spawn marker number 60: only the first 59 get a recruit"},
        {"partner",
         gatePair("A", 60, "+5", "x2", R"(, "other": "B/Right")") + ", " + gatePair("B", 120, "+1", "+2") +
             ", " + kEnd,
         true, "A/Left", "gate's partner B/Right does not point back (it points at B/Left)"},
        {"own_partner", gatePair("A", 60, "+5", "x2", R"(, "other": "A/Left")") + ", " + kEnd, true, "A/Left",
         "gate is its own partner"},
        {"no_end", gatePair("A", 60, "+5", "x2"), true, "level",
         "exactly one end trigger (a collider tagged \"End\"); found 0"},
        {"two_ends",
         std::string(kEnd) + R"(, {"template": "Prefabs/Track/EndSection", "position": [0, 0, 250]})", true,
         "EndSection/Fight/EndTrigger", "found 2"},
        {"off_side",
         R"({"template": "Prefabs/Track/Static", "name": "Crate", "position": [5, 0, 80]}, )" +
             std::string(kEnd),
         true, "Crate/Static/Block", "off the track sideways: x 3.8 to 6.2"},
        {"off_end",
         R"({"template": "Prefabs/Track/Coin", "name": "Far", "position": [0, 0, 400]}, )" +
             std::string(kEnd),
         true, "Far", "off the track's length"},
        {"no_ground", std::string(kEnd), false, "level", "exactly one ground"},
        {"coin_on_recruit",
         R"({"template": "Prefabs/Track/Group5", "position": [0, 0, 40]}, )"
         R"({"template": "Prefabs/Track/Coin", "name": "Hidden", "position": [0.5, 0, 40]}, )" +
             std::string(kEnd),
         true, "Hidden", "coin touches the recruit waiting at Group5/S"},
        // What would keep the crowd from ever finishing.
        {"raised_end", R"({"template": "Prefabs/Track/EndSection", "position": [0, 50, 200]})", true,
         "EndSection/Fight/EndTrigger",
         "the end trigger (y 50 to 52) is out of the crowd's reach: members run at y 0.05 to 1.25"},
        {"flat_end",
         R"({"template": "Prefabs/Track/EndSection", "position": [0, 0, 200], "scale": [0, 0, 0]})", true,
         "EndSection/Fight/EndTrigger", "the end trigger has no size"},
        {"flat_ground",
         R"({"template": "Prefabs/Track/Ground", "position": [0, -0.5, 150], "scale": [10, 0, 310]}, )" +
             std::string(kEnd),
         false, "Ground", "the ground has no size (scale 10 0 310)"},
        {"flat_trigger",
         R"({"template": "Prefabs/Track/SpeedPad", "name": "Pad", "position": [0, 0, 80], "scale": [1, 1, 0]}, )" +
             std::string(kEnd),
         true, "Pad", "trigger has no size"},
        {"closed_by_blocks",
         R"({"template": "Prefabs/Track/Static", "position": [-3.6, 0, 80]}, )"
         R"({"template": "Prefabs/Track/Static", "position": [-1.2, 0, 80]}, )"
         R"({"template": "Prefabs/Track/Static", "position": [1.2, 0, 80.3]}, )"
         R"({"template": "Prefabs/Track/Static", "position": [3.6, 0, 80]}, )" +
             std::string(kEnd),
         true, "Static/Static/Block",
         "no way through at z 79.7: hazards close the track from x -4.8 to 4.8 and no ramp before them"},
        {"spike_bed_without_ramp",
         R"({"template": "Prefabs/Track/SpikeBed", "position": [0, 0, 80.5]}, )" + std::string(kEnd), true,
         "SpikeBed/Zone", "no way through at z 77.6"},
        // Gate values beyond what any level needs are content errors at their place.
        {"huge_gate", gatePair("A", 60, "x2147483647", "+1") + ", " + kEnd, true, "content error",
         "at /children/1/children/0/components/0/value: number out of range: 2147483647 is not within 0 to "
         "10000"},
        {"negative_gate", gatePair("A", 60, "+-1", "+1") + ", " + kEnd, true, "content error",
         "number out of range: -1 is not within 0 to 10000"},
        {"divide_by_nothing", gatePair("A", 60, "/0", "+1") + ", " + kEnd, true, "content error",
         "a division gate needs a value from 1 to 10000, not 0"},
        {"crowded", crowdedLevel + kEnd, true, "content error", "objects; a level may hold at most 20000"},
    };
    for (const auto& c : cases) {
        // The case name appears in any failure below, which would otherwise not tell which row it
        // came from.
        SCOPED_TRACE(c.name);
        // ground is false where the row brings its own ground or tests having none; a second
        // ground would be a fault of its own.
        const fs::path file = level(c.name, c.pieces, c.ground);
        const Result r = run("check '" + file.string() + "'");
        // Status 1 means the level was examined and found wrong; bad arguments give 2.
        EXPECT_EQ(r.status, 1) << r.out;
        // The file, object and colon are matched as one string, so the right message under another
        // object's name does not pass.
        const std::string expected = file.string() + ": " + c.object + ": ";
        EXPECT_NE(r.out.find(expected), std::string::npos) << "want \"" << expected << "\" in\n" << r.out;
        // Searched for separately from the prefix, so a row may give just the telling part of a
        // long message.
        EXPECT_NE(r.out.find(c.message), std::string::npos) << "want \"" << c.message << "\" in\n" << r.out;
    }
}

TEST_F(LevelsTool, AWayRoundOrOverTheHazardsPasses) {
    const struct {
        const char* name;
        std::string pieces;
    } cases[] = {
        {"gap_between_blocks", R"({"template": "Prefabs/Track/Static", "position": [-3.6, 0, 80]}, )"
                               R"({"template": "Prefabs/Track/Static", "position": [-1.2, 0, 80]}, )"
                               R"({"template": "Prefabs/Track/Static", "position": [3.6, 0, 80]})"},
        {"ramp_before_the_bed",
         R"({"template": "Prefabs/Track/Ramp", "position": [-2.5, 0, 72], "scale": [4, 1, 1]}, )"
         R"({"template": "Prefabs/Track/SpikeBed", "position": [0, 0, 80.5]})"},
        {"moving_blocks_leave_gaps", R"({"template": "Prefabs/Track/Sweeper", "position": [-1.5, 0, 80]}, )"
                                     R"({"template": "Prefabs/Track/Sweeper", "position": [1.5, 0, 80]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The end section is added here, since the rows list only hazards and ramps. A missing end
        // would fail the check for another reason.
        const Result r = run("check '" + level(c.name, c.pieces + ", " + kEnd).string() + "'");
        EXPECT_EQ(r.status, 0) << r.out;
    }
}

// Both gates of a pair must be reported, each under its own path.
TEST_F(LevelsTool, GatesWiderThanANarrowTrackAreNamed) {
    const fs::path p = dir_ / "narrow.json";
    // Written by hand because level always lays a ground 10 wide. This one is 4 wide, so the track
    // runs from x -2 to 2 and a gate of 4.9 cannot fit.
    std::ofstream(p) << R"({"name": "narrow", "children": [
        {"template": "Prefabs/Track/Ground", "position": [0, -0.5, 150], "scale": [4, 1, 310]},
        )" << gatePair("Pair", 60, "+1", "+2")
                     << ", " << kEnd << "]}";
    const Result r = run("check '" + p.string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Pair/Left: gate 4.9 wide (x -4.95 to -0.05) is wider than the track (x -2 to 2)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Pair/Right: gate 4.9 wide"), std::string::npos) << r.out;
}

// Follows one level through both extremes. Division rounds down: on the best path the 13 left
// after the enemies become 6 at the last gate, not 6.5.
TEST_F(LevelsTool, ShowRunsTheBestAndTheWorstGatesWithEveryRecruit) {
    // 1 + 5 recruits = 6; +10 or x2 gives 16 or 12; three enemies leave 13 or 9; then -20 or ÷2.
    const fs::path file =
        level("arith", R"({"template": "Prefabs/Track/Group5", "position": [0, 0, 30]}, )" +
                           gatePair("First", 60, "+10", "x2") + ", " +
                           R"({"template": "Prefabs/Track/EnemyLine", "position": [0, 0, 110]}, )" +
                           gatePair("Second", 140, "-20", "/2") + ", " + kEnd);
    const Result r = run("show '" + file.string() + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    // The run starts at z 10, so the end at z 200 is 190 units away, and 190 / 9 gives 21.1 s.
    EXPECT_NE(r.out.find("length 190 units (z 10 to the end at z 200), 21.1 s at 9 units/s; track 10 wide"),
              std::string::npos)
        << r.out;
    // The single EnemyLine counts as three enemies, while a gate pair and a recruit group count
    // once each.
    EXPECT_NE(r.out.find("pieces: 3 enemy, 2 gate pair, 1 recruit group"), std::string::npos) << r.out;
    // The two escapes are the division sign in UTF-8. The literal is split after them because a
    // hex escape takes in every hex digit that follows, and the 2 would become part of it.
    EXPECT_NE(r.out.find("best gates: crowd 6 at the end; gates +10 \xC3\xB7"
                         "2"),
              std::string::npos)
        << r.out;
    // Here x2 leaves 12, the enemies 9, and -20 takes the rest. The run ends at that gate, so the
    // report gives its place instead of a final crowd.
    EXPECT_NE(r.out.find("worst gates: lost at z 140 (gate -20 at Second/Left); gates x2 -20"),
              std::string::npos)
        << r.out;
}

TEST_F(LevelsTool, GatePoolAndMultiplyingNothingFollowTheGateRules) {
    // x1 and +0 change nothing; the gate pool holds 100, so x9 on 20 adds only 100.
    const fs::path file =
        level("pool", std::string(R"({"template": "Prefabs/Track/Group12", "position": [0, 0, 30]}, )") +
                          R"({"template": "Prefabs/Track/Group8", "position": [0, 0, 45]}, )" +
                          gatePair("Nothing", 60, "x1", "+0") + ", " + gatePair("Big", 120, "x9", "/1") +
                          ", " + kEnd);
    const Result r = run("show '" + file.string() + "'");
    // One member and 20 recruits make 21. x9 wants 168 more but gets the pool's 100, which gives
    // 121.
    EXPECT_NE(r.out.find("best gates: crowd 121 at the end"), std::string::npos) << r.out;
    // The worst path takes /1, so the 21 pass through unchanged.
    EXPECT_NE(r.out.find("worst gates: crowd 21 at the end"), std::string::npos) << r.out;
}

// Checks the pair table, the step by step path and the summary lines of show. The second pair is a
// real choice because the better gate depends on the crowd: 9 becomes 19 or 18, but 13 becomes 23
// or 26.
TEST_F(LevelsTool, ShowTellsTheRealChoicesWhatThePoolClipsTheCoinsAndTheSeconds) {
    // 6 members; +10 or x2 leave 16 or 12, three enemies 13 or 9: then +10 beats x2 at 9 and loses
    // at 13. A speed pad boosts 30 units at 15 units/s: 160 / 9 + 30 / 15 = 19.8 s.
    const fs::path file =
        level("choices", R"({"template": "Prefabs/Track/Group5", "position": [0, 0, 30]}, )" +
                             gatePair("First", 60, "+10", "x2") + ", " +
                             R"({"template": "Prefabs/Track/EnemyLine", "position": [0, 0, 110]}, )" +
                             R"({"template": "Prefabs/Track/SpeedPad", "position": [2.5, 0, 100]}, )" +
                             R"({"template": "Prefabs/Track/CoinLine", "position": [-2.5, 0, 120]}, )" +
                             gatePair("Second", 140, "+10", "x2") + ", " + kEnd);
    const Result r = run("show '" + file.string() + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    // The strings are matched with their exact column spacing, so a change to the table's layout
    // has to be made here too. Two pairs give 2 x 2 = 4 paths, and all of them reach the end.
    for (const char* want :
         {"run 19.8 s on the track with its 1 speed pads; 5 coins on the track",
          "+10 | x2, met by crowds 6 to 6: +10 always wins",
          "met by crowds 9 to 13: a real choice (+10 is better at 9, x2 at 13)", "real choices: 1 of 2 pairs",
          "best gates: crowd 26 at the end; gates +10 x2", "z  60.0  +10      6 ->  16  First/Left",
          "z 140.0  x2      13 ->  26  Second/Right", "random gates: 4 of 4 paths reach the end"})
        EXPECT_NE(r.out.find(want), std::string::npos) << "want \"" << want << "\" in\n" << r.out;

    // 49 members through x3: 98 wanted, 100 gate members free; then x2 on 147 finds 2.
    const fs::path pool = level(
        "clip", std::string(R"({"template": "Prefabs/Track/Group12", "position": [0, 0, 20]}, )") +
                    R"({"template": "Prefabs/Track/Group12", "position": [0, 0, 26]}, )" +
                    R"({"template": "Prefabs/Track/Group12", "position": [0, 0, 32]}, )" +
                    R"({"template": "Prefabs/Track/Group12", "position": [0, 0, 38]}, )" +
                    gatePair("Big", 60, "x3", "+1") + ", " + gatePair("Full", 120, "x2", "+1") + ", " + kEnd);
    const Result c = run("show '" + pool.string() + "'");
    // Recruits do not draw on the gate pool, so all 100 are free at the first gate. x3 uses 98 of
    // them; x2 then wants 147 and gets 2, so 145 are clipped.
    EXPECT_NE(c.out.find("z 120.0  x2     147 -> 149  (the gate pool clipped 145 of +147)  Full/Left"),
              std::string::npos)
        << c.out;
}

// Each row breaks one design rule and must be reported with its z, yet still pass the plain check.
TEST_F(LevelsTool, EachDesignWarningNamesItsFileObjectAndZ) {
    const std::string twelve = R"({"template": "Prefabs/Track/Group12", "position": [0, 0, Z]})";
    // Puts a z into the template by replacing the letter Z, which may therefore appear nowhere
    // else in that text.
    auto group12 = [&](int z) { return std::regex_replace(twelve, std::regex("Z"), std::to_string(z)); };
    // Four groups of 12 and the first member make 49, below the 59 marker limit. The text ends
    // with a comma, so another piece must follow.
    const std::string fortyNine =
        group12(20) + ", " + group12(26) + ", " + group12(32) + ", " + group12(38) + ", ";
    // z is the reported place and can be a piece's near edge, not its position: the crate at z 70
    // starts at 69.4, 9.4 units after the gates at 60. In the Level6 row, +5 beats x2 for the
    // single starting member and always beats -2, so neither pair is a real choice.
    const struct {
        const char* name;
        std::string pieces;
        const char* object;
        const char* z;
        const char* message;
    } cases[] = {
        // 49 through x4: 147 wanted, 100 free.
        {"clipped", fortyNine + gatePair("Big", 60, "x4", "+1") + ", " + kEnd, "Big/Left", "z 60.0",
         "x4 at 49 adds 100 of 147 on the best path: the gate pool clips more than a quarter of its label"},
        // x2 on 49 leaves 51 free; +60 then finds 51 of 60, a pair before the last.
        {"full_early",
         fortyNine + gatePair("First", 60, "x2", "+1") + ", " + gatePair("Second", 110, "+60", "+1") + ", " +
             gatePair("Third", 160, "+1", "+2") + ", " + kEnd,
         "Second/Left", "z 110.0", "the gate pool is full before the last pair"},
        {"same_either_way", gatePair("Same", 60, "x1", "+0") + ", " + kEnd, "Same/Left", "z 60.0",
         "the pair x1 | +0 leaves the same crowd either way"},
        {"hidden",
         gatePair("Pair", 60, "+5", "x2") +
             R"(, {"template": "Prefabs/Track/Static", "name": "Crate", "position": [2.5, 0, 70]}, )" + kEnd,
         "Crate", "z 69.4", "block 9.4 units after the gate pair at z 60.0: hidden behind its panels"},
        {"slalom",
         R"({"template": "Prefabs/Track/SpikeTrap", "name": "TrapA", "position": [-2.5, 0, 100]}, )"
         R"({"template": "Prefabs/Track/SpikeTrap", "name": "TrapB", "position": [2.5, 0, 116]}, )" +
             std::string(kEnd),
         "TrapB", "z 114.5", "spike trap 16.0 units after spike trap TrapA on the other side"},
        {"boosted",
         R"({"template": "Prefabs/Track/SpeedPad", "position": [0, 0, 100]}, )"
         R"({"template": "Prefabs/Track/Sweeper", "name": "Arm", "position": [0, 0, 125]}, )" +
             std::string(kEnd),
         "Arm", "z 124.7", "sweeper 24.7 units after a speed pad at z 100.0: the boost runs into it"},
        {"Level9", R"({"template": "Prefabs/Track/CoinLine", "position": [0, 0, 100]}, )" + std::string(kEnd),
         "level", "z 200.0", "5 coins on the track; its place in the campaign (level 9) asks for 50"},
        {"Level6",
         gatePair("A", 60, "+5", "x2") + ", " + gatePair("B", 120, "+5", "-2") + ", " +
             R"({"template": "Prefabs/Track/Group5", "position": [0, 0, 90]}, )" + kEnd,
         "level", "z 60.0", "0 of 2 pairs are real choices; from Level5 on at least half must be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = level(c.name, c.pieces);
        const Result r = run("check --design '" + file.string() + "'");
        EXPECT_EQ(r.status, 1) << r.out;
        // Design findings add the z and the word warning to the usual prefix, and the z must
        // belong to the named object.
        const std::string expected = file.string() + ": " + c.object + ": " + c.z + ": warning: ";
        EXPECT_NE(r.out.find(expected), std::string::npos) << "want \"" << expected << "\" in\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << "want \"" << c.message << "\" in\n" << r.out;
        // This also shows that the row has no ordinary fault, so the status 1 above came from the
        // design rule alone.
        EXPECT_EQ(run("check '" + file.string() + "'").status, 0) << "a design warning is no fault";
    }
    // A run over 40 s on the track.
    const fs::path longRun = dir_ / "long.json";
    // Written by hand because the ground that level lays ends at z 305, short of the end at z 400
    // needed here.
    std::ofstream(longRun) << R"({"name": "long", "children": [
        {"template": "Prefabs/Track/Ground", "position": [0, -0.5, 350], "scale": [10, 1, 710]},
        {"template": "Prefabs/Track/EndSection", "position": [0, 0, 400]}]})";
    const Result r = run("check --design '" + longRun.string() + "'");
    EXPECT_EQ(r.status, 1);
    // From z 10 to 400 is 390 units, and 390 / 9 gives 43.3 s.
    EXPECT_NE(
        r.out.find(longRun.string() + ": level: z 400.0: warning: the run takes 43.3 s on the track, longer "
                                      "than 40.0 s"),
        std::string::npos)
        << r.out;
}

// Holds the shipped levels to the stricter rules as well, where a single warning is enough to
// fail.
TEST_F(LevelsTool, EveryShippedLevelKeepsTheDesignRules) {
    const Result r = run("check --design");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("levels pass the design rules"), std::string::npos) << r.out;
}

// 10000 is the highest value a gate may have. From one member, x10000 wants 9999 more and +10000
// wants 10000; both get the pool's 100, so the best and worst paths end at 101.
TEST_F(LevelsTool, TheLargestGateValueIsShownWithinThePool) {
    const fs::path file = level("largest", gatePair("Big", 60, "x10000", "+10000") + ", " + kEnd);
    const Result r = run("show '" + file.string() + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("best gates: crowd 101 at the end; gates x10000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("worst gates: crowd 101 at the end"), std::string::npos) << r.out;
}

// A pipe, a folder or a device given as a level is named for what it is, without blocking or reading.
TEST_F(LevelsTool, WhatIsNotALevelFileIsNamedWithoutBeingRead) {
    // Nothing ever writes to this pipe, so a plain open for reading would wait forever and hang
    // the test.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.json").c_str(), 0600), 0);
    fs::create_directories(dir_ / "folder.json");
    // A link to an endless device: the tool has to look at what the link leads to, and reading it
    // to the end would never finish.
    fs::create_symlink("/dev/zero", dir_ / "zero.json");
    const std::pair<const char*, const char*> cases[] = {
        {"pipe.json", "is a pipe"}, {"folder.json", "is a folder"}, {"zero.json", "is a device"}};
    for (auto [name, says] : cases) {
        SCOPED_TRACE(name);
        const std::string file = (dir_ / name).string();
        // Both commands open level files, so both have to refuse these.
        for (const char* command : {"check", "show"}) {
            const Result r = run(std::string(command) + " '" + file + "'");
            EXPECT_EQ(r.status, 1) << command << "\n" << r.out << r.err;
            // The two streams are joined because the test does not care which one a command uses
            // for this message.
            EXPECT_NE((r.out + r.err).find(file + " " + says + ", not a file that can be read"),
                      std::string::npos)
                << command << "\n"
                << r.out << r.err;
        }
    }
}

// The islands' places come from the content as the game reads it: a file past the content size
// cap places none, though the same map in a file of common size does.
TEST_F(LevelsTool, AnIslandsPlaceIsReadOnlyFromContentTheGameWouldRead) {
#ifndef BRAVADA_CONTENT_DIR
    GTEST_SKIP() << "no content folder";
#else
    // Ties the level named Isle to place 30. The level file written below must keep that name.
    const std::string map =
        R"({"name": "Map", "components": [{"type": "MapScript", "map": [{"objLevel": "@Levels/Isle", "level": 30}]}]})";
    const struct {
        const char* name;
        // Spaces after the value leave the JSON valid, so size is the only difference between the
        // rows. (16 << 20) + 1 is one byte over 16 MiB even before the map is counted.
        std::size_t padding;  // spaces after the map
        bool placed;
    } cases[] = {{"common size", 0, true}, {"past the cap", (16u << 20) + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The shipped content, and the map file beside its templates.
        const fs::path content = dir_ / "content", shipped = BRAVADA_CONTENT_DIR;
        // Clears the folder of the previous row. remove_all deletes the links themselves and does
        // not follow them into the shipped content.
        fs::remove_all(content);
        // Prefabs is a real folder, not a link, so that Map.json can be added without writing into
        // the shipped one.
        fs::create_directories(content / "Prefabs");
        for (const auto& e : fs::directory_iterator(shipped))
            if (e.path().filename() != "Prefabs") fs::create_symlink(e.path(), content / e.path().filename());
        // The level still needs the shipped templates, so they are linked one by one into the new
        // folder.
        for (const auto& e : fs::directory_iterator(shipped / "Prefabs"))
            fs::create_symlink(e.path(), content / "Prefabs" / e.path().filename());
        std::ofstream(content / "Prefabs" / "Map.json") << map << std::string(c.padding, ' ');
        const fs::path isle = level("Isle", kEnd);
        const Result r = run("--content '" + content.string() + "' show '" + isle.string() + "'");
        // Both rows succeed: a map that is not read costs the level its campaign place but is no
        // error for show.
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("(level 30 of the campaign") != std::string::npos, c.placed) << r.out;
    }
#endif
}

// Covers no command, an unknown one, show without a file, and a content folder that does not
// exist. Status 2 keeps these apart from a level with faults, which gives 1.
TEST_F(LevelsTool, BadArgumentsPrintTheUsage) {
    for (const char* args : {"", "frobnicate", "show", "--content /no/such/folder check"}) {
        SCOPED_TRACE(args);
        const Result r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(r.err.empty());
    }
}

}  // namespace
