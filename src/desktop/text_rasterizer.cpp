#include "desktop/text_rasterizer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace bravada::desktop {

using platform::FontStyle;

namespace {
// Debian's fonts-dejavu-core and the usual places of other systems.
const char* const kFontDirs[] = {
    "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
    "/usr/share/fonts/truetype",        "/usr/local/share/fonts",  "/usr/share/fonts/dejavu-sans-fonts"};
const char* const kFaces[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                              "DejaVuSans-BoldOblique.ttf"};

std::string findFile(const char* name) {
    for (const char* d : kFontDirs) {
        std::error_code ec;
        std::filesystem::path p = std::filesystem::path(d) / name;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return {};
}
int faceIndex(FontStyle s) {
    switch (s) {
        case FontStyle::Bold:
            return 1;
        case FontStyle::Italic:
            return 2;
        case FontStyle::BoldAndItalic:
            return 3;
        default:
            return 0;
    }
}
// Length in bytes of the UTF-8 sequence starting with `c`.
std::size_t utf8Length(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) return 2;
    if ((c >> 4) == 0xE) return 3;
    if ((c >> 3) == 0x1E) return 4;
    return 1;
}
}  // namespace

TextRasterizer::~TextRasterizer() {
    shutdown();
}

bool TextRasterizer::init(std::string* error) {
    if (ready_) return true;
    files_[0] = findFile(kFaces[0]);
    if (files_[0].empty()) {
        if (error) *error = "no system font found (DejaVu Sans, Debian package fonts-dejavu-core)";
        return false;
    }
    for (int i = 1; i < 4; ++i) {
        files_[i] = findFile(kFaces[i]);
        if (files_[i].empty()) files_[i] = files_[0];
    }
    // SDL2_ttf counts its users: every rasterizer starts it and stops it once.
    if (TTF_Init() != 0) {
        if (error) *error = std::string("SDL2_ttf did not start: ") + TTF_GetError();
        return false;
    }
    ready_ = true;
    return true;
}

void TextRasterizer::shutdown() {
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
    if (ready_) TTF_Quit();
    ready_ = false;
}

TTF_Font* TextRasterizer::font(FontStyle style, int px) {
    px = std::clamp(px, 1, 1024);
    const int face = faceIndex(style);
    const int key = face * 4096 + px;
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    if (fonts_.size() > 96) {  // many sizes seen (best fit, zooming): start again
        for (auto& [k, f] : fonts_) TTF_CloseFont(f);
        fonts_.clear();
    }
    TTF_Font* f = TTF_OpenFont(files_[face].c_str(), px);
    if (f && files_[face] == files_[0] && face != 0) {
        int s = TTF_STYLE_NORMAL;
        if (face == 1 || face == 3) s |= TTF_STYLE_BOLD;
        if (face == 2 || face == 3) s |= TTF_STYLE_ITALIC;
        TTF_SetFontStyle(f, s);
    }
    if (f) fonts_[key] = f;
    return f;
}

int TextRasterizer::widthOf(TTF_Font* f, const std::string& s) {
    if (s.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

void TextRasterizer::layout(std::string_view text, const TextStyle& st, TTF_Font* f) {
    lines_.clear();
    widths_.clear();
    const bool wrap = st.wrapWidth > 0.f;
    std::size_t start = 0;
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
                        if (!head.empty() && widthOf(f, next) > st.wrapWidth) break;
                        head = next;
                        cutAt = k + n;
                        k += n;
                    }
                    if (cutAt == 0 || cutAt >= line.size()) break;
                    lines_.push_back(head);
                    line.erase(0, cutAt);
                }
                any = true;
                i = sp + 1;
            }
            if (!any || !line.empty() || lines_.empty()) lines_.push_back(line);
        }
        if (end >= text.size()) break;
        start = end + 1;
    }
    for (const auto& l : lines_) widths_.push_back(widthOf(f, l));
    // Lines below the rectangle are dropped (Truncate); the first line always stays.
    if (st.maxHeight > 0.f) {
        const int lh = std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(f) * st.lineSpacing)));
        const float glyph = 0.8f * static_cast<float>(TTF_FontHeight(f));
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
    TTF_Font* f = font(st.style, st.pixelSize);
    if (!f) return false;
    layout(text, st, f);
    const int lh = std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(f) * st.lineSpacing)));
    for (int w : widths_) width = std::max(width, w);
    height = lines_.empty() ? 0 : (static_cast<int>(lines_.size()) - 1) * lh + TTF_FontHeight(f);
    return true;
}

bool TextRasterizer::render(std::string_view text, const TextStyle& st, TextBlock& out) {
    out = TextBlock{};
    if (!ready_) return false;
    TTF_Font* f = font(st.style, st.pixelSize);
    if (!f) return false;
    layout(text, st, f);
    const int lh = std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(f) * st.lineSpacing)));
    int width = 0;
    for (int w : widths_) width = std::max(width, w);
    const int height = lines_.empty() ? 0 : (static_cast<int>(lines_.size()) - 1) * lh + TTF_FontHeight(f);
    out.lineHeight = lh;
    out.baseLineHeight = TTF_FontLineSkip(f);
    out.lineCount = static_cast<int>(lines_.size());
    if (width <= 0 || height <= 0) return true;
    out.width = width;
    out.height = height;
    out.alpha.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const SDL_Color white{255, 255, 255, 255};
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].empty()) continue;
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, lines_[i].c_str(), white);
        if (!s) continue;
        SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? s
                                : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb) {
            SDL_LockSurface(argb);
            int x0 = st.align == 1 ? (width - widths_[i]) / 2 : (st.align == 2 ? width - widths_[i] : 0);
            int y0 = static_cast<int>(i) * lh;
            for (int y = 0; y < argb->h; ++y) {
                int ty = y0 + y;
                if (ty < 0 || ty >= height) continue;
                const auto* row = reinterpret_cast<const std::uint32_t*>(
                    static_cast<const std::uint8_t*>(argb->pixels) +
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(argb->pitch));
                std::uint8_t* dst =
                    &out.alpha[static_cast<std::size_t>(height - 1 - ty) * static_cast<std::size_t>(width)];
                for (int x = 0; x < argb->w; ++x) {
                    int tx = x0 + x;
                    if (tx < 0 || tx >= width) continue;
                    std::uint8_t a = static_cast<std::uint8_t>(row[x] >> 24);
                    dst[tx] = std::max(dst[tx], a);
                }
            }
            SDL_UnlockSurface(argb);
            if (argb != s) SDL_FreeSurface(argb);
        }
        SDL_FreeSurface(s);
    }
    return true;
}

int TextRasterizer::bestFit(std::string_view text, TextStyle st, int minSize, int maxSize, float scale,
                            float width, float height) {
    if (maxSize < minSize) std::swap(minSize, maxSize);
    minSize = std::max(minSize, 1);
    st.maxHeight = 0.f;  // measure every line
    auto fits = [&](int size) {
        st.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * scale)));
        int w = 0, h = 0;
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
