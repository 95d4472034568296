/*
 * Builds small trees of canvases and elements in a world, steps frames so that layout and queued
 * pointer input take effect, and compares the result with numbers worked out by hand. Pointer
 * input goes in through the input feed, comes out as handler calls, and is read back from a shared
 * event log. Geometry is read through hit tests, rectangle queries, transforms and the draw list,
 * which have to agree with one another. The expected pixels rest on a 720 x 1280 screen, where one
 * layout unit is one pixel, unless a test resizes it. Screen size and event log outlive a single
 * test, so the fixture resets them.
 */
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/draw_data.h"
#include "engine/input_feed.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/input.h"
#include "test_support.h"

using namespace platform;

namespace {
// Shared by the recorders of a test, so the order of entries is the order in which the handlers
// ran across objects. Clear it before each new gesture, or the exact comparisons also see the
// earlier one.
std::vector<std::string> g_events;

// Records the pointer events it receives as "<object>.<Event>".
struct PointerRecorder : Behaviour, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
    void OnPointerDown(PointerEventData&) override { g_events.push_back(name() + ".Down"); }
    void OnPointerUp(PointerEventData&) override { g_events.push_back(name() + ".Up"); }
    void OnPointerClick(PointerEventData&) override { g_events.push_back(name() + ".Click"); }
};

// A button that hides its panel when clicked, as a screen's BACK does.
struct ClosesItsPanel : Behaviour, IPointerClickHandler {
    // Switches off an ancestor of the object whose handler is still running, so the dispatcher has
    // to cope with the pressed element going inactive in the middle of its own click.
    void OnPointerClick(PointerEventData&) override { transform()->parent()->gameObject()->SetActive(false); }
};

// Game classes built on engine elements.
struct BadgeImage : Image {};
struct Outline : Shadow {};

class CanvasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The screen centre is (360, 640), and a centred element at offset (x, y) has its middle
        // at (360 + x, 640 + y). The literal points in the tests depend on this.
        screen::setSize(720, 1280);
        g_events.clear();
    }
    // Some tests resize the screen, and the size is not part of the fixture object, so it is put
    // back for whatever runs next.
    void TearDown() override { screen::setSize(720, 1280); }

    // Makes a root canvas with a scaler. The scaler keeps its default settings, which give a
    // factor of 1 at 720 x 1280.
    GameObject* canvas(const std::string& name, int sortingOrder = 0) {
        GameObject* g = CreateGameObject(name);
        auto* c = g->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        g->AddComponent<CanvasScaler>();
        return g;
    }
    // A centred element of the given size at an anchored position, with an image.
    GameObject* element(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size,
                        bool image = true) {
        // The anchors and pivot keep their defaults, which put the element on its parent's centre.
        // Both anchors coincide there, so sizeDelta is the size itself. A test that wants other
        // anchors changes them afterwards.
        GameObject* g = CreateGameObject(name, parent->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->sizeDelta = size;
        rt->setAnchoredPosition(pos);
        // Without an image the element has a rectangle but no graphic: it can carry a group, a
        // mask or a layout, yet adds no draw item and takes no hit of its own.
        if (image) g->AddComponent<Image>();
        return g;
    }
    // Turns a miss into an empty string, so a table can expect "" for a point that hits nothing.
    static std::string topName(Vector2 p) {
        GameObject* g = EventSystem::RaycastTop(p);
        return g ? g->name() : "";
    }
    // Press and release as separate frames, with an optional move in between.
    void tap(Vector2 down, Vector2 up) {
        // The press gets a frame of its own, so handlers see it before the move or release is
        // queued.
        input_feed::pointerDown(down);
        world.frame(1.f / 60.f);
        // A tap in place takes two frames; one that travels takes three, with the pointer already
        // at its new spot a frame before the release.
        if (up != down) {
            input_feed::pointerMove(up);
            world.frame(1.f / 60.f);
        }
        input_feed::pointerUp(up);
        world.frame(1.f / 60.f);
    }

    // The test framework builds a new fixture object for each test, so a test starts with a new
    // world.
    World world;
};
}  // namespace
BRAVADA_COMPONENT(PointerRecorder);
BRAVADA_COMPONENT(ClosesItsPanel);

