/*
 * Drives animators through whole world frames and checks what they play, which events they fire
 * and which controller files load. A controller comes from inline JSON or from the game's content,
 * is assigned to an Animator, and is then stepped with chosen frame lengths; the results are read
 * back from the animator's state info and from probe components on the same object that record
 * event calls. The probes must be registered with their operations, because the loader checks
 * event names and arguments against registered component types. Later tests cover error messages,
 * poses, templates and the names the game's own controllers must offer.
 */
#include "platform/animation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator_controller_loader.h"
#include "engine/content.h"
#include "engine/world.h"
#include "platform/resources.h"
#include "test_support.h"

using namespace platform;

namespace {

// Counts the operations animation events call, and can act inside the call.
struct AnimProbe : Behaviour {
    // One entry for each call, holding the frame number, so the size gives the number of calls and
    // a repeated number means several calls in one frame.
    std::vector<std::int64_t> tickFrames;
    int punches = 0;
    // Raised by the test that taps and lowered only by the Done event, so it shows whether a punch
    // is still under way.
    bool punching = false;
    // Optional; Tick checks it first because calling an empty std::function throws. It runs after
    // the frame number is recorded, so a handler that stops the animator still leaves its own tick
    // counted.
    std::function<void()> onTick;
    void Tick() {
        tickFrames.push_back(Time::frameCount());
        if (onTick) onTick();
    }
    void Punch() { ++punches; }
    void Done() { punching = false; }
    std::vector<float> shakes;
    void Shake(float amount) { shakes.push_back(amount); }
    void Plop() {}  // stands in for the chest's receiver, which no script offers yet
};
// Events find their receivers by these names, and loader errors quote them as in
// "AnimProbe.Shake". An event whose function no registered type offers is a load error, so
// dropping an operation here also breaks the loading of controllers that name it.
BRAVADA_COMPONENT(AnimProbe, operation("Tick", &AnimProbe::Tick), operation("Punch", &AnimProbe::Punch),
                  operation("Done", &AnimProbe::Done), operation("Shake", &AnimProbe::Shake),
                  operation("Plop", &AnimProbe::Plop));

// Another type offering event names: "Shake" with another kind of argument, and "Wave".
struct Rattle : Behaviour {
    // Holds the argument of every Shake that got through, plus "wave" for each Wave; the mismatch
    // test expects it to stay empty.
    std::vector<std::string> heard;
    void Shake(const std::string& how) { heard.push_back(how); }
    void Wave() { heard.push_back("wave"); }
};
// Of the two probes only this one offers "Wave". A controller with a "Wave" event therefore loads,
// yet finds no receiver on an object that carries just AnimProbe.
BRAVADA_COMPONENT(Rattle, operation("Shake", &Rattle::Shake), operation("Wave", &Rattle::Wave));

// Takes the loader's path without touching the disk. The last part of the given path becomes the
// controller's name in messages, which the misuse test expects to read "Controller".
std::shared_ptr<AnimatorController> parse(const std::string& json) {
    return animation::parseController(nlohmann::json::parse(json), "test/Controller.json");
}

// The asset comes back type-erased; the static cast is valid because the same type was asked for
// through typeid. A failed load is a non-fatal test failure that shows the loader's message and
// returns null, so a caller that goes on must check the pointer.
std::shared_ptr<AnimatorController> loadController(const char* path) {
    std::string error;
    auto c = std::static_pointer_cast<AnimatorController>(
        resources::loadAssetErased(typeid(AnimatorController), path, &error));
    EXPECT_TRUE(c) << error;
    return c;
}

// One looping or non-looping state "A" of one second with a "Tick" event, and a state "B".
std::string oneState(bool loop, float eventTime) {
    // With a length of 1 the normalized time equals the seconds played. Nothing leads from A to B,
    // so B is reached only by an explicit Play. std::to_string writes six decimals, which keeps
    // the event times used here (0, 0.5 and 1) exact.
    return R"({"layers":[{"states":[{"name":"A","length":1,"loop":)" + std::string(loop ? "true" : "false") +
           R"(,"events":[{"time":)" + std::to_string(eventTime) +
           R"(,"function":"Tick"}]},{"name":"B","length":1}]}]})";
}

// One figure carrying an animator and a probe side by side, as events go to components of the
// animator's own object. The world is a member, so it exists before SetUp creates the object in
// it.
class Anim : public ::testing::Test {
  protected:
    void SetUp() override {
        object = CreateGameObject("Figure");
        animator = object->AddComponent<Animator>();
        probe = object->AddComponent<AnimProbe>();
    }
    // dt is the length before Time's scale and the animator's speed are applied, so at a scale of
    // 0.05 a frame of 1/60 s moves the animation by 1/1200 s.
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) world.frame(dt);
    }
    // During a cross-fade this is still the state being left; the one being faded to is read
    // through GetNextAnimatorStateInfo.
    std::string state(int layer = 0) const {
        return std::string(animator->GetCurrentAnimatorStateInfo(layer).name());
    }
    // Counted in state lengths, not seconds, and for a looping state it runs on past 1 instead of
    // wrapping: two and a half cycles add 2.5.
    double time(int layer = 0) const { return animator->GetCurrentAnimatorStateInfo(layer).normalizedTime; }

    World world;
    GameObject* object = nullptr;
    Animator* animator = nullptr;
    AnimProbe* probe = nullptr;
};

}  // namespace

