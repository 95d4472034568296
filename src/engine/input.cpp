/*
 * Turns input events into one steady snapshot per frame. The feed functions only append to a
 * queue; sampleFrame replays it into the finger list and derives the touches, keys and pointer
 * flags, which the Input getters then read. An event fed after sampling therefore stays invisible
 * until the next sample, and everything asked within a frame gets the same answer.
 */
#include "platform/input.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/input_feed.h"
#include "engine/setup.h"

namespace platform {
namespace {
enum class EventKind { Down, Move, Up, Key };
struct Event {
    EventKind kind;
    int id;
    Vector2 pos;
    // Filled for Key events only, which leave id and pos unused.
    std::string key;
};
struct Finger {
    int id;
    Vector2 pos;
    // Where the finger was when the frame began; the frame's movement is measured from here.
    Vector2 lastPos;
    bool down;  // pressed this frame
    bool up;    // released this frame
    bool held;  // still pressed after this frame
};
// Negative to stay apart from touch ids: a touch fed with id -1 would be taken for the mouse.
constexpr int kPointerId = -1;  // mouse button 0; also appears as touch 0

struct InputState {
    std::vector<Event> queue;
    std::vector<Finger> fingers;  // pointer first when present
    std::vector<Touch> touches;
    std::vector<std::string> keys;
    bool multiTouch = true;
    bool pointerDown = false, pointerUp = false, pointerHeld = false;
    Vector2 pointerPos{0.f};
};
InputState& st() {
    static InputState s;
    return s;
}
Finger* finger(int id) {
    for (auto& f : st().fingers)
        if (f.id == id) return &f;
    return nullptr;
}
void applyDown(int id, Vector2 p) {
    auto& s = st();
    // Reuses the entry so an id never appears twice in the list. Moving lastPos too keeps the jump
    // to the new spot from counting as a drag.
    if (Finger* f = finger(id)) {
        // A press arriving before the release was sampled: treat as a fresh press.
        f->pos = f->lastPos = p;
        f->down = true;
        f->up = false;
        f->held = true;
        return;
    }
    s.fingers.push_back({id, p, p, true, false, true});
}
}  // namespace

namespace input_feed {
// Drops queued events, fingers and results but keeps the multi-touch setting. The developer-keys
// flag lives outside this state and is untouched.
void reset() {
    auto& s = st();
    bool mt = s.multiTouch;
    s = InputState{};
    s.multiTouch = mt;
}

// Meant to run once per frame: the down and up flags and the keys last exactly until the next
// call.
void sampleFrame(bool blocked) {
    auto& s = st();
    if (blocked) {
        // Something covers the screen: what was fed is dropped, and fingers still down are
        // cancelled (no release, so no click lands on what they pressed).
        s.queue.clear();
        s.keys.clear();
        s.touches.clear();
        for (auto& f : s.fingers)
            if (f.held) {
                Touch t;
                t.fingerId = f.id == kPointerId ? 0 : f.id;
                t.position = f.pos;
                t.phase = TouchPhase::Canceled;
                s.touches.push_back(t);
            }
        // With its entry gone, a finger still on the screen is ignored, later moves and release
        // included, until it is pressed again.
        s.fingers.clear();
        s.pointerDown = s.pointerUp = s.pointerHeld = false;
        return;
    }
    // Forget fingers released last frame; clear edge flags.
    s.fingers.erase(
        std::remove_if(s.fingers.begin(), s.fingers.end(), [](const Finger& f) { return !f.held; }),
        s.fingers.end());
    // Must come before the replay, which sets this frame's flags and moves pos away from lastPos.
    for (auto& f : s.fingers) {
        f.down = f.up = false;
        f.lastPos = f.pos;
    }
    s.keys.clear();
    // Replayed in the order fed. A mouse press and release queued in the same frame leave both
    // flags set, so a quick click still reports button down and button up.
    for (const Event& e : s.queue) {
        switch (e.kind) {
            case EventKind::Down:
                applyDown(e.id, e.pos);
                break;
            case EventKind::Move:
                // A move never creates a finger, so a hovering mouse gives no touch; only the
                // pointer position below follows it.
                if (Finger* f = finger(e.id)) f->pos = e.pos;
                if (e.id == kPointerId) s.pointerPos = e.pos;
                break;
            case EventKind::Up:
                if (Finger* f = finger(e.id)) {
                    f->pos = e.pos;
                    f->up = true;
                    f->held = false;
                }
                break;
            case EventKind::Key:
                s.keys.push_back(e.key);
                break;
        }
        if (e.id == kPointerId && e.kind != EventKind::Key) s.pointerPos = e.pos;
    }
    s.queue.clear();
    Finger* p = finger(kPointerId);
    s.pointerDown = p && p->down;
    s.pointerUp = p && p->up;
    // Still true in the frame of the release: pressed in frame 1 and released in frame 3, the
    // button reads as held in frames 1 to 3.
    s.pointerHeld = p && (p->held || p->up);
    // With no mouse, the first touch drives the primary pointer.
    if (!p) {
        // Looks at the first finger only. With no fingers the flags stay false and the pointer
        // keeps its last position.
        for (auto& f : s.fingers) {
            s.pointerDown = f.down;
            s.pointerUp = f.up;
            s.pointerHeld = f.held || f.up;
            s.pointerPos = f.pos;
            break;
        }
    }
    s.touches.clear();
    int nextId = 0;
    for (auto& f : s.fingers) {
        Touch t;
        t.fingerId = f.id == kPointerId ? 0 : f.id;
        (void)nextId;
        t.position = f.pos;
        // A finger going from (10, 10) to (14, 10) reports (4, 0) and the phase Moved; in its
        // first frame it reports zero and Began.
        t.deltaPosition = f.down ? Vector2(0.f) : f.pos - f.lastPos;
        if (f.down)
            t.phase = TouchPhase::Began;
        else if (f.up)
            t.phase = TouchPhase::Ended;
        else if (t.deltaPosition != Vector2(0.f))
            t.phase = TouchPhase::Moved;
        else
            t.phase = TouchPhase::Stationary;
        s.touches.push_back(t);
        // With multi-touch off only the first finger is listed, though the others are still
        // tracked and appear once it is switched on.
        if (!s.multiTouch) break;
    }
}
}  // namespace input_feed

int Input::touchCount() {
    return static_cast<int>(st().touches.size());
}
Touch Input::GetTouch(int index) {
    auto& t = st().touches;
    // An index out of range gets a default Touch, so callers need not check the count first.
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[static_cast<std::size_t>(index)];
}
bool Input::multiTouchEnabled() {
    return st().multiTouch;
}
void Input::setMultiTouchEnabled(bool on) {
    st().multiTouch = on;
}
bool Input::GetMouseButtonDown(int b) {
    // Only button 0 is tracked; any other number answers false.
    return b == 0 && st().pointerDown;
}
bool Input::GetMouseButtonUp(int b) {
    return b == 0 && st().pointerUp;
}
bool Input::GetMouseButton(int b) {
    return b == 0 && st().pointerHeld;
}
Vector2 Input::mousePosition() {
    return st().pointerPos;
}
namespace {
bool g_developerKeys = false;
}
bool Input::developerKeys() {
    return g_developerKeys;
}
void input::setDeveloperKeys(bool on) {
    g_developerKeys = on;
}
bool Input::GetKeyDown(std::string_view key) {
    std::string k(key);
    // Lowered just as keyDown does, so "Escape" matches "escape". The unsigned cast matters
    // because tolower is undefined for negative values.
    for (auto& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& x : st().keys)
        if (x == k) return true;
    return false;
}
bool Input::anyKeyDown() {
    return !st().keys.empty() || st().pointerDown;
}

namespace input_feed {
void touchDown(int id, Vector2 p) {
    st().queue.push_back({EventKind::Down, id, p, {}});
}
void touchMove(int id, Vector2 p) {
    st().queue.push_back({EventKind::Move, id, p, {}});
}
void touchUp(int id, Vector2 p) {
    st().queue.push_back({EventKind::Up, id, p, {}});
}
void pointerDown(Vector2 p) {
    // Sharing the touch queue keeps mouse and touch events in their true order.
    touchDown(kPointerId, p);
}
void pointerMove(Vector2 p) {
    touchMove(kPointerId, p);
}
void pointerUp(Vector2 p) {
    touchUp(kPointerId, p);
}
// Keys have no release event: each call counts as pressed for a single sampled frame.
void keyDown(std::string_view key) {
    std::string k(key);
    for (auto& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    st().queue.push_back({EventKind::Key, 0, {}, k});
}
}  // namespace input_feed

}  // namespace platform
