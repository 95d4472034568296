// The live state's save and load: first start, a full round trip in a fresh process, damaged files
// and failed writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/data_folder.h"
#include "engine/setup.h"
#include "meta/map_script.h"
#include "meta/rate_us_script.h"
#include "meta/shop_script.h"
#include "platform/storage.h"
#include "state/nrbf.h"
#include "state/sa.h"
#include "state/save_mapping.h"
#include "state/values.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace StandardAssets;

namespace {
// The live state sits in statics that outlast a test. Calling this between a save and a load means
// that a value seen afterwards came from the file, not from what the test had set.
void resetLiveState() {
    save_mapping::Reset();
    Values::ResetToDefaults();
}

// Gives each of its tests an empty data folder and default live state, then puts the previous data
// path back. The process id in the folder name keeps a parent and the child it starts apart,
// though both run this fixture.
class SaveState : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bravada-save-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder of this name may be left from an earlier run; a save
        // in it would spoil the first-start checks.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        previous_ = platform::storage::persistentDataPath();
        platform::storage::setPersistentDataPath(dir_.string());
        resetLiveState();
    }
    void TearDown() override {
        // Armed failures belong to the process, not to the test. One left over when a test stops
        // at an ASSERT would hit a save in the next, so they are cleared here; -1 lifts the byte
        // limit.
        platform::storage::failNextWrites(0);
        platform::storage::failNextRenames(0);
        platform::storage::failWritesFromByte(-1);
        platform::storage::setPersistentDataPath(previous_);
        fs::remove_all(dir_);
        resetLiveState();
    }
    fs::path dir_;
    std::string previous_;
};

// Picks values that differ from the defaults, so a member missing from the save shows up after
// loading. That is why the three flags that start true are set false here. The child test repeats
// these values literally: change both together.
void fillEveryMember() {
    Values::privacyPolicyAccepted = true;
    Values::currentLevel = 17;
    Values::allLevels = 40;
    Values::coins = 12345;
    Values::upgradeKick = 3;
    Values::upgradeMoney = 4;
    // Out of alphabetical order on purpose: the child expects island2 as entry 0, which a map that
    // sorted its keys would not give.
    MapScript::MapValue::maps = {{"island2", true}, {"island1", false}};
    ShopScript::ShopValues::skins = {{"Ninja", true}, {"Astronaut", false}, {"Clown", true}};
    // Hat is present with a null value, which has to come back as that and not as a missing key.
    ShopScript::ShopValues::select = {{"Skin", std::string("Ninja")}, {"Hat", std::nullopt}};
    ShopScript::ShopValues::preSelect = {{"Skin", std::string("Clown")}};
    ShopScript::ShopValues::watch = {{"Astronaut", 2}, {"Ninja", -1}};
    Values::adventureWatched = {std::string("island3"), std::string("island1")};
    RateUsScript::dateTime = *DateTime::FromCivil(2026, 12, 21, 18, 30, 5, 1234567, DateTimeKind::Local);
    RateUsScript::rated = true;
    Values::soundOn = false;
    Values::hapticOn = false;
    Values::firstStart = false;
    // Not saved: these must come back at their defaults.
    Values::giftCollected = true;
    Values::key = 5;
    Values::star = 6;
    Values::hapticAvailable = true;
    Values::neededTime = 42.f;
    Values::levelCompleted = true;
    Values::fillBar = 0.5f;
}
}  // namespace

TEST_F(SaveState, FirstStartHasTheDefaultsAndTheFirstSaveCreatesTheFile) {
    SA::Hide::Load();
    EXPECT_EQ(Values::currentLevel, 0);
    // The label counts from one while the stored level counts from zero, so level 0 reads LEVEL 1.
    EXPECT_EQ(SA::GetLevelText(), "LEVEL 1");
    EXPECT_EQ(Values::coins, 0);
    EXPECT_TRUE(Values::soundOn);
    EXPECT_TRUE(Values::hapticOn);
    EXPECT_TRUE(Values::firstStart);
    EXPECT_FALSE(Values::privacyPolicyAccepted);
    EXPECT_TRUE(ShopScript::ShopValues::skins.empty());
    EXPECT_TRUE(MapScript::MapValue::maps.empty());
    EXPECT_EQ(RateUsScript::dateTime, DateTime::MinValue());
    // Loading with no file must not create one; only the save below does.
    EXPECT_FALSE(fs::exists(dir_ / "data001.dat"));
    SA::Hide::Save();
    ASSERT_TRUE(fs::exists(dir_ / "data001.dat"));
    // Decoded straight from disk rather than through Load, so the check does not lean on live
    // state that already holds the same defaults.
    auto bytes = platform::storage::readFile((dir_ / "data001.dat").string());
    auto d = nrbf::DecodeData(*bytes);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->firstStart);
    EXPECT_EQ(d->currentLevel, 0);
}

