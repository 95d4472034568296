// The background gradient, the glow's colour pulse, the gloss sweep and the speech bubble.
#include "ui_kit/effects.h"

#include <gtest/gtest.h>

#include "ui_fixture.h"

using namespace StandardAssets;
using platform::Color;
using ui_test::UiWorld;

namespace {
// Straight blend of each channel, alpha included: t = 0 gives `a`, t = 1 gives `b`. It works out
// the expected rows without using the gradient's own code.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// The margin is far finer than one step of an 8-bit channel, about 0.004, so rows blended to
// values such as 0.5 must come back from the texture unrounded. `what` names the row in a failure.
void expectColor(const Color& got, const Color& want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-5f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-5f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-5f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-5f) << what;
}
// Sky turns the table off and gives its own two colours, so its rows can be worked out by hand.
// Orange names a table entry instead and is used only to check those colours.
const char* kGradient = R"({"name": "Sky", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
    "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "RawImage"},
    {"type": "UIGradient", "sky": false, "colorTop": [0, 0, 1, 1], "colorBottom": [1, 0.5, 0, 1]}]},
    {"name": "Orange", "components": [{"type": "RectTransform"}, {"type": "RawImage"},
    {"type": "UIGradient", "skyColor": "orange", "qualitySize": 4}]})";
}  // namespace

TEST(Gradient, RowsForThirdsAndLinearLayouts) {
    UiWorld w(kGradient);
    ASSERT_TRUE(w.loaded);
    // Set after loading but before the first frame, which is when the texture for this layout has
    // to be there.
    Config::DesignSettings::backgroundColor = BackgroundColor::drittel;
    w.frames(1);
    auto* g = UiWorld::at("Sky")->GetComponent<UIGradient>();
    const Color top(0, 0, 1, 1), bottom(1, 0.5f, 0, 1);
    const auto* tex = g->backgroundTexture.get();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(UiWorld::at("Sky")->GetComponent<platform::RawImage>()->texture.get(), tex);
    ASSERT_EQ(tex->width(), 1);
    ASSERT_EQ(tex->height(), 60);
    EXPECT_EQ(tex->wrapMode, platform::TextureWrapMode::Clamp);
    // The 60 rows are three bands of 20. Rows 0 to 39 are plain, and the blend starts at row 40
    // with t = (40 - 40) / 20 = 0, so that row still has the bottom colour.
    for (int y : {0, 20, 39, 40}) expectColor(tex->GetPixel(0, y), bottom, "plain lower two thirds");
    expectColor(tex->GetPixel(0, 50), mix(bottom, top, 10.f / 20.f), "row 50");
    // The last row gets t = (59 - 40) / 20 = 0.95, so no row ever shows the pure top colour.
    expectColor(tex->GetPixel(0, 59), mix(bottom, top, 19.f / 20.f), "top row");
    // The background must not catch touches meant for other elements.
    EXPECT_FALSE(UiWorld::at("Sky")->GetComponent<platform::RawImage>()->raycastTarget);

    Config::DesignSettings::backgroundColor = BackgroundColor::linear;
    // The setting alone is not enough here; `Refresh()` rebuilds the rows. From now on the texture
    // is fetched through `g` again, as `tex` points at the one read before the refresh.
    g->Refresh();
    ASSERT_EQ(g->backgroundTexture->height(), 20);
    expectColor(g->backgroundTexture->GetPixel(0, 0), bottom, "linear bottom");
    // In the linear layout the blend covers all 20 rows, so row 5 has t = 5 / 20 = 0.25.
    expectColor(g->backgroundTexture->GetPixel(0, 5), mix(bottom, top, 0.25f), "linear row 5");
    // The sky table sets the colours of the second one.
    auto* o = UiWorld::at("Orange")->GetComponent<UIGradient>();
    // 25 degrees, 0.875, 1 is #FF7D20; 50 degrees, 0.375, 1 is #FFEF9F.
    EXPECT_NEAR(o->colorTop.g, 125.f / 255.f, 1.f / 255.f);
    // Blue is what the saturation leaves over: 1 - 0.875 = 0.125, or about 32 of 255. One step of
    // 255 is allowed for rounding.
    EXPECT_NEAR(o->colorTop.b, 32.f / 255.f, 1.f / 255.f);
    // Green at 50 degrees is 1 - 0.375 * (1 - 50 / 60) = 0.9375, or about 239 of 255.
    EXPECT_NEAR(o->colorBottom.g, 239.f / 255.f, 1.f / 255.f);
    EXPECT_NEAR(o->colorBottom.b, 159.f / 255.f, 1.f / 255.f);
}

TEST(Glow, ReachesBothColoursExactlyAndRepeats) {
    UiWorld w(R"({"name": "G", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "vfxGlow", "startAnimate": true, "startColor": [1, 0, 0, 1], "endColor": [0, 1, 0, 0.5]}]})");
    ASSERT_TRUE(w.loaded);
    auto* img = UiWorld::at("G")->GetComponent<platform::Image>();
    int ups = 0, downs = 0;
    // Six seconds at 60 frames a second give about three swings each way, so asking for two of
    // each leaves room for where the first one starts.
    for (int i = 0; i < 60 * 6; ++i) {
        w.frames(1);
        // Compared with exact equality on purpose: a pulse that stepped past the end colour, or
        // turned just short of it, would never be counted.
        if (img->color == Color(0, 1, 0, 0.5f)) ++ups;
        if (img->color == Color(1, 0, 0, 1)) ++downs;
    }
    // Each end is held exactly for a frame on every swing (about 1 s each way).
    EXPECT_GE(ups, 2);
    EXPECT_GE(downs, 2);
}

