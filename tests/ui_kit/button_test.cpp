// The styled button's layout, colours and effects, and the press every tappable element shares.
#include "ui_kit/button.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui_fixture.h"

using namespace StandardAssets;
using platform::Color;
using platform::GameObject;
using platform::Vector2;
using ui_test::UiWorld;

namespace {
// Records what content calls on it.
struct ClickTarget : platform::Behaviour {
    // Static, so a value stays here when a scene goes away and would carry over into the next
    // test. Each test that reads it therefore clears it first.
    static inline std::vector<int> got;
    void Take(int v) { got.push_back(v); }
};
// Registers `Take` by name, because the press tests name it only as text, in the `operation` field
// of an `onClick` entry. The name here and the one in those records must match.
BRAVADA_COMPONENT(ClickTarget, platform::operation("Take", &ClickTarget::Take));

// A button from the shipped template at the canvas centre (screen 360, 640) with `record` merged
// into its button choices.
std::string button(const std::string& name, const std::string& record, const std::string& click = "") {
    // Both `record` and `click` are pasted in as raw JSON members, so they need quoted keys and no
    // comma at the end. For example `"text": "go"` becomes `"button": {"text": "go"}`. With an
    // empty `click` no ButtonClick entry is written and that component keeps what the template
    // gives it.
    return R"({"template": "Prefabs/UI/Button", "name": ")" + name + R"(", "components": [
        {"type": "ButtonScript", "button": {)" +
           record + "}}" + (click.empty() ? "" : R"(, {"type": "ButtonClick", )" + click + "}") + "]}";
}

// Reads one corner only, which is enough where all four corners are expected to be alike. The
// round button test compares the whole vector instead.
float radius(const std::string& path) {
    return UiWorld::at(path)->GetComponent<platform::FreeModifier>()->radius.x;
}
float x(const std::string& path) {
    return UiWorld::at(path)->GetComponent<platform::RectTransform>()->anchoredPosition().x;
}
// Returns a reference into the live component, so changes made through it reach the button on
// screen once its `Init()` runs. It must not be used after the world that owns the component is
// gone.
Button& buttonOf(const std::string& name) {
    return UiWorld::at(name)->GetComponent<ButtonScript>()->button;
}
}  // namespace

// In these cases the front is the background less 15 each way: 320 x 90 gives 305 x 75. The back
// equals the front under inner and mono, but keeps the full width under outer. A left icon sits
// half of 75 in from the front's edge, (305 - 75) / 2 = 115, and a taller button does not move it:
// the 130 high one still has -115. Round and SmallIcon centre the icon at 0.
TEST(StyledButton, LayoutBySizeHeightAndColourDesign) {
    ui_test::DesignGuard guard;
    struct Case {
        const char* record;
        UIColorDesign design;
        Vector2 background, back, front;
        float iconX, gloss;
    } cases[] = {
        // Medium under the outer design: the back is 15 wider than the front.
        {R"("uiButtonSize": "Medium")", UIColorDesign::outer, {320, 90}, {320, 75}, {305, 75}, -115, 205},
        {R"("uiButtonSize": "Medium", "buttonHeight": "biggest")",
         UIColorDesign::inner,
         {320, 130},
         {305, 115},
         {305, 115},
         -115,
         205},
        {R"("uiButtonSize": "Large", "buttonHeight": "big")",
         UIColorDesign::mono,
         {370, 110},
         {355, 95},
         {355, 95},
         -140,
         230},
        {R"("uiButtonSize": "Round", "iconOn": true)",
         UIColorDesign::inner,
         {90, 90},
         {75, 75},
         {75, 75},
         0,
         50},
        {R"("uiButtonSize": "XSmall")", UIColorDesign::inner, {220, 90}, {205, 75}, {205, 75}, -65, 155},
        {R"("uiButtonSize": "SmallIcon", "iconOn": true)",
         UIColorDesign::inner,
         {220, 90},
         {205, 75},
         {205, 75},
         0,
         155},
    };
    for (const auto& c : cases) {
        // Set before the world is built, so that the button lays itself out under this case's
        // design and not the one left by the pass before.
        Config::DesignSettings::uiColorDesign = c.design;
        UiWorld w(button("B", std::string(c.record) + R"(, "uiVFX": "gloss", "text": "go")"));
        ASSERT_TRUE(w.loaded);
        // Adds the case's record to the failure messages below, since the same checks run for
        // every case.
        SCOPED_TRACE(c.record);
        EXPECT_EQ(UiWorld::size("B/Scale/Background"), c.background);
        EXPECT_EQ(UiWorld::size("B/Scale/Back"), c.back);
        EXPECT_EQ(UiWorld::size("B/Scale/Front"), c.front);
        EXPECT_EQ(x("B/Scale/Icon"), c.iconX);
        auto* gloss = UiWorld::at("B/Scale/Front/Gloss")->GetComponent<vfxGloss>();
        // The sweep is symmetric and ends further out than half the front's width in every case:
        // 205 against 152.5 for Medium, 50 against 37.5 for Round. The strip so travels past both
        // edges.
        EXPECT_EQ(gloss->startPos, Vector2(-c.gloss, 0.f));
        EXPECT_EQ(gloss->endPos, Vector2(c.gloss, 0.f));
        EXPECT_TRUE(gloss->startAnimate);
    }
}

// The record asks for `edge` corners and a caption on purpose: the Round size has to win over
// both.
TEST(StyledButton, RoundButtonsAreCirclesWithoutACaption) {
    UiWorld w(button(
        "B",
        R"("uiButtonSize": "Round", "shapeDesign": "edge", "iconOn": true, "uiIcon": "Settings", "text": "x")"));
    ASSERT_TRUE(w.loaded);
    // A radius of 100 is more than half of the 90 wide background, so the corners meet in a
    // circle. The vector holds the same value for all four corners.
    for (const char* layer : {"B/Scale/Background", "B/Scale/Back", "B/Scale/Front", "B/Scale/Icon"})
        EXPECT_EQ(UiWorld::at(layer)->GetComponent<platform::FreeModifier>()->radius,
                  platform::Vector4(100.f))
            << layer;
    EXPECT_FALSE(UiWorld::at("B/Scale/Caption")->activeSelf());
    EXPECT_TRUE(UiWorld::at("B/Scale/Icon")->activeSelf());
    // The choice `Settings` ends up as the sprite name `icon/settings`, so the icon's name in a
    // record is not the sprite's own name.
    EXPECT_EQ(UiWorld::at("B/Scale/Icon/Image")->GetComponent<platform::Image>()->sprite.name,
              "icon/settings");
}

TEST(StyledButton, CornersColoursAndCaptionFollowTheChoices) {
    ui_test::DesignGuard guard;
    // Colour design and outline are both fixed before loading, as the sizes and palette entries
    // below are expected for this pair of settings.
    Config::DesignSettings::uiColorDesign = UIColorDesign::inner;
    Config::DesignSettings::uiOutline = UIDesignOutline::colored;
    // Two buttons go into one world, joined by a comma as entries of the same list: S has an icon
    // and rounded corners, M leaves both at their defaults. They may overlap, because nothing is
    // tapped here.
    UiWorld w(
        button("S", R"("uiButtonSize": "Small", "shapeDesign": "rounded", "uiColor": "red", "iconOn": true,
                            "uiIcon": "Restart", "text": "retry")") +
        ", " + button("M", R"("uiButtonSize": "Medium", "uiColor": "blue", "text": "play")"));
    ASSERT_TRUE(w.loaded);
    // The radii shrink by 5 from layer to layer, 37.5 to 32.5 to 27.5, with back and front sharing
    // one value.
    EXPECT_EQ(radius("S/Scale/Background"), 37.5f);
    EXPECT_EQ(radius("S/Scale/Back"), 32.5f);
    EXPECT_EQ(radius("S/Scale/Front"), 32.5f);
    EXPECT_EQ(radius("S/Scale/Icon"), 27.5f);
    auto* caption = UiWorld::at("S/Scale/Caption")->GetComponent<platform::Text>();
    // The record says `retry`; the caption is put in capitals by the button.
    EXPECT_EQ(caption->text, "RETRY");
    // With an icon the caption makes room for it: 255 - 95 wide, 32.5 to the right.
    EXPECT_EQ(UiWorld::size("S/Scale/Caption"), Vector2(160.f, 75.f));
    EXPECT_EQ(x("S/Scale/Caption"), 32.5f);
    // Without an icon only 30 of the front's width is kept free, 305 - 30 = 275, and the caption
    // stays centred.
    EXPECT_EQ(UiWorld::size("M/Scale/Caption"), Vector2(275.f, 75.f));
    EXPECT_EQ(x("M/Scale/Caption"), 0.f);
    EXPECT_FALSE(UiWorld::at("M/Scale/Icon")->activeSelf());
    const auto& red = Resources::GetColors(UIColors::red);
    // The order of the palette matters: entry 0 paints the background, 1 the back, 2 the front and
    // 3 the plate behind the icon.
    EXPECT_EQ(UiWorld::at("S/Scale/Background")->GetComponent<platform::Image>()->color, red[0]);
    EXPECT_EQ(UiWorld::at("S/Scale/Back")->GetComponent<platform::Image>()->color, red[1]);
    EXPECT_EQ(UiWorld::at("S/Scale/Front")->GetComponent<platform::Image>()->color, red[2]);
    EXPECT_EQ(UiWorld::at("S/Scale/Icon")->GetComponent<platform::Image>()->color, red[3]);

    // A screen recolours a button by changing its choice and building it again.
    Button& s = buttonOf("S");
    s.uiColor = UIColors::grey;
    // With this flag on, the two colours set next replace the palette for the icon: `backColor`
    // goes to its plate and `iconColor` to the image on it. The front still follows `uiColor`,
    // here entry 2 of grey.
    s.setIconColor = true;
    s.backColor = Color(0.2f, 0.3f, 0.4f, 1.f);
    s.iconColor = Color(1.f, 0.f, 0.f, 1.f);
    s.Init();
    EXPECT_EQ(UiWorld::at("S/Scale/Front")->GetComponent<platform::Image>()->color,
              Resources::GetColors(UIColors::grey)[2]);
    EXPECT_EQ(UiWorld::at("S/Scale/Icon")->GetComponent<platform::Image>()->color,
              Color(0.2f, 0.3f, 0.4f, 1.f));
    EXPECT_EQ(UiWorld::at("S/Scale/Icon/Image")->GetComponent<platform::Image>()->color,
              Color(1.f, 0.f, 0.f, 1.f));
}

// G and L each ask for a different effect on a transparent button, and O is an opaque button with
// a glow for comparison.
TEST(StyledButton, TransparentButtonsShowOnlyATranslucentFrontAndNoEffect) {
    UiWorld w(button("G", R"("transparentButton": true, "uiVFX": "gloss")") + ", " +
              button("L", R"("transparentButton": true, "uiVFX": "glow")") + ", " +
              button("O", R"("uiVFX": "glow", "uiColor": "gold")"));
    ASSERT_TRUE(w.loaded);
    for (const char* b : {"G", "L"}) {
        const std::string n = b;
        EXPECT_FALSE(UiWorld::at(n + "/Scale/Background")->activeSelf());
        EXPECT_FALSE(UiWorld::at(n + "/Scale/Back")->activeSelf());
        EXPECT_EQ(UiWorld::at(n + "/Scale/Front")->GetComponent<platform::Image>()->color,
                  Resources::GetTransparentImageColor());
        // Both effects are checked on both buttons, whichever was asked for. The gloss is a child
        // object and is switched by its active state, while the glow is a component on the front
        // itself and is switched by `enabled()`.
        EXPECT_FALSE(UiWorld::at(n + "/Scale/Front/Gloss")->activeSelf());
        EXPECT_FALSE(UiWorld::at(n + "/Scale/Front")->GetComponent<vfxGlow>()->enabled());
    }
    auto* glow = UiWorld::at("O/Scale/Front")->GetComponent<vfxGlow>();
    EXPECT_TRUE(glow->enabled());
    EXPECT_TRUE(glow->startAnimate);
    const auto& gold = Resources::GetColors(UIColors::gold);
    // The glow starts from the front's own palette entry, 2, so it begins at the colour the button
    // normally has, and swings to entry 5.
    EXPECT_EQ(glow->startColor, gold[2]);
    EXPECT_EQ(glow->endColor, gold[5]);
    EXPECT_FALSE(UiWorld::at("O/Scale/Front/Gloss")->activeSelf());
}

TEST(StyledButton, ChildrenForOtherColourDesignsAreHidden) {
    ui_test::DesignGuard guard;
    Config::DesignSettings::uiColorDesign = UIColorDesign::outer;
    // The child named `Scale` is merged with the template's own `Scale` instead of replacing it:
    // `Front` is still found under it below.
    UiWorld w(R"({"template": "Prefabs/UI/Button", "name": "B", "children": [{"name": "Scale", "children": [
        {"name": "ForOuter", "components": [{"type": "ButtonChild", "uiColorDesign": "outer"}]},
        {"name": "ForMono", "components": [{"type": "ButtonChild", "uiColorDesign": "mono"}]}]}]})");
    ASSERT_TRUE(w.loaded);
    EXPECT_TRUE(UiWorld::at("B/Scale/ForOuter")->activeSelf());
    EXPECT_FALSE(UiWorld::at("B/Scale/ForMono")->activeSelf());
    EXPECT_TRUE(UiWorld::at("B/Scale/Front")->activeSelf());  // no marker: left alone
}

