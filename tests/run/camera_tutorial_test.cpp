// The camera rig, the tap that starts the run, and the tutorial prompts.
#include <gtest/gtest.h>

#include "frame/flow.h"
#include "run/camera_script.h"
#include "run/tutorial_script.h"
#include "run_fixture.h"

using run_test::group;
using run_test::level;
using run_test::RunWorld;
using CameraType = CameraScript::CameraType;

// The rows fit 1 + 0.15 * (width - 5.5), held between 1 and 2.5. Width 10 gives 1 + 0.15 * 4.5 =
// 1.675, width 15.5 just reaches 2.5, and width 30 would give 4.675 but stays at 2.5. With
// camScale off the factor is 1 whatever the width.
TEST(Camera, WidensForAWideCrowdOnly) {
    struct Row {
        bool camScale;
        float width;
        float widening;
    };
    const Row rows[] = {
        {true, 4.f, 1.f}, {true, 10.f, 1.675f}, {true, 15.5f, 2.5f}, {true, 30.f, 2.5f}, {false, 10.f, 1.f}};
    RunWorld w({level({run_test::ground()})});
    CameraScript* cam = CameraScript::scr.get();
    ASSERT_NE(cam, nullptr);
    for (const Row& r : rows) {
        cam->camScale = r.camScale;
        // The crowd's edges are set by hand and Widening() is read with no frame between, so the
        // running game has no chance to replace them.
        w.crowd().minX = -r.width / 2.f;
        w.crowd().maxX = r.width / 2.f;
        EXPECT_NEAR(cam->Widening(), r.widening, 1e-5f) << r.width;
    }
}

TEST(Camera, FollowsTheCrowdsFrontAndCentreAfterTheTap) {
    RunWorld w({level({run_test::ground(), group(3.f, 20.f, {{0.f, 0.f}, {1.f, 0.f}})})});
    CameraScript* cam = CameraScript::scr.get();
    ASSERT_EQ(cam->currentValues.type, CameraType::Start);
    w.startRun();
    EXPECT_EQ(cam->currentValues.type, CameraType::Follow);
    CameraScript::SetCamera(CameraType::None);  // no such preset: the camera stays on Follow
    EXPECT_EQ(cam->currentValues.type, CameraType::Follow);
    w.frames(240);
    PlayerScript& p = w.crowd();
    // The preset's z offset is multiplied by this factor, so the expected position has to use the
    // same one.
    const float k = cam->Widening();
    // A camera that closes its gap at moveSpeed per second settles where gap * moveSpeed equals
    // the crowd's 9 units/s, hence the 9 / moveSpeed subtracted from z. Sideways the crowd holds
    // its course, so no such lag is expected in x.
    EXPECT_NEAR(cam->tr->position().x, (p.minX + p.maxX) / 2.f, 0.5f);
    // Running at 9 units/s the camera trails its mark by speed / moveSpeed.
    EXPECT_NEAR(cam->tr->position().z,
                p.maxZ + k * cam->currentValues.pos.z - 9.f / cam->currentValues.moveSpeed, 0.5f);
}

TEST(TapToStart, ATapOnTheInterfaceDoesNotStartTheRunATapBesideItDoes) {
    // The button is 200 by 100 around the canvas centre. The first tap, at (360, 640), lands on
    // it; the second, at y 200, is well clear.
    const std::string button = R"({"template": "Prefabs/UI/ScreenCanvas", "children": [{"name": "Button",
        "components": [{"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
        "sizeDelta": [200, 100]}, {"type": "Image"}]}]})";
    RunWorld w({level({run_test::ground()})}, button);
    w.startRun({360.f, 640.f});
    EXPECT_FALSE(w.running());
    // The finger has to come up first, or the next startRun would not be a new press.
    w.release();
    w.startRun({360.f, 200.f});
    EXPECT_TRUE(w.running());
    // The prompt that greeted the level fades when the run starts.
    EXPECT_FALSE(TutorialScript::scr->fadeIn);
}

TEST(TapToStart, ATapAfterTheLevelEndedStartsNothing) {
    RunWorld w({level({run_test::ground()})});
    w.startRun();
    w.release();
    StandardAssets::SA::End(false, 0.f);
    w.frames(2);
    // Remembers how many events were recorded so far, so the level_start of the real run is not
    // counted below.
    const auto starts = w.services.rec.analytics.size();
    w.startRun();
    EXPECT_FALSE(w.running());
    int levelStarts = 0;
    for (std::size_t i = starts; i < w.services.rec.analytics.size(); ++i)
        levelStarts += w.services.rec.analytics[i].name == "level_start";
    EXPECT_EQ(levelStarts, 0);
}

TEST(Tutorial, ShowsDragAtTheStartAndReleaseAtSeventyWhileTimeIsFrozen) {
    Settings::tut = true;
    RunWorld w({level({run_test::ground()})});
    // Level 0 with the tutorial on is the tutorial level, built from its own resource.
    w.content.write("Levels/LevelTut", level({run_test::ground(), group(0.f, 40.f, {{0.f, 0.f}})}));
    Settings::tut = true;
    w.reload();
    // The first level has no group, so one spawn shows that LevelTut was loaded.
    ASSERT_EQ(StickmanSpawn::all.size(), 1u);
    TutorialScript* tut = TutorialScript::scr.get();
    ASSERT_NE(tut, nullptr);
    EXPECT_EQ(tut->currentTutorial, TutorialScript::Tutorial::DragLR);
    EXPECT_EQ(tut->txt->text, "DRAG TO MOVE");
    // At 6 alpha per second a full fade takes 10 frames, so 20 are plenty.
    w.frames(20);
    EXPECT_FLOAT_EQ(tut->cg->alpha, 1.f);
    w.startRun();
    w.frames(4);  // 1/6 s of fade at most, here 5 frames
    // startRun adds one frame to the four above: 5 * 6 / 60 = 0.5, so the prompt is half faded.
    EXPECT_FLOAT_EQ(tut->cg->alpha, 1.f - 5.f * 6.f / 60.f);
    EXPECT_EQ(tut->txt->text, "DRAG TO MOVE") << "fading out keeps the text";
    ASSERT_TRUE(w.runTo(70.f));
    w.frames(1);
    EXPECT_TRUE(w.crowd().showTut);
    EXPECT_EQ(platform::Time::timeScale(), 0.f);
    EXPECT_EQ(tut->txt->text, "RELEASE TO STOP");
    // Taken once time has stopped. The prompt must fade in over the next 20 frames while the crowd
    // stays at this z.
    const float z = w.rootZ();
    w.frames(20);
    EXPECT_FLOAT_EQ(tut->cg->alpha, 1.f) << "faded in on real time";
    EXPECT_FLOAT_EQ(w.rootZ(), z) << "frozen";
    w.release();
    EXPECT_TRUE(w.crowd().tutDone);
    EXPECT_EQ(platform::Time::timeScale(), 1.f);
    EXPECT_EQ(tut->currentTutorial, TutorialScript::Tutorial::None);
}
