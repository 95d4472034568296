/*
 * Steps a world by hand, 1/60 s at a time, to check when coroutines and scheduled calls on a
 * component run. The Waiter's routines and methods append a word to its log as they pass, so
 * comparing the log shows both what ran and in which order. Frames are counted to land clearly
 * before or after a delay, and a test that freezes the time scale sets it back to 1 before it
 * ends.
 */
#include <gtest/gtest.h>

#include "engine/world.h"
#include "platform/resources.h"

using namespace platform;

namespace {
const float kFrame = 1.f / 60.f;

struct Waiter : Behaviour {
    std::vector<std::string> log;
    // Polled by the WaitUntil in parent(); a test raises it from outside.
    bool flag = false;
    Routine gameWait(float s) {
        co_await WaitForSeconds{s};
        log.push_back("game");
    }
    Routine realWait(float s) {
        co_await WaitForSecondsRealtime{s};
        log.push_back("real");
    }
    Routine frames() {
        log.push_back("f0");
        co_await NextFrame{};
        log.push_back("f1");
        co_await NextFrame{};
        log.push_back("f2");
    }
    Routine child() {
        log.push_back("child-begin");
        co_await WaitForSeconds{0.05f};
        log.push_back("child-end");
    }
    Routine parent() {
        co_await child();
        log.push_back("parent-after-child");
        // The condition captures the component and is checked again in later frames, so it may
        // only run while the component lives.
        co_await WaitUntil{[this] { return flag; }};
        log.push_back("flag");
    }
    Routine quick() {
        log.push_back("quick");
        // Without this the body would hold no coroutine keyword and would be a plain function that
        // returns no Routine.
        co_return;
    }
    Routine nested() {
        co_await quick();
        co_await child();
        log.push_back("nested-after-child");
    }
    Routine deep() {
        co_await quick();
        co_await nested();
        log.push_back("deep-end");
    }
    void Tick() { log.push_back("tick"); }
    void Other() { log.push_back("other"); }
};
// Registers Tick under a name so that Invoke("Tick", ...) can find it. Other is left out and is
// scheduled through its member pointer only.
BRAVADA_COMPONENT(Waiter, operation("Tick", &Waiter::Tick));
}  // namespace

TEST(Routines, RealTimeWaitsRunWhileGameTimeIsFrozen) {
    World world;
    auto* w = CreateGameObject("w")->AddComponent<Waiter>();
    world.frame(kFrame);
    Time::setTimeScale(0.f);
    w->StartCoroutine(w->gameWait(0.1f));
    w->StartCoroutine(w->realWait(0.1f));
    // Twelve frames are 0.2 s of real time, twice the wait, while game time gains nothing.
    for (int i = 0; i < 12; ++i) world.frame(kFrame);
    EXPECT_EQ(w->log, (std::vector<std::string>{"real"}));
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.f);
    Time::setTimeScale(1.f);
    // Five frames are 0.083 s of game time, short of 0.1; two more make 0.117, clear of the
    // rounding that exactly six would meet.
    for (int i = 0; i < 5; ++i) world.frame(kFrame);
    EXPECT_EQ(w->log, (std::vector<std::string>{"real"}));
    for (int i = 0; i < 2; ++i) world.frame(kFrame);
    EXPECT_EQ(w->log, (std::vector<std::string>{"real", "game"}));
}

TEST(Routines, FramesNestingConditionsAndStopping) {
    World world;
    GameObject* g = CreateGameObject("w");
    auto* w = g->AddComponent<Waiter>();
    world.frame(kFrame);
    w->StartCoroutine(w->frames());
    EXPECT_EQ(w->log, (std::vector<std::string>{"f0"}));  // runs at once up to its first wait
    world.frame(kFrame);
    world.frame(kFrame);
    EXPECT_EQ(w->log, (std::vector<std::string>{"f0", "f1", "f2"}));

    w->log.clear();
    w->StartCoroutine(w->parent());
    EXPECT_EQ(w->log, (std::vector<std::string>{"child-begin"}));
    for (int i = 0; i < 4; ++i) world.frame(kFrame);
    EXPECT_EQ(w->log, (std::vector<std::string>{"child-begin", "child-end", "parent-after-child"}));
    w->flag = true;
    world.frame(kFrame);
    EXPECT_EQ(w->log.back(), "flag");

    // Routines that finish without waiting hand back at once, however deep: the chain runs in the
    // call that started it up to the first real wait, and on from there when it is over.
    w->log.clear();
    w->StartCoroutine(w->deep());
    EXPECT_EQ(w->log, (std::vector<std::string>{"quick", "quick", "child-begin"}));
    for (int i = 0; i < 4; ++i) world.frame(kFrame);
    EXPECT_EQ(w->log, (std::vector<std::string>{"quick", "quick", "child-begin", "child-end",
                                                "nested-after-child", "deep-end"}));

    // Deactivating the object stops its routines for good.
    w->log.clear();
    // This wait is shorter than one frame, so a routine still alive would log in the five frames
    // below.
    w->StartCoroutine(w->gameWait(0.01f));
    g->SetActive(false);
    g->SetActive(true);
    for (int i = 0; i < 5; ++i) world.frame(kFrame);
    EXPECT_TRUE(w->log.empty());
}

TEST(ScheduledCalls, RunAfterGameDelayAndDieWithTheirComponent) {
    World world;
    GameObject* g = CreateGameObject("w");
    auto* w = g->AddComponent<Waiter>();
    world.frame(kFrame);
    // The pointer and the name reach the same method, due at 0.05 s and 0.1 s: one tick after
    // three frames, two after six.
    w->Invoke(&Waiter::Tick, 0.05f);
    w->Invoke("Tick", 0.1f);
    w->Invoke(&Waiter::Other, 0.05f);
    EXPECT_TRUE(w->IsInvoking(&Waiter::Other));
    w->CancelInvoke(&Waiter::Other);
    EXPECT_FALSE(w->IsInvoking(&Waiter::Other));
    for (int i = 0; i < 3; ++i) world.frame(kFrame);
    EXPECT_EQ(w->log, (std::vector<std::string>{"tick"}));
    for (int i = 0; i < 3; ++i) world.frame(kFrame);
    EXPECT_EQ(w->log, (std::vector<std::string>{"tick", "tick"}));

    // Frozen time holds a scheduled call.
    w->Invoke(&Waiter::Tick, 0.01f);
    Time::setTimeScale(0.f);
    for (int i = 0; i < 5; ++i) world.frame(kFrame);
    EXPECT_EQ(w->log.size(), 2u);
    Time::setTimeScale(1.f);

    // Destroying the component cancels what it scheduled; nothing runs on a dead object.
    auto* w2 = CreateGameObject("w2")->AddComponent<Waiter>();
    w2->Invoke(&Waiter::Tick, 0.05f);
    EXPECT_TRUE(w2->IsInvoking());
    Destroy(w2->gameObject());
    for (int i = 0; i < 10; ++i) world.frame(kFrame);  // would crash or log under the sanitizers
    // The third entry is the Tick held back while time was frozen.
    EXPECT_EQ(w->log.size(), 3u);
}
