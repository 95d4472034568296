#pragma once
// The simulated ad network made visible: a full-screen test advert (its placement, a countdown and,
// once it may close, a close button) over everything the game draws, and the banner strip at the
// bottom. Taps on an advert go to the network, never to the game beneath.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "desktop/gl.h"
#include "desktop/gl_program.h"
#include "desktop/text_rasterizer.h"
#include "platform/math.h"

namespace platform::sdk {
class SimulatedAdNetwork;
struct AdOnScreen;
}  // namespace platform::sdk

namespace bravada::desktop {

struct PixelRect {
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;  // screen pixels, origin bottom-left
    bool contains(platform::Vector2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

// Where the parts go on a screen of this size.
struct AdvertLayout {
    PixelRect body;    // the advert's clickable card
    PixelRect close;   // the close button (top right)
    PixelRect banner;  // the banner strip
    float unit = 1.f;  // pixels per reference pixel (720 wide)
};
AdvertLayout advertLayout(int width, int height);

// Colours the overlay draws with (tests sample them).
namespace advert_colours {
inline constexpr platform::Color backdrop{0.09f, 0.07f, 0.2f, 1.f};
inline constexpr platform::Color card{0.98f, 0.55f, 0.1f, 1.f};
inline constexpr platform::Color closeButton{0.9f, 0.9f, 0.92f, 1.f};
inline constexpr platform::Color bannerText{0.2f, 0.2f, 0.25f, 1.f};
}  // namespace advert_colours

// A tap (press) at `p` on a screen of this size while adverts may be up: true when it was the
// advert's (closing it, counting a click, or a click on the banner) and must not reach the game.
bool advertPointerDown(platform::Vector2 p, int width, int height);

class AdvertOverlay {
  public:
    AdvertOverlay() = default;
    AdvertOverlay(const AdvertOverlay&) = delete;
    AdvertOverlay& operator=(const AdvertOverlay&) = delete;
    ~AdvertOverlay();

    bool init(TextRasterizer* text, std::string* error);
    void release();
    // Draws what the simulated network shows now, over whatever is in the framebuffer.
    void draw(int width, int height);

  private:
    struct Label {
        GLuint texture = 0;
        int w = 0, h = 0;
        std::int64_t used = 0;
    };
    void rect(const PixelRect& r, platform::Color c);
    void text(const std::string& s, float cx, float cy, int pixelSize, platform::Color c);
    void drawAdvert(const platform::sdk::AdOnScreen& ad, const AdvertLayout& l);

    TextRasterizer* text_ = nullptr;
    GlProgram program_;
    GLuint vao_ = 0, vbo_ = 0;
    int width_ = 0, height_ = 0;
    std::int64_t frame_ = 0;
    std::unordered_map<std::string, Label> labels_;
    TextBlock block_;
    std::string key_, line_;  // reused every frame
    bool ready_ = false;
};

}  // namespace bravada::desktop
