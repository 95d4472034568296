/*
 * Owns the GL side of a frame: it sets up the renderers, draws the scene, the screen canvases and
 * the adverts in that order, and can read the result back. With anti-aliasing on, drawing goes to
 * a multisampled framebuffer that is resolved into framebuffer 0 at the end. init must succeed
 * before draw does anything, and readPixels belongs between draw and the buffer swap.
 */
#include "desktop/frame_renderer.h"

#include <algorithm>
#include <string>

#include "desktop/gl.h"
#include "engine/setup.h"
#include "platform/log.h"
#include "platform/render.h"

namespace bravada::desktop {

FrameRenderer::~FrameRenderer() {
    // Deletes GL objects, so the context must still be current here.
    release();
}

bool FrameRenderer::init(std::string* error) {
    if (ready_) return true;
    std::string why;
    // Missing text is only logged, while a failure of the scene, canvases or adverts undoes the
    // whole setup and returns false.
    if (!text_.init(&why)) platform::log::error("desktop: " + why + "; text is left out");
    resources_.init();
    if (!scene_.init(error) || !canvas_.init(error) || !adverts_.init(&text_, error)) {
        release();
        return false;
    }
    overlay_ = [this](const platform::Camera& cam, const platform::Matrix4x4& viewProj) {
        canvas_.drawWorld(cam, viewProj);
    };
    platform::graphics::setSupportsInstancing(true);
    ready_ = true;
    return true;
}

void FrameRenderer::release() {
    releaseMultisample();
    // The users go before the resources and text they were given.
    adverts_.release();
    canvas_.release();
    scene_.release();
    resources_.release();
    text_.shutdown();
    ready_ = false;
}

void FrameRenderer::draw(int width, int height) {
    if (!ready_ || width <= 0 || height <= 0) return;
    const bool multisampled = prepareMultisample(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, multisampled ? msFbo_ : 0);
    scene_.setTarget(multisampled ? msFbo_ : 0);
    canvas_.beginFrame();
    scene_.draw(width, height, overlay_);
    canvas_.drawScreen(width, height);
    adverts_.draw(width, height);
    if (multisampled) {
        // Resolve the samples into the window's back buffer, which is swapped and read back.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // A scissor left on would crop the blit as well.
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // readPixels reads GL_BACK, which exists only on framebuffer 0.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (++frames_ % 300 == 0) resources_.collect();
}

// Returns true when msFbo_ is ready for this size. The wanted count is cut to what the driver
// allows, so 8 becomes 4 where GL_MAX_SAMPLES is 4; 1 or less means drawing straight to the
// window.
bool FrameRenderer::prepareMultisample(int width, int height) {
    int want = forcedSamples_;
#ifndef __EMSCRIPTEN__
    if (want == 0 && !resources_.softwareRenderer()) want = platform::QualitySettings::antiAliasing;
#endif
    if (want > 1) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        want = std::min(want, static_cast<int>(most));
    }
    if (want <= 1) {
        releaseMultisample();
        samples_ = 1;
        return false;
    }
    // Made (or refused) for this size and count already.
    if (msWidth_ == width && msHeight_ == height && msSamples_ == want) return msFbo_ != 0;
    releaseMultisample();
    // Noted before the attempt, so that a refusal is remembered too and the framebuffer is not
    // tried again every frame.
    msWidth_ = width;
    msHeight_ = height;
    msSamples_ = want;
    samples_ = 1;
    glGenFramebuffers(1, &msFbo_);
    glGenRenderbuffers(1, &msColor_);
    glGenRenderbuffers(1, &msDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, want, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, want, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        // A driver that refuses it draws without, said once for this size and count.
        platform::log::warning("desktop: no multisampled framebuffer with " + std::to_string(want) +
                               " samples; drawing without");
        // Only the GL objects go; the recorded size and count stay, which is what marks this
        // combination as refused.
        deleteMultisample();
        return false;
    }
    samples_ = want;
    return true;
}

void FrameRenderer::deleteMultisample() {
    if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
    if (msColor_) glDeleteRenderbuffers(1, &msColor_);
    if (msDepth_) glDeleteRenderbuffers(1, &msDepth_);
    msFbo_ = msColor_ = msDepth_ = 0;
}

void FrameRenderer::releaseMultisample() {
    deleteMultisample();
    msWidth_ = msHeight_ = msSamples_ = 0;
}

bool FrameRenderer::readPixels(int width, int height, std::vector<std::uint8_t>& rgba) const {
    if (width <= 0 || height <= 0) return false;
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Clears errors left by earlier calls, so the check below answers for this read alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glFinish();
    glReadBuffer(GL_BACK);
    // Rows come without padding, as the buffer's size assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // screenshots are opaque
    return true;
}

}  // namespace bravada::desktop