// The child half of the round trip: disabled in ordinary runs, started by the parent test below.
TEST_F(SaveState, DISABLED_ChildProcessLoadsWhatTheParentSaved) {
    // Without the variable there is no saved folder to look at, so a run by hand stops here with
    // the reason.
    const char* dir = std::getenv("BRAVADA_SAVE_CHILD_DIR");
    ASSERT_NE(dir, nullptr) << "runs as the child of SaveState.FullRoundTripInAFreshProcess";
    // SetUp has pointed storage at a folder named after the child's own process id, which is
    // empty. The parent's folder must replace it before Load.
    platform::storage::setPersistentDataPath(dir);
    SA::Hide::Load();
    EXPECT_TRUE(Values::privacyPolicyAccepted);
    EXPECT_EQ(Values::currentLevel, 17);
    EXPECT_EQ(Values::allLevels, 40);
    EXPECT_EQ(Values::coins, 12345);
    EXPECT_EQ(Values::upgradeKick, 3);
    EXPECT_EQ(Values::upgradeMoney, 4);
    EXPECT_EQ(MapScript::MapValue::maps.entry(0).first, "island2");
    EXPECT_EQ(MapScript::MapValue::maps.entry(1).second, false);
    ASSERT_EQ(ShopScript::ShopValues::skins.size(), 3u);
    EXPECT_EQ(ShopScript::ShopValues::skins.entry(2).first, "Clown");
    EXPECT_EQ(ShopScript::ShopValues::select.get("Skin"), std::optional<std::string>("Ninja"));
    // A find that returns a pointer to an empty optional tells a stored null from an absent key.
    ASSERT_NE(ShopScript::ShopValues::select.find("Hat"), nullptr);
    EXPECT_FALSE(ShopScript::ShopValues::select.find("Hat")->has_value());
    EXPECT_EQ(ShopScript::ShopValues::watch.get("Ninja"), -1);
    ASSERT_EQ(Values::adventureWatched.size(), 2u);
    EXPECT_EQ(Values::adventureWatched[0], std::optional<std::string>("island3"));
    EXPECT_EQ(RateUsScript::dateTime,
              *DateTime::FromCivil(2026, 12, 21, 18, 30, 5, 1234567, DateTimeKind::Local));
    EXPECT_TRUE(RateUsScript::rated);
    EXPECT_FALSE(Values::soundOn);
    EXPECT_FALSE(Values::hapticOn);
    EXPECT_FALSE(Values::firstStart);
    // The parent set the members from here on too, but this process never did. A value other than
    // the default could only have travelled through the save file.
    EXPECT_FALSE(Values::giftCollected);
    EXPECT_EQ(Values::key, 0);
    EXPECT_EQ(Values::star, 0);
    EXPECT_FALSE(Values::hapticAvailable);
    EXPECT_EQ(Values::neededTime, 0.f);
    EXPECT_FALSE(Values::levelCompleted.has_value());
    EXPECT_EQ(Values::fillBar, 0.f);
    // Proof for the parent that these checks ran to their end (a renamed test would match nothing).
    std::ofstream(fs::path(dir) / "child-checked") << "checked";
}

