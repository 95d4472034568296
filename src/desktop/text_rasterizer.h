#pragma once
// Text in the system font (DejaVu Sans): line breaking, alignment, line spacing, best fit, and a
// coverage bitmap of the laid-out block for a front end to draw as a texture. The layout is ours;
// the glyphs come from a font backend: SDL2_ttf in the window (text_face_ttf.cpp), stb_truetype in
// the browser (text_face_stb.cpp).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render.h"

namespace bravada::desktop {

// One face at one pixel size, as the backend holds it.
struct FontFace;

namespace text_detail {
// Regular, bold, italic, bold italic: the order of TextRasterizer's font files.
inline int faceIndex(platform::FontStyle s) {
    switch (s) {
        case platform::FontStyle::Bold:
            return 1;
        case platform::FontStyle::Italic:
            return 2;
        case platform::FontStyle::BoldAndItalic:
            return 3;
        default:
            return 0;
    }
}
// Length in bytes of the UTF-8 sequence starting with `c`.
inline std::size_t utf8Length(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) return 2;
    if ((c >> 4) == 0xE) return 3;
    if ((c >> 3) == 0x1E) return 4;
    return 1;
}
}  // namespace text_detail

struct TextStyle {
    int pixelSize = 16;
    platform::FontStyle style = platform::FontStyle::Normal;
    float lineSpacing = 1.f;
    int align = 0;          // lines within the block: 0 left, 1 centre, 2 right
    float wrapWidth = 0.f;  // pixels; 0 or less: only explicit line breaks
    float maxHeight = 0.f;  // pixels; lines that do not fit are dropped (the first always stays)
};

struct TextBlock {
    int width = 0, height = 0;  // pixels
    int lineHeight = 0, lineCount = 0;
    int baseLineHeight = 0;           // the font's line height before line spacing
    std::vector<std::uint8_t> alpha;  // width * height coverage, bottom row first
};

class TextRasterizer {
  public:
    TextRasterizer() = default;
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;
    ~TextRasterizer();

    // Starts the font backend and finds the font files. False (with the reason) when no font is found:
    // text is then left out, the rest draws.
    bool init(std::string* error);
    void shutdown();
    bool ready() const { return ready_; }
    const std::string& fontFile() const { return files_[0]; }

    // The size of the laid-out block, without drawing it.
    bool measure(std::string_view text, const TextStyle& style, int& width, int& height);
    // Lays out and draws the block (empty text gives an empty block and true).
    bool render(std::string_view text, const TextStyle& style, TextBlock& out);
    // The largest size in [minSize, maxSize] (canvas units, times `scale` for pixels) at which the
    // text fits `width` x `height` pixels; minSize when none does.
    int bestFit(std::string_view text, TextStyle style, int minSize, int maxSize, float scale, float width,
                float height);

  private:
    void layout(std::string_view text, const TextStyle& style, FontFace* f);
    bool findFiles(std::string* error);

    // The backend's part.
    bool startBackend(std::string* error);
    void stopBackend();
    FontFace* font(platform::FontStyle style, int pixelSize);
    FontFace* openFont(int face, int pixelSize);  // the backend's: a new face, or null
    void closeFonts();
    int widthOf(FontFace* f, const std::string& s);
    static int lineSkip(const FontFace* f);    // baseline to baseline
    static int fontHeight(const FontFace* f);  // ascent plus descent
    // Draws one line with its top-left at (x0, y0) of `out` (rows from the top), keeping the larger
    // coverage where glyphs overlap.
    void drawLine(FontFace* f, const std::string& line, int x0, int y0, TextBlock& out);

    bool ready_ = false;
    std::string files_[4];  // regular, bold, italic, bold italic (may repeat the regular one)
    std::unordered_map<int, FontFace*> fonts_;
    std::vector<std::string> lines_;
    std::vector<int> widths_;
    std::string scratch_;
};

}  // namespace bravada::desktop
