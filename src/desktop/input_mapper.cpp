#include "desktop/input_mapper.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "engine/input_feed.h"
#include "platform/input.h"

namespace bravada::desktop {

using platform::Vector2;
namespace feed = platform::input_feed;

void InputMapper::setWindowSize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    windowW_ = std::max(1, windowWidth);
    windowH_ = std::max(1, windowHeight);
    drawableW_ = std::max(1, drawableWidth);
    drawableH_ = std::max(1, drawableHeight);
}

Vector2 InputMapper::toScreen(float windowX, float windowY) const {
    const float sx = static_cast<float>(drawableW_) / static_cast<float>(windowW_);
    const float sy = static_cast<float>(drawableH_) / static_cast<float>(windowH_);
    return {windowX * sx, static_cast<float>(drawableH_) - windowY * sy};
}

Vector2 InputMapper::normalisedToScreen(float x, float y) const {
    return toScreen(x * static_cast<float>(windowW_), y * static_cast<float>(windowH_));
}

void InputMapper::mouseDown(float x, float y) {
    mouseLast_ = toScreen(x, y);
    if (mouseHeld_) {
        feed::pointerMove(mouseLast_);
        return;
    }
    mouseHeld_ = true;
    feed::pointerDown(mouseLast_);
}

void InputMapper::mouseMove(float x, float y) {
    // Also while no button is held: the pointer position follows the mouse.
    mouseLast_ = toScreen(x, y);
    feed::pointerMove(mouseLast_);
}

void InputMapper::mouseUp(float x, float y) {
    mouseLast_ = toScreen(x, y);
    if (!mouseHeld_) return;
    mouseHeld_ = false;
    feed::pointerUp(mouseLast_);
}

int InputMapper::slotOf(std::int64_t finger) const {
    for (std::size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i].touchId >= 0 && fingers_[i].sdlId == finger) return static_cast<int>(i);
    return -1;
}

void InputMapper::fingerDown(std::int64_t finger, float x, float y) {
    Vector2 p = normalisedToScreen(x, y);
    if (int s = slotOf(finger); s >= 0) {  // a repeated press without a release: move there
        fingers_[static_cast<std::size_t>(s)].last = p;
        feed::touchMove(fingers_[static_cast<std::size_t>(s)].touchId, p);
        return;
    }
    // The lowest touch id nobody holds.
    for (int id = mouseHeld_ ? 1 : 0; id < static_cast<int>(fingers_.size()) + 1; ++id) {
        bool taken =
            std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.touchId == id; });
        if (taken) continue;
        for (auto& f : fingers_) {
            if (f.touchId >= 0) continue;
            f = {finger, id, p};
            feed::touchDown(id, p);
            return;
        }
        return;  // every slot is in use
    }
}

void InputMapper::fingerMove(std::int64_t finger, float x, float y) {
    int s = slotOf(finger);
    if (s < 0) return;
    auto& f = fingers_[static_cast<std::size_t>(s)];
    f.last = normalisedToScreen(x, y);
    feed::touchMove(f.touchId, f.last);
}

void InputMapper::fingerUp(std::int64_t finger, float x, float y) {
    int s = slotOf(finger);
    if (s < 0) return;
    auto& f = fingers_[static_cast<std::size_t>(s)];
    f.last = normalisedToScreen(x, y);
    feed::touchUp(f.touchId, f.last);
    f.touchId = -1;
}

void InputMapper::releaseAll() {
    if (mouseHeld_) {
        mouseHeld_ = false;
        feed::pointerUp(mouseLast_);
    }
    for (auto& f : fingers_) {
        if (f.touchId < 0) continue;
        feed::touchUp(f.touchId, f.last);
        f.touchId = -1;
    }
}

void InputMapper::key(std::string_view name) {
    if (name.empty()) return;
    char buf[64];
    std::size_t n = std::min(name.size(), sizeof(buf));
    for (std::size_t i = 0; i < n; ++i)
        buf[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    feed::keyDown(std::string_view(buf, n));
}

}  // namespace bravada::desktop
