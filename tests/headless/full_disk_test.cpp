// The built-in player plays on while the disk fills: the event log gives way to the save, a save
// that fails is said once, nothing on the disk is torn, and the first save point after the disk
// clears writes the latest progress. Once with an injected fault, once on a small real tmpfs.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "autoplay/autoplayer.h"
#include "engine/data_folder.h"
#include "engine/sdk/outside_services.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "platform/random.h"
#include "state/nrbf.h"
#include "state/values.h"
#include "test_support.h"

namespace fs = std::filesystem;
using StandardAssets::Values;

namespace {
const float kFrame = 1.f / 60.f;

// A data folder whose free space the test sets.
class Disk {
  public:
    virtual ~Disk() = default;
    // Leaves `bytes` free, or as much as there is (nullopt).
    virtual void leave(std::optional<std::uint64_t> bytes) = 0;
    fs::path dir;
};

class InjectedDisk final : public Disk {
  public:
    explicit InjectedDisk(fs::path d) {
        dir = std::move(d);
        fs::create_directories(dir);
    }
    ~InjectedDisk() override { platform::storage::failWritesFromByte(-1); }
    void leave(std::optional<std::uint64_t> bytes) override {
        platform::storage::failWritesFromByte(bytes ? static_cast<std::int64_t>(*bytes) : -1);
    }
};

// A 2 MiB tmpfs; the free space is set with a filler file outside the game's data folder.
class TmpfsDisk final : public Disk {
  public:
    explicit TmpfsDisk(fs::path mountPoint) : mount_(std::move(mountPoint)) {
        fs::create_directories(mount_);
        if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=2m") != 0) {
            why = std::strerror(errno);
            return;
        }
        mounted = true;
        dir = mount_ / "data";
        fs::create_directories(dir);
    }
    ~TmpfsDisk() override {
        if (mounted) ::umount2(mount_.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(mount_, ec);
    }
    void leave(std::optional<std::uint64_t> bytes) override {
        const fs::path filler = mount_ / "filler";
        fs::remove(filler);
        if (!bytes) return;
        std::ofstream out(filler, std::ios::binary);
        const std::string block(4096, '\0');
        while (free() > *bytes && out.write(block.data(), static_cast<std::streamsize>(block.size())))
            out.flush();
    }
    bool mounted = false;
    std::string why;

  private:
    std::uint64_t free() const {
        struct statvfs v {};
        ::statvfs(mount_.c_str(), &v);
        return static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
    }
    fs::path mount_;
};

// The real game, headless, driven by the built-in player, as `bravada --headless --autoplay` runs it.
class Game {
  public:
    explicit Game(const fs::path& dataDir) {
        fakes::resetGameState();
        previous_ = platform::storage::persistentDataPath();
        platform::storage::setPersistentDataPath(dataDir.string());
        platform::services::setAnalytics(nullptr);
        platform::Random::InitState(4);
        platform::sdk::resetSimulatedAdNetwork(4).setAutoClose(true);
        world_ = std::make_unique<platform::World>();
        loaded = world_->loadSceneNow(0);
    }
    ~Game() {
        world_.reset();
        platform::services::setAnalytics(nullptr);
        platform::services::setAdverts(nullptr);
        platform::storage::setPersistentDataPath(previous_);
        fakes::resetGameState();
    }
    // Plays until `levels` more levels have finished; false if they did not in ten minutes each.
    bool play(int levels) {
        const int goal = player_.levelsFinished() + levels;
        for (int f = 0; f < levels * 36000 && player_.levelsFinished() < goal; ++f) {
            player_.beforeFrame(kFrame);
            world_->frame(kFrame);
            player_.afterFrame(kFrame);
            if (!world_->contentFailure().empty()) return false;
        }
        return player_.levelsFinished() >= goal;
    }
    bool loaded = false;

  private:
    std::string previous_;
    std::unique_ptr<platform::World> world_;
    bravada::autoplay::Autoplayer player_{4};
};

std::optional<StandardAssets::Data> savedGame(const fs::path& dir) {
    const auto bytes = platform::storage::readFile((dir / "data001.dat").string());
    if (!bytes) return std::nullopt;
    return StandardAssets::nrbf::DecodeData(*bytes);
}

int linesWith(const testing_support::LogCapture& log, std::string_view text) {
    int n = 0;
    for (auto& l : log.lines) n += l.second.find(text) != std::string::npos;
    return n;
}

// Every line of the event log is a whole event.
void expectWholeLines(const fs::path& file) {
    if (!fs::exists(file)) return;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << line.substr(0, 60);
    EXPECT_TRUE(in.eof());
}

void playOnAFillingDisk(Disk& disk) {
    testing_support::LogCapture log;
    // Nearly full: less than the event log leaves alone, more than two levels' saves need.
    disk.leave(200u << 10);
    Game game(disk.dir);
    ASSERT_TRUE(game.loaded);
    ASSERT_TRUE(game.play(2));
    auto saved = savedGame(disk.dir);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->currentLevel, Values::currentLevel);
    EXPECT_EQ(saved->allLevels, Values::allLevels);
    EXPECT_EQ(linesWith(log, "SA: the game could not be saved"), 0);
    EXPECT_EQ(linesWith(log, "analytics: events cannot be written"), 1);
    EXPECT_EQ(linesWith(log, "and the save comes first"), 1);

    // Full: every save point fails, one line says so, and the last good save stays whole.
    const int startsBefore = Values::allLevels;
    disk.leave(0);
    ASSERT_TRUE(game.play(3));
    EXPECT_EQ(linesWith(log, "SA: the game could not be saved"), 1);
    EXPECT_GE(Values::allLevels, startsBefore + 3);
    saved = savedGame(disk.dir);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->allLevels, startsBefore);
    expectWholeLines(disk.dir / "analytics.jsonl");

    // Room again: the next save point writes what the player has now, and the waiting events follow.
    disk.leave(std::nullopt);
    ASSERT_TRUE(game.play(1));
    EXPECT_EQ(linesWith(log, "SA: the game is saved again"), 1);
    saved = savedGame(disk.dir);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->currentLevel, Values::currentLevel);
    EXPECT_EQ(saved->allLevels, Values::allLevels);
    EXPECT_EQ(linesWith(log, "SA: the game could not be saved"), 1);
    EXPECT_EQ(linesWith(log, "analytics: events are written to"), 1);
    expectWholeLines(disk.dir / "analytics.jsonl");
    EXPECT_FALSE(fs::exists(disk.dir / "data001.dat.tmp"));
}

fs::path scratch(const char* what) {
    return fs::temp_directory_path() /
           ("bravada-full-disk-" + std::string(what) + "-" + std::to_string(::getpid()));
}
}  // namespace

TEST(FullDisk, AnInjectedFullDiskCostsNoProgressAndIsReportedOnce) {
    InjectedDisk disk(scratch("injected"));
    playOnAFillingDisk(disk);
    fs::remove_all(disk.dir);
}

TEST(FullDisk, ASmallTmpfsThatFillsCostsNoProgressAndIsReportedOnce) {
    TmpfsDisk disk(scratch("tmpfs"));
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.why << ")";
    playOnAFillingDisk(disk);
}
