/*
 * Feeds pointer, touch and key events in by hand and checks what the polled Input calls report
 * after each frame. Fed events become visible when World::frame runs, so each step feeds first,
 * steps one frame and then reads. Phases, deltas and button edges are therefore relative to the
 * previous frame.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include "engine/input_feed.h"
#include "engine/world.h"

using namespace platform;

TEST(InputSource, TouchPhasesAndThePrimaryPointerFollowTheFeed) {
    World world;
    input_feed::pointerDown({100, 200});
    world.frame(1.f / 60.f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::mousePosition(), Vector2(100, 200));

    input_feed::pointerMove({130, 190});
    world.frame(1.f / 60.f);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is the new position less that of the frame before: (130 - 100, 190 - 200).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, -10));

    world.frame(1.f / 60.f);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));

    input_feed::pointerUp({130, 190});
    world.frame(1.f / 60.f);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // A lifted finger stays readable for the one frame that reports Ended, then leaves the list.
    world.frame(1.f / 60.f);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButton(0));

    // A press and release between two frames is still seen as both.
    input_feed::pointerDown({5, 5});
    input_feed::pointerUp({5, 5});
    world.frame(1.f / 60.f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST(InputSource, SecondFingersAndKeys) {
    World world;
    input_feed::touchDown(3, {10, 10});
    input_feed::touchDown(4, {50, 50});
    input_feed::keyDown("F");
    world.frame(1.f / 60.f);
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));  // the first finger drives the primary pointer
    // The key was fed as "F" and is found as "f", so case does not matter here.
    EXPECT_TRUE(Input::GetKeyDown("f"));
    EXPECT_FALSE(Input::GetKeyDown("g"));
    Input::setMultiTouchEnabled(false);
    // Finger 4 is still down and moving, yet with multi-touch off one touch is reported.
    input_feed::touchMove(4, {60, 60});
    world.frame(1.f / 60.f);
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_FALSE(Input::GetKeyDown("f"));  // keys count for one frame
    Input::setMultiTouchEnabled(true);
}
