/*
 * Holds one process-wide record of screen size, dpi and drawing abilities, which the setters
 * change and the static getters of Screen and Graphics read.
 */
#include <string>

#include "engine/setup.h"
#include "platform/log.h"
#include "platform/render.h"

namespace platform {
namespace {
struct ScreenState {
    int width = 720, height = 1280;
    float dpi = 320.f;
    bool instancing = true;
    bool drawn = true;
};
// Built on first use, so it is ready even for a call made during static initialisation.
ScreenState& st() {
    static ScreenState s;
    return s;
}
}  // namespace

int Screen::width() {
    return st().width;
}
int Screen::height() {
    return st().height;
}
void screen::setSize(int width, int height) {
    // Refusing the pair as a whole keeps the old size and spares Camera::aspect() a zero divisor.
    if (width < 1 || height < 1) {
        log::error("screen: refused the size " + std::to_string(width) + " x " + std::to_string(height));
        return;
    }
    st().width = width;
    st().height = height;
}
float Screen::dpi() {
    return st().dpi;
}
void screen::setDpi(float dpi) {
    // Zero, negative and NaN values are ignored without a log entry.
    if (dpi > 0.f) st().dpi = dpi;
}

bool Graphics::supportsInstancing() {
    return st().instancing;
}
void graphics::setSupportsInstancing(bool on) {
    st().instancing = on;
}
bool Graphics::framesDrawn() {
    return st().drawn;
}
void graphics::setFramesDrawn(bool on) {
    st().drawn = on;
}

}  // namespace platform
