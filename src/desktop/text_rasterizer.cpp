/*
 * Lays out text and composes it into a coverage bitmap, on top of a small set of backend calls for
 * opening, measuring and drawing. init() has to succeed first; until then measure() and render()
 * return false. Both fetch a cached face through font() and run layout(), which leaves its result
 * in lines_ and widths_ for them to read. Those buffers are shared, so each call overwrites the
 * previous layout. bestFit() searches for a size by calling measure() repeatedly.
 */
#include "desktop/text_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace bravada::desktop {

using text_detail::utf8Length;

namespace {
// Debian's fonts-dejavu-core and the usual places of other systems.
const char* const kFontDirs[] = {
    "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
    "/usr/share/fonts/truetype",        "/usr/local/share/fonts",  "/usr/share/fonts/dejavu-sans-fonts"};
const char* const kFaces[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                              "DejaVuSans-BoldOblique.ttf"};

// The first directory that holds the file wins. The error_code overload makes an unreadable
// directory count as a miss instead of throwing. Returns an empty string when nothing is found.
std::string findFile(const char* name) {
    for (const char* d : kFontDirs) {
        std::error_code ec;
        std::filesystem::path p = std::filesystem::path(d) / name;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return {};
}
}  // namespace

TextRasterizer::~TextRasterizer() {
    shutdown();
}

// Only the regular face is required. A missing style repeats its path, which openFont() recognises
// by comparing paths.
bool TextRasterizer::findFiles(std::string* error) {
    files_[0] = findFile(kFaces[0]);
    if (files_[0].empty()) {
        if (error) *error = "no system font found (DejaVu Sans, Debian package fonts-dejavu-core)";
        return false;
    }
    for (int i = 1; i < 4; ++i) {
        files_[i] = findFile(kFaces[i]);
        if (files_[i].empty()) files_[i] = files_[0];
    }
    return true;
}

bool TextRasterizer::init(std::string* error) {
    if (ready_) return true;
    // Files are looked up first, so a missing font leaves the backend unstarted and shutdown() has
    // nothing to stop.
    if (!findFiles(error) || !startBackend(error)) return false;
    ready_ = true;
    return true;
}

void TextRasterizer::shutdown() {
    // Faces belong to the backend and must go before it stops. A second call finds no faces and
    // ready_ false, so it does nothing.
    closeFonts();
    if (ready_) stopBackend();
    ready_ = false;
}

FontFace* TextRasterizer::font(platform::FontStyle style, int px) {
    px = std::clamp(px, 1, 1024);
    const int face = text_detail::faceIndex(style);
    // Clamped sizes stay below 4096, so face and size can't collide: bold at 32 pixels gives 1 *
    // 4096 + 32 = 4128.
    const int key = face * 4096 + px;
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    // Emptying the cache invalidates earlier pointers, so a returned face is good only until the
    // next call of font().
    if (fonts_.size() > 96) closeFonts();  // many sizes seen (best fit, zooming): start again
    FontFace* f = openFont(face, px);
    // A failed open isn't cached; the next request tries again.
    if (f) fonts_[key] = f;
    return f;
}

// Splits the text into paragraphs at line feeds, wraps each one greedily at spaces, then drops
// lines beyond maxHeight. lines_ and widths_ end up the same length, index for index.
void TextRasterizer::layout(std::string_view text, const TextStyle& st, FontFace* f) {
    lines_.clear();
    widths_.clear();
    const bool wrap = st.wrapWidth > 0.f;
    std::size_t start = 0;
    // The comparison includes the end, so empty text gives one empty line and a trailing line feed
    // adds one.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view para = text.substr(start, end - start);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        if (!wrap) {
            lines_.emplace_back(para);
        } else {
            std::string line;
            std::size_t i = 0;
            bool any = false;
            while (i < para.size()) {
                std::size_t sp = para.find(' ', i);
                if (sp == std::string_view::npos) sp = para.size();
                std::string_view word = para.substr(i, sp - i);
                scratch_ = line;
                if (!line.empty()) scratch_ += ' ';
                scratch_ += word;
                // An empty line accepts any word, even one too wide, which the loop below then
                // breaks. Leading spaces vanish here, because an empty word leaves the line empty.
                if (line.empty() || widthOf(f, scratch_) <= st.wrapWidth) {
                    line = scratch_;
                } else {
                    lines_.push_back(line);
                    line.assign(word);
                }
                // A word wider than the line on its own is broken between characters.
                while (widthOf(f, line) > st.wrapWidth && line.size() > 1) {
                    std::size_t cutAt = 0;
                    std::string head;
                    for (std::size_t k = 0; k < line.size();) {
                        std::size_t n = utf8Length(static_cast<unsigned char>(line[k]));
                        std::string next = line.substr(0, k + n);
                        // The first character is accepted whatever its width, so each pass makes
                        // progress. With characters 12 wide and a wrap width of 30, "abcdef"
                        // becomes "ab", "cd" and "ef".
                        if (!head.empty() && widthOf(f, next) > st.wrapWidth) break;
                        head = next;
                        cutAt = k + n;
                        k += n;
                    }
                    // Nothing would remain after the cut, so the line stays as it is.
                    if (cutAt == 0 || cutAt >= line.size()) break;
                    lines_.push_back(head);
                    line.erase(0, cutAt);
                }
                any = true;
                i = sp + 1;
            }
            // An empty paragraph still yields its blank line.
            if (!any || !line.empty() || lines_.empty()) lines_.push_back(line);
        }
        if (end >= text.size()) break;
        start = end + 1;
    }
    for (const auto& l : lines_) widths_.push_back(widthOf(f, l));
    // Lines below the rectangle are dropped (Truncate); the first line always stays.
    if (st.maxHeight > 0.f) {
        const int lh = std::max(1, static_cast<int>(std::lround(lineSkip(f) * st.lineSpacing)));
        // A line needs only 0.8 of the font height to count as fitting. With a step of 20, a font
        // height of 25 and maxHeight 50, the second line needs 20 + 20 = 40 and stays; the third
        // needs 60 and goes.
        const float glyph = 0.8f * static_cast<float>(fontHeight(f));
        std::size_t keep = 1;
        while (keep < lines_.size() &&
               static_cast<float>(keep) * static_cast<float>(lh) + glyph <= st.maxHeight)
            ++keep;
        lines_.resize(std::min(keep, lines_.size()));
        widths_.resize(lines_.size());
    }
}