namespace {
// Runs one disabled test of this executable in a new process (fresh statics, as after a restart)
// and expects it to pass, proved by the marker it writes into `dir` as its last step.
void expectChildPasses(const fs::path& dir, const char* test) {
    // A fork alone would copy the parent's statics with their filled values; the exec that follows
    // replaces the whole image, so the statics start anew.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("BRAVADA_SAVE_CHILD_DIR", dir.c_str(), 1);
        const std::string filter = std::string("--gtest_filter=") + test;
        const std::string report = "--gtest_output=json:" + (dir / "child-report.json").string();
        // /proc/self/exe is the running test program itself, on Linux. The second argument is only
        // the name the program sees as its own, and the list must end in a null pointer of type
        // char*.
        execl("/proc/self/exe", "bravada_tests", filter.c_str(), "--gtest_also_run_disabled_tests",
              report.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stream flushing copied
        // from the parent, and 127 makes the parent's status check fail.
        _exit(127);
    }
    int status = 0;
    // Waits for the child to end, so the marker and the report are complete when read, and the
    // caller's folder is not removed under it.
    waitpid(pid, &status, 0);
    // False if a signal ended the child, in which case there is no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child process found a difference (see its output above)";
    // An exit status of 0 also comes from a filter that matches no test: require the child's own proof.
    std::ifstream marker(dir / "child-checked");
    std::string word;
    marker >> word;
    // A failed EXPECT does not stop a test, so the marker shows that the end was reached, not that
    // the values matched; the exit status covers that.
    EXPECT_EQ(word, "checked") << "the child did not run its checks to the end";
    std::ifstream reportFile(dir / "child-report.json");
    ASSERT_TRUE(reportFile) << "the child wrote no test report";
    // With exceptions turned off, malformed text gives a discarded value instead of a throw, and
    // the is_object check then fails.
    const auto report = nlohmann::json::parse(reportFile, nullptr, false);
    ASSERT_TRUE(report.is_object());
    // The fallbacks, 0 here and -1 below, differ from the expected 1 and 0, so a report without
    // these fields fails too.
    EXPECT_EQ(report.value("tests", 0), 1) << "the child's filter must match exactly its one test";
    EXPECT_EQ(report.value("failures", -1), 0);
}
}  // namespace

TEST_F(SaveState, FullRoundTripInAFreshProcess) {
    fillEveryMember();
    SA::Hide::Save();
    // The filter is plain text: renaming the child test or its fixture means changing it here as
    // well.
    expectChildPasses(dir_, "SaveState.DISABLED_ChildProcessLoadsWhatTheParentSaved");
}

// The child half of the test below: a process just started, nothing loaded and nothing reset (no
// fixture), holds a fresh game.
TEST(FreshProcess, DISABLED_StartsAsAFreshGame) {
    // The folder serves only for the marker here. Nothing is loaded, so the values below come from
    // the statics' own initialisers.
    const char* dir = std::getenv("BRAVADA_SAVE_CHILD_DIR");
    ASSERT_NE(dir, nullptr) << "runs as the child of SaveState.AFreshProcessStartsAsAFreshGame";
    EXPECT_TRUE(Values::soundOn);
    EXPECT_TRUE(Values::hapticOn);
    EXPECT_TRUE(Values::firstStart);
    EXPECT_FALSE(Values::privacyPolicyAccepted);
    EXPECT_EQ(SA::GetLevelText(), "LEVEL 1");
    EXPECT_EQ(Values::allLevels, 0);
    EXPECT_EQ(Values::coins, 0);
    EXPECT_EQ(Values::upgradeKick + Values::upgradeMoney, 0);
    EXPECT_TRUE(ShopScript::ShopValues::skins.empty());
    EXPECT_TRUE(ShopScript::ShopValues::select.empty());
    EXPECT_TRUE(MapScript::MapValue::maps.empty());
    EXPECT_TRUE(Values::adventureWatched.empty());
    EXPECT_EQ(RateUsScript::dateTime, DateTime::MinValue());
    EXPECT_FALSE(RateUsScript::rated);
    std::ofstream(fs::path(dir) / "child-checked") << "checked";
}

TEST_F(SaveState, AFreshProcessStartsAsAFreshGame) {
    // The reset done by this test's SetUp does not reach the child, which starts with statics of
    // its own.
    expectChildPasses(dir_, "FreshProcess.DISABLED_StartsAsAFreshGame");
}