// Each row is a complete run in a world of its own, and the exact list of frames is compared, so a
// missing, doubled or late event shows up as well as a wrong count.
TEST_F(Anim, EventFiresOncePerPassAtItsTimeAcrossWrapsAndLongFrames) {
    struct Case {
        bool loop;
        float eventTime;
        float dt;
        int frames;
        // One number per expected call, in order; {1, 1, 1} is three calls within the first frame.
        std::vector<std::int64_t> firedInFrames;
    };
    // Frame lengths are binary fractions, so "reaches 0.5 in frame 4" is exact.
    const Case cases[] = {
        {true, 0.5f, 0.125f, 24, {4, 12, 20}},
        {true, 0.f, 0.125f, 17, {1, 8, 16}},  // at the start, then at every wrap
        {true, 0.5f, 3.25f, 1, {1, 1, 1}},    // one frame over three cycles
        {false, 1.f, 0.125f, 24, {8}},        // the end of a clip that holds
        {false, 0.5f, 5.f, 2, {1}},
    };
    // In the first row frame n ends at n * 0.125 s, so 0.5, 1.5 and 2.5 s are reached in frames 4,
    // 12 and 20. The event at 0 fires in frame 1 for the start and in frames 8 and 16, where 1 and
    // 2 s are reached. In the last row the second frame adds nothing, as the clip has ended and
    // holds.
    for (const Case& c : cases) {
        World w;  // frame numbers from 1
        // CreateGameObject takes no world; the object has to land in w rather than in the
        // fixture's world, since w is the one stepped below.
        GameObject* g = CreateGameObject("g");
        auto* a = g->AddComponent<Animator>();
        auto* p = g->AddComponent<AnimProbe>();
        a->controller = parse(oneState(c.loop, c.eventTime));
        for (int i = 0; i < c.frames; ++i) w.frame(c.dt);
        EXPECT_EQ(p->tickFrames, c.firedInFrames)
            << "loop " << c.loop << " event " << c.eventTime << " dt " << c.dt;
    }
}

// Runs the same course twice, once with the component disabled and once with its object inactive,
// and expects both to behave alike.
TEST_F(Anim, DisabledOrInactiveAnimatorHoldsItsPoseAndFiresNothing) {
    for (bool deactivateObject : {false, true}) {
        probe->tickFrames.clear();
        // A newly parsed controller starts from its default state at 0. The second pass relies on
        // this: it begins with the animator at 0.5 from the first one and must still read 0.25
        // after two frames.
        animator->controller = parse(oneState(true, 0.5f));
        frames(2, 0.125f);
        ASSERT_DOUBLE_EQ(time(), 0.25);
        if (deactivateObject)
            object->SetActive(false);
        else
            animator->setEnabled(false);
        // Eight frames make one full cycle, so a running animator would have fired the event at
        // 0.5 and come back to the same phase; the unwrapped time would then read 1.25, not 0.25.
        frames(8, 0.125f);
        EXPECT_TRUE(probe->tickFrames.empty());
        EXPECT_DOUBLE_EQ(time(), 0.25);
        // Calls made meanwhile still count once it is live again.
        animator->Play("A", 0, 0.375f);
        if (deactivateObject)
            object->SetActive(true);
        else
            animator->setEnabled(true);
        // Play put the state at 0.375 while it was not live, so one frame of 0.125 lands exactly
        // on the event at 0.5 and fires it once.
        frames(1, 0.125f);
        EXPECT_EQ(probe->tickFrames.size(), 1u);
        EXPECT_DOUBLE_EQ(time(), 0.5);
    }
}

TEST_F(Anim, PunchLandsAtImpactAndFreesTheNextTapAtItsEnd) {
    animator->controller = loadController("Animations/Giant");
    const int attack = Animator::StringToHash("attack");
    // Goes through only when the previous punch's Done event has cleared the flag. If that event
    // never came, all later taps would be dropped and the punch counts below would fall short.
    auto tap = [&] {  // as the fight does: one punch at a time
        if (probe->punching) return;
        probe->punching = true;
        animator->SetTrigger(attack);
    };
    const float dt = 1.f / 60.f;
    frames(3, dt);
    tap();
    // One frame is enough to take the transition but not to finish its fade, so the current state
    // is still Idle and Attack is the next one.
    frames(1, dt);
    EXPECT_EQ(state(), "Idle");
    EXPECT_EQ(std::string(animator->GetNextAnimatorStateInfo().name()), "Attack");
    frames(14, dt);  // 0.25 s: the fist is still on its way (impact at 0.45 of 0.6 s)
    EXPECT_EQ(state(), "Attack");
    EXPECT_EQ(probe->punches, 0);
    tap();  // ignored: still punching
    // 18 frames since the tap make 0.3 s, just past the impact at 0.45 * 0.6 = 0.27 s; the 15
    // frames before made 0.25 s, just short of it.
    frames(3, dt);
    EXPECT_EQ(probe->punches, 1);
    EXPECT_TRUE(probe->punching);
    frames(18, dt);  // past 0.57 s: the end event
    EXPECT_FALSE(probe->punching);
    // The transition used up the first tap's trigger, and the second tap returned before setting
    // it again.
    EXPECT_FALSE(animator->GetBool(attack));
    frames(12, dt);  // exit at 0.6 s and a 0.1 s fade back
    EXPECT_EQ(state(), "Idle");
    EXPECT_FALSE(animator->IsInTransition());
    // Each round of 60 frames lasts 1 s, longer than the 0.6 s punch with its 0.1 s fade, so every
    // tap finds the flag cleared. Three rounds take the count from 1 to 4.
    for (int i = 0; i < 3; ++i) {
        tap();
        frames(60, dt);
    }
    EXPECT_EQ(probe->punches, 4);
    EXPECT_EQ(state(), "Idle");

    // The final blow: the fight fires the trigger, plays the slow punch directly and clears the trigger,
    // then slows time to 0.05, so the impact at 0.5 s of game time comes after 10 s of real time.
    tap();
    animator->Play("Attack 1");
    animator->ResetTrigger(attack);
    Time::setTimeScale(0.05f);
    // 570 frames are 9.5 s of real time but only 0.475 s of game time, just before the impact; 60
    // more make 0.525 s, just after it.
    frames(570, dt);
    EXPECT_EQ(probe->punches, 4);
    frames(60, dt);
    EXPECT_EQ(probe->punches, 5);
    Time::setTimeScale(1.f);
    // Back at full speed, one second lets the slow punch reach its end event and return to Idle.
    frames(60, dt);
    EXPECT_FALSE(probe->punching);
    EXPECT_EQ(state(), "Idle");  // and not a second punch from a left-over trigger
    EXPECT_EQ(probe->punches, 5);
}

