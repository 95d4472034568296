#include "desktop/frame_renderer.h"

#include "desktop/gl.h"
#include "platform/log.h"

namespace bravada::desktop {

FrameRenderer::~FrameRenderer() {
    release();
}

bool FrameRenderer::init(std::string* error) {
    if (ready_) return true;
    std::string why;
    if (!text_.init(&why)) platform::log::error("desktop: " + why + "; text is left out");
    resources_.init();
    if (!scene_.init(error) || !canvas_.init(error) || !adverts_.init(&text_, error)) {
        release();
        return false;
    }
    overlay_ = [this](const platform::Camera& cam, const platform::Matrix4x4& viewProj) {
        canvas_.drawWorld(cam, viewProj);
    };
    platform::Graphics::setSupportsInstancing(true);
    ready_ = true;
    return true;
}

void FrameRenderer::release() {
    adverts_.release();
    canvas_.release();
    scene_.release();
    resources_.release();
    text_.shutdown();
    ready_ = false;
}

void FrameRenderer::draw(int width, int height) {
    if (!ready_ || width <= 0 || height <= 0) return;
    canvas_.beginFrame();
    scene_.draw(width, height, overlay_);
    canvas_.drawScreen(width, height);
    adverts_.draw(width, height);
    if (++frames_ % 300 == 0) resources_.collect();
}

bool FrameRenderer::readPixels(int width, int height, std::vector<std::uint8_t>& rgba) const {
    if (width <= 0 || height <= 0) return false;
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    while (glGetError() != GL_NO_ERROR) {
    }
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // screenshots are opaque
    return true;
}

}  // namespace bravada::desktop