TEST(StyledButton, BarsRoundByTheirHeight) {
    ui_test::DesignGuard guard;
    struct Case {
        UIShapeDesign shape;
        // The bar is 44 high, and the corners take a half, a quarter or an eighth of that: 22, 11
        // and 5.5.
        float radius;
    } cases[] = {{UIShapeDesign::round, 22}, {UIShapeDesign::rounded, 11}, {UIShapeDesign::edge, 5.5f}};
    // The loop overwrites this global setting, so its value is kept here and put back after the
    // last case.
    const UIShapeDesign saved = Config::DesignSettings::uiShapeDesign;
    for (const auto& c : cases) {
        Config::DesignSettings::uiShapeDesign = c.shape;
        UiWorld w(
            R"({"name": "Bar", "components": [{"type": "RectTransform", "sizeDelta": [300, 44]}, {"type": "Image"},
            {"type": "UniformModifier", "radius": 3}, {"type": "BarDesign"}]})");
        ASSERT_TRUE(w.loaded);
        // The radius is read after a frame has run. The record's own 3 matches none of the
        // expected values, so the design must have replaced it.
        w.frames(1);
        EXPECT_EQ(UiWorld::at("Bar")->GetComponent<platform::UniformModifier>()->radius, c.radius);
    }
    Config::DesignSettings::uiShapeDesign = saved;
}

