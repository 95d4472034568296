// The window's font backend: SDL2_ttf (FreeType) rasterises the glyphs.
#include <SDL_ttf.h>

#include <algorithm>

#include "desktop/text_rasterizer.h"

namespace bravada::desktop {

// Completes the type the header only declares, so the SDL2_ttf handle stays out of the shared
// layout code. The struct doesn't close the handle itself; closeFonts() does that.
struct FontFace {
    TTF_Font* font = nullptr;
};

bool TextRasterizer::startBackend(std::string* error) {
    // SDL2_ttf counts its users: every rasterizer starts it and stops it once.
    if (TTF_Init() != 0) {
        if (error) *error = std::string("SDL2_ttf did not start: ") + TTF_GetError();
        return false;
    }
    return true;
}

// Fonts have to be closed before this call; shutdown() keeps that order.
void TextRasterizer::stopBackend() {
    TTF_Quit();
}

// Every FontFace pointer handed out by font() dangles after this.
void TextRasterizer::closeFonts() {
    for (auto& [k, f] : fonts_) {
        TTF_CloseFont(f->font);
        delete f;
    }
    fonts_.clear();
}

FontFace* TextRasterizer::openFont(int face, int px) {
    TTF_Font* f = TTF_OpenFont(files_[face].c_str(), px);
    if (!f) return nullptr;
    // findFiles() repeats the regular file where a styled one is absent, so equal paths mean the
    // style must be synthesised. Face 3 gets both bold and italic.
    if (files_[face] == files_[0] && face != 0) {
        int s = TTF_STYLE_NORMAL;
        if (face == 1 || face == 3) s |= TTF_STYLE_BOLD;
        if (face == 2 || face == 3) s |= TTF_STYLE_ITALIC;
        TTF_SetFontStyle(f, s);
    }
    return new FontFace{f};
}

// A string that can't be measured counts as zero wide.
int TextRasterizer::widthOf(FontFace* f, const std::string& s) {
    if (s.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f->font, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

int TextRasterizer::lineSkip(const FontFace* f) {
    return TTF_FontLineSkip(f->font);
}

int TextRasterizer::fontHeight(const FontFace* f) {
    return TTF_FontHeight(f->font);
}

void TextRasterizer::drawLine(FontFace* f, const std::string& line, int x0, int y0, TextBlock& out) {
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended(f->font, line.c_str(), white);
    if (!s) return;
    // The loop below takes coverage from the top byte of each pixel, which is alpha only in
    // ARGB8888.
    SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? s
                            : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            const int ty = y0 + y;
            if (ty < 0 || ty >= out.height) continue;
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(argb->pixels) +
                static_cast<std::size_t>(y) * static_cast<std::size_t>(argb->pitch));
            // Rows are stored bottom first: in a block 20 high, text row 0 goes to stored row 19.
            std::uint8_t* dst = &out.alpha[static_cast<std::size_t>(out.height - 1 - ty) *
                                           static_cast<std::size_t>(out.width)];
            for (int x = 0; x < argb->w; ++x) {
                const int tx = x0 + x;
                if (tx < 0 || tx >= out.width) continue;
                // Taking the maximum keeps earlier ink where tight line spacing makes lines
                // overlap.
                dst[tx] = std::max(dst[tx], static_cast<std::uint8_t>(row[x] >> 24));
            }
        }
        SDL_UnlockSurface(argb);
        // When no conversion was needed both names refer to one surface, which must be freed only
        // once.
        if (argb != s) SDL_FreeSurface(argb);
    }
    SDL_FreeSurface(s);
}

}  // namespace bravada::desktop
