// Window events become the game's input: screen pixels with the origin at the bottom left, the
// mouse as the primary pointer and touch 0, real fingers as touches with small stable ids.
#include "desktop/input_mapper.h"

#include <gtest/gtest.h>

#include "engine/world.h"
#include "platform/input.h"

using bravada::desktop::InputMapper;
using platform::Input;
using platform::TouchPhase;
using platform::Vector2;

TEST(InputMapper, ScalesWindowPointsToDrawablePixelsAndFlipsY) {
    InputMapper m;
    m.setWindowSize(360, 640, 720, 1280);  // a high-density window: two pixels per point
    struct Case {
        float x, y;
        Vector2 want;
    } cases[] = {{0, 0, {0, 1280}}, {360, 640, {720, 0}}, {90, 160, {180, 960}}, {180, 320, {360, 640}}};
    for (const auto& c : cases) {
        Vector2 s = m.toScreen(c.x, c.y);
        EXPECT_FLOAT_EQ(s.x, c.want.x) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(s.y, c.want.y) << c.x << "," << c.y;
    }
    Vector2 t = m.normalisedToScreen(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(t.x, 180.f);
    EXPECT_FLOAT_EQ(t.y, 960.f);
}

TEST(InputMapper, LeftButtonIsPrimaryPointerAndTouchZero) {
    platform::World world;
    InputMapper m;
    m.setWindowSize(360, 640, 360, 640);
    m.mouseDown(100, 600);
    world.frame(1.f / 60.f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::mousePosition(), Vector2(100, 40));

    m.mouseMove(130, 580);
    world.frame(1.f / 60.f);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, 20));

    m.mouseUp(130, 580);
    world.frame(1.f / 60.f);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    world.frame(1.f / 60.f);
    EXPECT_EQ(Input::touchCount(), 0);
    // A release without a press (the press began outside the window) sends nothing.
    m.mouseUp(10, 10);
    world.frame(1.f / 60.f);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST(InputMapper, FingersGetTheLowestFreeTouchIdAndFocusLossReleasesAll) {
    platform::World world;
    // The game turns multi-touch off when it starts, and the setting outlives its world.
    const bool multiTouch = Input::multiTouchEnabled();
    Input::setMultiTouchEnabled(true);
    InputMapper m;
    m.setWindowSize(100, 100, 100, 100);
    m.fingerDown(7001, 0.1f, 0.1f);
    m.fingerDown(7002, 0.5f, 0.5f);
    world.frame(1.f / 60.f);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(50, 50));
    m.fingerUp(7001, 0.1f, 0.1f);
    world.frame(1.f / 60.f);
    m.fingerDown(7003, 0.9f, 0.9f);  // takes the id the first finger gave back
    world.frame(1.f / 60.f);
    bool sawNew = false;
    for (int i = 0; i < Input::touchCount(); ++i)
        if (Input::GetTouch(i).fingerId == 0) {
            sawNew = true;
            EXPECT_EQ(Input::GetTouch(i).phase, TouchPhase::Began);
            EXPECT_NEAR(Input::GetTouch(i).position.y, 10.f, 1e-4f);
        }
    EXPECT_TRUE(sawNew);
    m.mouseDown(20, 20);
    world.frame(1.f / 60.f);
    m.releaseAll();
    world.frame(1.f / 60.f);
    for (int i = 0; i < Input::touchCount(); ++i) EXPECT_EQ(Input::GetTouch(i).phase, TouchPhase::Ended);
    world.frame(1.f / 60.f);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(m.mouseHeld());
    Input::setMultiTouchEnabled(multiTouch);
}

TEST(InputMapper, KeysAreFedByLowerCaseName) {
    platform::World world;
    InputMapper m;
    m.key("F");
    m.key("Space");
    m.key("F1");
    world.frame(1.f / 60.f);
    EXPECT_TRUE(Input::GetKeyDown("f"));
    EXPECT_TRUE(Input::GetKeyDown("space"));
    EXPECT_TRUE(Input::GetKeyDown("f1"));
    EXPECT_FALSE(Input::GetKeyDown("g"));
}
