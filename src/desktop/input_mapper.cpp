/*
 * Converts mouse, finger and key events and passes them to the input feed, after setWindowSize()
 * has given the scale. Each press is offered to the advert first, and the answer is remembered in
 * mouseToAdvert_ or the finger's slot, so later moves and the release go the same way. The mouse
 * and the fingers share one range of touch ids, which is why fingerDown() looks at mouseHeld_.
 */
#include "desktop/input_mapper.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "desktop/advert_overlay.h"
#include "engine/input_feed.h"
#include "platform/input.h"

namespace bravada::desktop {

using platform::Vector2;
namespace feed = platform::input_feed;

// The floor of 1 keeps toScreen() from dividing by zero when a window reports no size.
void InputMapper::setWindowSize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    windowW_ = std::max(1, windowWidth);
    windowH_ = std::max(1, windowHeight);
    drawableW_ = std::max(1, drawableWidth);
    drawableH_ = std::max(1, drawableHeight);
}

// With an 800 x 600 window and a 1600 x 1200 drawable, (100, 50) becomes (200, 1100): both axes
// double, then y is counted from the bottom.
Vector2 InputMapper::toScreen(float windowX, float windowY) const {
    const float sx = static_cast<float>(drawableW_) / static_cast<float>(windowW_);
    const float sy = static_cast<float>(drawableH_) / static_cast<float>(windowH_);
    return {windowX * sx, static_cast<float>(drawableH_) - windowY * sy};
}

Vector2 InputMapper::normalisedToScreen(float x, float y) const {
    return toScreen(x * static_cast<float>(windowW_), y * static_cast<float>(windowH_));
}

bool InputMapper::advertTakes(Vector2 screen) const {
    return advertPointerDown(screen, drawableW_, drawableH_);
}

// A second press while the button is held becomes a move, so the feed gets one down for each up,
// and the advert is not asked again.
void InputMapper::mouseDown(float x, float y) {
    if (mouseToAdvert_) return;
    const Vector2 p = toScreen(x, y);
    if (mouseHeld_) {
        mouseLast_ = p;
        feed::pointerMove(mouseLast_);
        return;
    }
    if (advertTakes(p)) {
        mouseToAdvert_ = true;
        return;
    }
    mouseLast_ = p;
    mouseHeld_ = true;
    feed::pointerDown(mouseLast_);
}

void InputMapper::mouseMove(float x, float y) {
    if (mouseToAdvert_) return;
    // Also while no button is held: the pointer position follows the mouse.
    mouseLast_ = toScreen(x, y);
    feed::pointerMove(mouseLast_);
}

void InputMapper::mouseUp(float x, float y) {
    if (mouseToAdvert_) {
        mouseToAdvert_ = false;
        return;
    }
    mouseLast_ = toScreen(x, y);
    // A release with no press behind it only updates the stored position.
    if (!mouseHeld_) return;
    mouseHeld_ = false;
    feed::pointerUp(mouseLast_);
}

// A freed slot keeps its old sdlId, so touchId has to be checked as well.
int InputMapper::slotOf(std::int64_t finger) const {
    for (std::size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i].touchId != kFree && fingers_[i].sdlId == finger) return static_cast<int>(i);
    return -1;
}

void InputMapper::fingerDown(std::int64_t finger, float x, float y) {
    Vector2 p = normalisedToScreen(x, y);
    if (int s = slotOf(finger); s >= 0) {  // a repeated press without a release: move there
        Finger& f = fingers_[static_cast<std::size_t>(s)];
        f.last = p;
        if (f.touchId != kAdvert) feed::touchMove(f.touchId, p);
        return;
    }
    if (advertTakes(p)) {
        for (auto& f : fingers_) {
            if (f.touchId != kFree) continue;
            f = {finger, kAdvert, p};
            return;
        }
        return;  // every slot is in use: the advert has had the press anyway
    }
    // The lowest touch id nobody holds.
    for (int id = mouseHeld_ ? 1 : 0; id < static_cast<int>(fingers_.size()) + 1; ++id) {
        // Ids run to 10, one more than the last slot index, so ten fingers can still all be
        // numbered when the mouse holds 0.
        bool taken =
            std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.touchId == id; });
        if (taken) continue;
        for (auto& f : fingers_) {
            if (f.touchId != kFree) continue;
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
    if (f.touchId != kAdvert) feed::touchMove(f.touchId, f.last);
}

void InputMapper::fingerUp(std::int64_t finger, float x, float y) {
    int s = slotOf(finger);
    if (s < 0) return;
    auto& f = fingers_[static_cast<std::size_t>(s)];
    f.last = normalisedToScreen(x, y);
    if (f.touchId != kAdvert) feed::touchUp(f.touchId, f.last);
    f.touchId = kFree;
}

// Releases go out at the last known positions. Both negative markers are skipped, as the feed
// never saw those presses, and a finger-up that arrives later finds no slot and is ignored.
void InputMapper::releaseAll() {
    mouseToAdvert_ = false;
    if (mouseHeld_) {
        mouseHeld_ = false;
        feed::pointerUp(mouseLast_);
    }
    for (auto& f : fingers_) {
        if (f.touchId >= 0) feed::touchUp(f.touchId, f.last);
        f.touchId = kFree;
    }
}

// "Left Shift" is fed as "left shift"; names beyond 64 characters are cut.
void InputMapper::key(std::string_view name) {
    if (name.empty()) return;
    char buf[64];
    std::size_t n = std::min(name.size(), sizeof(buf));
    // The cast matters because tolower is undefined for negative char values.
    for (std::size_t i = 0; i < n; ++i)
        buf[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    feed::keyDown(std::string_view(buf, n));
}

}  // namespace bravada::desktop
