/*
 * Shows the simulated network's adverts and routes presses to them. advertLayout() places the
 * parts for both drawing and hit testing, so a press lands on what is seen. Everything is drawn
 * through one shader and one small vertex buffer as rectangles in screen pixels, either flat
 * colour or text. Text is rasterized once per size and wording and kept as a texture until it has
 * gone unused for a while. init() must succeed before draw() shows anything, and init(), draw()
 * and release() need the GL context current.
 */
#include "desktop/advert_overlay.h"

#include <algorithm>
#include <cmath>

#include "desktop/gpu_resources.h"
#include "engine/sdk/outside_services.h"

namespace bravada::desktop {

namespace {
// Maps pixels to clip space with the origin at the bottom left: on a 720 pixel wide screen x = 360
// becomes 0 and x = 720 becomes 1.
const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// A text texture supplies only coverage, in its red channel; the colour comes from uColor in both
// modes.
const char* kFragment = R"(
in vec2 vUv;
uniform vec4 uColor;
uniform int uTextured;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    float a = uTextured == 1 ? texture(uTex, vUv).r : 1.0;
    fragColor = vec4(uColor.rgb, uColor.a * a);
}
)";

// Kept as std::string because text() takes one by reference; a literal would build a temporary on
// each call.
const std::string kTitle = "TEST ADVERT", kRewarded = "REWARDED", kInterstitial = "INTERSTITIAL",
                  kVisit = "TAP HERE TO VISIT", kClose = "X", kBanner = "TEST BANNER";

// Rounds up, so 4.2 shows as 5 and the display reaches 0 only when the time has run out.
std::string seconds(float s) {
    return std::to_string(static_cast<int>(std::ceil(s)));
}
}  // namespace

// Sizes in units follow the width alone, while the card follows both sides. At 1080 by 1920 a unit
// is 1.5 pixels, the card is 864 by 768 at (108, 576) and the close button is 144 square at (900,
// 1740).
AdvertLayout advertLayout(int width, int height) {
    AdvertLayout l;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    l.unit = w / 720.f;
    const float u = l.unit;
    l.body = {w * 0.1f, h * 0.3f, w * 0.8f, h * 0.4f};
    const float c = 96.f * u;
    l.close = {w - c - 24.f * u, h - c - 24.f * u, c, c};
    // The floor of 50 units matters on wide screens: at 1280 by 720, 6% of the height is 43
    // pixels, but the strip becomes about 89.
    const float bh = std::max(50.f * u, std::round(h * 0.06f));
    l.banner = {0.f, 0.f, w, bh};
    return l;
}

// `p` must be in pixels from the bottom left, like the layout. While a full-screen advert is up
// every press is taken, even one that hits nothing or comes before closing is allowed, and the
// banner beneath cannot be clicked.
bool advertPointerDown(platform::Vector2 p, int width, int height) {
    platform::sdk::SimulatedAdNetwork* net = platform::sdk::simulatedAdNetwork();
    if (!net) return false;
    const AdvertLayout l = advertLayout(width, height);
    if (const platform::sdk::AdOnScreen* ad = net->onScreen()) {
        // The close button is tried before the card because the two can overlap on wide screens,
        // as at 1600 by 720, where the button starts at y = 453 and the card ends at 504.
        if (ad->closable && l.close.contains(p))
            net->closeAdvert();
        else if (l.body.contains(p))
            net->clickAdvert();
        return true;  // the whole screen is the advert's
    }
    if (net->bannerVisible() && l.banner.contains(p)) {
        net->clickBanner();
        return true;
    }
    return false;
}

AdvertOverlay::~AdvertOverlay() {
    release();
}

