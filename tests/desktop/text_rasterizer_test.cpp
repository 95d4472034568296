// Text layout in the system font: line breaks, truncation, best fit and alignment.
#include "desktop/text_rasterizer.h"

#include <gtest/gtest.h>

using bravada::desktop::TextBlock;
using bravada::desktop::TextRasterizer;
using bravada::desktop::TextStyle;

namespace {
// One rasterizer shared by all the tests here, so the font is loaded once. The lambda initialises
// it on the first call and later calls skip it. The result of init is dropped, so each test
// asserts ready() before it measures or renders.
TextRasterizer& fonts() {
    static TextRasterizer t;
    static bool ok = [] {
        std::string why;
        return t.init(&why);
    }();
    (void)ok;
    return t;
}
// A wrap width or maximum height of 0 sets no limit, and the alignment tests below use 0 for left,
// 1 for centre and 2 for right.
TextStyle style(int px, float wrap = 0.f, float maxHeight = 0.f, int align = 0) {
    TextStyle s;
    s.pixelSize = px;
    s.wrapWidth = wrap;
    s.maxHeight = maxHeight;
    s.align = align;
    return s;
}
}  // namespace

TEST(TextRasterizer, BreaksLinesAtSpacesNewlinesAndInsideLongWords) {
    ASSERT_TRUE(fonts().ready()) << "the system font (fonts-dejavu-core) is missing";
    int w1 = 0, h1 = 0;
    ASSERT_TRUE(fonts().measure("HELLO WORLD", style(32), w1, h1));
    ASSERT_GT(w1, 100);
    TextBlock b;
    // At 70% of its one-line width the text can't stay on one line, so it breaks at the only
    // space.
    ASSERT_TRUE(fonts().render("HELLO WORLD", style(32, w1 * 0.7f), b));
    EXPECT_EQ(b.lineCount, 2);
    EXPECT_LE(b.width, static_cast<int>(w1 * 0.7f));
    EXPECT_GT(b.height, h1);
    ASSERT_TRUE(fonts().render("A\nB\n\nC", style(32), b));
    EXPECT_EQ(b.lineCount, 4);  // an empty line counts
    // With no space to break at, the word itself has to be split to stay within 100 pixels.
    ASSERT_TRUE(fonts().render("ABCDEFGHIJKLMNOPQRSTUVWXYZ", style(32, 100.f), b));
    EXPECT_GE(b.lineCount, 3);
    EXPECT_LE(b.width, 100);
    // Empty text is still a successful render, of a block without width.
    ASSERT_TRUE(fonts().render("", style(32), b));
    EXPECT_EQ(b.width, 0);
}

TEST(TextRasterizer, TruncationDropsLinesBelowTheRectangleButKeepsTheFirst) {
    ASSERT_TRUE(fonts().ready());
    int w = 0, h = 0;
    ASSERT_TRUE(fonts().measure("ONE", style(32), w, h));
    TextBlock b;
    // 1.2 line heights hold one whole line but not a second.
    ASSERT_TRUE(fonts().render("ONE\nTWO\nTHREE", style(32, 0.f, h * 1.2f), b));
    EXPECT_EQ(b.lineCount, 1);
    // 5 pixels are less than even one line at size 32, yet the first line stays.
    ASSERT_TRUE(fonts().render("ONE\nTWO\nTHREE", style(32, 0.f, 5.f), b));
    EXPECT_EQ(b.lineCount, 1);
    ASSERT_TRUE(fonts().render("ONE\nTWO\nTHREE", style(32), b));
    EXPECT_EQ(b.lineCount, 3);
}

TEST(TextRasterizer, BestFitIsTheLargestSizeThatFits) {
    ASSERT_TRUE(fonts().ready());
    const float scale = 1.5f, width = 300.f, height = 120.f;
    // The size returned is before scaling. Text is drawn at size * scale rounded to a whole pixel,
    // so 20 would be measured at 30 pixels below.
    const int size = fonts().bestFit("COINS 1250", style(1), 10, 200, scale, width, height);
    ASSERT_GT(size, 10);
    ASSERT_LT(size, 200);
    int w = 0, h = 0;
    ASSERT_TRUE(fonts().measure("COINS 1250", style(static_cast<int>(size * scale + 0.5f)), w, h));
    EXPECT_LE(w, width + 0.5f);
    EXPECT_LE(h, height + 0.5f);
    // One size up has to overflow the width or the height, or else the size found was not the
    // largest.
    ASSERT_TRUE(fonts().measure("COINS 1250", style(static_cast<int>((size + 1) * scale + 0.5f)), w, h));
    EXPECT_TRUE(w > width + 0.5f || h > height + 0.5f);
    // Nothing fits: the smallest size allowed.
    EXPECT_EQ(fonts().bestFit("COINS 1250", style(1), 30, 40, 1.f, 5.f, 5.f), 30);
}

TEST(TextRasterizer, LinesAreAlignedWithinTheBlock) {
    ASSERT_TRUE(fonts().ready());
    // The first line is short; where its ink lies says how lines are aligned.
    auto inkCentre = [](const TextBlock& b) {
        // The mean x of the pixels weighted by their alpha, as a fraction of the block's width:
        // near 0 at the left edge, near 1 at the right, and -1 without ink.
        double sum = 0, n = 0;
        for (int y = b.height - b.lineHeight; y < b.height; ++y)  // rows are bottom up: the top line
            for (int x = 0; x < b.width; ++x) {
                const int a = b.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) +
                                      static_cast<std::size_t>(x)];
                sum += x * a;
                n += a;
            }
        return n > 0 ? sum / n / b.width : -1.0;
    };
    TextBlock left, centre, right;
    ASSERT_TRUE(fonts().render("I\nWWWWWWWW", style(32, 0.f, 0.f, 0), left));
    ASSERT_TRUE(fonts().render("I\nWWWWWWWW", style(32, 0.f, 0.f, 1), centre));
    ASSERT_TRUE(fonts().render("I\nWWWWWWWW", style(32, 0.f, 0.f, 2), right));
    EXPECT_LT(inkCentre(left), 0.15);
    EXPECT_NEAR(inkCentre(centre), 0.5, 0.08);
    EXPECT_GT(inkCentre(right), 0.85);
}
