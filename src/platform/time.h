#pragma once
// Scaled and unscaled time, the fixed step, and cooperative routines (C++20 coroutines).
//
// time.h: what a script may ask
//   Time::deltaTime()              scaled seconds of this frame; the fixed step inside FixedUpdate
//   Time::unscaledDeltaTime()      real seconds of this frame, whatever the time scale
//   Time::time(), unscaledTime()   game / real seconds since start (the fixed clock inside FixedUpdate)
//   Time::setTimeScale(s)          0 freezes game time (fixed steps, game-time waits, animators); < 0 refused
//   Time::setFixedDeltaTime(dt)    the fixed step; at most 8 run in one frame
//   Time::frameCount()             frames begun so far
//   Time::setTargetFrameRate(fps)  the pace a window front end keeps; headless runs ignore it
//   StartCoroutine(routine)        on a Behaviour: runs at once up to its first co_await; resumed in
//                                  step 6 of a later frame (scene_graph.h); stops with the behaviour's
//                                  object deactivated or destroyed, or StopAllCoroutines
//   co_await WaitForSeconds{s}     game seconds; WaitForSecondsRealtime{s} real ones; never resumes
//                                  in the frame the wait began
//   co_await NextFrame{}           the next frame; WaitUntil{cond} / WaitWhile{cond} the first later
//                                  frame the condition holds / fails
//   co_await otherRoutine()        runs it first; resumes when it has finished
// The frame order these take part in is told once, in scene_graph.h.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace platform {

class Time {
  public:
    // Scaled frame time (the fixed step inside FixedUpdate).
    static float deltaTime();
    static float unscaledDeltaTime();
    static float timeScale();
    static void setTimeScale(float s);  // 0 freezes game time; negative values are refused
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float dt);
    // Game seconds since start (the fixed-step clock inside FixedUpdate).
    static float time();
    static float unscaledTime();
    static float realtimeSinceStartup() { return unscaledTime(); }
    static std::int64_t frameCount();
    // Target frame rate and vertical sync count a front end paces by (stored, read by the window).
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);
};

// ---- routines -----------------------------------------------------------------------------------------
namespace detail {
struct RoutineTask;
enum class WaitKind { None, Frame, GameSeconds, RealSeconds, Condition, Child };
}  // namespace detail

// A routine is a coroutine returning Routine; start it with Behaviour::StartCoroutine.
// Inside, `co_await` one of the waits below or another Routine (which runs to its end first).
class Routine {
  public:
    struct promise_type {
        detail::RoutineTask* task = nullptr;
        std::coroutine_handle<promise_type> parent;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a routine runs it at once; the caller resumes when it has finished. The engine's
    // scheduler does the resuming (no symmetric transfer, so no tail calls are needed).
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    bool await_suspend(Handle caller) noexcept;
    void await_resume() const noexcept {}

  private:
    Handle h_{};
};

namespace detail {
struct RoutineTask {
    Routine::Handle root{};
    Routine::Handle leaf{};
    std::uint32_t ownerIndex = 0, ownerGeneration = 0;  // the behaviour that runs it
    WaitKind wait = WaitKind::None;
    double until = 0;        // game or real seconds
    std::int64_t frame = 0;  // frame the wait began in
    std::function<bool()> condition;
    bool conditionValue = true;  // WaitUntil wants true, WaitWhile false
    bool running = false;
    bool stopped = false;
    bool finished = false;
};
void setWait(Routine::Handle h, WaitKind kind, double seconds);
void setConditionWait(Routine::Handle h, std::function<bool()> condition, bool wanted);
}  // namespace detail

// Resume after `seconds` of game (scaled) time; never in the frame the wait began.
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::setWait(h, detail::WaitKind::GameSeconds, seconds);
    }
    void await_resume() const noexcept {}
};
// Resume after `seconds` of real time, whatever the time scale.
struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::setWait(h, detail::WaitKind::RealSeconds, seconds);
    }
    void await_resume() const noexcept {}
};
// Resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::setWait(h, detail::WaitKind::Frame, 0); }
    void await_resume() const noexcept {}
};
// Resume in the first later frame in which the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::setConditionWait(h, std::move(condition), true); }
    void await_resume() const noexcept {}
};
struct WaitWhile {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::setConditionWait(h, std::move(condition), false); }
    void await_resume() const noexcept {}
};

}  // namespace platform
