// The pop and pulse of single elements, the cascade of a panel's groups and the lighter pops.
#include "ui_kit/popups.h"

#include <gtest/gtest.h>

#include "frame/game_script.h"
#include "ui_fixture.h"

using namespace StandardAssets;
using platform::GameObject;
using platform::Vector3;
using ui_test::UiWorld;

namespace {
const char* kPopup = R"({"name": "P", "active": false, "components": [{"type": "RectTransform"},
    {"type": "AnimationPopup"}]})";
float scaleOf(const char* path) {
    return UiWorld::at(path)->transform()->localScale().x;
}

// Turning points of a scale over time: the values where it stops rising or falling, in order.
struct Trace {
    std::vector<float> turns;
    float last = -1.f, prev = -1.f;
    void add(float v) {
        if (prev >= 0.f && last >= 0.f && ((last > prev && v < last) || (last < prev && v > last)))
            turns.push_back(last);
        if (v != last) {
            prev = last;
            last = v;
        }
    }
};
}  // namespace

TEST(Popup, PopsToOvershootUndershootAndRestThenPulsesTwiceBetweenPauses) {
    UiWorld w(kPopup);
    ASSERT_TRUE(w.loaded);
    GameObject* p = UiWorld::at("P");
    auto* pop = p->GetComponent<AnimationPopup>();
    p->SetActive(true);
    EXPECT_EQ(scaleOf("P"), 0.f);
    Trace t;
    int frames = 0;
    while (pop->startAnimation && frames < 600) {
        w.frames(1);
        t.add(scaleOf("P"));
        ++frames;
    }
    ASSERT_EQ(t.turns.size(), 2u);
    EXPECT_FLOAT_EQ(t.turns[0], 1.25f);
    EXPECT_FLOAT_EQ(t.turns[1], 0.875f);
    EXPECT_EQ(p->transform()->localScale(), Vector3(1.f));
    EXPECT_TRUE(pop->startScale);
    EXPECT_LT(frames, 60);  // well under a second at rate 7.5

    // Pulsing wanted: after the 0.75 s pause one beat to 1.1 (the rest size already counts), a pause,
    // then two beats per cycle.
    pop->scaleup = true;
    w.seconds(0.7f);
    EXPECT_EQ(scaleOf("P"), 1.f);
    Trace beats;
    std::vector<float> peakTimes;
    for (int i = 0; i < 60 * 12; ++i) {
        w.frames(1);
        const float before = beats.turns.size();
        beats.add(scaleOf("P"));
        if (beats.turns.size() > before && beats.turns.back() > 1.f) peakTimes.push_back(i * ui_test::kFrame);
    }
    ASSERT_GE(peakTimes.size(), 5u);
    for (float v : beats.turns) EXPECT_TRUE(std::fabs(v - 1.1f) < 1e-6f || std::fabs(v - 1.f) < 1e-6f) << v;
    // Within a cycle the two beats follow each other; between cycles lies the 0.75 s pause.
    const float beat = peakTimes[2] - peakTimes[1];
    const float cycle = peakTimes[3] - peakTimes[1];
    EXPECT_GT(cycle - 2.f * beat, 0.7f);
    EXPECT_LT(cycle - 2.f * beat, 0.8f);
    EXPECT_NEAR(peakTimes[5] - peakTimes[3], cycle, 0.05f);

    // Cleared: the pulse stops where it is.
    pop->scaleup = false;
    const float now = scaleOf("P");
    w.seconds(2.f);
    EXPECT_EQ(scaleOf("P"), now);
    // Shown again: the whole pop from nothing.
    p->SetActive(false);
    p->SetActive(true);
    EXPECT_EQ(scaleOf("P"), 0.f);
    EXPECT_TRUE(pop->startAnimation);
}

namespace {
std::string list(bool endPanel) {
    std::string s = R"({"name": "Panel", "active": false, "components": [{"type": "RectTransform"},
        {"type": "AnimationPopupList", "endPanel": )" +
                    std::string(endPanel ? "true" : "false") +
                    R"(, "parentList": {"childList": [{"childElement": ["Canvas/Panel/A"]},
        {"childElement": ["Canvas/Panel/B", "Canvas/Panel/C"]}, {"childElement": ["Canvas/Panel/D"]}]}}], "children": [)";
    for (const char* n : {"A", "B", "C", "D"})
        s += std::string(n[0] == 'A' ? "" : ", ") + R"({"name": ")" + n +
             R"(", "components": [{"type": "RectTransform"}]})";
    return s + "]}";
}
int shown() {
    int n = 0;
    for (const char* e : {"Panel/A", "Panel/B", "Panel/D"}) n += UiWorld::at(e)->activeSelf();
    return n;
}
// Frames of 1/256 s: every time is exact in binary, so a call is due on the frame it says.
constexpr float kStep = 1.f / 256.f;
// Real seconds after showing the panel at which each group appeared.
std::vector<float> revealTimes(UiWorld& w, float limit) {
    std::vector<float> at;
    UiWorld::at("Panel")->SetActive(true);
    for (int i = 1; i * kStep <= limit; ++i) {
        w.frames(1, kStep);
        while (static_cast<int>(at.size()) < shown()) at.push_back(i * kStep);
    }
    return at;
}
}  // namespace