// Builds the same two overlapping canvases for each case, applies one change and asks which
// element is on top at a point.
TEST_F(CanvasTest, HitTestFollowsDrawingOrderAndTouchSettings) {
    struct Case {
        const char* what;
        // Called with B, Group and C in that order.
        std::function<void(GameObject* front, GameObject* group, GameObject* c)> change;
        Vector2 point;
        const char* expected;
    };
    // B covers x 310 to 410 and C covers 270 to 370, both at y 590 to 690; A covers x 160 to 560
    // and y 440 to 840. So (360, 640) lies in all three, and what is left on top there shows the
    // effect of the change, while (300, 640) lies in A and C only.
    const Case cases[] = {
        {"the higher sort order wins over creation order", [](auto, auto, auto) {}, {360, 640}, "B"},
        {"an element that catches no touches is passed through",
         [](GameObject* b, auto, auto) { b->GetComponent<Image>()->raycastTarget = false; },
         {360, 640},
         "C"},
        {"an inactive element is not hit",
         [](GameObject* b, auto, auto) { b->SetActive(false); },
         {360, 640},
         "C"},
        {"a disabled image is not hit",
         [](GameObject* b, auto, auto) { b->GetComponent<Image>()->setEnabled(false); },
         {360, 640},
         "C"},
        {"a group that blocks no touches hides its whole tree",
         [](auto, GameObject* g, auto) { g->GetComponent<CanvasGroup>()->blocksRaycasts = false; },
         {360, 640},
         "C"},
        {"a disabled group counts for nothing",
         [](auto, GameObject* g, auto) {
             // Blocking is turned off first, so a hit on B can only mean that the disabled group's
             // setting was left out.
             g->GetComponent<CanvasGroup>()->blocksRaycasts = false;
             g->GetComponent<CanvasGroup>()->setEnabled(false);
         },
         {360, 640},
         "B"},
        {"a nested group that ignores its parents takes touches again",
         [](GameObject* b, GameObject* g, auto) {
             // The outer group alone would let the touch through to C. The group added on B cuts
             // that inheritance, and its own default blocks touches, so B is hit again.
             g->GetComponent<CanvasGroup>()->blocksRaycasts = false;
             b->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
         },
         {360, 640},
         "B"},
        {"a transparent group still blocks",
         [](auto, GameObject* g, auto) { g->GetComponent<CanvasGroup>()->alpha = 0.f; },
         {360, 640},
         "B"},
        {"the later sibling is on top within a canvas",
         [](GameObject* b, auto, auto) { b->SetActive(false); },
         {300, 640},
         "C"},
        {"an earlier sibling is hit where the later one is not",
         [](GameObject* b, auto, GameObject* c) {
             // The point lies inside B and C as well, so both must be off before A can come up.
             b->SetActive(false);
             c->SetActive(false);
         },
         {360, 640},
         "A"},
        {"a disabled canvas takes nothing",
         [](auto, GameObject* g, auto) {
             // Group's parent is the Front canvas. Disabling that component leaves its objects
             // active, yet B must stop taking touches and C on the other canvas is found.
             g->transform()->parent()->gameObject()->GetComponent<Canvas>()->setEnabled(false);
         },
         {360, 640},
         "C"},
        {"a point outside every element hits nothing", [](auto, auto, auto) {}, {10, 10}, ""},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        // The tree is rebuilt in a world of its own for each case, as the changes are not undone.
        World w;
        // The front canvas is created first: order must come from the sort order.
        GameObject* front = canvas("Front", 5);
        // Covers the whole screen but has no image. If it were hit itself, the point at (10, 10)
        // would not come back empty.
        GameObject* group = element(front, "Group", {0, 0}, {720, 1280}, false);
        group->AddComponent<CanvasGroup>();
        GameObject* b = element(group, "B", {0, 0}, {100, 100});
        GameObject* back = canvas("Back", 0);
        element(back, "A", {0, 0}, {400, 400});
        GameObject* c = element(back, "C", {-40, 0}, {100, 100});
        // Applied before the first frame, so a single frame lays out the tree in its final state.
        tc.change(b, group, c);
        w.frame(1.f / 60.f);
        EXPECT_EQ(topName(tc.point), tc.expected);
        // The two queries must agree on hit or miss. The std::string is needed to compare text;
        // two char pointers would compare addresses.
        EXPECT_EQ(EventSystem::IsPointerOverGameObject(tc.point), std::string(tc.expected) != "");
    }
}

TEST_F(CanvasTest, MaskClipsTouchesAndRotatedElementsAreHitInside) {
    GameObject* root = canvas("Canvas");
    GameObject* view = element(root, "View", {0, 0}, {200, 200}, false);
    // Clips the view's children to its rectangle, x 260 to 460 and y 540 to 740.
    view->AddComponent<RectMask2D>();
    // Runs from y 340 to 940, well past the view at both ends. (360, 800) is therefore inside this
    // element but outside the mask.
    element(view, "Tall", {0, 0}, {100, 600});
    GameObject* tilted = element(root, "Tilted", {0, -400}, {200, 20});
    tilted->transform()->setLocalEulerAngles({0, 0, 90});  // now 20 wide, 200 high
    world.frame(1.f / 60.f);
    EXPECT_EQ(topName({360, 640}), "Tall");
    EXPECT_EQ(topName({360, 800}), "") << "outside the viewport the content takes no touches";
    // Tilted is centred on (360, 240). Turned, it spans x 350 to 370 and y 140 to 340, so y 330 is
    // a hit; unturned it would end at y 250 and miss.
    EXPECT_EQ(topName({360, 240 + 90}), "Tilted");
    // The reverse check: x 450 is inside the unturned rectangle, which reaches 460, but outside
    // the turned one. Testing against the unrotated size would fail here.
    EXPECT_EQ(topName({360 + 90, 240}), "");

    std::vector<UIDrawItem> items;
    ui::collectDrawList(items);
    // The canvas and the view have no graphic, so only Tall and Tilted are drawn. The size is
    // asserted because the lines below index into the list.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].graphic->name(), "Tall");
    EXPECT_TRUE(items[0].clipped);
    // The clip rectangle is the view's, in screen pixels, and not the size of the clipped element:
    // 360 - 100 = 260 and 640 - 100 = 540.
    EXPECT_EQ(items[0].clipRect, (Rect{260, 540, 200, 200}));
    // Tilted is a sibling of the view, not a child, so the mask does not reach it.
    EXPECT_FALSE(items[1].clipped);
}

