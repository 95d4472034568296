/*
 * Queues file names for screen captures and writes the next drawn frame to each of them, reading
 * the pixels back once for all.
 */
#include "desktop/frame_capture.h"

#include "desktop/frame_renderer.h"
#include "desktop/screenshot.h"
#include "engine/setup.h"
#include "platform/device.h"
#include "platform/log.h"

namespace bravada::desktop {

void FrameCapture::install() {
    // The callback holds this object, so the destructor must take it out again; true means queued,
    // not written.
    platform::device::setCapturer([this](const std::string& path) {
        request(path);
        return true;
    });
    installed_ = true;
}

FrameCapture::~FrameCapture() {
    if (installed_) platform::device::setCapturer(nullptr);
}

bool FrameCapture::writePending(const FrameRenderer& renderer, int width, int height) {
    if (paths_.empty()) return true;
    bool ok = renderer.readPixels(width, height, pixels_);
    const bool readBack = ok;
    for (const auto& p : paths_) {
        std::string why = "the frame could not be read back";
        if (readBack && writePng(p, width, height, pixels_, &why)) {
            platform::log::info("desktop: screen capture written to " + p);
            continue;
        }
        platform::log::error("desktop: screen capture " + p + " not written: " + why);
        ok = false;
    }
    // Failed names are dropped too, not tried again next frame.
    paths_.clear();
    return ok;
}

}  // namespace bravada::desktop
