// The data folder's files on a disk that fills: appends that leave whole lines, torn tails cut,
// replacements that leave the old file, and what is not a file refused without blocking.
#include "platform/storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/data_folder.h"

namespace fs = std::filesystem;
namespace storage = platform::storage;

namespace {
class DataFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("bravada-storage-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        storage::failWritesFromByte(-1);
        fs::remove_all(dir);
    }
    static std::string text(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path dir;
};
}  // namespace

TEST_F(DataFiles, AnAppendTheDiskCannotHoldLeavesTheFileAsItWas) {
    const std::string path = (dir / "log.jsonl").string();
    const std::string first = "{\"n\":1}\n", second = "{\"n\":2}\n{\"n\":3}\n";
    // Room for nothing, for part of the record, for all but its last byte.
    for (const std::int64_t room :
         {std::int64_t{0}, std::int64_t{5}, static_cast<std::int64_t>(second.size() - 1)}) {
        SCOPED_TRACE(room);
        fs::remove(path);
        ASSERT_TRUE(storage::appendWhole(path, first));
        storage::failWritesFromByte(room);
        std::string error;
        EXPECT_FALSE(storage::appendWhole(path, second, &error));
        EXPECT_NE(error.find("cannot append to " + path + ": No space left on device"), std::string::npos)
            << error;
        EXPECT_EQ(text(path), first);
        storage::failWritesFromByte(-1);
        ASSERT_TRUE(storage::appendWhole(path, second));
        EXPECT_EQ(text(path), first + second);
    }
}

TEST_F(DataFiles, AReplacementTheDiskCannotHoldLeavesTheOldFileAndNoScratch) {
    const std::string path = (dir / "data001.dat").string();
    ASSERT_TRUE(storage::writeFileAtomic(path, std::string("old save")));
    storage::failWritesFromByte(3);
    std::string error;
    EXPECT_FALSE(storage::writeFileAtomic(path, std::string("the new, longer save"), &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(text(path), "old save");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // The fault counts bytes across writes, as a disk does: what the failed write took is gone.
    EXPECT_EQ(storage::freeSpace(dir.string()), 0u);
    storage::failWritesFromByte(-1);
    EXPECT_TRUE(storage::writeFileAtomic(path, std::string("the new, longer save")));
    EXPECT_EQ(text(path), "the new, longer save");
}

TEST_F(DataFiles, ATornLastLineIsCutAndWholeLinesStay) {
    const std::string path = (dir / "log.jsonl").string();
    const std::string block(5000, 'x');  // longer than one read back from the end
    const struct {
        std::string before, after;
    } cases[] = {
        {"{\"a\":1}\n{\"b\":2}\n", "{\"a\":1}\n{\"b\":2}\n"},
        {"{\"a\":1}\n{\"ev", "{\"a\":1}\n"},
        {"{\"ev", ""},
        {"{\"a\":1}\n" + block, "{\"a\":1}\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.substr(0, 20));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
        const auto cut = storage::cutAfterLastNewline(path);
        ASSERT_TRUE(cut);
        EXPECT_EQ(*cut, c.before.size() - c.after.size());
        EXPECT_EQ(text(path), c.after);
    }
    fs::remove(path);
    EXPECT_EQ(storage::cutAfterLastNewline(path), 0u);  // no file yet: nothing to cut
}

// A pipe without a reader, a folder or a device where a file belongs is named, and nothing blocks.
TEST_F(DataFiles, WhatIsNotAFileIsRefusedWithoutBlocking) {
    const struct {
        const char* what;
        void (*make)(const std::string&);
        const char* says;
    } cases[] = {
        {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, " is a pipe"},
        {"a folder", [](const std::string& p) { fs::create_directories(p); }, " is a folder"},
        {"a device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }, " is a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir / c.what).string();
        c.make(path);
        std::string error;
        EXPECT_FALSE(storage::appendWhole(path, "{}\n", &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(storage::cutAfterLastNewline(path, &error));
        EXPECT_FALSE(storage::readFile(path, &error));
        EXPECT_NE(error.find(path + " is "), std::string::npos) << error;
    }
}