// A is centred on (160, 640) and B on (560, 640), each 100 wide, which leaves a gap between x 210
// and 510.
TEST_F(CanvasTest, ClickNeedsReleaseOverThePressedElement) {
    GameObject* root = canvas("Canvas");
    GameObject* a = element(root, "A", {-200, 0}, {100, 100});
    a->AddComponent<PointerRecorder>();
    GameObject* b = element(root, "B", {200, 0}, {100, 100});
    b->AddComponent<PointerRecorder>();
    world.frame(1.f / 60.f);

    tap({160, 640}, {160, 640});
    EXPECT_EQ(g_events, (std::vector<std::string>{"A.Down", "A.Up", "A.Click"}));

    g_events.clear();
    // The release is delivered to A, where the press began, even though the pointer is over B by
    // then.
    tap({160, 640}, {560, 640});
    EXPECT_EQ(g_events, (std::vector<std::string>{"A.Down", "A.Up"}))
        << "released over B: no click, B hears nothing";

    g_events.clear();
    // Both events wait in the feed for the same frame. They must be handled in the order they were
    // queued, and neither may replace the other.
    input_feed::pointerDown({560, 640});
    input_feed::pointerUp({560, 640});
    world.frame(1.f / 60.f);
    EXPECT_EQ(g_events, (std::vector<std::string>{"B.Down", "B.Up", "B.Click"})) << "a tap within one frame";

    g_events.clear();
    // Only the handler is switched off; the image of A stays and still stops the ray.
    a->GetComponent<PointerRecorder>()->setEnabled(false);
    tap({160, 640}, {160, 640});
    EXPECT_TRUE(g_events.empty()) << "a disabled handler receives nothing";

    g_events.clear();
    tap({360, 640}, {360, 640});
    EXPECT_TRUE(g_events.empty()) << "a press outside every element";
}

// Where a press began decides whose it is: a click that closes its panel leaves open space under the
// pointer, yet the press stays the interface's until the frame after its release.
TEST_F(CanvasTest, APressStaysTheInterfacesWhenItsClickClosesThePanel) {
    GameObject* root = canvas("Canvas");
    GameObject* panel = element(root, "Panel", {0, 0}, {400, 400});
    element(panel, "Back", {0, 0}, {100, 100})->AddComponent<ClosesItsPanel>();
    world.frame(1.f / 60.f);
    // The panel ends at y 840, so the second point has no element under it whether the panel is
    // open or closed.
    const Vector2 back(360, 640), open(360, 1100);

    struct Step {
        const char* what;
        bool down, up;
        Vector2 at;
        // What the query must answer after the step's frame has run.
        bool onInterface;
    };
    // The steps share one press and depend on their order: each runs a single frame and starts
    // from the state the last one left. On the release step the panel has already closed, yet the
    // press still counts as the interface's.
    const Step held[] = {
        {"pressed on the button", true, false, back, true},
        {"held", false, false, back, true},
        {"released: the panel closes", false, true, back, true},
        {"the frame after", false, false, back, false},
    };
    for (const Step& s : held) {
        if (s.down) input_feed::pointerDown(s.at);
        if (s.up) input_feed::pointerUp(s.at);
        world.frame(1.f / 60.f);
        EXPECT_EQ(EventSystem::IsPressOnInterface(), s.onInterface) << s.what;
    }
    EXPECT_FALSE(panel->activeSelf());

    // Press and release in one frame: the click closes the panel before any script looks.
    panel->SetActive(true);
    // Gives the reopened panel a frame before the next press arrives.
    world.frame(1.f / 60.f);
    input_feed::pointerDown(back);
    input_feed::pointerUp(back);
    world.frame(1.f / 60.f);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(back)) << "nothing is left under the pointer";
    // Here the two queries part: the ray finds nothing, as the panel is gone, while the press is
    // judged by where it began. A script that used only the ray would take this tap for one on
    // open space.
    EXPECT_TRUE(EventSystem::IsPressOnInterface());
    world.frame(1.f / 60.f);
    // The claim lasts through the frame of the release and ends with the next one.
    EXPECT_FALSE(EventSystem::IsPressOnInterface());

    // A press on open space is nobody's.
    input_feed::pointerDown(open);
    world.frame(1.f / 60.f);
    EXPECT_FALSE(EventSystem::IsPressOnInterface());
    // Lifts the pointer, so the test does not end with a press still held.
    input_feed::pointerUp(open);
    world.frame(1.f / 60.f);
}

// The icon on top takes the hit, and the event then climbs its parents until an enabled handler is
// found. It stops there: Button also has a recorder but logs nothing while Inner answers.
TEST_F(CanvasTest, EventsBubbleToTheNearestHandlerAbove) {
    GameObject* root = canvas("Canvas");
    GameObject* button = element(root, "Button", {0, 0}, {300, 100});
    button->AddComponent<PointerRecorder>();
    GameObject* inner = element(button, "Inner", {0, 0}, {200, 80});
    auto* innerHandler = inner->AddComponent<PointerRecorder>();
    element(inner, "Icon", {0, 0}, {50, 50});  // an image without handlers on top
    world.frame(1.f / 60.f);

    tap({360, 640}, {360, 640});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Inner.Down", "Inner.Up", "Inner.Click"}));

    g_events.clear();
    // The image of Inner is still there and enabled. Only its handler is skipped, so the climb
    // goes on to Button for the press, the release and the click alike.
    innerHandler->setEnabled(false);
    tap({360, 640}, {360, 640});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Button.Down", "Button.Up", "Button.Click"}));
}