TEST(Gloss, SweepsAcrossOnRealTimeAndStartsAgain) {
    UiWorld w(
        R"({"name": "S", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "vfxGloss"}]})");
    ASSERT_TRUE(w.loaded);
    w.frames(1);
    auto* g = UiWorld::at("S")->GetComponent<vfxGloss>();
    // Sets the sweep's reach to 100 either side, the range the loop below checks on every frame.
    g->SetStart(100.f);
    g->startAnimate = true;
    // Game time stands still from here, so the strip can only move if it runs on real time.
    platform::Time::setTimeScale(0.f);
    auto* rt = UiWorld::at("S")->GetComponent<platform::RectTransform>();
    float maxX = -1000.f;
    bool restarted = false;
    for (int i = 0; i < 60 * 8; ++i) {
        const float before = rt->anchoredPosition().x;
        w.frames(1);
        const float x = rt->anchoredPosition().x;
        maxX = std::max(maxX, x);
        // The strip moves to the right, so a drop of more than 50 within one frame means it jumped
        // back to begin again.
        if (x < before - 50.f) restarted = true;
        EXPECT_GE(x, -100.f);
        EXPECT_LE(x, 100.f);
    }
    EXPECT_GT(maxX, 99.f);
    EXPECT_TRUE(restarted);
}

namespace {
// `objSpeech` and `cg` name the same object: it is switched on and off as a whole and faded
// through its group. It starts inactive, so only `SetSpeech()` can bring it up.
const char* kBubble = R"({"name": "Holder", "components": [{"type": "RectTransform"},
    {"type": "IconEffect", "objSpeech": "Canvas/Holder/Bubble", "icon": "Canvas/Holder/Bubble/Icon",
     "cg": "Canvas/Holder/Bubble", "spr": ["heart", "star", "crown"]}],
    "children": [{"name": "Bubble", "active": false, "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"}],
      "children": [{"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]})";
}

TEST(SpeechBubble, ShowsASecondAfterTheLastCallThenFadesInHalfASecond) {
    UiWorld w(kBubble);
    ASSERT_TRUE(w.loaded);
    auto* e = UiWorld::at("Holder")->GetComponent<IconEffect>();
    platform::GameObject* bubble = UiWorld::at("Holder/Bubble");
    auto* icon = UiWorld::at("Holder/Bubble/Icon")->GetComponent<platform::Image>();
    auto* cg = bubble->GetComponent<platform::CanvasGroup>();
    e->SetSpeech();
    EXPECT_TRUE(bubble->activeSelf());
    // Which of the three sprites comes up is not fixed, so the test accepts any of them and
    // remembers it for the second call.
    const std::string first = icon->sprite.name;
    EXPECT_TRUE(first == "heart" || first == "star" || first == "crown") << first;
    w.seconds(0.6f);
    e->SetSpeech();  // again while showing: same icon, the second starts over
    EXPECT_EQ(icon->sprite.name, first);
    // If the second call had not restarted the wait, the fade would have begun 0.4 s after it and
    // the alpha would already be below 1 here.
    w.seconds(0.95f);
    EXPECT_EQ(cg->alpha, 1.f);
    w.seconds(0.1f);
    EXPECT_LT(cg->alpha, 1.f);  // fading
    EXPECT_TRUE(bubble->activeSelf());
    // Now 1.55 s after the last call, just past the 1 s wait plus the 0.5 s fade.
    w.seconds(0.5f);
    EXPECT_FALSE(bubble->activeSelf());
    EXPECT_FALSE(e->fadeBack);
    // Faded out, the holder is off until the next speech brings it and the bubble back.
    w.frames(1);
    EXPECT_FALSE(UiWorld::at("Holder")->activeSelf());
    // The component is called while its own object is inactive. That works because the object was
    // only switched off, so `e` still points at it.
    e->SetSpeech();
    EXPECT_TRUE(UiWorld::at("Holder")->activeSelf());
    EXPECT_TRUE(bubble->activeSelf());
}

TEST(SpeechBubble, TurnsToTheCamera) {
    UiWorld w(kBubble, R"({"name": "Cam", "tag": "MainCamera", "position": [0, 5, -10],
        "components": [{"type": "Camera"}]})");
    ASSERT_TRUE(w.loaded);
    // The speech is started first, so the holder is showing when the frame turns it.
    UiWorld::at("Holder")->GetComponent<IconEffect>()->SetSpeech();
    w.frames(1);
    platform::Transform* t = UiWorld::at("Holder")->transform();
    const platform::Vector3 to = platform::math::Normalized(platform::Vector3(0, 5, -10) - t->position());
    // A dot product above 0.9999 means less than about one degree between the holder's forward
    // axis and the direction to the camera.
    EXPECT_GT(platform::math::Dot(t->forward(), to), 0.9999f);
}
