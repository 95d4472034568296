// The level bar over the shipped templates: its looks, labels, fill bar and stage row.
#include "ui_kit/level_bar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/world.h"
#include "frame/fakes.h"
#include "platform/canvas.h"
#include "state/config.h"
#include "state/sa.h"
#include "state/values.h"
#include "test_support.h"
#include "ui_kit/effects.h"
#include "ui_kit/popups.h"
#include "ui_kit/resources.h"
#include "ui_kit/stage_script.h"

using namespace StandardAssets;
using platform::GameObject;

namespace {
// Fixed step handed to every frame, so the number of frames alone decides how much time passes.
const float kFrame = 1.f / 60.f;

// The design settings a test changes, put back afterwards.
struct DesignGuard {
    // The values are taken when the guard is made, so it has to stand before the first change of a
    // setting. The destructor also runs when a failed ASSERT leaves the test early.
    UIEndPanelDesign endPanel = Config::DesignSettings::uiEndPanelDesign;
    UIColorDesign colorDesign = Config::DesignSettings::uiColorDesign;
    StagePointDesign stagePoint = Config::DesignSettings::stagePointDesign;
    ~DesignGuard() {
        Config::DesignSettings::uiEndPanelDesign = endPanel;
        Config::DesignSettings::uiColorDesign = colorDesign;
        Config::DesignSettings::stagePointDesign = stagePoint;
    }
};

// A screen with the level bar and an end bar from the shipped templates.
struct BarScene {
    // The order of these members matters: they are destroyed from last to first, so the world goes
    // while its services and its content folder still exist.
    fakes::Services services;
    testing_support::ScratchContent content;
    std::unique_ptr<platform::World> world;
    // Settings that shape the bars have to be set before this runs, as it loads the scene and
    // plays one frame. `endOutcome` is pasted into the JSON as it is and must be the name of an
    // outcome.
    explicit BarScene(const std::string& endOutcome = "Win") {
        // Works on a scratch copy of the shipped content, so the test scene can be added beside
        // the real templates without touching them.
        std::filesystem::copy(BRAVADA_CONTENT_DIR, content.dir(), std::filesystem::copy_options::recursive);
        content.write("Scenes/Bar", R"({"objects": [{"template": "Prefabs/UI/ScreenCanvas", "name": "Screen",
            "children": [{"template": "Prefabs/UI/LevelBar"},
                         {"template": "Prefabs/UI/EndBar", "components": [
                           {"type": "LevelBarDesign", "endOutcome": ")" +
                                        endOutcome + R"("}]}]}]})");
        world = std::make_unique<platform::World>();
        world->setSceneList({"Scenes/Bar"});
        loaded = world->loadSceneNow(0);
        // One frame lets the components start, so tests see the bars as they stand after it.
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(kFrame);
    }
    // Paths start below `Screen`. An unknown path gives null, but `Screen` itself must be in the
    // loaded scene.
    GameObject* find(const char* path) {
        platform::Transform* t = platform::FindGameObject("Screen")->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    // Asks for the object's own switch, not that of its parents. The path must exist, because the
    // result of `find` is used without a check.
    bool shown(const char* path) { return find(path)->activeSelf(); }
    bool loaded = false;
};
}  // namespace

TEST(LevelBar, ShowsTheLookOfTheColourDesign) {
    DesignGuard guard;
    struct Case {
        UIColorDesign design;
        bool mono, inner, outer;
    };
    // Each look is checked under each design, so a case fails both when its own look is missing
    // and when another stays on.
    for (const Case c :
         {Case{UIColorDesign::mono, true, false, false}, Case{UIColorDesign::inner, false, true, false},
          Case{UIColorDesign::outer, false, false, true}}) {
        Config::DesignSettings::uiColorDesign = c.design;
        BarScene s;
        ASSERT_TRUE(s.loaded);
        EXPECT_EQ(s.shown("LevelBar/Mono"), c.mono);
        EXPECT_EQ(s.shown("LevelBar/Inner"), c.inner);
        EXPECT_EQ(s.shown("LevelBar/Outer"), c.outer);
    }
}