TEST_F(CanvasTest, DraggingAScrollViewCancelsTheClickAndScrollsWithInertia) {
    GameObject* root = canvas("Canvas");
    GameObject* view = element(root, "View", {0, 0}, {400, 400});
    view->AddComponent<RectMask2D>();
    auto* scroll = view->AddComponent<ScrollRect>();
    // Leaves vertical movement only, so the drag is judged by the content's y alone.
    scroll->horizontal = false;
    GameObject* content = element(view, "Content", {0, 0}, {400, 2000}, false);
    auto* crt = content->GetComponent<RectTransform>();
    // Pins the content's top edge to the top of the view, at y 840. An anchored y of 0 is then the
    // top of the list, and scrolling down the list raises it, up to 2000 - 400 = 1600.
    crt->anchorMin = crt->anchorMax = {0.5f, 1.f};
    crt->pivot = {0.5f, 1.f};
    crt->setAnchoredPosition({0, 0});
    scroll->content = crt;
    GameObject* item = element(content, "Item", {0, -100}, {300, 100});
    auto* irt = item->GetComponent<RectTransform>();
    // Hangs the item from the content's top edge. Its centre is at 840 - 100 = 740, which is the
    // point pressed below.
    irt->anchorMin = irt->anchorMax = {0.5f, 1.f};
    item->AddComponent<PointerRecorder>();
    world.frame(1.f / 60.f);
    // The normalized position counts from the bottom, so 1 is the top of the list.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.f, 1e-4f);

    // Press on the item, then drag upwards by 150 px over a few frames.
    input_feed::pointerDown({360, 740});
    world.frame(1.f / 60.f);
    for (int i = 1; i <= 3; ++i) {
        input_feed::pointerMove({360, 740.f + 50.f * static_cast<float>(i)});
        world.frame(1.f / 60.f);
    }
    EXPECT_TRUE(scroll->isDragging());
    // The content has followed the pointer by the full 740 to 890, with nothing lost to a drag
    // threshold, even though the pointer has left the view, which ends at y 840.
    EXPECT_NEAR(crt->anchoredPosition().y, 150.f, 1e-3f);
    input_feed::pointerUp({360, 890});
    world.frame(1.f / 60.f);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Item.Down", "Item.Up"}))
        << "the drag took the press: no click";
    // The speed of the drag has to survive the release, as the inertia below starts from it.
    EXPECT_GT(scroll->velocity().y, 100.f);

    // Inertia carries it on and slows down to a stop.
    const float released = crt->anchoredPosition().y;
    // 600 frames are ten seconds, long enough for the movement to die out.
    for (int i = 0; i < 600; ++i) world.frame(1.f / 60.f);
    EXPECT_GT(crt->anchoredPosition().y, released + 10.f);
    // The velocity is compared for equality, so it must be set to zero in the end; a decay that
    // only gets ever smaller would not do.
    EXPECT_EQ(scroll->velocity(), Vector2(0.f));

    // Dragged past the top, it springs back inside.
    scroll->setVelocity({0, -5000});
    // A downward velocity takes the content's y below 0, past the top of the list. It must come to
    // rest at the edge again, not stay where the speed ran out.
    for (int i = 0; i < 600; ++i) world.frame(1.f / 60.f);
    EXPECT_NEAR(crt->anchoredPosition().y, 0.f, 0.5f);
}

TEST_F(CanvasTest, ScalerFactorFollowsTheScreen) {
    struct Case {
        int w, h;
        // 0 takes the width ratio, 1 the height ratio, and values between blend the two.
        float match;
        float expected;
    };
    // The ratios are against 720 x 1280. For 1536 x 2048 the width gives 1536 / 720 = 2.1333 and
    // the height 2048 / 1280 = 1.6. The blend is geometric: 2048 x 1536 gives 2.8444 and 1.2, and
    // at 0.5 the square root of their product, 1.8475, not the average 2.0222.
    const Case cases[] = {
        {720, 1280, 0.f, 1.f},   {1080, 1920, 0.f, 1.5f},      {1080, 2340, 0.f, 1.5f},
        {1536, 2048, 1.f, 1.6f}, {1536, 2048, 0.f, 2.133333f}, {2048, 1536, 0.5f, 1.847521f},
        {360, 640, 0.f, 0.5f},
    };
    GameObject* root = canvas("Canvas");
    auto* scaler = root->GetComponent<CanvasScaler>();
    GameObject* corner = element(root, "Corner", {-50, -50}, {100, 100});
    auto* rt = corner->GetComponent<RectTransform>();
    // The offset of (-50, -50) was set while the anchors were still centred. Moving the anchors
    // keeps that number and moves the element, so it now sits 50 units in from the corner.
    rt->anchorMin = rt->anchorMax = rt->pivot = {1.f, 1.f};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " match " + std::to_string(c.match));
        screen::setSize(c.w, c.h);
        scaler->matchWidthOrHeight = c.match;
        // The same tree goes through all the cases, so this frame must notice a new screen size or
        // match value and lay the element out again.
        world.frame(1.f / 60.f);
        EXPECT_NEAR(scaler->computedScaleFactor(), c.expected, 1e-4f);
        EXPECT_NEAR(root->GetComponent<Canvas>()->scaleFactor(), c.expected, 1e-4f);
        // An element pinned 50 units in from the top-right corner stays pinned, scaled.
        const Rect r = rt->screenRect();
        // At 1080 x 1920 the factor is 1.5, so the right edge is at 1080 - 75 = 1005 and the width
        // is 150 pixels.
        EXPECT_NEAR(r.xMax(), static_cast<float>(c.w) - 50.f * c.expected, 1e-2f);
        EXPECT_NEAR(r.yMax(), static_cast<float>(c.h) - 50.f * c.expected, 1e-2f);
        EXPECT_NEAR(r.width, 100.f * c.expected, 1e-2f);
        // Scaling changes the pixels only; the anchored position stays in unscaled units.
        EXPECT_EQ(rt->anchoredPosition(), Vector2(-50.f, -50.f));
    }
}