TEST(PopupList, RevealsGroupsOnARealTimeBeatUnderAnyTimeScale) {
    struct Case {
        float timeScale;
        std::vector<float> expected;
    } cases[] = {{1.f, {0.1f, 0.2f, 0.3f}}, {0.5f, {0.2f, 0.3f, 0.4f}}};
    for (const auto& c : cases) {
        UiWorld w(list(false));
        ASSERT_TRUE(w.loaded);
        platform::Time::setTimeScale(c.timeScale);
        const auto at = revealTimes(w, 0.6f);
        ASSERT_EQ(at.size(), 3u) << c.timeScale;
        // Each delay starts in the frame the previous group appeared: at most a frame late per group.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_GE(at[i], c.expected[i]) << c.timeScale << " group " << i;
            EXPECT_LE(at[i], c.expected[i] + (i + 1) * kStep) << c.timeScale << " group " << i;
        }
        EXPECT_TRUE(UiWorld::at("Panel/C")->activeSelf());  // a group appears together
        // Hidden with the panel, and replayed when it shows again.
        UiWorld::at("Panel")->SetActive(false);
        EXPECT_EQ(shown(), 0);
    }
}

TEST(PopupList, AllAtOnceWhenTheCascadeIsOff) {
    UiWorld w(list(false));
    ASSERT_TRUE(w.loaded);
    Config::AnimationSettings::animationPopupListActive = false;
    UiWorld::at("Panel")->SetActive(true);
    EXPECT_EQ(shown(), 3);
}

TEST(PopupList, AnEndPanelWaitsForItsPendingOperations) {
    UiWorld w(list(true));
    ASSERT_TRUE(w.loaded);
    GameScript::setEndPanelOperations(1);
    UiWorld::at("Panel")->SetActive(true);
    w.seconds(0.15f, kStep);
    EXPECT_EQ(shown(), 1);
    w.seconds(2.f, kStep);
    EXPECT_EQ(shown(), 1);
    GameScript::setEndPanelOperations(0);
    w.seconds(0.09f, kStep);
    EXPECT_EQ(shown(), 1);
    w.seconds(0.02f, kStep);
    EXPECT_EQ(shown(), 2);
    w.seconds(0.12f, kStep);
    EXPECT_EQ(shown(), 3);
}

TEST(PopupList, AMissingElementIsReportedAndSkipped) {
    testing_support::LogCapture log;
    UiWorld w(R"({"name": "Panel", "active": false, "components": [{"type": "RectTransform"},
        {"type": "AnimationPopupList", "parentList": {"childList": [{"childElement": [null, "Canvas/Panel/A"]}]}}],
        "children": [{"name": "A", "components": [{"type": "RectTransform"}]}]})");
    ASSERT_TRUE(w.loaded);
    UiWorld::at("Panel")->SetActive(true);
    w.seconds(0.2f);
    EXPECT_TRUE(UiWorld::at("Panel/A")->activeSelf());
    EXPECT_TRUE(log.contains("SA: AnimationPopupList - Null GameObject"));
}

TEST(CharPopup, PopsOnRealTimeEvenWhenTheGameIsPaused) {
    UiWorld w(
        R"({"name": "C", "active": false, "components": [{"type": "RectTransform"}, {"type": "CharAnimationPopup"}]})");
    ASSERT_TRUE(w.loaded);
    platform::Time::setTimeScale(0.f);
    UiWorld::at("C")->SetActive(true);
    Trace t;
    for (int i = 0; i < 120; ++i) {
        w.frames(1);
        t.add(scaleOf("C"));
    }
    ASSERT_EQ(t.turns.size(), 1u);
    EXPECT_FLOAT_EQ(t.turns[0], 1.1f);
    EXPECT_EQ(scaleOf("C"), 1.f);
}

TEST(CharPopup, UnderTheFadeStyleAnItemIsShownAtItsSizeAndFadesIn) {
    UiWorld w(
        R"({"name": "C", "active": false, "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"},
        {"type": "CharAnimationPopup"}]})");
    ASSERT_TRUE(w.loaded);
    Config::AnimationSettings::animationStyle = AnimationStyle::Fade;
    UiWorld::at("C")->SetActive(true);
    auto* g = UiWorld::at("C")->GetComponent<platform::CanvasGroup>();
    EXPECT_EQ(scaleOf("C"), 1.f);
    EXPECT_EQ(g->alpha, 0.f);
    w.seconds(0.1f);
    EXPECT_NEAR(g->alpha, 0.5f, 0.01f);
    w.seconds(0.2f);
    EXPECT_EQ(g->alpha, 1.f);
}

TEST(FadeIn, AFullScreenImageFadesInInAFifthOfASecond) {
    UiWorld w(
        R"({"name": "F", "active": false, "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"},
        {"type": "Image"}, {"type": "ImageFadeIn"}]})");
    ASSERT_TRUE(w.loaded);
    UiWorld::at("F")->SetActive(true);
    auto* g = UiWorld::at("F")->GetComponent<platform::CanvasGroup>();
    EXPECT_EQ(g->alpha, 0.f);
    EXPECT_EQ(UiWorld::size("F"), platform::Vector2(720.f, 1280.f));
    w.seconds(0.1f);
    EXPECT_NEAR(g->alpha, 0.5f, 0.01f);
    w.seconds(0.11f);
    EXPECT_EQ(g->alpha, 1.f);
}