TEST_F(SaveState, UnreadableFilesAreKeptAsideAndTheDefaultsStand) {
    const std::string path = (dir_ / "data001.dat").string();
    fillEveryMember();
    SA::Hide::Save();
    // A real save is the raw material: the truncated case is its first half, the damaged one a
    // copy with one byte changed.
    auto good = *platform::storage::readFile(path);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"truncated",
         std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"not this format", {'h', 'e', 'l', 'l', 'o'}},
    };
    auto flipped = good;
    // XOR with 0xFF inverts all eight bits, so the byte is certain to change whatever it was.
    flipped[flipped.size() / 3] ^= 0xFF;
    cases.push_back({"damaged", flipped});
    for (auto& c : cases) {
        resetLiveState();
        platform::storage::writeFileAtomic(path, c.bytes);
        // Frees the first kept name. Otherwise the next case would be put under a numbered one and
        // the checks would look at the wrong file.
        fs::remove(path + ".bad");
        testing_support::LogCapture log;
        SA::Hide::Load();
        const bool decodedAnyway = nrbf::DecodeData(c.bytes).has_value();
        if (decodedAnyway) continue;  // a flipped byte inside a string still makes a valid file
        EXPECT_EQ(Values::currentLevel, 0) << c.what;
        EXPECT_TRUE(Values::firstStart) << c.what;
        EXPECT_FALSE(fs::exists(path)) << c.what;
        ASSERT_TRUE(fs::exists(path + ".bad")) << c.what;
        // Keeping aside must preserve the bytes exactly, even when there are none.
        EXPECT_EQ(*platform::storage::readFile(path + ".bad"), c.bytes) << c.what;
        EXPECT_TRUE(log.contains("SA: the save file cannot be read")) << c.what;
    }
}

// A folder, a pipe or a huge file at the save's path is damage like any other: refused without
// reading (or blocking), kept aside, and the game starts from the defaults and saves again.
TEST_F(SaveState, WhatIsNotASaveFileAtThePathIsKeptAsideUnread) {
    const std::string path = (dir_ / "data001.dat").string();
    // Each row makes something at the save's path, then tests the kept name for the same thing.
    // The last field is the text that follows the path in the log. Lambdas without captures
    // convert to these plain function pointers.
    const struct {
        const char* what;
        void (*make)(const std::string&);
        bool (*keptAs)(const std::string&);
        const char* says;
    } cases[] = {
        {"a folder", [](const std::string& p) { fs::create_directories(p + "/inside"); },
         [](const std::string& p) { return fs::is_directory(p + "/inside"); }, " is a folder"},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const std::string& p) { return fs::is_fifo(p); }, " is a pipe"},
        {"a 2 GB file",
         [](const std::string& p) {
             std::ofstream(p) << "x";
             // 2 shifted by 30 is 2,147,483,648, one more than a 32-bit int holds, hence the wider
             // type. resize_file needs an existing file, so one byte is written first.
             fs::resize_file(p, std::uintmax_t{2} << 30);  // sparse: costs no disk
         },
         [](const std::string& p) { return fs::file_size(p) == std::uintmax_t{2} << 30; },
         " is too large to read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears out what the previous case kept, so .bad is free again.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        resetLiveState();
        c.make(path);
        testing_support::LogCapture log;
        SA::Hide::Load();
        EXPECT_TRUE(Values::firstStart);
        EXPECT_EQ(Values::currentLevel, 0);
        EXPECT_TRUE(c.keptAs(path + ".bad"));
        EXPECT_TRUE(log.contains("SA: the save file cannot be read (" + path + c.says)) << log.lines.size();
        EXPECT_TRUE(log.contains("kept as " + path + ".bad,"));
        // Once the obstacle has been moved, the path must be usable: 7 is saved, wiped by the
        // reset and read back.
        Values::coins = 7;
        SA::Hide::Save();
        resetLiveState();
        SA::Hide::Load();
        EXPECT_EQ(Values::coins, 7);
    }
}

TEST_F(SaveState, EveryDamagedSaveIsKeptUnderANameOfItsOwnUpToTen) {
    const std::string path = (dir_ / "data001.dat").string();
    auto damaged = [](int i) { return "damaged " + std::to_string(i); };
    // Gives .bad for 0, .bad.1 for 1 and so on up to .bad.9, the tenth name.
    auto keptName = [&](int i) { return i == 0 ? path + ".bad" : path + ".bad." + std::to_string(i); };
    // Eleven rounds: 0 to 9 each take a free name, and round 10 finds them all taken. Numbered
    // contents show which damaged file ended up where.
    for (int i = 0; i <= 10; ++i) {
        platform::storage::writeFileAtomic(path, damaged(i));
        resetLiveState();
        testing_support::LogCapture log;
        SA::Hide::Load();
        EXPECT_TRUE(Values::firstStart) << i;
        const std::string kept = keptName(i);
        if (i < 10) {
            EXPECT_TRUE(log.contains("kept as " + kept + ",")) << i;
            EXPECT_FALSE(fs::exists(path)) << i;
        } else {
            // Ten kept is enough to see what goes wrong; the eleventh stays where it is, and says so.
            EXPECT_TRUE(log.contains("nor kept aside (10 damaged saves are kept already")) << i;
            EXPECT_TRUE(log.contains("it stays at " + path)) << i;
            // The success message puts an absolute path after these words, so their absence shows
            // that the log does not claim a move.
            EXPECT_FALSE(log.contains("kept as /")) << i;
            const auto left = platform::storage::readFile(path);
            ASSERT_TRUE(left);
            EXPECT_EQ(std::string(left->begin(), left->end()), damaged(10));
        }
    }
    // Checked after the last round, so a later file overwriting an earlier one would show.
    for (int i = 0; i < 10; ++i) {
        const std::string kept = keptName(i);
        auto bytes = platform::storage::readFile(kept);
        ASSERT_TRUE(bytes) << kept;
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), damaged(i));
    }
}

