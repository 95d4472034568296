#pragma once
// Touches, the primary pointer and keys, as sampled at the start of each frame.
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
    static void setDeveloperKeys(bool on);
};

// What a front end, a test script or the autoplay player feeds; applied when the next frame samples.
namespace input_feed {
void touchDown(int id, Vector2 position);
void touchMove(int id, Vector2 position);
void touchUp(int id, Vector2 position);
// The primary pointer: mouse button 0 (also reported as touch 0 while pressed).
void pointerDown(Vector2 position);
void pointerMove(Vector2 position);
void pointerUp(Vector2 position);
void keyDown(std::string_view key);
}  // namespace input_feed

}  // namespace platform