TEST(ButtonPress, ATapSquashesCallsTheSceneWithItsArgumentAndSpringsBack) {
    // Drops what an earlier test may have left in the static list, as the checks below compare its
    // whole content.
    ClickTarget::got.clear();
    UiWorld w(
        button(
            "B", R"("text": "go")",
            R"("onClick": [{"target": "Target", "type": "ClickTarget", "operation": "Take", "argument": 7}])"),
        R"({"name": "Target", "components": [{"type": "ClickTarget"}]})");
    ASSERT_TRUE(w.loaded);
    w.frames(1);
    platform::Transform* t = UiWorld::at("B")->transform();
    platform::input_feed::pointerDown({360, 640});
    w.frames(2);  // held: 3 units a second along the line towards 0.875 of the rest size
    // The speed counts along the diagonal of all three axes, so each axis gets only 3 / sqrt(3),
    // about 1.73 a second. At 60 frames a second two frames take off about 0.058, which leaves x
    // near 0.942.
    EXPECT_NEAR(t->localScale().x, 1.f - 3.f * 2.f * ui_test::kFrame / std::sqrt(3.f), 1e-5f);
    // The way down is 0.125 * sqrt(3), about 0.217 units or 0.07 s at that speed, so the squash is
    // long finished and has to stop at 0.875 while the finger stays down.
    w.frames(30);
    EXPECT_FLOAT_EQ(t->localScale().x, 0.875f);
    // Holding calls nothing; the operation runs on release, within the next frame.
    EXPECT_TRUE(ClickTarget::got.empty());
    platform::input_feed::pointerUp({360, 640});
    w.frames(1);
    EXPECT_EQ(ClickTarget::got, std::vector<int>{7});
    w.frames(30);
    EXPECT_EQ(t->localScale(), platform::Vector3(1.f));
    // The flag clears once the rest size is reached again, so the press animation does not keep
    // running.
    EXPECT_FALSE(UiWorld::at("B")->GetComponent<ButtonClick>()->startAnimate);
    EXPECT_EQ(w.pulses(platform::HapticTypes::LightImpact), 1);
}