TEST(LevelBar, EndBarShowsTheDesignsLookAndTheOutcome) {
    DesignGuard guard;
    struct Case {
        UIEndPanelDesign design;
        const char* outcome;
        const char* look;
        const char* text;
        UIColors color;
    };
    const Case cases[] = {
        {UIEndPanelDesign::bar, "Bonus", "EndBar/Bar", "BONUS LEVEL FAILED", UIColors::gold},
        {UIEndPanelDesign::round, "Win", "EndBar/Round", "COMPLETED!", UIColors::purple},
        {UIEndPanelDesign::without, "Lose", "EndBar/Without", "LEVEL FAILED", UIColors::grey},
    };
    // Every case pairs a different design with a different outcome: the design picks the look that
    // shows, the outcome picks text and colour.
    for (const Case& c : cases) {
        Config::DesignSettings::uiEndPanelDesign = c.design;
        BarScene s(c.outcome);
        ASSERT_TRUE(s.loaded);
        for (const char* look : {"EndBar/Round", "EndBar/Bar", "EndBar/Without"}) {
            // The look is wrapped in a string so that the characters are compared; two plain
            // `const char*` would compare addresses.
            EXPECT_EQ(s.shown(look), std::string(look) == c.look) << c.outcome << " " << look;
            // Every look carries the outcome, so switching the design needs no new text.
            EXPECT_EQ(s.find((std::string(look) + "/Text").c_str())->GetComponent<platform::Text>()->text,
                      c.text);
        }
        EXPECT_EQ(s.find("EndBar")->GetComponent<LevelBarDesign>()->outcomeColor(), c.color);
        // The bar's painted faces take the outcome's palette at once, whichever look is shown.
        EXPECT_EQ(s.find("EndBar")->GetComponent<SetColor>()->color, c.color);
        // Entry 2 is the front colour of a palette. It is expected on both faces, also on the one
        // that is switched off in this case.
        const platform::Color front = Resources::GetColors(c.color)[2];
        for (const char* face : {"EndBar/Round", "EndBar/Bar"})
            EXPECT_EQ(s.find(face)->GetComponent<platform::Image>()->color, front)
                << c.outcome << " " << face;
    }
}

TEST(LevelBar, LabelShowsTheNextLevelOrTheOneJustFinished) {
    BarScene s;
    ASSERT_TRUE(s.loaded);
    // The stored level counts finished levels from 0, so 7 reads as level 8 while playing and,
    // with `minus1Level`, as the level 7 just finished.
    Values::currentLevel = 7;
    auto* label = s.find("LevelBar/Inner/Label")->GetComponent<LevelText>();
    // The label is refreshed by hand, because the level changed after the scene had started.
    label->SetLevelText();
    EXPECT_EQ(label->text->text, "LEVEL 8");
    label->minus1Level = true;
    label->SetLevelText();
    EXPECT_EQ(label->text->text, "LEVEL 7");
}

TEST(LevelBar, FillBarStaysHiddenUntilSetFillAndMovesOnlyDuringARun) {
    BarScene s;
    ASSERT_TRUE(s.loaded);
    GameObject* fill = s.find("LevelBar/Fill");
    // The static pointer must be set even though the bar is hidden, since `SA::SetFill` is given
    // no object to work on.
    ASSERT_NE(LevelFillBar::fillBar.get(), nullptr);
    auto* image = s.find("LevelBar/Fill/Bar")->GetComponent<platform::Image>();
    EXPECT_FALSE(fill->activeSelf());
    s.frames(3);
    EXPECT_FALSE(fill->activeSelf());

    // Stores the value and shows the bar straight away, but the image takes it only in a frame
    // with `isGame` on.
    SA::SetFill(0.4f);
    EXPECT_FLOAT_EQ(Values::fillBar, 0.4f);
    EXPECT_TRUE(fill->activeSelf());
    s.frames(2);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.f);  // no run in progress
    SA::Hide::isGame = true;
    s.frames(1);
    // The amount is there after a single frame: it is copied, not eased towards.
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.4f);
    SA::SetFill(0.75f);
    s.frames(1);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.75f);
    // With the run over, the new 0.9 is no longer passed on and the image keeps 0.75.
    SA::Hide::isGame = false;
    SA::SetFill(0.9f);
    s.frames(1);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.75f);
}