bool TextRasterizer::measure(std::string_view text, const TextStyle& st, int& width, int& height) {
    width = height = 0;
    if (!ready_) return false;
    FontFace* f = font(st.style, st.pixelSize);
    if (!f) return false;
    layout(text, st, f);
    const int lh = std::max(1, static_cast<int>(std::lround(lineSkip(f) * st.lineSpacing)));
    for (int w : widths_) width = std::max(width, w);
    // The last line takes the full font height instead of a step: three lines with step 20 and
    // font height 24 measure 2 * 20 + 24 = 64.
    height = lines_.empty() ? 0 : (static_cast<int>(lines_.size()) - 1) * lh + fontHeight(f);
    return true;
}

bool TextRasterizer::render(std::string_view text, const TextStyle& st, TextBlock& out) {
    out = TextBlock{};
    if (!ready_) return false;
    FontFace* f = font(st.style, st.pixelSize);
    if (!f) return false;
    layout(text, st, f);
    // Must match the step used in layout() and measure(), or the bitmap and the measured size
    // would disagree.
    const int lh = std::max(1, static_cast<int>(std::lround(lineSkip(f) * st.lineSpacing)));
    int width = 0;
    for (int w : widths_) width = std::max(width, w);
    const int height = lines_.empty() ? 0 : (static_cast<int>(lines_.size()) - 1) * lh + fontHeight(f);
    out.lineHeight = lh;
    out.baseLineHeight = lineSkip(f);
    out.lineCount = static_cast<int>(lines_.size());
    // Text without visible width succeeds with its line metrics set but no pixels.
    if (width <= 0 || height <= 0) return true;
    out.width = width;
    out.height = height;
    out.alpha.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].empty()) continue;
        // In a block 100 wide, a line of 60 starts at 20 when centred and at 40 when
        // right-aligned.
        const int x0 = st.align == 1 ? (width - widths_[i]) / 2 : (st.align == 2 ? width - widths_[i] : 0);
        drawLine(f, lines_[i], x0, static_cast<int>(i) * lh, out);
    }
    return true;
}

// Binary search, which relies on every size below a fitting one fitting too. For 10 to 40 with 21
// the largest that fits, it tries 25, 17, 21, 23 and 22, and returns 21.
int TextRasterizer::bestFit(std::string_view text, TextStyle st, int minSize, int maxSize, float scale,
                            float width, float height) {
    if (maxSize < minSize) std::swap(minSize, maxSize);
    minSize = std::max(minSize, 1);
    // With a height limit layout() would drop the overflowing lines, and sizes that are too large
    // would seem to fit.
    st.maxHeight = 0.f;  // measure every line
    auto fits = [&](int size) {
        st.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * scale)));
        int w = 0, h = 0;
        // When measuring fails each size counts as fitting, so the search ends at maxSize.
        if (!measure(text, st, w, h)) return true;
        return static_cast<float>(w) <= width + 0.5f && static_cast<float>(h) <= height + 0.5f;
    };
    int lo = minSize, hi = maxSize, best = minSize;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (fits(mid)) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

}  // namespace bravada::desktop
