/*
 * Checks that calls written in a button's onClick content reach component operations by name, with
 * arguments of the right type, and that a malformed call fails the load with its exact place.
 * Prefab JSON goes into scratch content, is loaded as a template and instantiated, and simulated
 * taps then drive the copy's buttons while a probe component records what arrives. Invoking by
 * name with a delay is held to the same argument rules. Input and delayed calls take effect as
 * frames run, so each check comes after stepping the world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content.h"
#include "engine/input_feed.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "test_support.h"
#include "ui_kit/button.h"

using namespace platform;

namespace {

// Records what its operations were called with.
struct CallProbe : Behaviour {
    // Operation and formatted argument in one string, in order of arrival, so a single comparison
    // covers which calls ran, what they received and their order.
    std::vector<std::string> heard;
    void Ping() { heard.push_back("Ping"); }
    void Count(int n) { heard.push_back("Count " + std::to_string(n)); }
    // std::to_string prints six decimals, so 1.5 is recorded as "Scale 1.500000".
    void Scale(float f) { heard.push_back("Scale " + std::to_string(f)); }
    void Name(const std::string& s) { heard.push_back("Name " + s); }
    // Takes its string by value where Name takes a const reference; both forms must accept a
    // string argument from content.
    void Label(std::string s) { heard.push_back("Label " + s); }
    void Toggle(bool on) { heard.push_back(on ? "Toggle on" : "Toggle off"); }
};
// The strings here are what content writes under "operation" and what the expected error messages
// quote, so renaming one means changing the JSON and the messages too.
BRAVADA_COMPONENT(CallProbe, operation("Ping", &CallProbe::Ping), operation("Count", &CallProbe::Count),
                  operation("Scale", &CallProbe::Scale), operation("Name", &CallProbe::Name),
                  operation("Label", &CallProbe::Label), operation("Toggle", &CallProbe::Toggle));

// A button of 100 x 100 at `x` from the centre whose click runs `calls`.
std::string button(const char* name, int x, const std::string& calls) {
    // `calls` is pasted in unquoted and must itself be a JSON array. ButtonClick has to stay the
    // third component: the load errors below expect it at index 2.
    return R"({"name": ")" + std::string(name) + R"(", "components": [
        {"type": "RectTransform", "sizeDelta": [100, 100], "anchoredPosition": [)" +
           std::to_string(x) + R"(, 0]},
        {"type": "Image"}, {"type": "ButtonClick", "onClick": )" +
           calls + "}]}";
}

// A panel template with a probe at its root and one button whose calls are given.
std::string panelWith(const std::string& calls) {
    // The button is the only child, which gives the /children/0 in the expected error paths. The
    // probe sits on the root, so a call reaches it with the target ".".
    return R"({"name": "Panel", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}, {"type": "CallProbe"}],
               "children": [)" +
           button("Button", 0, calls) + "]}";
}

class Calls : public ::testing::Test {
  protected:
    // Taps are given in screen pixels, so the size is fixed: the centre is at (360, 640).
    void SetUp() override { screen::setSize(720, 1280); }
    // Press and release each get a frame of their own, so the click has been handled by the time
    // this returns.
    void tap(Vector2 at) {
        input_feed::pointerDown(at);
        world.frame(1.f / 60.f);
        input_feed::pointerUp(at);
        world.frame(1.f / 60.f);
    }
    World world;
    testing_support::ScratchContent content;
};

}  // namespace

TEST_F(Calls, ButtonsPassTheirArgumentsToTheirOwnCopysTargets) {
    content.write(
        "Prefabs/Panel",
        R"({"name": "Panel",
        "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}, {"type": "CallProbe"}],
        "children": [)" +
            button("Int", -200,
                   R"([{"target": ".", "type": "CallProbe", "operation": "Count", "argument": 3}])") +
            "," +
            button("Float", 0,
                   R"([{"target": ".", "type": "CallProbe", "operation": "Scale", "argument": 1.5},
                                                   {"target": ".", "type": "CallProbe", "operation": "Toggle", "argument": true}])") +
            "," +
            button("String", 200,
                   R"([{"target": ".", "type": "CallProbe", "operation": "Name", "argument": "win"},
                                                   {"target": ".", "type": "CallProbe", "operation": "Label", "argument": "lose"},
                                                   {"target": ".", "type": "CallProbe", "operation": "Ping"}])") +
            "]}");
    std::string error;
    const GameObject* panel = resources::Load("Prefabs/Panel", &error);
    ASSERT_NE(panel, nullptr) << error;
    GameObject* copy = Instantiate(panel);
    world.frame(1.f / 60.f);
    // Centre x 360 plus the buttons' offsets of -200, 0 and 200 gives 160, 360 and 560.
    tap({160, 640});
    tap({360, 640});
    tap({560, 640});
    EXPECT_EQ(copy->GetComponent<CallProbe>()->heard,
              (std::vector<std::string>{"Count 3", "Scale 1.500000", "Toggle on", "Name win", "Label lose",
                                        "Ping"}));
    // The JSON was loaded into the template, so a call still aimed there after instantiating would
    // be recorded on the template's probe instead.
    EXPECT_TRUE(panel->GetComponent<CallProbe>()->heard.empty()) << "the copy's calls target the copy";

    // Code listeners run after the content calls; a target destroyed since is skipped with an error.
    auto* click = copy->transform()->Find("Int")->gameObject()->GetComponent<StandardAssets::ButtonClick>();
    // The lambda holds a plain pointer to the copy, which therefore has to outlive the listener.
    click->onClick.AddListener([copy] { copy->GetComponent<CallProbe>()->heard.push_back("listener"); });
    copy->GetComponent<CallProbe>()->heard.clear();
    tap({160, 640});
    EXPECT_EQ(copy->GetComponent<CallProbe>()->heard, (std::vector<std::string>{"Count 3", "listener"}));
    // Clearing the pointer by hand puts the call in the state of one whose target is gone, without
    // destroying the probe.
    click->onClick.calls[0].target = nullptr;
    testing_support::LogCapture log;
    tap({160, 640});
    EXPECT_TRUE(log.contains("CallProbe.Count has no target"));
}

TEST_F(Calls, AnUnknownOperationOrAMisfitArgumentFailsTheLoadAtItsPlace) {
    struct Case {
        const char* call;
        // Path below the ButtonClick component. A bad value is reported at its own key; a missing
        // one has no place of its own, so the call itself, /onClick/0, is named.
        const char* where;
        const char* says;
    };
    // Arguments are not converted: Scale refuses the string "1.5" and Count the number 1.5. The
    // target "Button" does exist, but the probe is on the root, so that case fails on the
    // component and "Nowhere" on the path.
    const Case cases[] = {
        {R"({"target": ".", "type": "CallProbe", "operation": "Pong"})", "/onClick/0/operation",
         "\"CallProbe\" has no operation \"Pong\""},
        {R"({"target": ".", "type": "NoSuchType", "operation": "Ping"})", "/onClick/0/type",
         "unknown component type \"NoSuchType\""},
        {R"({"target": ".", "type": "CallProbe", "operation": "Scale", "argument": "1.5"})",
         "/onClick/0/argument", "CallProbe.Scale takes a number (float), not the string \"1.5\""},
        {R"({"target": ".", "type": "CallProbe", "operation": "Count", "argument": 1.5})",
         "/onClick/0/argument", "CallProbe.Count takes a whole number (int), not the number 1.5"},
        {R"({"target": ".", "type": "CallProbe", "operation": "Ping", "argument": 0})", "/onClick/0/argument",
         "CallProbe.Ping takes no argument, not the number 0"},
        {R"({"target": ".", "type": "CallProbe", "operation": "Scale"})", "/onClick/0",
         "CallProbe.Scale takes a number (float), but no argument is given"},
        {R"({"target": ".", "type": "CallProbe", "operation": "Toggle", "argument": "yes"})",
         "/onClick/0/argument", "takes true or false (bool), not the string \"yes\""},
        {R"({"target": ".", "type": "CallProbe", "operation": "Name", "argument": {"x": 1}})",
         "/onClick/0/argument", "expected an argument"},
        {R"({"target": "Button", "type": "CallProbe", "operation": "Ping"})", "/onClick/0/target",
         "\"Button\" has no component of the referenced type"},
        {R"({"target": "Nowhere", "type": "CallProbe", "operation": "Ping"})", "/onClick/0/target",
         "no object at \"Nowhere\""},
        {R"({"type": "CallProbe", "operation": "Ping"})", "/onClick/0", "a call needs a \"target\""},
        {R"({"target": ".", "type": "CallProbe", "operation": "Ping", "arg": 1})", "/onClick/0/arg",
         "unknown key \"arg\""},
    };
    for (const Case& c : cases) {
        content.write("Prefabs/Broken", panelWith(std::string("[") + c.call + "]"));
        // Each pass rewrites the same prefab path, so the cache is emptied to make the load read
        // the new text.
        content::clearCache();
        std::string error;
        EXPECT_EQ(resources::Load("Prefabs/Broken", &error), nullptr) << c.call;
        // The closing colon pins the end of the path: without it, an expected /onClick/0 would
        // also match an error reported at /onClick/0/argument.
        EXPECT_NE(error.find("Prefabs/Broken.json at /children/0/components/2" + std::string(c.where) + ":"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST_F(Calls, InvokeByNameGoesThroughTheSameOperationsAndRefusesWhatNeedsAnArgument) {
    auto* probe = CreateGameObject("Probe")->AddComponent<CallProbe>();
    world.frame(1.f / 60.f);
    testing_support::LogCapture log;
    // 0.05 s is three frames of 1/60 s; the six frames run below leave room for rounding.
    probe->Invoke("Ping", 0.05f);
    probe->Invoke("Scale", 0.05f);  // needs a float: nothing is scheduled
    probe->Invoke("Pong", 0.05f);
    // Ping is still waiting here, as no frame has run since it was scheduled.
    EXPECT_TRUE(probe->IsInvoking());
    EXPECT_TRUE(
        log.contains("cannot invoke CallProbe.Scale: it takes a number (float), but no argument is given"));
    EXPECT_TRUE(log.contains("\"Probe\" has no operation \"Pong\""));
    for (int i = 0; i < 6; ++i) world.frame(1.f / 60.f);
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"Ping"}));
    // Ping fires once and leaves nothing pending, which also shows that neither refused call was
    // queued.
    EXPECT_FALSE(probe->IsInvoking());
}
