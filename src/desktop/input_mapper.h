#pragma once
// Turns window events into the engine's input feed. The one place where window coordinates
// (SDL points, origin top-left) become the game's screen pixels (drawable pixels, origin
// bottom-left), so a resized or high-density window keeps the game's coordinates consistent, and
// the one place where a press the simulated adverts take (the advert on screen, the banner) is
// kept from the game with its moves and release.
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

    // The left mouse button is the primary pointer and touch 0. A press the adverts take is theirs
    // until its release: the game sees neither it nor its moves.
    void mouseDown(float windowX, float windowY);
    void mouseMove(float windowX, float windowY);
    void mouseUp(float windowX, float windowY);
    bool mouseHeld() const { return mouseHeld_; }
    bool mouseHeldByAdvert() const { return mouseToAdvert_; }

    // Real touches: SDL finger ids are mapped to small, stable touch ids (the lowest free one; 0 is
    // left to the mouse while its button is held). Fingers beyond the table are ignored, and so is
    // a finger whose press the adverts took, until it lifts.
    void fingerDown(std::int64_t finger, float x, float y);
    void fingerMove(std::int64_t finger, float x, float y);
    void fingerUp(std::int64_t finger, float x, float y);

    // Releases everything held (the window lost focus): no touch stays stuck down.
    void releaseAll();

    // A key by its window-system name ("A", "Space", "Left Shift"), fed in lower case.
    void key(std::string_view name);

  private:
    static constexpr int kFree = -1, kAdvert = -2;
    struct Finger {
        std::int64_t sdlId = 0;
        int touchId = kFree;  // or kAdvert: held by the advert, no touch of the game's
        platform::Vector2 last{0.f};
    };
    int slotOf(std::int64_t finger) const;
    bool advertTakes(platform::Vector2 screen) const;
    int windowW_ = 1, windowH_ = 1, drawableW_ = 1, drawableH_ = 1;
    bool mouseHeld_ = false, mouseToAdvert_ = false;
    platform::Vector2 mouseLast_{0.f};
    std::array<Finger, 10> fingers_{};
};

}  // namespace bravada::desktop