// Ready is entered only after Wait has run out, so the trigger has to outlive a state that never
// looks at it. The second pass resets it in the meantime and must stay in Ready.
TEST_F(Anim, TriggerStaysSetUntilATransitionTakesItOrItIsReset) {
    const std::string json = R"({"parameters":[{"name":"go","type":"trigger"}],"layers":[{"states":[
        {"name":"Wait","length":0.5,"transitions":[{"to":"Ready","exitTime":1}]},
        {"name":"Ready","length":1,"loop":true,"transitions":[{"to":"Go","when":[{"parameter":"go"}]}]},
        {"name":"Go","length":0.25,"transitions":[{"to":"Ready","exitTime":1}]}]}]})";
    for (bool reset : {false, true}) {
        animator->controller = parse(json);
        animator->SetTrigger("go");
        // 0.25 s played, half of Wait's 0.5 s.
        frames(2, 0.125f);
        EXPECT_EQ(state(), "Wait");
        EXPECT_TRUE(animator->GetBool("go"));  // nothing tests it in Wait
        if (reset) animator->ResetTrigger("go");
        // At 0.625 s Wait has ended at 0.5 s. With the trigger still set, Ready passes straight on
        // to Go, and taking that transition clears the trigger; hence GetBool is false in both
        // passes.
        frames(3, 0.125f);
        EXPECT_EQ(state(), reset ? "Ready" : "Go");
        EXPECT_FALSE(animator->GetBool("go"));
        frames(4, 0.125f);  // Go ends; the trigger was used up, so Ready stays
        EXPECT_EQ(state(), "Ready");
    }
}

