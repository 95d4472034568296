// PNG files of drawn frames: the bottom row read back from the GPU ends up at the bottom of the image.
#include "desktop/screenshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "desktop_test_support.h"

namespace fs = std::filesystem;

TEST(Screenshot, WritesRowsTopDownAndMakesTheFolder) {
    const fs::path dir = fs::temp_directory_path() / ("bravada-shot-" + std::to_string(::getpid()));
    const fs::path file = dir / "SA" / "Screenshots" / "a.png";
    // Two rows: the bottom one red, the top one blue.
    std::vector<std::uint8_t> px = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::string why;
    ASSERT_TRUE(bravada::desktop::writePng(file.string(), 2, 2, px, &why)) << why;
    int w = 0, h = 0;
    std::vector<std::uint8_t> img;
    ASSERT_TRUE(desktop_test::loadPng(file.string(), w, h, img));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(img[2], 255);  // first row in the file: the top, blue
    EXPECT_EQ(img[0], 0);
    EXPECT_EQ(img[8 + 0], 255);  // second row: the bottom, red
    fs::remove_all(dir);
}

TEST(Screenshot, ReportsWhatCouldNotBeWritten) {
    std::vector<std::uint8_t> px(16, 255);
    std::string why;
    EXPECT_FALSE(bravada::desktop::writePng("/proc/no/such/place/x.png", 2, 2, px, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(bravada::desktop::writePng("/tmp/x.png", 4, 4, px, &why));  // too few pixels
}