TEST(ButtonPress, OneTimeElementsCallOnceButStillAnswerEveryPress) {
    ClickTarget::got.clear();
    UiWorld w(
        button(
            "B", R"("text": "go")",
            R"("oneTime": true, "onClick": [{"target": "Target", "type": "ClickTarget", "operation": "Take", "argument": 1}])"),
        R"({"name": "Target", "components": [{"type": "ClickTarget"}]})");
    ASSERT_TRUE(w.loaded);
    w.frames(1);
    for (int i = 0; i < 3; ++i) {
        // The second between taps is longer than the half second limit on medium pulses, so the
        // single medium pulse counted below comes from `oneTime` and not from that limit.
        w.tap({360, 640});
        w.seconds(1.f);
    }
    EXPECT_EQ(ClickTarget::got, std::vector<int>{1});
    // The light pulse answers every press, while the medium one goes with the call and so comes
    // once.
    EXPECT_EQ(w.pulses(platform::HapticTypes::LightImpact), 3);
    EXPECT_EQ(w.pulses(platform::HapticTypes::MediumImpact), 1);
}

TEST(ButtonPress, TheMediumPulseComesAtMostEveryHalfSecond) {
    UiWorld w(button("B", R"("text": "go")"));
    ASSERT_TRUE(w.loaded);
    int clicks = 0;
    // This listener is added from code, where the other press tests name their target in the scene
    // record.
    UiWorld::at("B")->GetComponent<ButtonClick>()->onClick.AddListener([&] { ++clicks; });
    w.frames(1);
    w.tap({360, 640});
    w.seconds(0.2f);
    w.tap({360, 640});  // 0.23 s after the first: no second medium pulse
    EXPECT_EQ(w.pulses(platform::HapticTypes::MediumImpact), 1);
    w.seconds(0.3f);
    // The tap that gave no pulse does not start the wait again: this one comes only about 0.3 s
    // after it, yet it pulses because the last medium pulse is 0.53 s old.
    w.tap({360, 640});  // 0.53 s after the first
    // The limit holds back the pulse only; all three taps still reach the listener.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(w.pulses(platform::HapticTypes::MediumImpact), 2);
}
