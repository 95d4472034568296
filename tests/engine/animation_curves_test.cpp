/*
 * Checks how an Animator samples the curves of its states and writes them to transforms, canvas
 * groups and images, and how bad curves are reported. The fixture tests parse a controller from
 * JSON text, give it to an animator and step a world in frames of 1/8 s, so that poses can be
 * compared with values worked by hand. The loading test writes broken files to a scratch folder
 * and looks for the file, the location and the reason in the error. It rewrites the same asset
 * names, so the content cache is cleared before each load. The last test plays controllers from
 * the game's own content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/animation/animator_controller_loader.h"
#include "engine/content.h"
#include "engine/world.h"
#include "platform/animation.h"
#include "platform/canvas.h"
#include "platform/resources.h"
#include "test_support.h"

using namespace platform;

namespace {

// Builds a controller straight from text, without the content folder or its cache. The file name
// is only a label, as no such file is read.
std::shared_ptr<AnimatorController> parse(const std::string& json) {
    return animation::parseController(nlohmann::json::parse(json), "test/Curves.json");
}

// Frames of 1/8 s: a one-second state's normalised time is exactly frames / 8.
constexpr float kFrame = 0.125f;

// Gives each test a new world with one object and its animator. The controller is left to the
// test, which can place the object and add children first.
class Curves : public ::testing::Test {
  protected:
    void SetUp() override {
        object = CreateGameObject("Trap");
        animator = object->AddComponent<Animator>();
    }
    // Built before SetUp runs, which matters because CreateGameObject is not told which world to
    // use.
    World world;
    GameObject* object = nullptr;
    Animator* animator = nullptr;
};

}  // namespace

TEST_F(Curves, PositionCurveHitsItsKeysAndInterpolatesBetweenThem) {
    // x rises to a peak and falls back; y climbs at two rates. Expected values are worked by hand:
    // smooth tangents are flat at the ends and at x's peak, and 3 (the slope through the neighbours)
    // for y at the middle key.
    struct Sample {
        // A worked sample, frame 1 at time 0.125, a quarter of the way to the key at 0.5. Linear
        // gives x = 2 * 0.25 = 0.5. Smooth eases by 3 * 0.25^2 - 2 * 0.25^3 = 0.15625, so x =
        // 0.3125. For y the slope of 3 at the middle key takes off 0.0703125, which leaves
        // 0.0859375.
        int frame;
        float linearX, linearY, smoothX, smoothY;
    };
    const Sample samples[] = {
        {1, 0.5f, 0.25f, 0.3125f, 0.0859375f},
        {2, 1.f, 0.5f, 1.f, 0.3125f},
        {4, 2.f, 1.f, 2.f, 1.f},  // a key
        {5, 1.5f, 1.5f, 1.6875f, 1.5234375f},
        {6, 1.f, 2.f, 1.f, 2.1875f},
        {8, 0.f, 3.f, 0.f, 3.f},  // the last key
        {9, 0.f, 3.f, 0.f, 3.f},  // a clip that holds
    };
    for (const char* mode : {"linear", "smooth"}) {
        const bool smooth = std::string(mode) == "smooth";
        // Giving the animator another controller starts its state from the beginning, which is why
        // the frame count restarts with it. All keys hold z at 5, so neither mode may move it.
        animator->controller = parse(R"({"layers":[{"states":[{"name":"Spike","length":1,"curves":[
            {"property":"position","interpolation":")" +
                                     std::string(mode) + R"(",
             "keys":[[0,[0,0,5]],[0.5,[2,1,5]],[1,[0,3,5]]]}]}]}]})");
        int frame = 0;
        for (const Sample& s : samples) {
            // Only the frames missing since the last sample are run, so one playthrough serves the
            // whole table.
            for (; frame < s.frame; ++frame) world.frame(kFrame);
            const Vector3 p = object->transform()->localPosition();
            EXPECT_FLOAT_EQ(p.x, smooth ? s.smoothX : s.linearX) << mode << " frame " << s.frame;
            EXPECT_FLOAT_EQ(p.y, smooth ? s.smoothY : s.linearY) << mode << " frame " << s.frame;
            EXPECT_FLOAT_EQ(p.z, 5.f);
        }
    }
}

TEST_F(Curves, CrossFadeBlendsTheTwoStatesAndLandsWhereTheFadeBegan) {
    // A drives position and scale, B position and the panel's alpha; the fade takes half a second.
    GameObject* panel = CreateGameObject("Panel", object->transform());
    auto* group = panel->AddComponent<CanvasGroup>();
    animator->controller = parse(R"({"parameters":[{"name":"go","type":"trigger"}],"layers":[{"states":[
        {"name":"A","length":1,"loop":true,"transitions":[{"to":"B","when":[{"parameter":"go"}],"duration":0.5}],
         "curves":[{"property":"position","keys":[[0,[2,0,0]]]},
                   {"property":"scale","keys":[[0,[1,1,1]],[1,[3,3,3]]]}]},
        {"name":"B","length":1,"loop":true,
         "curves":[{"property":"position","keys":[[0,[10,0,0]]]},
                   {"target":"Panel","property":"CanvasGroup.alpha","keys":[[0,0]]}]}]}]})");
    Transform* t = object->transform();
    // Two frames bring A to 0.25, where its scale curve from 1 to 3 gives 1.5. That is the value
    // the fade has to return to.
    world.frame(kFrame);
    world.frame(kFrame);
    ASSERT_FLOAT_EQ(t->localScale().x, 1.5f);
    ASSERT_FLOAT_EQ(group->alpha, 1.f);  // no curve of A drives it
    animator->SetTrigger("go");
    // The fade lasts four frames, so each adds 0.25 to the weight. At the first step x is 2 + (10
    // - 2) * 0.25 = 4. The alpha, which A does not drive, goes from its own 1 towards B's 0 and is
    // 0.75. The scale is 1.75 drawn a quarter of the way back to 1.5, which is 1.6875.
    struct Step {
        float weight, x, scale, alpha;
    };
    // Scale: A's curve (at 0.375, 0.5, 0.625) fading to the 1.5 it had when the fade began.
    const Step steps[] = {
        {0.25f, 4.f, 1.75f + (1.5f - 1.75f) * 0.25f, 0.75f},
        {0.5f, 6.f, 2.f + (1.5f - 2.f) * 0.5f, 0.5f},
        {0.75f, 8.f, 2.25f + (1.5f - 2.25f) * 0.75f, 0.25f},
    };
    for (const Step& s : steps) {
        world.frame(kFrame);
        ASSERT_FLOAT_EQ(animator->transitionWeight(), s.weight);
        EXPECT_FLOAT_EQ(t->localPosition().x, s.x) << s.weight;
        EXPECT_FLOAT_EQ(t->localScale().x, s.scale) << s.weight;
        EXPECT_FLOAT_EQ(group->alpha, s.alpha) << s.weight;
    }
    // The fourth frame completes the fade. B has no scale curve, so the scale rests on the 1.5
    // from before the fade and not on what A's curve has reached by now.
    world.frame(kFrame);
    ASSERT_FALSE(animator->IsInTransition());
    EXPECT_FLOAT_EQ(t->localPosition().x, 10.f);
    EXPECT_FLOAT_EQ(t->localScale().x, 1.5f);
    EXPECT_FLOAT_EQ(group->alpha, 0.f);
    // Nothing of B drives the scale any more: a script's value stays.
    t->setLocalScale(Vector3(7.f));
    world.frame(kFrame);
    EXPECT_FLOAT_EQ(t->localScale().x, 7.f);
}

TEST_F(Curves, AlphaCurvesFadeAGroupAndARelativeImageBelowTheAnimator) {
    GameObject* panel = CreateGameObject("Panel", object->transform());
    auto* group = panel->AddComponent<CanvasGroup>();
    GameObject* icon = CreateGameObject("Icon", panel->transform());
    auto* image = icon->AddComponent<Image>();
    // An alpha other than 1 shows whether the relative curve scales the image's own value or
    // replaces it.
    image->color = Color(1.f, 0.5f, 0.25f, 0.8f);
    animator->controller = parse(R"({"layers":[{"states":[{"name":"Show","length":1,"curves":[
        {"target":"Panel","property":"CanvasGroup.alpha","keys":[[0,0],[1,1]]},
        {"target":"Panel/Icon","property":"Image.alpha","relative":true,"keys":[[0,1],[1,0.5]]}]}]}]})");
    // The group's curve is absolute and equals the time. The image's runs from 1 to 0.5 and
    // multiplies the 0.8 it was given: at 0.125 that is 0.8 * 0.9375 = 0.75.
    const float expected[][2] = {{0.125f, 0.8f * 0.9375f}, {0.25f, 0.8f * 0.875f}, {0.5f, 0.8f * 0.75f}};
    int frame = 0;
    for (const auto& e : expected) {
        // The times are multiples of 1/8, so the division is exact and the cast loses nothing:
        // 0.25 is two frames.
        for (; frame < static_cast<int>(e[0] / kFrame); ++frame) world.frame(kFrame);
        EXPECT_FLOAT_EQ(group->alpha, e[0]);
        EXPECT_FLOAT_EQ(image->color.a, e[1]);
        EXPECT_EQ(image->color.r, 1.f);  // only the alpha is driven
    }
}

TEST_F(Curves, ADisabledAnimatorWritesNothingAndRelativeCurvesOffsetThePlacedPose) {
    animator->controller = parse(R"({"layers":[{"states":[{"name":"Spike","length":1,"loop":true,"curves":[
        {"property":"position","relative":true,"keys":[[0,[0,0,0]],[1,[0,8,0]]]},
        {"property":"rotation","relative":true,"keys":[[0,[0,0,0]],[1,[0,80,0]]]}]}]}]})");
    // Set before the first frame, so that the relative curves take this pose as their base.
    object->transform()->setLocalPosition(Vector3(3.f, 1.f, 0.f));  // a spawner placed it
    object->transform()->setLocalScale(Vector3(2.f));               // no curve drives the scale
    world.frame(kFrame);
    world.frame(kFrame);
    // After two frames the time is 0.25. The position curve adds 8 * 0.25 = 2 to the placed y of 1
    // and leaves x alone, and the rotation curve gives 80 * 0.25 = 20 degrees.
    EXPECT_FLOAT_EQ(object->transform()->localPosition().x, 3.f);
    EXPECT_FLOAT_EQ(object->transform()->localPosition().y, 1.f + 2.f);
    EXPECT_NEAR(object->transform()->localEulerAngles().y, 20.f, 1e-3f);
    EXPECT_FLOAT_EQ(object->transform()->localScale().x, 2.f);
    // Two ways to stop an animator, first by disabling the component and then by deactivating its
    // object. Both have to behave alike.
    for (bool deactivate : {false, true}) {
        if (deactivate)
            object->SetActive(false);
        else
            animator->setEnabled(false);
        // Moved while the animator is stopped. The four frames that follow may neither overwrite
        // this nor advance the state's time.
        object->transform()->setLocalPosition(Vector3(-1.f));
        for (int i = 0; i < 4; ++i) world.frame(kFrame);
        EXPECT_EQ(object->transform()->localPosition(), Vector3(-1.f)) << deactivate;
        EXPECT_DOUBLE_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.25);
        object->SetActive(true);
        animator->setEnabled(true);
        // One frame more takes the time to 0.375, and y is 1 + 8 * 0.375 = 4. The base is still
        // the pose first placed, not the -1 set while it was stopped.
        world.frame(kFrame);
        EXPECT_FLOAT_EQ(object->transform()->localPosition().y, 1.f + 3.f) << deactivate;  // on from 0.25
        // Back to 0.25, so that the second pass starts from the same time as the first and its
        // check of the stopped time holds.
        animator->Play("Spike", 0, 0.25f);
        world.frame(0.f);  // no time passes, the pose is still written
        EXPECT_FLOAT_EQ(object->transform()->localPosition().y, 1.f + 2.f) << deactivate;
    }
}

TEST(CurvesLoad, BadCurvesAndMissingTargetsNameTheFileAndTheLocation) {
    // Holds one faulty curve, the end of the location that the error must give, and a piece of its
    // reason.
    struct Case {
        const char* curve;
        const char* where;
        const char* says;
    };
    const Case cases[] = {
        {R"({"property":"wobble","keys":[[0,1]]})", "/curves/0/property", "no property"},
        {R"({"property":"Nope.alpha","keys":[[0,1]]})", "/curves/0/property", "unknown component type"},
        {R"({"property":"CanvasGroup.beta","keys":[[0,1]]})", "/curves/0/property", "no animatable float"},
        {R"({"property":"position","keys":[]})", "/curves/0/keys", "at least one key"},
        {R"({"property":"position","keys":[[0,[0,0,0]],[0,[1,1,1]]]})", "/curves/0/keys/1/0", "increase"},
        {R"({"property":"position","keys":[[1.5,[0,0,0]]]})", "/curves/0/keys/0/0", "from 0 to 1"},
        {R"({"property":"scale","keys":[[0,1]]})", "/curves/0/keys/0/1", "[x, y, z]"},
        {R"({"property":"CanvasGroup.alpha","keys":[[0,[1,1,1]]]})", "/curves/0/keys/0/1",
         "expected a number"},
        {R"({"property":"position","interpolation":"cubic","keys":[[0,[0,0,0]]]})", "/curves/0/interpolation",
         "\"linear\" or \"smooth\""},
        {R"({"target":"/Blade","property":"position","keys":[[0,[0,0,0]]]})", "/curves/0/target", "path"},
    };
    testing_support::ScratchContent scratch;
    for (const Case& c : cases) {
        // The curve is always the first of the first state in the first layer, so the locations
        // share the prefix /layers/0/states/0.
        scratch.write("Animations/Broken", R"({"layers":[{"states":[{"name":"A","length":1,"curves":[)" +
                                               std::string(c.curve) + "]}]}]}");
        // Each case writes the same asset name, so without this an earlier result could be
        // returned.
        content::clearCache();
        std::string error;
        EXPECT_FALSE(resources::loadAssetErased(typeid(AnimatorController), "Animations/Broken", &error));
        // The colon at the end makes the location exact: /keys/0 would not pass for /keys/0/1.
        EXPECT_NE(error.find("Animations/Broken.json at /layers/0/states/0" + std::string(c.where) + ":"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }

    // Targets are checked where an animator is placed: a missing child, a child without the component.
    scratch.write("Animations/Trap", R"({"layers":[{"states":[{"name":"Spike","length":1,"curves":[
        {"target":"Blade","property":"position","keys":[[0,[0,1,0]]]},
        {"target":"Blade","property":"CanvasGroup.alpha","keys":[[0,1]]}]}]}]})");
    // The first prefab misspells the child, so the target of curve 0 can't be found. The second
    // has the child but not the CanvasGroup, so curve 0 resolves and curve 1 is the one reported.
    struct Prefab {
        const char* json;
        const char* where;
        const char* says;
    };
    const Prefab prefabs[] = {
        {R"({"components":[{"type":"Animator","controller":"Animations/Trap"}],"children":[{"name":"Blad"}]})",
         "Animations/Trap.json at /layers/0/states/0/curves/0/target",
         "no object \"Blade\" below the animator's object"},
        {R"({"components":[{"type":"Animator","controller":"Animations/Trap"}],"children":[{"name":"Blade"}]})",
         "Animations/Trap.json at /layers/0/states/0/curves/1/property", "\"Blade\" has no component"},
    };
    for (const Prefab& p : prefabs) {
        scratch.write("Prefabs/Trap", p.json);
        content::clearCache();
        std::string error;
        EXPECT_FALSE(resources::Load("Prefabs/Trap", &error));
        EXPECT_NE(error.find(p.where), std::string::npos) << error;
        EXPECT_NE(error.find(p.says), std::string::npos) << error;
        // The message has to name the prefab as well as the controller, because the fault lies in
        // how the two fit together.
        EXPECT_NE(error.find("Prefabs/Trap.json"), std::string::npos) << error;
    }

    // Given at run time, the controller's missing target is reported once and its curve skipped.
    World world;
    testing_support::LogCapture log;
    GameObject* g = CreateGameObject("Trap");
    GameObject* blade = CreateGameObject("Blade", g->transform());
    auto* a = g->AddComponent<Animator>();
    // Loading the controller by itself succeeds, as its targets can only be looked up below a
    // particular object. Here that object has a Blade without a CanvasGroup.
    a->controller = resources::LoadAsset<AnimatorController>("Animations/Trap");
    ASSERT_TRUE(a->controller);
    for (int i = 0; i < 3; ++i) world.frame(kFrame);
    // Rebinding must not bring a second report of the same missing component.
    a->Rebind();
    world.frame(kFrame);
    EXPECT_FLOAT_EQ(blade->transform()->localPosition().y, 1.f);  // the curve that resolves plays
    int reports = 0;
    // Each log line that mentions the curve's location adds one, so the count would also show a
    // report repeated every frame.
    for (const auto& line : log.lines) reports += line.second.find("curves/1/property") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST(CurvesLoad, GameControllersMoveWhatTheyPlay) {
    // Plays one state for a given time and says where its target should then be. The placed values
    // differ from zero where the curve should build on them: Spike rises by 0.6 from -0.5 to 0.1
    // and keeps x and z, and Bounce at 0.105 s has scaled 2 by 1.25.
    struct Motion {
        const char* controller;
        const char* state;
        const char* target;  // "" for the animator's object
        Vector3 placed;      // the object's local position, rotation or scale before playing
        AnimatedProperty property;
        float seconds;
        Vector3 expected;  // position, Euler degrees or scale then
    };
    const Motion motions[] = {
        {"Animations/Spike",
         "Spike",
         "",
         {4.f, -0.5f, 20.f},
         AnimatedProperty::Position,
         1.f,
         {4.f, 0.1f, 20.f}},
        {"Animations/Bounce",
         "Bounce",
         "",
         {2.f, 2.f, 2.f},
         AnimatedProperty::Scale,
         0.105f,
         {2.5f, 2.5f, 2.5f}},
        {"Animations/Pop", "pop", "", {1.f, 1.f, 1.f}, AnimatedProperty::Scale, 0.f, {0.f, 0.f, 0.f}},
        {"Animations/Finger",
         "DragLR",
         "",
         {0.f, -300.f, 0.f},
         AnimatedProperty::Position,
         0.64f,
         {-140.f, -300.f, 0.f}},
        {"Animations/Chest",
         "Open",
         "Lid",
         {0.f, 0.f, 0.f},
         AnimatedProperty::Rotation,
         2.f,
         {-105.f, 0.f, 0.f}},
    };
    for (const Motion& m : motions) {
        World world;
        GameObject* g = CreateGameObject("Prop");
        // An empty name means the animator's own object. Otherwise a child of that name is made
        // before the controller is assigned, so that the curve finds its target.
        Transform* t = *m.target ? CreateGameObject(m.target, g->transform())->transform() : g->transform();
        // Only position and scale are placed. A rotating target keeps the rotation it was created
        // with.
        if (m.property == AnimatedProperty::Position) t->setLocalPosition(m.placed);
        if (m.property == AnimatedProperty::Scale) t->setLocalScale(m.placed);
        auto* a = g->AddComponent<Animator>();
        a->controller = resources::LoadAsset<AnimatorController>(m.controller);
        ASSERT_TRUE(a->controller) << m.controller;
        world.frame(0.f);  // placed before the first sample
        a->Play(m.state);
        // The whole time passes in a single frame, so the pose has to follow from the elapsed time
        // and not from the number of steps.
        world.frame(m.seconds);
        if (m.property == AnimatedProperty::Rotation) {  // Euler angles have more than one spelling
            // Compared as quaternions: q and -q are the same rotation, so the absolute dot product
            // is 1 when the two agree, whichever sign each has.
            EXPECT_NEAR(std::abs(glm::dot(t->localRotation(), math::Euler(m.expected))), 1.f, 1e-5f)
                << m.controller;
            continue;
        }
        const Vector3 got = m.property == AnimatedProperty::Position ? t->localPosition() : t->localScale();
        // Each axis is checked, so one that the curve should leave alone has to keep its placed
        // value.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], m.expected[k], 1e-3f) << m.controller << " " << k;
    }
}
