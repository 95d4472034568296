#pragma once
// Turns window events into the engine's input feed. The one place where window coordinates
// (SDL points, origin top-left) become the game's screen pixels (drawable pixels, origin
// bottom-left), so a resized or high-density window keeps the game's coordinates consistent.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/math.h"

namespace bravada::desktop {

class InputMapper {
  public:
    // The window's size in points and its drawable size in pixels (they differ on high-density
    // screens). Call on every resize before feeding events.
    void setWindowSize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

    // Window points (origin top-left) to screen pixels (origin bottom-left).
    platform::Vector2 toScreen(float windowX, float windowY) const;
    // Touch positions arrive normalised to 0..1 over the window.
    platform::Vector2 normalisedToScreen(float x, float y) const;

    // The left mouse button is the primary pointer and touch 0.
    void mouseDown(float windowX, float windowY);
    void mouseMove(float windowX, float windowY);
    void mouseUp(float windowX, float windowY);
    bool mouseHeld() const { return mouseHeld_; }

    // Real touches: SDL finger ids are mapped to small, stable touch ids (the lowest free one; 0 is
    // left to the mouse while its button is held). Fingers beyond the table are ignored.
    void fingerDown(std::int64_t finger, float x, float y);
    void fingerMove(std::int64_t finger, float x, float y);
    void fingerUp(std::int64_t finger, float x, float y);

    // Releases everything held (the window lost focus): no touch stays stuck down.
    void releaseAll();

    // A key by its window-system name ("A", "Space", "Left Shift"), fed in lower case.
    void key(std::string_view name);

  private:
    struct Finger {
        std::int64_t sdlId = 0;
        int touchId = -1;  // -1: slot free
        platform::Vector2 last{0.f};
    };
    int slotOf(std::int64_t finger) const;
    int windowW_ = 1, windowH_ = 1, drawableW_ = 1, drawableH_ = 1;
    bool mouseHeld_ = false;
    platform::Vector2 mouseLast_{0.f};
    std::array<Finger, 10> fingers_{};
};

}  // namespace bravada::desktop