// Each row builds a controller with one transition from A to B that needs the tested condition on
// "p" and also "q", which is true by default. Whether B is reached after one frame shows how the
// condition on "p" came out.
TEST_F(Anim, ConditionsTestTheirParameters) {
    struct Case {
        const char* type;
        // A fragment of JSON, spliced into the condition object right after its "parameter" key.
        const char* condition;
        std::function<void(Animator&)> set;
        bool taken;
    };
    // Rows with a value equal to the limit pin down that greater is strict: 0 is not greater than
    // 0, nor 0.5 than 0.5. Rows with an empty setter rely on a bool starting false and a trigger
    // starting unset.
    const Case cases[] = {
        {"int", R"("test":"greater","value":0)", [](Animator& a) { a.SetInteger("p", 1); }, true},
        {"int", R"("test":"greater","value":0)", [](Animator& a) { a.SetInteger("p", 0); }, false},
        {"int", R"("test":"less","value":0)", [](Animator& a) { a.SetInteger("p", -1); }, true},
        {"int", R"("test":"equals","value":2)", [](Animator& a) { a.SetInteger("p", 2); }, true},
        {"int", R"("test":"equals","value":2)", [](Animator& a) { a.SetInteger("p", 3); }, false},
        {"int", R"("test":"notEquals","value":0)", [](Animator& a) { a.SetInteger("p", 0); }, false},
        {"float", R"("test":"greater","value":0.5)", [](Animator& a) { a.SetFloat("p", 0.6f); }, true},
        {"float", R"("test":"greater","value":0.5)", [](Animator& a) { a.SetFloat("p", 0.5f); }, false},
        {"float", R"("test":"less","value":0.5)", [](Animator& a) { a.SetFloat("p", 0.4f); }, true},
        {"float", R"("test":"notEquals","value":1)", [](Animator& a) { a.SetFloat("p", 1.f); }, false},
        {"bool", R"("test":"true")", [](Animator& a) { a.SetBool("p", true); }, true},
        {"bool", R"("test":"true")", [](Animator&) {}, false},
        {"bool", R"("test":"false")", [](Animator& a) { a.SetBool("p", true); }, false},
        {"trigger", R"("test":"set")", [](Animator& a) { a.SetTrigger("p"); }, true},
        {"trigger", R"("test":"set")", [](Animator&) {}, false},
    };
    for (const Case& c : cases) {
        animator->controller =
            parse(std::string(R"({"parameters":[{"name":"p","type":")") + c.type +
                  R"("},{"name":"q","type":"bool","default":true}],"layers":[{"states":[
            {"name":"A","length":1,"loop":true,"transitions":[{"to":"B","when":[{"parameter":"p",)" +
                  c.condition + R"(},{"parameter":"q","test":"true"}]}]},{"name":"B","length":1}]}]})");
        c.set(*animator);
        // The transition has no duration, so the switch is complete within this frame and the
        // current state already reads B. B has no way out, so it stays there.
        frames(1, 0.125f);
        EXPECT_EQ(state(), c.taken ? "B" : "A") << c.type << " " << c.condition;
    }
    // Every condition must hold: with q false nothing is taken.
    animator->Rebind();
    animator->SetBool("q", false);
    // Works on the controller left by the last row, whose "p" is a trigger. A row of another type
    // added at the end of the table would make this call a misuse.
    animator->SetTrigger("p");
    frames(1, 0.125f);
    EXPECT_EQ(state(), "A");
}

// Plays the game's own figure through one continuous run, each step starting from the state the
// previous one left. Frame counts are chosen to fall clearly on one side of the fades and flight
// times.
TEST_F(Anim, StickmanRunsCrossFadesJumpsAndDiesOnce) {
    animator->controller = loadController("Animations/Stickman");
    const float dt = 1.f / 60.f;
    animator->SetInteger("run", 2);
    frames(3, dt);
    ASSERT_TRUE(animator->IsInTransition());
    EXPECT_EQ(state(), "Idle");
    EXPECT_EQ(std::string(animator->GetNextAnimatorStateInfo().name()), "Run 1");
    // The frame that takes the transition already counts towards the fade: 3/60 = 0.05 s of 0.15 s
    // gives a weight of one third.
    EXPECT_NEAR(animator->transitionWeight(), 3 * dt / 0.15f, 1e-4);
    frames(9, dt);  // the 0.15 s fade is over
    EXPECT_EQ(state(), "Run 1");
    EXPECT_FALSE(animator->IsInTransition());

    // The speed parameter scales the run: 1.5 x one second over a 0.6 s clip.
    animator->SetFloat("speed", 1.5f);
    const double before = time();
    frames(60, dt);
    // Normalized time grows by speed * seconds / length, here 1.5 * 1 / 0.6 = 2.5 cycles.
    EXPECT_NEAR(time() - before, 1.5 / 0.6, 1e-3);

    animator->SetTrigger("jump");
    // Counted from the trigger, the three checks fall at 40, 90 and 130 frames: about 0.67 s, 1.5
    // s and 2.17 s, the last one past the 1.8 s flight.
    frames(40, dt);
    EXPECT_EQ(state(), "Fall");
    frames(50, dt);  // 1.5 s after take-off: still in the air
    EXPECT_EQ(state(), "Fall");
    frames(40, dt);  // landed with the jump's 1.8 s flight
    EXPECT_EQ(state(), "Run 1");

    animator->SetTrigger("die");
    frames(30, dt);
    EXPECT_EQ(state(), "Die");
    const double dying = time();
    animator->SetTrigger("die");  // already dying: no restart
    frames(6, dt);
    EXPECT_EQ(state(), "Die");
    // A restart would have put the time back near 0, below the value read before the second
    // trigger.
    EXPECT_GT(time(), dying);
}

// An exit time on a looping state is a point passed once per cycle, not a threshold that stays met
// after the first time.
TEST_F(Anim, LoopingExitTimeIsMetEachCycleAndTheFrameRemainderCarriesOn) {
    animator->controller = parse(R"({"parameters":[{"name":"leave","type":"bool"}],"layers":[{"states":[
        {"name":"A","length":1,"loop":true,"events":[{"time":0.75,"function":"Tick"}],
         "transitions":[{"to":"B","exitTime":0.5,"when":[{"parameter":"leave","test":"true"}]}]},
        {"name":"B","length":1,"events":[{"time":0.125,"function":"Punch"}]}]}]})");
    frames(5, 0.125f);
    animator->SetBool("leave", true);  // just after 0.5 went by
    frames(2, 0.125f);
    // The condition became true at 0.625, after the exit point at 0.5, so by 0.875 A is still
    // playing and its event at 0.75 has fired once. The next chance is at 1.5.
    EXPECT_EQ(state(), "A");
    EXPECT_EQ(probe->tickFrames.size(), 1u);
    // One long frame from 0.875: leaves at 1.5, before the next tick, and plays B for the rest.
    frames(1, 1.f);
    EXPECT_EQ(state(), "B");
    // The frame ends at 0.875 + 1 = 1.875 on A's clock; leaving at 1.5 gives the remaining 0.375 s
    // to B, which passes its event at 0.125.
    EXPECT_DOUBLE_EQ(time(), 0.375);
    EXPECT_EQ(probe->tickFrames.size(), 1u);
    EXPECT_EQ(probe->punches, 1);
}

// Both states advance during the fade, so both pass an event time; only B's may reach the probe.
TEST_F(Anim, OnlyTheStateFadedToFiresEventsDuringACrossFade) {
    animator->controller = parse(R"({"parameters":[{"name":"t","type":"trigger"}],"layers":[{"states":[
        {"name":"A","length":1,"loop":true,"events":[{"time":0.5,"function":"Tick"}],
         "transitions":[{"to":"B","when":[{"parameter":"t"}],"duration":0.5}]},
        {"name":"B","length":1,"events":[{"time":0.25,"function":"Punch"}]}]}]})");
    frames(2, 0.125f);
    animator->SetTrigger("t");
    // A goes from 0.25 to 0.5 while B goes from 0 to 0.25, and 0.25 s of the 0.5 s fade makes a
    // weight of 0.5.
    frames(2, 0.125f);
    EXPECT_EQ(state(), "A");
    EXPECT_DOUBLE_EQ(time(), 0.5);  // A has passed its event's time, fading out
    EXPECT_FLOAT_EQ(animator->transitionWeight(), 0.5f);
    EXPECT_TRUE(probe->tickFrames.empty());
    EXPECT_EQ(probe->punches, 1);
    // The fade ends at 0.5 s. B carries on from the time it reached while fading in rather than
    // starting over, so its event does not fire a second time.
    frames(2, 0.125f);
    EXPECT_EQ(state(), "B");
    EXPECT_DOUBLE_EQ(time(), 0.5);
    EXPECT_EQ(probe->punches, 1);
}