// The rasterizer is borrowed, not owned, and must outlive its use in draw().
bool AdvertOverlay::init(TextRasterizer* text, std::string* error) {
    text_ = text;
    if (!program_.build("advert overlay", "", kVertex, kFragment, error)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Room for one rectangle: six vertices of x, y, u and v. rect() overwrites it before each draw
    // call.
    glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 24, nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    ready_ = true;
    return true;
}

// Names are zeroed and the labels cleared, so a second call, such as the destructor's after an
// explicit release, deletes nothing twice.
void AdvertOverlay::release() {
    for (auto& [k, l] : labels_)
        if (l.texture) glDeleteTextures(1, &l.texture);
    labels_.clear();
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    vbo_ = vao_ = 0;
    program_.release();
    ready_ = false;
}

// Two triangles with v = 0 along the bottom edge. It leaves uTextured alone, so the caller decides
// whether the rectangle is flat or text; the vertex array, buffer and program must already be
// bound by draw().
void AdvertOverlay::rect(const PixelRect& r, platform::Color c) {
    const float v[24] = {r.x, r.y, 0, 0, r.x + r.w, r.y,       1, 0, r.x + r.w, r.y + r.h, 1, 1,
                         r.x, r.y, 0, 0, r.x + r.w, r.y + r.h, 1, 1, r.x,       r.y + r.h, 0, 1};
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
    glUniform4f(program_.uniform("uColor"), c.r, c.g, c.b, c.a);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

// Centres the text on (cx, cy). The key joins size and wording, as in "48:REWARDED", since the
// same words at another size need their own texture. If rasterizing fails, the entry keeps texture
// 0 and is tried again at the next call.
void AdvertOverlay::text(const std::string& s, float cx, float cy, int pixelSize, platform::Color c) {
    if (!text_ || !text_->ready() || s.empty()) return;
    // The key's buffer is kept between frames, so looking a label up allocates nothing.
    key_.clear();
    key_ += std::to_string(pixelSize);
    key_ += ':';
    key_ += s;
    Label& l = labels_[key_];
    if (!l.texture) {
        TextStyle style;
        style.pixelSize = pixelSize;
        style.style = platform::FontStyle::Bold;
        style.align = 1;
        if (!text_->render(s, style, block_) || block_.width <= 0 || block_.height <= 0) return;
        l.texture = GpuResources::makeAlphaTexture(block_.width, block_.height, block_.alpha.data(), false);
        l.w = block_.width;
        l.h = block_.height;
    }
    l.used = frame_;
    glBindTexture(GL_TEXTURE_2D, l.texture);
    glUniform1i(program_.uniform("uTextured"), 1);
    // Whole-pixel positions keep texels aligned with screen pixels: a 101 pixel wide label centred
    // on 360 would start at 309.5 and is moved to 310.
    rect({std::round(cx - l.w * 0.5f), std::round(cy - l.h * 0.5f), static_cast<float>(l.w),
          static_cast<float>(l.h)},
         c);
    // Put back at once, because the next rect() is expected to be flat.
    glUniform1i(program_.uniform("uTextured"), 0);
}

// With the depth test off, later shapes cover earlier ones, so the backdrop comes first, then the
// card, then the text.
void AdvertOverlay::drawAdvert(const platform::sdk::AdOnScreen& ad, const AdvertLayout& l) {
    using namespace advert_colours;
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    const float u = l.unit;
    rect({0.f, 0.f, w, h}, backdrop);
    rect(l.body, card);
    const platform::Color white{1.f, 1.f, 1.f, 1.f};
    text(kTitle, w * 0.5f, h * 0.82f, static_cast<int>(72 * u), white);
    text(ad.placement, w * 0.5f, h * 0.76f, static_cast<int>(34 * u), white);
    const bool rewarded = ad.kind == platform::sdk::AdKind::Rewarded;
    text(rewarded ? kRewarded : kInterstitial, l.body.x + l.body.w * 0.5f, l.body.y + l.body.h * 0.62f,
         static_cast<int>(48 * u), white);
    text(kVisit, l.body.x + l.body.w * 0.5f, l.body.y + l.body.h * 0.38f, static_cast<int>(32 * u), white);
    line_.clear();
    if (rewarded) {
        line_ += ad.rewardPaid ? "REWARD EARNED" : "REWARD IN ";
        if (!ad.rewardPaid) line_ += seconds(ad.countdown);
    } else {
        line_ += ad.countdown > 0.f ? "CLOSE IN " : "YOU MAY CLOSE THE ADVERT";
        if (ad.countdown > 0.f) line_ += seconds(ad.countdown);
    }
    text(line_, w * 0.5f, h * 0.2f, static_cast<int>(40 * u), white);
    // The same flag gates the press in advertPointerDown(), so the button is visible exactly when
    // it works.
    if (ad.closable) {
        rect(l.close, closeButton);
        text(kClose, l.close.x + l.close.w * 0.5f, l.close.y + l.close.h * 0.5f, static_cast<int>(56 * u),
             backdrop);
    }
}

// Returns before touching GL state when there is nothing to show. frame_ therefore counts only
// frames that drew something, and labels do not age in between.
void AdvertOverlay::draw(int width, int height) {
    if (!ready_ || width <= 0 || height <= 0) return;
    const platform::sdk::SimulatedAdNetwork* net = platform::sdk::simulatedAdNetwork();
    if (!net) return;
    const platform::sdk::AdOnScreen* ad = net->onScreen();
    if (!ad && !net->bannerVisible()) return;
    ++frame_;
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    // Depth testing and culling stay off afterwards, and the viewport and program stay set; only
    // blending and the vertex array are undone at the end. A pass that follows has to set what it
    // needs.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque framebuffer stays opaque: drawing at 0.5 over 1
    // gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.use();
    glUniform2f(program_.uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
    glUniform1i(program_.uniform("uTextured"), 0);
    glUniform1i(program_.uniform("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const AdvertLayout l = advertLayout(width, height);
    // The banner goes first so that a full-screen advert covers it.
    if (net->bannerVisible()) {
        rect(l.banner, net->bannerColor());
        text(kBanner, l.banner.w * 0.5f, l.banner.h * 0.5f, static_cast<int>(28 * l.unit),
             advert_colours::bannerText);
    }
    if (ad) drawAdvert(*ad, l);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // Countdown texts change every second: labels unused for a while go.
    if (frame_ % 120 == 0)
        for (auto it = labels_.begin(); it != labels_.end();) {
            // With a sweep every 120 drawn frames, a label goes between 121 and 240 frames after
            // its last use.
            if (frame_ - it->second.used > 120) {
                if (it->second.texture) glDeleteTextures(1, &it->second.texture);
                // erase() returns the next entry, so the iterator advances only in the other
                // branch.
                it = labels_.erase(it);
            } else {
                ++it;
            }
        }
}

}  // namespace bravada::desktop