TEST_F(CanvasTest, RectanglesFollowAnchorsAndPivot) {
    struct Case {
        const char* what;
        // The size is the parent's size times the anchor span, plus sizeDelta. With a margin of
        // -20 that is 400 - 20 = 380 by 300 - 20 = 280, centred at (170, 500). For the top-right
        // corner the pivot is at (560 - 5, 790 - 5), and 40 less on both axes gives (515, 745).
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Rect expected;  // on the screen; the parent is 400 x 300 at (160, 490)
    };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {310, 615, 100, 50}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, {170, 500, 380, 280}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {50, 60}, {10, 20}, {170, 510, 50, 60}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {40, 40}, {-5, -5}, {515, 745, 40, 40}},
        {"a strip along the middle", {0, 0.5f}, {1, 0.5f}, {0.5f, 0}, {0, 30}, {0, 0}, {160, 640, 400, 30}},
    };
    GameObject* root = canvas("Canvas");
    GameObject* parent = element(root, "Panel", {0, 0}, {400, 300}, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* g = CreateGameObject(c.what, parent->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->sizeDelta = c.sizeDelta;
        rt->setAnchoredPosition(c.anchored);
        // No frame has run since the element was made, so the query has to work out the layout
        // itself.
        const Rect r = rt->screenRect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(r.width, c.expected.width, 1e-3f);
        EXPECT_NEAR(r.height, c.expected.height, 1e-3f);
        // The pivot is where the transform sits.
        const Vector3 p = g->transform()->position();
        EXPECT_NEAR(p.x, c.expected.x + c.pivot.x * c.expected.width, 1e-3f);
        EXPECT_NEAR(p.y, c.expected.y + c.pivot.y * c.expected.height, 1e-3f);
    }
}

TEST_F(CanvasTest, MovingTheTransformMovesTheAnchoredPosition) {
    GameObject* root = canvas("Canvas");
    GameObject* g = element(root, "Coin", {0, 0}, {10, 10});
    auto* rt = g->GetComponent<RectTransform>();
    // With both anchors at the lower-left corner and a scale of 1, the anchored position and the
    // pixel position are the same numbers.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->setAnchoredPosition({0, 0});
    world.frame(1.f / 60.f);
    // Scripts place interface objects by world position (screen pixels on a screen canvas).
    g->transform()->setPosition({100, 200, 0});
    // Checked before the next frame: a move of the transform must show in the anchored position at
    // once.
    EXPECT_EQ(rt->anchoredPosition(), Vector2(100, 200));
    world.frame(1.f / 60.f);
    EXPECT_EQ(g->transform()->position(), Vector3(100, 200, 0)) << "layout keeps a position a script set";
    // A resize keeps the anchored position, not the pixels.
    screen::setSize(1440, 2560);
    world.frame(1.f / 60.f);
    EXPECT_EQ(rt->anchoredPosition(), Vector2(100, 200));
    // The screen has doubled, so the scale is 2 and the unchanged (100, 200) lands on pixel (200,
    // 400).
    EXPECT_NEAR(g->transform()->position().x, 200.f, 1e-3f);
    EXPECT_NEAR(g->transform()->position().y, 400.f, 1e-3f);
}