// Leaves as much as possible to undo: a fade under way, changed int, float and bool values, and a
// trigger not yet used.
TEST_F(Anim, RebindReturnsToDefaultStateAndParameterValues) {
    animator->controller = loadController("Animations/Stickman");
    frames(1, 0.125f);
    animator->SetInteger("run", 2);
    animator->SetFloat("speed", 1.5f);
    animator->SetBool("rock", true);
    frames(1, 0.125f);  // fading to Run 1
    animator->SetTrigger("jump");
    animator->Rebind();
    // Read without a frame in between, so Rebind has to take effect at once and not at the next
    // step.
    EXPECT_EQ(state(), "Idle");
    EXPECT_DOUBLE_EQ(time(), 0.0);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_EQ(animator->GetInteger("run"), 0);
    // Back to the default the controller gives this parameter, which is 1 and not the zero of an
    // unset float.
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 1.f);
    EXPECT_FALSE(animator->GetBool("rock"));
    EXPECT_FALSE(animator->GetBool("jump"));
    // Half a second more shows that neither the dropped fade nor the jump trigger comes back
    // later.
    frames(4, 0.125f);
    EXPECT_EQ(state(), "Idle");
}

TEST_F(Anim, TimeScaleZeroFreezesAndSpeedScales) {
    animator->controller = parse(R"({"parameters":[{"name":"t","type":"trigger"}],"layers":[{"states":[
        {"name":"A","length":1,"loop":true,"events":[{"time":0.5,"function":"Tick"}],
         "transitions":[{"to":"B","when":[{"parameter":"t"}]}]},{"name":"B","length":1}]}]})");
    frames(2, 0.125f);
    Time::setTimeScale(0.f);
    // No time passes at scale 0, so the transition is not taken either; the trigger waits through
    // the 20 frozen frames and works in the first frame that moves.
    animator->SetTrigger("t");
    frames(20, 0.125f);
    EXPECT_EQ(state(), "A");
    EXPECT_DOUBLE_EQ(time(), 0.25);
    EXPECT_TRUE(probe->tickFrames.empty());
    Time::setTimeScale(1.f);
    frames(1, 0.125f);
    EXPECT_EQ(state(), "B");

    animator->Play("A");
    animator->speed = 2.f;
    // Two frames of 0.125 s at speed 2 make 0.5 s, which lands on A's event. It is the first tick
    // of the test, so the count of 1 also covers the frozen stretch.
    frames(2, 0.125f);
    EXPECT_DOUBLE_EQ(time(), 0.5);
    EXPECT_EQ(probe->tickFrames.size(), 1u);
    animator->speed = 0.f;
    frames(4, 0.125f);
    EXPECT_DOUBLE_EQ(time(), 0.5);
}

// An event handler runs in the middle of the animator's step, so it can change the state, the live
// flag or the controller the step is working on.
TEST(AnimEvents, HandlersMayChangeTheAnimatorMidStep) {
    // Two ticks per cycle; in one long frame the first handler changes things, so the second must not fire.
    const std::string json = R"({"layers":[{"states":[{"name":"A","length":1,"loop":true,
        "events":[{"time":0.25,"function":"Tick"},{"time":0.75,"function":"Tick"}]},{"name":"B","length":1}]}]})";
    struct Case {
        const char* what;
        std::function<void(Animator*)> act;
    };
    const Case cases[] = {
        {"play", [](Animator* a) { a->Play("B"); }},
        {"rebind", [](Animator* a) { a->Rebind(); }},
        {"disable", [](Animator* a) { a->setEnabled(false); }},
        {"deactivate", [](Animator* a) { a->gameObject()->SetActive(false); }},
        // The controller being played is released inside the handler.
        {"swap",
         [json](Animator* a) {
             // The lambda keeps its own copy of the JSON and parses it anew, so this assignment
             // really replaces the controller object instead of setting an equal pointer.
             a->controller = parse(json);
             // Asks for the state while the handler is still inside the step, with the new
             // controller already in place.
             a->GetCurrentAnimatorStateInfo();
         }},
    };
    for (const Case& c : cases) {
        World world;
        GameObject* g = CreateGameObject("g");
        auto* a = g->AddComponent<Animator>();
        auto* p = g->AddComponent<AnimProbe>();
        a->controller = parse(json);
        // c is captured by reference, which holds because the table outlives the world and probe
        // of this iteration; a is copied.
        p->onTick = [a, &c] { c.act(a); };
        world.frame(0.9f);
        // The frame of 0.9 s spans both ticks at 0.25 and 0.75. Rebind and swap lead back to an A
        // that ticks at 0.25 again, so a count of 1 also shows that the remaining 0.65 s is not
        // played from the restart.
        EXPECT_EQ(p->tickFrames.size(), 1u) << c.what;
    }
}

// The name passes the loader because Rattle offers "Wave", but the figure has no Rattle, so the
// lack of a receiver only shows when the event fires.
TEST_F(Anim, EventWithoutReceiverLogsOneErrorNamingIt) {
    testing_support::LogCapture log;
    animator->controller = parse(R"({"layers":[{"states":[{"name":"A","length":1,"loop":true,
        "events":[{"time":0.5,"function":"Wave"},{"time":0.6,"function":"Tick"}]}]}]})");
    // 0.625 s passes both events. The tick at 0.6 must still arrive although the one before it
    // found no receiver.
    frames(5, 0.125f);
    int errors = 0;
    for (auto& [level, line] : log.lines)
        if (level == LogLevel::Error && line.find("\"Wave\"") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.contains("Figure"));
    EXPECT_EQ(probe->tickFrames.size(), 1u);
}