TEST(StageRow, LightsPointsInOrderAndWarnsOnceWhenNoneIsLeft) {
    BarScene s;
    ASSERT_TRUE(s.loaded);
    StageScript* row = StageScript::scr.get();
    ASSERT_NE(row, nullptr);
    SA::Stages(3);
    ASSERT_EQ(row->stagePointScripts.size(), 3u);
    for (auto& p : row->stagePointScripts) EXPECT_FALSE(p->gameObject()->activeSelf());  // waiting, unlit

    // Started after the row is built, so only messages from the activations below are counted.
    testing_support::LogCapture log;
    // Three points take the first three calls. The fourth finds none left, so it must leave
    // `currentStage` at 3 and log the warning.
    for (int i = 0; i < 4; ++i) SA::ActivateNextStage();
    EXPECT_EQ(row->currentStage, 3);
    for (auto& p : row->stagePointScripts) {
        EXPECT_TRUE(p->gameObject()->activeSelf());
        EXPECT_TRUE(p->stageON->activeSelf());
        EXPECT_FALSE(p->stageOFF->activeSelf());
    }
    // The line is compared whole, including the space at its end, so changing the message in the
    // code breaks this count.
    int warnings = 0;
    for (auto& [level, line] : log.lines)
        if (line == "Nächste Stage aktivieren nicht möglich ") ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST(StageRow, EachInitializeAddsPointsAndTheRowStaysCentred) {
    BarScene s;
    ASSERT_TRUE(s.loaded);
    StageScript* row = StageScript::scr.get();
    auto* beats = row->GetComponent<AnimationPopupList>();
    ASSERT_NE(beats, nullptr);
    SA::Stages(3);
    EXPECT_EQ(beats->parentList.childList.size(), 3u);
    // Lights one point before the second call, to show that adding points neither resets the row
    // nor relights it from the start.
    SA::ActivateNextStage();
    SA::Stages(2);
    ASSERT_EQ(row->stagePointScripts.size(), 5u);
    // The pop-in list holds one empty beat per point of the latest call only.
    EXPECT_EQ(beats->parentList.childList.size(), 2u);
    // The beats carry no elements, so playing them switches nothing on; points appear only through
    // `SA::ActivateNextStage`.
    for (const auto& beat : beats->parentList.childList) EXPECT_TRUE(beat.childElement.empty());
    // A full second, so that the two beats have had time to play before the points are checked.
    s.frames(60);
    EXPECT_FALSE(row->stagePointScripts[1]->gameObject()->activeSelf()) << "the beats reveal no point";
    EXPECT_EQ(row->currentStage, 1);  // earlier points stay as they were
    EXPECT_TRUE(row->stagePointScripts[0]->stageON->activeSelf());
    // With five points the middle one, index 2, sits at 0 and the others at -2, -1, 1 and 2 times
    // the spacing. The three older points must therefore have moved when the two were added.
    for (int i = 0; i < 5; ++i) {
        // The position is read from the point's parent, as that is the object laid out in the row.
        auto* rt = row->stagePointScripts[static_cast<std::size_t>(i)]
                       ->transform()
                       ->parent()
                       ->gameObject()
                       ->GetComponent<platform::RectTransform>();
        EXPECT_FLOAT_EQ(rt->anchoredPosition().x, (static_cast<float>(i) - 2.f) * row->spacing) << i;
    }
}

TEST(StageRow, PointDesignRoundsOrTipsThePoint) {
    DesignGuard guard;
    for (StagePointDesign d : {StagePointDesign::round, StagePointDesign::diagonal}) {
        Config::DesignSettings::stagePointDesign = d;
        BarScene s;
        ASSERT_TRUE(s.loaded);
        SA::Stages(1);
        StagePointScript* p = StageScript::scr->stagePointScripts.at(0).get();
        // A radius of 1000 is far beyond the size of a point and so rounds it fully, while 0
        // leaves the corners sharp for the tipped shape.
        const float radius = d == StagePointDesign::round ? 1000.f : 0.f;
        EXPECT_EQ(p->GetComponent<platform::UniformModifier>()->radius, radius);
        // The children carry their own modifiers and have to match, or the lit and unlit faces
        // would differ in outline from the point around them.
        for (platform::Transform* child : p->transform()->children())
            EXPECT_EQ(child->gameObject()->GetComponent<platform::UniformModifier>()->radius, radius);
        const platform::Vector3 e =
            d == StagePointDesign::round ? platform::Vector3(0.f) : platform::Vector3(33.75f, 11.25f, 0.f);
        const platform::Quaternion want = platform::math::Euler(e);
        // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1
        // and only its size counts.
        EXPECT_NEAR(std::abs(glm::dot(p->transform()->localRotation(), want)), 1.f, 1e-5f);
    }
}
