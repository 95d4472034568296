// The browser's font backend: stb_truetype rasterises the DejaVu faces shipped with the page.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "desktop/text_rasterizer.h"

namespace bravada::desktop {

// One face at one pixel size. info points into the bytes of data, so data must live as long as
// info is used. scale turns font units into pixels; ascent, height and skip are already whole
// pixels.
struct FontFace {
    std::shared_ptr<const std::vector<unsigned char>> data;  // the file, which stbtt reads in place
    stbtt_fontinfo info{};
    float scale = 1.f;
    int ascent = 0, height = 0, skip = 0;
};

namespace {
// Font files are read once a process: faces at every size share them.
std::shared_ptr<const std::vector<unsigned char>> readFontFile(const std::string& path) {
    // Keyed by path and kept until the process ends. Failures are not stored, so a later call
    // tries the file again.
    static std::unordered_map<std::string, std::shared_ptr<const std::vector<unsigned char>>> files;
    auto it = files.find(path);
    if (it != files.end()) return it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    auto bytes = std::make_shared<std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                              std::istreambuf_iterator<char>());
    if (bytes->empty()) return nullptr;
    files[path] = bytes;
    return bytes;
}

// The next code point of UTF-8 text at `i` (advanced past it); a broken sequence reads as U+FFFD.
int nextCodepoint(const std::string& s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = text_detail::utf8Length(c);
    // A sequence cut off by the end of the text uses up one byte, so callers' loops still move
    // forward and nothing is read past the end.
    if (n == 1 || i + n > s.size()) {
        ++i;
        return c < 0x80 ? c : 0xFFFD;
    }
    // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. Bytes C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9.
    int cp = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return cp;
}
}  // namespace

bool TextRasterizer::startBackend(std::string* error) {
    // Only the first file is required, because openFont falls back to it when another cannot be
    // read.
    if (!readFontFile(files_[0])) {
        if (error) *error = "the font " + files_[0] + " cannot be read";
        return false;
    }
    return true;
}

// Nothing to undo: the file bytes stay in the static map, and closeFonts frees the faces.
void TextRasterizer::stopBackend() {}

void TextRasterizer::closeFonts() {
    // The map holds plain pointers that openFont released from their unique_ptr, so they are
    // deleted here.
    for (auto& [k, f] : fonts_) delete f;
    fonts_.clear();
}

FontFace* TextRasterizer::openFont(int face, int px) {
    auto f = std::make_unique<FontFace>();
    f->data = readFontFile(files_[face]);
    if (!f->data) f->data = readFontFile(files_[0]);
    if (!f->data ||
        !stbtt_InitFont(&f->info, f->data->data(), stbtt_GetFontOffsetForIndex(f->data->data(), 0)))
        return nullptr;
    // Sizes are em sizes in pixels, as the window's FreeType backend takes them.
    f->scale = stbtt_ScaleForMappingEmToPixels(&f->info, static_cast<float>(px));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&f->info, &ascent, &descent, &gap);
    // stb_truetype gives descent as a negative number, hence the minus signs. With ascent 800,
    // descent -200, gap 90 and scale 0.02, ascent is 16, height 16 + 4 = 20 and skip 21.8 rounded
    // to 22.
    f->ascent = static_cast<int>(std::lround(ascent * f->scale));
    f->height = f->ascent + static_cast<int>(std::lround(-descent * f->scale));
    f->skip = static_cast<int>(std::lround((ascent - descent + gap) * f->scale));
    return f.release();
}

// Advances and kerns just as drawLine does; change both together, or measured and drawn text drift
// apart. Fractions add up along the line and are rounded up once at the end.
int TextRasterizer::widthOf(FontFace* f, const std::string& s) {
    float x = 0.f;
    int prev = 0;
    for (std::size_t i = 0; i < s.size();) {
        const int cp = nextCodepoint(s, i);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&f->info, cp, &advance, &bearing);
        if (prev) x += f->scale * static_cast<float>(stbtt_GetCodepointKernAdvance(&f->info, prev, cp));
        x += f->scale * static_cast<float>(advance);
        prev = cp;
    }
    return static_cast<int>(std::ceil(x));
}

int TextRasterizer::lineSkip(const FontFace* f) {
    return f->skip;
}

int TextRasterizer::fontHeight(const FontFace* f) {
    return f->height;
}

void TextRasterizer::drawLine(FontFace* f, const std::string& line, int x0, int y0, TextBlock& out) {
    float pen = 0.f;
    int prev = 0;
    std::vector<unsigned char> glyph;
    for (std::size_t i = 0; i < line.size();) {
        const int cp = nextCodepoint(line, i);
        if (prev) pen += f->scale * static_cast<float>(stbtt_GetCodepointKernAdvance(&f->info, prev, cp));
        prev = cp;
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&f->info, cp, &advance, &bearing);
        // The pen splits into whole pixels and a fraction: at 12.3 the glyph is placed from 12 and
        // rasterised with a shift of about 0.3, which keeps the spacing even.
        const float whole = std::floor(pen);
        int gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
        stbtt_GetCodepointBitmapBoxSubpixel(&f->info, cp, f->scale, f->scale, pen - whole, 0.f, &gx0, &gy0,
                                            &gx1, &gy1);
        const int gw = gx1 - gx0, gh = gy1 - gy0;
        // Glyphs without a bitmap, such as a space, draw nothing but still move the pen below.
        if (gw > 0 && gh > 0) {
            glyph.assign(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh), 0);
            stbtt_MakeCodepointBitmapSubpixel(&f->info, glyph.data(), gw, gh, gw, f->scale, f->scale,
                                              pen - whole, 0.f, cp);
            // y0 is the top of the line, so the baseline is at y0 + ascent. gy0 counts down from
            // the baseline and is negative for parts above it.
            const int left = x0 + static_cast<int>(whole) + gx0, top = y0 + f->ascent + gy0;
            for (int y = 0; y < gh; ++y) {
                const int ty = top + y;
                if (ty < 0 || ty >= out.height) continue;
                // Rows are stored bottom first while ty counts from the top: with height 20, ty 0
                // goes to row 19.
                std::uint8_t* dst = &out.alpha[static_cast<std::size_t>(out.height - 1 - ty) *
                                               static_cast<std::size_t>(out.width)];
                for (int x = 0; x < gw; ++x) {
                    const int tx = left + x;
                    if (tx < 0 || tx >= out.width) continue;
                    // Taking the larger value keeps a glyph's empty box corners from erasing a
                    // neighbour they overlap.
                    dst[tx] =
                        std::max(dst[tx], glyph[static_cast<std::size_t>(y) * static_cast<std::size_t>(gw) +
                                                static_cast<std::size_t>(x)]);
                }
            }
        }
        pen += f->scale * static_cast<float>(advance);
    }
}

}  // namespace bravada::desktop