TEST_F(Anim, EventsPassTheirArgumentAndAMismatchedReceiverIsReportedOnce) {
    auto* rattle = object->AddComponent<Rattle>();  // its Shake takes a string: skipped, reported
    testing_support::LogCapture log;
    animator->controller = parse(R"({"layers":[{"states":[{"name":"A","length":1,"loop":true,"events":[
        {"time":0.25,"function":"Shake","argument":0.5},{"time":0.75,"function":"Shake","argument":2}]}]}]})");
    // Two seconds are two cycles, each giving 0.5 and then 2; the whole number in the JSON reaches
    // the float parameter as 2.
    frames(8, 0.25f);
    EXPECT_EQ(probe->shakes, (std::vector<float>{0.5f, 2.f, 0.5f, 2.f}));
    EXPECT_TRUE(rattle->heard.empty());
    // Counts only the message about the argument 0.5, since the number is part of the text
    // searched for. That event fires in both cycles, so reporting per call would give 2.
    int errors = 0;
    for (auto& [level, line] : log.lines)
        if (level == LogLevel::Error &&
            line.find("Rattle.Shake takes a string, not the number 0.5") != std::string::npos)
            ++errors;
    EXPECT_EQ(errors, 1) << "once per controller, not once per pass";
}

// The hash and the name must reach the same parameter: the value is set through one and read
// through the other.
TEST_F(Anim, ParametersByHashAndMisuseIsReportedOnce) {
    animator->controller = parse(R"({"parameters":[{"name":"run","type":"int"}],"layers":[{"states":[
        {"name":"Idle","length":1,"loop":true}]}]})");
    const int run = Animator::StringToHash("run");
    animator->SetInteger(run, 2);
    EXPECT_EQ(animator->GetInteger("run"), 2);
    testing_support::LogCapture log;
    // Three different mistakes, each made three times: an unknown parameter, a value of the wrong
    // type and an unknown state. None of them may change the value or the state.
    for (int i = 0; i < 3; ++i) {
        animator->SetFloat("sped", 1.f);
        animator->SetFloat("run", 1.f);
        animator->Play("Nowhere");
    }
    EXPECT_EQ(animator->GetInteger("run"), 2);
    EXPECT_EQ(state(), "Idle");
    // Every captured line counts, so this needs exactly one per kind of mistake; any other message
    // logged in between would fail it too.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_TRUE(log.contains("no parameter \"sped\""));
    EXPECT_TRUE(log.contains("\"run\" of Controller is an integer, not a float"));
    EXPECT_TRUE(log.contains("no state \"Nowhere\""));
}

