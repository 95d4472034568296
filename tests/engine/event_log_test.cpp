// The simulated analytics sink's event log on a disk that fills: bounded, whole lines only, one
// report per failing streak, and never in the way of the save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/data_folder.h"
#include "engine/setup.h"
#include "platform/analytics.h"
#include "platform/storage.h"
#include "test_support.h"

namespace fs = std::filesystem;
namespace storage = platform::storage;

namespace {
class EventLog : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("bravada-events-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        previous = storage::persistentDataPath();
        storage::setPersistentDataPath(dir.string());
        platform::services::setAnalytics(nullptr);  // a fresh simulated sink
    }
    void TearDown() override {
        storage::failWritesFromByte(-1);
        platform::services::setAnalytics(nullptr);
        storage::setPersistentDataPath(previous);
        fs::remove_all(dir);
    }
    static void send(int n, int from = 0) {
        auto& sdk = platform::services::analytics();
        for (int i = 0; i < n; ++i)
            sdk.ReportEvent("level_start", {{"level", from + i}, {"padding", std::string(80, 'p')}});
        sdk.SendEventsImmediately();
    }
    // Every line of the file parsed; fails the test on a line that is not a whole event.
    static std::vector<int> levels(const fs::path& file) {
        std::vector<int> out;
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            const auto e = nlohmann::json::parse(line, nullptr, false);
            EXPECT_FALSE(e.is_discarded()) << "a torn line: " << line.substr(0, 40);
            if (!e.is_discarded()) out.push_back(e["params"]["level"].get<int>());
        }
        return out;
    }
    fs::path log() const { return dir / "analytics.jsonl"; }
    fs::path dir;
    std::string previous;
};
}  // namespace

TEST_F(EventLog, RollsOverAtFourMebibytesKeepingOneOlderFile) {
    int sent = 0;
    while (!fs::exists(dir / "analytics.jsonl.1") || fs::file_size(log()) < (1u << 20)) {
        send(500, sent);
        sent += 500;
        ASSERT_LT(sent, 200000) << "the log never rolled over";
    }
    for (int i = 0; i < 100; ++i, sent += 500) send(500, sent);  // past a second roll-over
    EXPECT_LE(fs::file_size(log()), 4u << 20);
    EXPECT_LE(fs::file_size(dir / "analytics.jsonl.1"), 4u << 20);
    // The two files hold the latest events, in order and without a gap.
    std::vector<int> all = levels(dir / "analytics.jsonl.1");
    const std::vector<int> current = levels(log());
    all.insert(all.end(), current.begin(), current.end());
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), sent - 1);
    for (std::size_t i = 1; i < all.size(); ++i) ASSERT_EQ(all[i], all[i - 1] + 1) << i;
}

TEST_F(EventLog, AFullDiskLeavesWholeLinesAndIsReportedOnceUntilItClears) {
    send(3);
    storage::failWritesFromByte(0);
    testing_support::LogCapture capture;
    for (int i = 0; i < 20; ++i) send(1, 3 + i);
    int reports = 0;
    for (auto& [level, line] : capture.lines)
        if (line.find("analytics: events cannot be written") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(levels(log()), (std::vector<int>{0, 1, 2}));
    // Once there is room again the waiting events follow, still whole and in order.
    storage::failWritesFromByte(-1);
    send(1, 23);
    EXPECT_TRUE(capture.contains("analytics: events are written to " + log().string() + " again"));
    const std::vector<int> after = levels(log());
    ASSERT_EQ(after.size(), 24u);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(after[static_cast<std::size_t>(i)], i);
}

// The log leaves the last of the disk to the save: near a full disk events wait, saves go on.
TEST_F(EventLog, ANearlyFullDiskTakesTheSaveButNotTheEvents) {
    send(2);
    storage::failWritesFromByte(64 << 10);
    testing_support::LogCapture capture;
    send(5, 2);
    EXPECT_EQ(levels(log()), (std::vector<int>{0, 1}));
    EXPECT_TRUE(capture.contains("is nearly full, and the save comes first"));
    const std::vector<std::uint8_t> save(3000, 0x5a);
    EXPECT_TRUE(storage::writeFileAtomic((dir / "data001.dat").string(), save));
    EXPECT_EQ(fs::file_size(dir / "data001.dat"), save.size());
}

// A process that died mid-line left a torn record; the next game cuts it before its first event.
TEST_F(EventLog, ATornLastLineFromAnEarlierRunIsCutBeforeTheFirstEvent) {
    std::ofstream(log(), std::ios::binary) << R"({"event":"level_start","params":{"level":0}})"
                                           << "\n{\"ev";
    testing_support::LogCapture capture;
    send(1, 1);
    EXPECT_EQ(levels(log()), (std::vector<int>{0, 1}));
    EXPECT_TRUE(capture.contains("analytics: cut a torn last line (4 bytes) from " + log().string()));
}