// On a read-only folder the damaged file cannot be moved: the log says so rather than "kept".
TEST_F(SaveState, AKeepAsideThatFailsIsReportedAsItIs) {
    const std::string path = (dir_ / "data001.dat").string();
    platform::storage::writeFileAtomic(path, std::string("damaged"));
    // Armed once the damaged file is in place, so that the single failure falls on the move Load
    // attempts.
    platform::storage::failNextRenames(1);
    testing_support::LogCapture log;
    SA::Hide::Load();
    EXPECT_TRUE(Values::firstStart);
    EXPECT_FALSE(log.contains("kept as /"));
    EXPECT_TRUE(log.contains("nor kept aside (cannot rename " + path + " to " + path + ".bad: read-only"));
    EXPECT_FALSE(fs::exists(path + ".bad"));
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(SaveState, AFailedWriteLeavesTheOldFileWhole) {
    const std::string path = (dir_ / "data001.dat").string();
    Values::coins = 10;
    SA::Hide::Save();
    auto before = *platform::storage::readFile(path);
    // 99 exists only in memory. The failed save must leave the bytes holding 10, and the reload
    // below must bring 10 back.
    Values::coins = 99;
    platform::storage::failNextWrites(1);
    testing_support::LogCapture log;
    SA::Hide::Save();
    EXPECT_TRUE(log.contains("SA: the game could not be saved"));
    EXPECT_EQ(*platform::storage::readFile(path), before);
    resetLiveState();
    SA::Hide::Load();
    EXPECT_EQ(Values::coins, 10);
    SA::Hide::Save();  // the next write goes through again
    // Set to 0 without saving, so that the 10 expected below has to come from the load.
    Values::coins = 0;
    SA::Hide::Load();
    EXPECT_EQ(Values::coins, 10);
}

// A full disk fails every save point; the log says it once, each save point tries again, and the
// first that gets through writes the latest state and says so.
TEST_F(SaveState, AFailingSaveIsReportedOnceAndTheNextSavePointWritesIt) {
    const std::string path = (dir_ / "data001.dat").string();
    Values::coins = 10;
    SA::Hide::Save();
    const auto before = *platform::storage::readFile(path);
    testing_support::LogCapture log;
    platform::storage::failWritesFromByte(200);  // less than one save: the disk fills mid-write
    // 11 to 40 makes thirty failed saves, the number the recovery message has to give.
    for (int coins = 11; coins <= 40; ++coins) {
        Values::coins = coins;
        SA::Hide::Save();
    }
    // Counted by hand because contains cannot tell one report from thirty.
    int reports = 0;
    for (auto& [level, line] : log.lines)
        if (line.find("SA: the game could not be saved") != std::string::npos) {
            ++reports;
            EXPECT_EQ(level, platform::LogLevel::Error);
            EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
        }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(*platform::storage::readFile(path), before);
    // A write that broke off must not leave its partial file behind.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    platform::storage::failWritesFromByte(-1);
    // A value none of the failed saves had, so reading 41 back proves that the latest state was
    // written, not an earlier attempt.
    Values::coins = 41;
    SA::Hide::Save();
    EXPECT_TRUE(log.contains("SA: the game is saved again, after 30 failed saves"));
    resetLiveState();
    SA::Hide::Load();
    EXPECT_EQ(Values::coins, 41);
}

TEST_F(SaveState, AddLevelRaisesAndSaves) {
    Values::currentLevel = 4;
    SA::AddLevel();
    EXPECT_EQ(Values::currentLevel, 5);
    // The test never calls Save itself: finding 5 after the reset and load shows that AddLevel
    // wrote the file.
    resetLiveState();
    SA::Hide::Load();
    EXPECT_EQ(Values::currentLevel, 5);
}