TEST(AnimLoad, ErrorsNameTheFileAndTheLocation) {
    struct Case {
        const char* json;
        // A JSON pointer to the faulty element. Where a key is missing, it points to the object
        // that should hold it.
        const char* where;
        const char* says;
    };
    // Misspellings such as "lenght" are deliberate, as unknown keys must be rejected. The rows
    // with "Shake" and "Wave" depend on the operations the two probes register above, and their
    // texts quote those type names.
    const Case cases[] = {
        {R"({"layers":[]})", "at /layers", "non-empty array"},
        {R"({"layers":[{"states":[{"name":"A"}]}]})", "at /layers/0/states/0", "needs a \"length\""},
        {R"({"layers":[{"states":[{"name":"A","length":0}]}]})", "at /layers/0/states/0/length",
         "more than 0"},
        {R"({"layers":[{"states":[{"name":"A","length":1,"lenght":2}]}]})", "at /layers/0/states/0/lenght",
         "unknown key"},
        {R"({"layers":[{"states":[{"name":"A","length":1},{"name":"A","length":1}]}]})",
         "at /layers/0/states/1/name", "second state"},
        {R"({"layers":[{"default":"B","states":[{"name":"A","length":1}]}]})", "at /layers/0/default",
         "no state named \"B\""},
        {R"({"layers":[{"states":[{"name":"A","length":1,"transitions":[{"to":"C","exitTime":1}]}]}]})",
         "at /layers/0/states/0/transitions/0/to", "no state named \"C\""},
        {R"({"layers":[{"states":[{"name":"A","length":1,"transitions":[{"to":"A"}]}]}]})",
         "at /layers/0/states/0/transitions/0", "a condition or an exit time"},
        {R"({"parameters":[{"name":"n","type":"int"}],"layers":[{"states":[{"name":"A","length":1,
            "transitions":[{"to":"A","when":[{"parameter":"n","test":"true"}]}]}]}]})",
         "at /layers/0/states/0/transitions/0/when/0/test", "no test for the int parameter \"n\""},
        {R"({"parameters":[{"name":"n","type":"int"}],"layers":[{"states":[{"name":"A","length":1,
            "transitions":[{"to":"A","when":[{"parameter":"n","test":"equals","value":1.5}]}]}]}]})",
         "at /layers/0/states/0/transitions/0/when/0/value", "whole number"},
        {R"({"layers":[{"states":[{"name":"A","length":1,"transitions":[{"to":"A","when":[{"parameter":"x"}]}]}]}]})",
         "at /layers/0/states/0/transitions/0/when/0/parameter", "no parameter named \"x\""},
        {R"({"parameters":[{"name":"t","type":"trigger","default":true}],"layers":[{"states":[{"name":"A","length":1}]}]})",
         "at /parameters/0/default", "no default"},
        {R"({"parameters":[{"name":"n","type":"int"}],"layers":[{"states":[{"name":"A","length":1,"speedParameter":"n"}]}]})",
         "at /layers/0/states/0/speedParameter", "float parameter"},
        {R"({"layers":[{"states":[{"name":"A","length":1,"events":[{"time":1.5,"function":"F"}]}]}]})",
         "at /layers/0/states/0/events/0/time", "from 0 to 1"},
        {R"({"layers":[{"states":[{"name":"A","length":1,"events":[{"time":0.5,"function":"Nobody"}]}]}]})",
         "at /layers/0/states/0/events/0/function", "no component type has an operation \"Nobody\""},
        {R"({"layers":[{"states":[{"name":"A","length":1,"events":[{"time":0.5,"function":"Wave","argument":1}]}]}]})",
         "at /layers/0/states/0/events/0/argument", "Rattle.Wave takes no argument, not the number 1"},
        {R"({"layers":[{"states":[{"name":"A","length":1,"events":[{"time":0.5,"function":"Shake","argument":true}]}]}]})",
         "at /layers/0/states/0/events/0/argument", "AnimProbe.Shake takes a number (float), not true"},
        {R"({"layers":[{"states":[{"name":"A","length":1,"events":[{"time":0.5,"function":"Shake"}]}]}]})",
         "at /layers/0/states/0/events/0", "but no argument is given"},
        {R"({"layers":[{"states":[{"name":"A","length":1,"events":[{"time":0.5,"function":"Shake","argument":[1]}]}]}]})",
         "at /layers/0/states/0/events/0/argument", "expected an argument"},
        {R"({"layers":[{"states":[{"name":"A","pose":"Running","length":1}]}]})",
         "at /layers/0/states/0/pose", "\"Running\" is no pose; the poses are Idle, IdleRock,"},
        {R"({"layers":[{"states":[{"name":"A","pose":"Run","length":1},{"name":"B","length":1}]}]})",
         "at /layers/0/states/1", "state \"B\" names no \"pose\" while others of its layer do"},
        {R"({"layers":[{"states":[{"name":"A","length":1},{"name":"B","pose":"Run","length":1}]}]})",
         "at /layers/0/states/0", "state \"A\" names no \"pose\""},
        {R"({"layers":[{"states":[{"name":"A","length":1}],"anyState":[{"to":"A","exitTime":1}]}]})",
         "at /layers/0/anyState/0/exitTime", "unknown key"},
    };
    testing_support::ScratchContent scratch;
    for (const Case& c : cases) {
        scratch.write("Animations/Broken", c.json);
        // All rows are written to the same path, so a result kept from the row before must not
        // answer for this one.
        content::clearCache();
        std::string error;
        EXPECT_FALSE(resources::loadAssetErased(typeid(AnimatorController), "Animations/Broken", &error));
        // The colon closes the location. Without it "/layers/0/states/0" would also match an error
        // reported deeper down, such as "/layers/0/states/0/length".
        EXPECT_NE(error.find("Animations/Broken.json " + std::string(c.where) + ":"), std::string::npos)
            << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // A template whose animator names a broken controller fails with that message.
    scratch.write("Prefabs/Figure",
                  R"({"components":[{"type":"Animator","controller":"Animations/Broken"}]})");
    // The broken file still holds the last row's text, and the location expected below is that
    // row's. A row added at the end of the table changes this expectation as well.
    std::string error;
    EXPECT_FALSE(resources::Load("Prefabs/Figure", &error));
    // The message has to carry both places: where the template names the controller, and where the
    // controller itself is wrong.
    EXPECT_NE(error.find("Prefabs/Figure.json at /components/0/controller"), std::string::npos) << error;
    EXPECT_NE(error.find("Animations/Broken.json at /layers/0/anyState/0/exitTime"), std::string::npos)
        << error;
}

TEST(AnimLoad, PosesAreReadByTheirNames) {
    const std::pair<const char*, FigureAction> poses[] = {
        {"Idle", FigureAction::Idle},
        {"IdleRock", FigureAction::IdleRock},
        {"Guard", FigureAction::Guard},
        {"Walk", FigureAction::Walk},
        {"Run", FigureAction::Run},
        {"RunAlt", FigureAction::RunAlt},
        {"Jump", FigureAction::Jump},
        {"Fall", FigureAction::Fall},
        {"Die", FigureAction::Die},
        {"Attack", FigureAction::Attack},
        {"AttackLeft", FigureAction::AttackLeft},
        {"Hit", FigureAction::Hit},
    };
    for (const auto& [name, want] : poses) {
        // One state per layer keeps this valid, because a layer in which only some states name a
        // pose is rejected.
        auto c = parse(R"({"layers":[{"states":[{"name":"A","pose":")" + std::string(name) +
                       R"(","length":1}]}]})");
        EXPECT_EQ(c->layers[0].states[0].pose, want) << name;
    }
    // A layer of no figure names no pose.
    EXPECT_EQ(parse(oneState(true, 0.5f))->layers[0].states[1].pose, FigureAction::None);
}

