#pragma once
// Text in the system font (DejaVu Sans) through SDL2_ttf: line breaking, alignment, line spacing,
// best fit, and a coverage bitmap of the laid-out block for a front end to draw as a texture.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render.h"

typedef struct _TTF_Font TTF_Font;

namespace bravada::desktop {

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

    // Starts SDL2_ttf and finds the font files. False (with the reason) when no font is found:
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
    TTF_Font* font(platform::FontStyle style, int pixelSize);
    void layout(std::string_view text, const TextStyle& style, TTF_Font* f);
    int widthOf(TTF_Font* f, const std::string& s);

    bool ready_ = false;
    std::string files_[4];  // regular, bold, italic, bold italic (may repeat the regular one)
    std::unordered_map<int, TTF_Font*> fonts_;
    std::vector<std::string> lines_;
    std::vector<int> widths_;
    std::string scratch_;
};

}  // namespace bravada::desktop
