// Sprites named by the content are drawn in code; unknown names are left to plain rectangles.
#include "desktop/sprite_art.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

using bravada::desktop::SpriteArt;

namespace {
int alphaAt(const std::vector<std::uint8_t>& px, int size, float fx, float fy) {
    int x = static_cast<int>(fx * static_cast<float>(size)),
        y = static_cast<int>(fy * static_cast<float>(size));
    return px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) *
                  4 +
              3];
}
}  // namespace

TEST(SpriteArt, EveryNamedIconHasAShapeInsideItsSquare) {
    const char* names[] = {"icon/lock",      "icon/ad",        "icon/shop",    "icon/settings", "icon/sound",
                           "icon/haptic",    "icon/back",      "icon/restart", "icon/alert",    "icon/x",
                           "icon/timer",     "coin",           "star",         "key",           "skin/Ninja",
                           "icon/sound_off", "icon/haptic_off"};
    std::vector<std::uint8_t> px;
    for (const char* n : names) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(SpriteArt::known(n));
        ASSERT_TRUE(SpriteArt::render(n, 64, px));
        ASSERT_EQ(px.size(), 64u * 64u * 4u);
        int covered = 0;
        for (std::size_t i = 3; i < px.size(); i += 4) covered += px[i] > 128;
        EXPECT_GT(covered, 64 * 64 / 20);             // a real shape,
        EXPECT_LT(covered, 64 * 64 * 9 / 10);         // not a filled square
        EXPECT_EQ(alphaAt(px, 64, 0.01f, 0.01f), 0);  // corners stay clear
    }
}

TEST(SpriteArt, ShapesAreWhereTheyBelong) {
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(SpriteArt::render("icon/lock", 64, px));
    EXPECT_GT(alphaAt(px, 64, 0.3f, 0.25f), 200);  // the body is at the bottom,
    EXPECT_LT(alphaAt(px, 64, 0.5f, 0.68f), 30);   // the shackle is open in the middle
    EXPECT_LT(alphaAt(px, 64, 0.5f, 0.36f), 30);   // with a keyhole
    ASSERT_TRUE(SpriteArt::render("icon/back", 64, px));
    EXPECT_GT(alphaAt(px, 64, 0.34f, 0.62f), 200);  // the arrow head points left
    EXPECT_LT(alphaAt(px, 64, 0.8f, 0.8f), 30);
    ASSERT_TRUE(SpriteArt::render("coin", 64, px));
    auto grey = [&](float fx, float fy) {
        int x = static_cast<int>(fx * 64.f), y = static_cast<int>(fy * 64.f);
        return px[(static_cast<std::size_t>(y) * 64u + static_cast<std::size_t>(x)) * 4u];
    };
    EXPECT_EQ(grey(0.5f, 0.25f), 255);  // a white face for the image's colour to tint,
    EXPECT_LT(grey(0.5f, 0.04f), 200);  // a darker rim,
    EXPECT_LT(grey(0.5f, 0.52f), 220);  // and a darker star in the middle
}

TEST(SpriteArt, UnknownNamesAreNotDrawn) {
    std::vector<std::uint8_t> px{1, 2, 3};
    EXPECT_FALSE(SpriteArt::known("icon/does-not-exist"));
    EXPECT_FALSE(SpriteArt::render("icon/does-not-exist", 64, px));
    EXPECT_TRUE(px.empty());
    EXPECT_FALSE(SpriteArt::known(""));
}

TEST(SpriteArt, EverySpriteTheShippedContentNamesIsDrawn) {
    // A name the art does not know is drawn as a plain white square, which a player sees at once.
    const std::regex sprite("\"sprite\"\\s*:\\s*\"([^\"]+)\"");
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(BRAVADA_CONTENT_DIR)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator m(s.begin(), s.end(), sprite), end; m != end; ++m)
            names.insert((*m)[1].str());
    }
    ASSERT_FALSE(names.empty());
    for (const std::string& n : names) EXPECT_TRUE(SpriteArt::known(n)) << n;
}