TEST(AnimLoad, TemplatesCarryControllerAndSpeedIntoCopies) {
    testing_support::ScratchContent scratch;
    // copy_file does not create missing directories, so the target folder has to exist first.
    std::filesystem::create_directories(scratch.dir() / "Animations");
    std::filesystem::copy_file(std::filesystem::path(BRAVADA_CONTENT_DIR) / "Animations/Giant.json",
                               scratch.dir() / "Animations/Giant.json");
    scratch.write("Prefabs/Giant",
                  R"({"components":[{"type":"Animator","controller":"Animations/Giant","speed":0.5}]})");
    World world;
    const GameObject* tpl = resources::Load("Prefabs/Giant");
    ASSERT_TRUE(tpl);
    auto* a = Instantiate(tpl)->GetComponent<Animator>();
    ASSERT_TRUE(a);
    // Compares pointers: the copy shares the loaded controller with everyone else who loads that
    // path and does not get one of its own.
    EXPECT_EQ(a->controller, resources::LoadAsset<AnimatorController>("Animations/Giant"));
    EXPECT_FLOAT_EQ(a->speed, 0.5f);
    world.frame(1.f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo().name(), "Idle");
    // One second at speed 0.5 plays 0.5 s, which is a quarter of an Idle that lasts 2 s. An
    // animator that lost the template's speed would read 0.5.
    EXPECT_DOUBLE_EQ(a->GetCurrentAnimatorStateInfo().normalizedTime, 0.25);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo().poseTime(), 0.25f);
    // Only the instantiated copy is live; the template's own animator must not be stepped along
    // with it.
    EXPECT_EQ(world.animation().liveCount(), 1u);
}

// Ties the content files to the names that code looks up at run time, where a renamed state or
// parameter would otherwise show only as a logged error during play.
TEST(AnimLoad, GameControllersHaveTheNamesTheScriptsUse) {
    struct Need {
        const char* path;
        std::vector<const char*> states;
        std::vector<const char*> parameters;
        std::vector<std::pair<const char*, const char*>> events;  // state, function
    };
    // One row per controller file; an empty list means that nothing of that kind is required. The
    // lists need not be complete, since extra states or parameters in a file are not reported.
    const Need needs[] = {
        {"Animations/Stickman",
         {"Idle", "Idle 0", "Walk0", "Walk1", "Run 0", "Run 1", "Jump", "Fall", "Attack", "Die"},
         {"run", "speed", "jump", "die", "attack", "rock"},
         {}},
        {"Animations/Giant",
         {"Idle", "Attack", "Attack 1"},
         {"attack"},
         {{"Attack", "Punch"}, {"Attack", "Done"}, {"Attack 1", "Punch"}, {"Attack 1", "Done"}}},
        {"Animations/Boy", {"Idle", "Hit"}, {}, {}},
        {"Animations/Pop", {"pop"}, {}, {}},
        {"Animations/Bounce", {"Bounce"}, {}, {}},
        {"Animations/Finger", {"Tap", "Drag", "DragLR", "Release", "SwipeL"}, {}, {}},
        {"Animations/Spike", {"Spike"}, {}, {}},
        {"Animations/Trigger", {"Trigger"}, {}, {}},
        {"Animations/Chest", {"Idle", "Open"}, {}, {{"Idle", "Plop"}}},
        {"Animations/Plop", {"plop"}, {}, {{"plop", "Plop"}}},
        // The track pieces' motions: obstacles loop "Motion", the spike trap springs "Spike".
        {"Animations/Track/Hammer", {"Motion"}, {}, {}},
        {"Animations/Track/Sweeper", {"Motion"}, {}, {}},
        {"Animations/Track/Swing", {"Motion"}, {}, {}},
        {"Animations/Track/Saw", {"Motion"}, {}, {}},
        {"Animations/Track/Schranke", {"Motion"}, {}, {}},
        {"Animations/Track/Spikes", {"Motion"}, {}, {}},
        {"Animations/Track/Move", {"Motion"}, {}, {}},
        {"Animations/Track/SpikeTrap", {"Rest", "Spike"}, {}, {}},
        {"Animations/Track/Gift", {"Idle"}, {}, {}},
        // Scenery: balloons bob in "Bob", restarted part-way by their delayer.
        {"Animations/Scenery/Bob", {"Bob"}, {}, {}},
    };
    std::size_t files = 0;
    const std::filesystem::path root = std::filesystem::path(BRAVADA_CONTENT_DIR);
    for (auto& e : std::filesystem::recursive_directory_iterator(root / "Animations")) {
        if (!e.is_regular_file()) continue;
        ++files;
        // Turns a file into the form the loader takes, relative to the content root, with forward
        // slashes and no extension: "Track/Saw.json" under Animations becomes
        // "Animations/Track/Saw".
        const std::string path =
            std::filesystem::relative(e.path(), root).replace_extension().generic_string();
        loadController(path.c_str());  // every file loads
    }
    // Makes the table complete: a new controller file without a row fails here. Any regular file
    // in the folder counts, whatever its extension.
    EXPECT_EQ(files, std::size(needs));
    for (const Need& n : needs) {
        auto c = loadController(n.path);
        // The failed load is already reported by loadController; skipping the row avoids a null
        // access and lets the other rows run.
        if (!c) continue;
        for (const char* s : n.states)
            EXPECT_GE(c->findState(0, Animator::StringToHash(s)), 0) << n.path << " " << s;
        for (const char* p : n.parameters)
            EXPECT_GE(c->findParameter(Animator::StringToHash(p)), 0) << n.path << " " << p;
        for (const auto& [stateName, function] : n.events) {
            const int i = c->findState(0, Animator::StringToHash(stateName));
            // Fatal, because a negative index cast to size_t below would read far outside the
            // array. It ends the whole test, not just this row.
            ASSERT_GE(i, 0);
            const auto& ev = c->layers[0].states[static_cast<std::size_t>(i)].events;
            // A named copy for the lambda to capture, as structured bindings cannot be captured
            // before C++20.
            const std::string fn = function;
            EXPECT_TRUE(std::any_of(ev.begin(), ev.end(),
                                    [&fn](const AnimationEvent& x) { return x.function == fn; }))
                << n.path << " " << stateName << " " << fn;
        }
    }
}
