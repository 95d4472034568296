// Window events become the game's input: screen pixels with the origin at the bottom left, the
// mouse as the primary pointer and touch 0, real fingers as touches with small stable ids, and
// presses on the test adverts kept from the game.
#include "desktop/input_mapper.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/sdk/outside_services.h"
#include "engine/setup.h"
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

// A press the test adverts take (the advert on screen, the banner) is theirs with its moves and
// release, for the mouse and a finger alike; the game sees none of it.
TEST(InputMapper, PressesTheAdvertsTakeNeverReachTheGame) {
    platform::sdk::AdNetworkSettings settings;
    settings.loadLatency = 0.1f;
    auto owned = std::make_unique<platform::sdk::SimulatedAdNetwork>(settings, 1);
    owned->setAutoClose(false);
    platform::sdk::SimulatedAdNetwork* net = owned.get();
    platform::services::setAdverts(std::move(owned));
    {
        platform::World world;
        InputMapper m;
        m.setWindowSize(360, 640, 720, 1280);
        net->InitializeSdk();
        net->advance(0.2f);
        net->CreateBanner("banner", platform::BannerPosition::BottomCenter);
        net->ShowBanner("banner");
        net->LoadInterstitial("inter");
        net->advance(0.5f);
        ASSERT_TRUE(net->bannerVisible());
        ASSERT_TRUE(net->IsInterstitialReady("inter"));

        // The banner strip along the bottom takes a finger; another finger above it is the game's,
        // with touch id 0.
        m.fingerDown(11, 0.5f, 0.995f);
        m.fingerDown(12, 0.5f, 0.5f);
        world.frame(1.f / 60.f);
        ASSERT_EQ(Input::touchCount(), 1);
        EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
        EXPECT_EQ(Input::GetTouch(0).position, Vector2(360, 640));
        m.fingerMove(11, 0.2f, 0.5f);
        m.fingerUp(11, 0.2f, 0.5f);
        world.frame(1.f / 60.f);
        ASSERT_EQ(Input::touchCount(), 1);
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
        m.fingerUp(12, 0.5f, 0.5f);
        world.frame(1.f / 60.f);
        world.frame(1.f / 60.f);
        EXPECT_EQ(Input::touchCount(), 0);

        // While an interstitial is up every press, mouse or finger, anywhere, is the advert's until
        // it closes.
        net->ShowInterstitial("inter", "test");
        ASSERT_NE(net->onScreen(), nullptr);
        struct Press {
            bool mouse;
            float x, y;  // window points
        } presses[] = {{true, 180, 320}, {true, 10, 10}, {false, 180, 320}, {false, 350, 630}};
        for (const Press& p : presses) {
            if (p.mouse) {
                m.mouseDown(p.x, p.y);
                m.mouseMove(p.x + 40, p.y);
                EXPECT_TRUE(m.mouseHeldByAdvert());
            } else {
                m.fingerDown(21, p.x / 360.f, p.y / 640.f);
                m.fingerMove(21, p.x / 360.f + 0.1f, p.y / 640.f);
            }
            world.frame(1.f / 60.f);
            EXPECT_EQ(Input::touchCount(), 0) << p.mouse << " " << p.x << "," << p.y;
            EXPECT_FALSE(Input::GetMouseButtonDown(0));
            if (p.mouse)
                m.mouseUp(p.x + 40, p.y);
            else
                m.fingerUp(21, p.x / 360.f + 0.1f, p.y / 640.f);
            world.frame(1.f / 60.f);
            EXPECT_EQ(Input::touchCount(), 0);
            EXPECT_FALSE(Input::GetMouseButtonUp(0));
            EXPECT_FALSE(m.mouseHeldByAdvert());
        }

        // Closed, the next press is the game's again.
        net->advance(settings.advertSeconds + 0.1f);
        ASSERT_TRUE(net->closeAdvert());
        m.mouseDown(180, 320);
        world.frame(1.f / 60.f);
        EXPECT_TRUE(Input::GetMouseButtonDown(0));
        ASSERT_EQ(Input::touchCount(), 1);
        m.mouseUp(180, 320);
        world.frame(1.f / 60.f);
    }
    platform::services::setAdverts(nullptr);
}