TEST_F(CanvasTest, ContentTemplatesKeepLayoutWhenCopied) {
    testing_support::ScratchContent content;
    // The fill amount of 2 is out of range and the second shadow is disabled on purpose; both are
    // checked on the copy below.
    content.write("Prefabs/Piece", R"({"name": "Piece", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "sizeDelta": [10, 20], "anchoredPosition": [30, 40]},
        {"type": "Image", "sprite": "icon/lock", "imageType": "Filled", "fillAmount": 2, "color": [1, 0, 0]},
        {"type": "Shadow", "effectDistance": [1.5, -3]},
        {"type": "Shadow", "enabled": false},
        {"type": "FreeModifier", "radius": [1, 2, 3, 4]}]})");
    // The loaded template is const and serves as the source; the test changes only the objects
    // instantiated from it.
    const GameObject* piece = resources::Load("Prefabs/Piece");
    ASSERT_NE(piece, nullptr);
    GameObject* root = canvas("Canvas");
    GameObject* copy = Instantiate(piece, root->transform());
    world.frame(1.f / 60.f);
    auto* rt = copy->GetComponent<RectTransform>();
    EXPECT_EQ(rt->anchoredPosition(), Vector2(30, 40));
    // Anchors and pivot are all zero and the scale is 1, so the rectangle starts at the anchored
    // position itself.
    EXPECT_EQ(rt->screenRect(), (Rect{30, 40, 10, 20}));
    auto* img = copy->GetComponent<Image>();
    EXPECT_EQ(img->sprite.name, "icon/lock");
    EXPECT_EQ(img->fillAmount(), 1.f) << "fill amounts stay within 0..1";
    std::vector<const Shadow*> shadows;
    ui::shadowsOf(copy, shadows);
    // The disabled shadow is left out, so one of the two remains.
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows[0]->effectDistance, Vector2(1.5f, -3.f));
    EXPECT_EQ(cornerRadiiOf(copy), Vector4(1, 2, 3, 4));

    // A copy of the live copy lands at the same anchored position under another parent.
    rt->setAnchoredPosition({5, 6});
    GameObject* other = element(root, "Other", {0, 0}, {100, 100}, false);
    GameObject* second = Instantiate(copy, other->transform());
    // The offset is copied, not the place on the screen: the first copy hangs from the canvas
    // corner, this one from the corner of Other.
    EXPECT_EQ(second->GetComponent<RectTransform>()->anchoredPosition(), Vector2(5, 6));
    // Other is 100 wide and centred, so its left edge is at 360 - 50 = 310, and the copied x of 5
    // counts from there.
    EXPECT_EQ(second->GetComponent<RectTransform>()->screenRect().x, 310.f + 5.f);
}

