#include "platform/time.h"

#include "engine/world.h"
#include "platform/log.h"

namespace platform {

namespace {
FrameClock* clock() {
    World* w = World::currentOrNull();
    return w ? &w->clock() : nullptr;
}
}  // namespace

float Time::deltaTime() {
    auto* c = clock();
    return c ? c->deltaTime : 0.f;
}
float Time::unscaledDeltaTime() {
    auto* c = clock();
    return c ? (c->inFixedStep ? c->fixedDeltaTime : c->unscaledDeltaTime) : 0.f;
}
float Time::timeScale() {
    auto* c = clock();
    return c ? c->timeScale : 1.f;
}
void Time::setTimeScale(float s) {
    if (!(s >= 0.f)) {
        log::error("engine: time scale must be zero or positive");
        return;
    }
    if (auto* c = clock()) c->timeScale = s;
}
float Time::fixedDeltaTime() {
    auto* c = clock();
    return c ? c->fixedDeltaTime : 0.02f;
}
void Time::setFixedDeltaTime(float dt) {
    if (!(dt > 0.f)) {
        log::error("engine: the fixed step must be positive");
        return;
    }
    if (auto* c = clock()) c->fixedDeltaTime = dt;
}
float Time::time() {
    auto* c = clock();
    if (!c) return 0.f;
    return static_cast<float>(c->inFixedStep ? c->fixedTime : c->time);
}
float Time::unscaledTime() {
    auto* c = clock();
    return c ? static_cast<float>(c->unscaledTime) : 0.f;
}
std::int64_t Time::frameCount() {
    auto* c = clock();
    return c ? c->frameCount : 0;
}
int Time::targetFrameRate() {
    auto* c = clock();
    return c ? c->targetFrameRate : -1;
}
void Time::setTargetFrameRate(int fps) {
    if (auto* c = clock()) c->targetFrameRate = fps;
}

// ---- routines ---------------------------------------------------------------------------------------------
void Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.parent && p.task) {
        // Back to the routine that awaited this one: it becomes the innermost again and the
        // scheduler resumes it at once.
        p.task->leaf = p.parent;
        p.task->wait = detail::WaitKind::Child;
        return;
    }
    if (p.task) p.task->finished = true;
    // Without a task the parent resumed this routine itself (see below) and goes on when it returns.
}

bool Routine::await_suspend(Handle caller) noexcept {
    auto& cp = h_.promise();
    cp.parent = caller;
    cp.task = caller.promise().task;
    if (cp.task) {
        // The scheduler runs the awaited routine next, in the same frame.
        cp.task->leaf = h_;
        cp.task->wait = detail::WaitKind::Child;
        return true;
    }
    // Not under the scheduler: run it here; the caller waits only if it has not finished.
    h_.resume();
    return !h_.done();
}

namespace detail {
void setWait(Routine::Handle h, WaitKind kind, double seconds) {
    RoutineTask* t = h.promise().task;
    if (!t) return;
    auto* c = clock();
    t->leaf = h;
    t->wait = kind;
    t->frame = c ? c->frameCount : 0;
    if (kind == WaitKind::GameSeconds)
        t->until = (c ? c->time : 0) + seconds;
    else if (kind == WaitKind::RealSeconds)
        t->until = (c ? c->unscaledTime : 0) + seconds;
}
void setConditionWait(Routine::Handle h, std::function<bool()> condition, bool wanted) {
    RoutineTask* t = h.promise().task;
    if (!t) return;
    auto* c = clock();
    t->leaf = h;
    t->wait = WaitKind::Condition;
    t->frame = c ? c->frameCount : 0;
    t->condition = std::move(condition);
    t->conditionValue = wanted;
}
}  // namespace detail

}  // namespace platform
