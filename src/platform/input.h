#pragma once
// Touches, the primary pointer and keys, as sampled at the start of each frame.
//
// input.h: what a script may ask
//   Input::touchCount(), GetTouch(i)   this frame's touches (Began, Moved, Stationary, Ended); an
//                                      index out of range gives a default touch
//   Input::GetMouseButtonDown/Up(0)    the primary pointer (mouse button 0, else the first touch)
//                                      went down / up since the last frame
//   Input::GetMouseButton(0)           it is held (also in the frame it went up)
//   Input::mousePosition()             screen pixels, origin bottom left; last known when released
//   Input::GetKeyDown(name)            a key ("a".."z", "0".."9", "space", "escape", "f1"..) this frame
//   Input::setMultiTouchEnabled(on)    off: only the first touch is reported
//
// A frame's input holds still: the sample is taken before any script runs (a press shows
// in the frame after the window, the autoplay player or a test fed it), and nothing a script does
// changes it until the next frame. Taps on interface elements also reach their pointer handlers
// (canvas.h); a script asks EventSystem::IsPressOnInterface() (and IsPointerOverGameObject()) to
// leave those alone.
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0.f};       // screen pixels, origin bottom-left
    Vector2 deltaPosition{0.f};  // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
  public:
    static int touchCount();
    static Touch GetTouch(int index);
    static bool multiTouchEnabled();
    static void setMultiTouchEnabled(bool on);
    // The primary pointer (mouse button 0 or the first touch).
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetMouseButton(int button);
    static Vector2 mousePosition();
    // Keys by lower-case name: "a".."z", "0".."9", "space", "escape", "f1".. .
    static bool GetKeyDown(std::string_view key);
    static bool anyKeyDown();
    // The developer shortcuts are live (the command line's --dev-keys); off by default.
    static bool developerKeys();
};

}  // namespace platform