TEST_F(CanvasTest, GroupAlphaMultipliesInTheDrawList) {
    GameObject* root = canvas("Canvas");
    GameObject* outer = element(root, "Outer", {0, 0}, {300, 300});
    outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* inner = element(outer, "Inner", {0, 0}, {100, 100});
    inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* free = element(inner, "Free", {0, 0}, {50, 50});
    auto* own = free->AddComponent<CanvasGroup>();
    // Cuts Free off from both groups above it. Without this its alpha would be 0.5 * 0.5 * 0.8 =
    // 0.2.
    own->ignoreParentGroups = true;
    own->alpha = 0.8f;
    world.frame(1.f / 60.f);
    std::vector<UIDrawItem> items;
    ui::collectDrawList(items);
    ASSERT_EQ(items.size(), 3u);
    // Items come parent before child, so the list reads Outer, Inner, Free. Inner gets 0.5 * 0.5 =
    // 0.25.
    EXPECT_FLOAT_EQ(items[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(items[1].alpha, 0.25f);
    EXPECT_FLOAT_EQ(items[2].alpha, 0.8f);
    // The same product, asked of the object directly instead of through the draw list.
    EXPECT_FLOAT_EQ(groupStateOf(inner).alpha, 0.25f);
}

TEST_F(CanvasTest, NestedCanvasWithItsOwnSortingDrawsOnTopAndKeepsItsLayout) {
    screen::setSize(1080, 1920);  // scale 1.5: the nested canvas must inherit it
    GameObject* root = canvas("Canvas");
    GameObject* panel = element(root, "Panel", {100, 0}, {200, 200}, false);
    panel->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* popup = element(panel, "Popup", {0, 0}, {100, 100});
    auto* nested = popup->AddComponent<Canvas>();
    // Takes Popup out of its parent's order and sorts it as a canvas of its own, at 10 against the
    // root's 0.
    nested->overrideSorting = true;
    nested->sortingOrder = 10;
    // 400 units are 600 pixels around the same centre, so Cover hides the popup completely unless
    // the nested sorting works.
    element(root, "Cover", {100, 0}, {400, 400});  // later in the main canvas, yet below the popup
    world.frame(1.f / 60.f);

    // 100 units to the right at scale 1.5 are 150 pixels, from a screen centre of (540, 960).
    EXPECT_EQ(topName({540 + 150, 960}), "Popup");
    const Rect r = popup->GetComponent<RectTransform>()->screenRect();
    // The popup is 100 units, or 150 pixels, wide, so its left edge is 75 left of its centre, at
    // 615.
    EXPECT_NEAR(r.x, 540 + 150 - 75, 1e-3f);
    EXPECT_NEAR(r.width, 150, 1e-3f);
    std::vector<UIDrawItem> items;
    ui::collectDrawList(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].graphic->name(), "Cover");
    EXPECT_EQ(items[1].graphic->name(), "Popup");
    EXPECT_FLOAT_EQ(items[1].alpha, 0.5f) << "groups above a nested canvas still apply";
    // The nested canvas has no scaler, so this factor has to come from the root.
    EXPECT_FLOAT_EQ(nested->scaleFactor(), 1.5f);
}

namespace {
// A panel with a stretched child (holding a text at its lower-left corner) and a child pinned to its
// top-right corner, on a canvas of its own.
struct PanelTree {
    // Plain pointers into the world; the struct does not free them. The test destroys the canvas
    // object, and these must not be used after that.
    GameObject* canvas = nullptr;
    GameObject* panel = nullptr;
    GameObject* stretch = nullptr;
    GameObject* label = nullptr;
    GameObject* corner = nullptr;
    RectTransform* rt(GameObject* g) const { return g->GetComponent<RectTransform>(); }

    // Sets up the whole tree without running a frame, so the caller decides whether changes come
    // before or after the first layout.
    static PanelTree build(const std::string& name) {
        PanelTree t;
        t.canvas = CreateGameObject(name);
        t.canvas->AddComponent<Canvas>();
        t.canvas->AddComponent<CanvasScaler>();
        auto add = [](GameObject* parent, const char* n, Vector2 aMin, Vector2 aMax, Vector2 pivot,
                      Vector2 size, Vector2 pos) {
            GameObject* g = CreateGameObject(n, parent->transform());
            auto* r = g->AddComponent<RectTransform>();
            r->anchorMin = aMin;
            r->anchorMax = aMax;
            r->pivot = pivot;
            r->sizeDelta = size;
            r->setAnchoredPosition(pos);
            g->AddComponent<Image>();
            return g;
        };
        // At 720 x 1280 the panel covers x 160 to 560 and y 490 to 790. Stretch lies 10 inside it,
        // the label's pivot is at (180, 510) and the corner's at (555, 785).
        t.panel = add(t.canvas, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300}, {0, 0});
        t.stretch = add(t.panel, "Stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0});
        // The label has a Text in place of an Image, so it is built by hand and not through the
        // helper.
        t.label = CreateGameObject("Label", t.stretch->transform());
        auto* lr = t.label->AddComponent<RectTransform>();
        lr->anchorMin = lr->anchorMax = lr->pivot = Vector2(0.f);
        lr->sizeDelta = {100, 30};
        lr->setAnchoredPosition({10, 10});
        t.label->AddComponent<Text>()->text = "LEVEL 1";
        t.corner = add(t.panel, "Corner", {1, 1}, {1, 1}, {1, 1}, {40, 40}, {-5, -5});
        return t;
    }
    // The order is the same for every tree, so two trees can be compared index by index.
    std::vector<GameObject*> objects() const { return {panel, stretch, label, corner}; }
};

// The draw list covers every canvas, and two trees are alive during the comparison, so the items
// of one are picked out here in their drawing order.
std::vector<UIDrawItem> drawnOn(const GameObject* canvasObject) {
    std::vector<UIDrawItem> all, out;
    ui::collectDrawList(all);
    for (const UIDrawItem& item : all)
        if (item.canvas->gameObject() == canvasObject) out.push_back(item);
    return out;
}
}  // namespace

// The frame's layout only redoes what changed; whatever changed, the result must be what a tree built
// from scratch with the final settings gets from its first layout.
TEST_F(CanvasTest, LayoutAfterChangesMatchesAFreshLayout) {
    struct Case {
        const char* what;
        // The changed tree gets a frame after each step, the fresh tree takes them together.
        std::vector<std::function<void(PanelTree&)>> steps;  // one frame after each
        Vector2 cornerPivot;  // where the corner's transform ends up on the screen
        Vector2 labelPivot;
    };
    // The corner's pivot is 200 - 5 = 195 right of and 150 - 5 = 145 above the panel's centre, the
    // label's 200 - 20 = 180 left of and 130 below it. A panel 600 wide moves them to 360 + 295 =
    // 655 and 360 - 280 = 80. In the last case the same offsets are multiplied by 2340 / 1280 =
    // 1.828125.
    const Case cases[] = {
        {"the parent grows",
         {[](PanelTree& t) {
             t.rt(t.panel)->sizeDelta = {600, 300};
         }},
         {655, 785},
         {80, 510}},
        {"the parent's anchors stretch it over the screen",
         {[](PanelTree& t) {
             t.rt(t.panel)->anchorMin = {0, 0};
             t.rt(t.panel)->anchorMax = {1, 1};
             t.rt(t.panel)->sizeDelta = {0, 0};
         }},
         {715, 1275},
         {20, 20}},
        {"the parent resized while its subtree was switched off",
         {[](PanelTree& t) { t.panel->SetActive(false); },
          [](PanelTree& t) {
              // A frame passes with the panel off. The new size must not be forgotten: it has to
              // reach the children when the panel comes back on.
              t.rt(t.panel)->sizeDelta = {200, 100};
          },
          [](PanelTree& t) { t.panel->SetActive(true); }},
         {455, 685},
         {280, 610}},
        {"a text and its own rectangle change together",
         {[](PanelTree& t) {
             t.label->GetComponent<Text>()->text = "LEVEL 20";
             t.rt(t.label)->sizeDelta = {160, 30};
             // The pivot moves to the right end, so its place on the screen stays at (180, 510)
             // while the box now reaches left from there, from x 20 to 180.
             t.rt(t.label)->pivot = {1, 0};
         }},
         {555, 785},
         {180, 510}},
        {"the screen grows, then the scaler matches the height (scale 1.5, then 2340 / 1280)",
         {[](PanelTree&) { screen::setSize(1080, 2340); },
          [](PanelTree& t) { t.canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight = 1.f; }},
         {540 + 195 * 1.828125f, 1170 + 145 * 1.828125f},
         {540 - 180 * 1.828125f, 1170 - 130 * 1.828125f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case leaves another size behind, and the starting tree has to be laid out on
        // the usual screen.
        screen::setSize(720, 1280);
        PanelTree changed = PanelTree::build("Changed");
        // Completes a first layout with the starting settings. Without it the steps would land in
        // a first layout and nothing would be tested as a change.
        world.frame(1.f / 60.f);
        for (const auto& step : c.steps) {
            step(changed);
            world.frame(1.f / 60.f);
        }
        // The fresh tree takes every change before its first frame.
        PanelTree fresh = PanelTree::build("Fresh");
        for (const auto& step : c.steps) step(fresh);
        world.frame(1.f / 60.f);

        // Read transforms before any query, as queries lay out their own chain.
        const Vector3 corner = changed.corner->transform()->position();
        EXPECT_NEAR(corner.x, c.cornerPivot.x, 2e-3f);
        EXPECT_NEAR(corner.y, c.cornerPivot.y, 2e-3f);
        const Vector3 label = changed.label->transform()->position();
        EXPECT_NEAR(label.x, c.labelPivot.x, 2e-3f);
        EXPECT_NEAR(label.y, c.labelPivot.y, 2e-3f);
        const auto a = changed.objects(), b = fresh.objects();
        // Compared without a tolerance: redoing a part of the layout must give the same numbers as
        // doing it in full.
        for (std::size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(a[i]->name());
            EXPECT_EQ(a[i]->transform()->localPosition(), b[i]->transform()->localPosition());
            EXPECT_EQ(a[i]->transform()->position(), b[i]->transform()->position());
        }
        const auto drawnA = drawnOn(changed.canvas), drawnB = drawnOn(fresh.canvas);
        // Panel, Stretch, Label and Corner; the canvas object itself has no graphic.
        ASSERT_EQ(drawnA.size(), 4u);
        ASSERT_EQ(drawnB.size(), drawnA.size());
        for (std::size_t i = 0; i < drawnA.size(); ++i) {
            SCOPED_TRACE(drawnA[i].graphic->name());
            EXPECT_EQ(drawnA[i].graphic->name(), drawnB[i].graphic->name());
            EXPECT_EQ(drawnA[i].localRect, drawnB[i].localRect);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(drawnA[i].corners[k], drawnB[i].corners[k]);
        }
        // The draw list and the touches agree with the rectangle queries.
        const Rect cr = changed.rt(changed.corner)->screenRect();
        // Item 3 is Corner, drawn last, and its corner number 2 is the top-right one.
        EXPECT_NEAR(drawnA[3].corners[2].x, cr.xMax(), 1e-3f);
        EXPECT_NEAR(drawnA[3].corners[2].y, cr.yMax(), 1e-3f);
        // The fresh tree covers the same pixels with the same names. It has to be gone, a frame
        // included, or the hit tests below could find its elements and pass by mistake.
        Destroy(fresh.canvas);
        world.frame(1.f / 60.f);
        // The pivot is the element's top-right corner, so 2 pixels down and left is just inside
        // it.
        EXPECT_EQ(topName(c.cornerPivot - Vector2(2.f)), "Corner");
        EXPECT_EQ(topName(changed.rt(changed.label)->screenRect().center()), "Label");
        Destroy(changed.canvas);
        world.frame(1.f / 60.f);
    }
}

// A lookup by class also matches derived classes and gives the component that was added first, so
// the order of the lines below matters.
TEST_F(CanvasTest, LookupsFindElementsByTheirClassAndEveryBase) {
    GameObject* g = CreateGameObject("Badge");
    auto* behaviour = g->AddComponent<PointerRecorder>();
    auto* shadow = g->AddComponent<Shadow>();
    auto* outline = g->AddComponent<Outline>();
    auto* badge = g->AddComponent<BadgeImage>();
    auto* scroll = g->AddComponent<ScrollRect>();
    EXPECT_EQ(g->GetComponent<Graphic>(), badge);
    EXPECT_EQ(g->GetComponent<Image>(), badge);
    EXPECT_EQ(g->GetComponent<BadgeImage>(), badge);
    EXPECT_EQ(g->GetComponent<Text>(), nullptr);
    EXPECT_EQ(g->GetComponent<RawImage>(), nullptr);
    // Adding an image or a scroll view does not bring a rectangle with it; the tests add one
    // themselves.
    EXPECT_EQ(g->GetComponent<RectTransform>(), nullptr);
    // Outline is a Shadow too, but it was added later, so the plain shadow is found.
    EXPECT_EQ(g->GetComponent<Shadow>(), shadow);
    EXPECT_EQ(g->GetComponent<Outline>(), outline);
    EXPECT_EQ(g->GetComponent<ScrollRect>(), scroll);
    // The recorder was added first, so it is the one found through the base class.
    EXPECT_EQ(g->GetComponent<Behaviour>(), behaviour);
    // Interfaces can be looked up as well. The recorder handles pointer events but no drags, so
    // the scroll view is the match.
    EXPECT_EQ(g->GetComponent<IDragHandler>(), scroll);
    std::vector<const Shadow*> shadows;
    ui::shadowsOf(g, shadows);
    // Lists the derived class along with the base, in the order they were added.
    EXPECT_EQ(shadows, (std::vector<const Shadow*>{shadow, outline}));
    EXPECT_EQ(FindObjectOfType<Graphic>(), badge);
}
