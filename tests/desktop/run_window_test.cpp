// The first level in the real window: a tap on the open track starts the run and the finger stays
// down. Two frames a second apart must differ (the camera follows the crowd), and show the crowd's
// figures and the first gate pair's labels where the camera puts those places on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "desktop_test_support.h"
#include "engine/input_feed.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "frame/load_script.h"
#include "platform/canvas.h"
#include "platform/render.h"
#include "run/multi_script.h"
#include "run/player_script.h"
#include "run/stickman_script.h"
#include "state/sa.h"

using desktop_test::DrawingWindow;
using desktop_test::Rgb;
using platform::Vector3;

namespace {
struct Box {
    int x0, y0, x1, y1;
};
// The screen rectangle (y from the bottom) that the world box between `lo` and `hi` covers.
Box project(const platform::Camera& cam, Vector3 lo, Vector3 hi) {
    Box b{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (int i = 0; i < 8; ++i) {
        const Vector3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const Vector3 s = cam.WorldToScreenPoint(c);
        b.x0 = std::min(b.x0, static_cast<int>(s.x));
        b.y0 = std::min(b.y0, static_cast<int>(s.y));
        b.x1 = std::max(b.x1, static_cast<int>(s.x) + 1);
        b.y1 = std::max(b.y1, static_cast<int>(s.y) + 1);
    }
    return b;
}
// Pixels under the interface (the level caption, the counters) belong to it, not to the world;
// full-screen overlays (the fade, the prompts' layer) are see-through and do not count.
std::vector<platform::Rect> interfaceRects(const DrawingWindow& w) {
    std::vector<platform::Rect> out;
    for (platform::Graphic* g : platform::FindObjectsOfType<platform::Graphic>()) {
        if (!g->isDrawn() || !g->rectTransform()) continue;
        const platform::Rect r = g->rectTransform()->screenRect();
        if (r.width * r.height < 0.25f * static_cast<float>(w.width * w.height)) out.push_back(r);
    }
    return out;
}
template <class Pred>
int countIn(const DrawingWindow& w, Box b, Pred pred) {
    const std::vector<platform::Rect> ui = interfaceRects(w);
    auto covered = [&](int x, int y) {
        for (const platform::Rect& r : ui)
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
        return false;
    };
    int n = 0;
    for (int y = std::max(0, b.y0); y < std::min(w.height, b.y1); ++y)
        for (int x = std::max(0, b.x0); x < std::min(w.width, b.x1); ++x)
            n += pred(w.at(x, y)) && !covered(x, y);
    return n;
}
bool figure(Rgb c) {
    return c.b > c.r + 60 && c.b > c.g + 25;
}  // the members' blue
bool gatePanel(Rgb c) {
    return c.g > c.r + 50 && c.g > c.b + 30;
}
bool label(Rgb c) {
    return c.r > 215 && c.g > 215 && c.b > 215;
}

struct Sighting {
    std::vector<std::uint8_t> pixels;
    float cameraZ = 0.f;
    int figurePixels = 0, outsideFigurePixels = 0;
    int panelPixels = 0, labelPixels = 0;
};
// What the frame just drawn shows where the crowd and the first gate pair are.
Sighting look(const DrawingWindow& w) {
    Sighting s;
    s.pixels = w.pixels;
    const platform::Camera& cam = *platform::Camera::main();
    s.cameraZ = cam.transform()->position().z;
    const PlayerScript& p = *PlayerScript::scr;
    const Box crowd = project(cam, {p.minX - 0.4f, 0.f, p.minZ - 0.4f}, {p.maxX + 0.4f, 1.4f, p.maxZ + 0.4f});
    s.figurePixels = countIn(w, crowd, figure);
    // The same box moved two crowd-widths sideways holds open track or land, not figures.
    const float side = p.maxX < 0.f ? 2.5f : -2.5f;
    s.outsideFigurePixels = countIn(
        w,
        project(cam, {p.minX + side - 0.4f, 0.f, p.minZ - 0.4f}, {p.maxX + side + 0.4f, 1.4f, p.maxZ + 0.4f}),
        figure);
    const MultiScript* nearest = nullptr;
    for (MultiScript* g : platform::FindObjectsOfType<MultiScript>())
        if (!nearest || g->transform()->position().z < nearest->transform()->position().z) nearest = g;
    const Vector3 at = nearest->txt->transform()->position();
    const Box text = project(cam, at - Vector3(1.2f, 0.7f, 0.f), at + Vector3(1.2f, 0.7f, 0.f));
    s.labelPixels = countIn(w, text, label);
    s.panelPixels = countIn(w, text, gatePanel);
    return s;
}
}  // namespace

TEST(RunWindow, ATapStartsTheLevelAndTheCameraFollowsFiguresTowardsTheLabelledGates) {
    BRAVADA_NEED_WINDOW(w);
    fakes::Services services;
    platform::screen::setSize(w->width, w->height);
    auto world = std::make_unique<platform::World>();
    ASSERT_TRUE(world->loadSceneNow(0));
    for (int i = 0; i < 900 && !(platform::scenes::activeSceneIndex() == 1 && StandardAssets::Fade::scr &&
                                 !StandardAssets::Fade::scr->animate && PlayerScript::scr);
         ++i)
        world->frame(1.f / 60.f);
    ASSERT_TRUE(PlayerScript::scr) << "the level did not load";
    w->run(1);

    const platform::Vector2 finger(w->width * 0.5f, w->height * 0.4f);
    ASSERT_EQ(platform::EventSystem::RaycastTop(finger), nullptr) << "the tap would land on the interface";
    platform::input_feed::pointerDown(finger);
    w->run(120);  // two seconds of running: the first gates are 25 units ahead
    ASSERT_TRUE(StandardAssets::SA::Hide::isGame) << "the tap did not start the run";
    const Sighting first = look(*w);
    w->run(60);  // a second later, the finger still down
    ASSERT_TRUE(StandardAssets::SA::Hide::isGame);
    const Sighting second = look(*w);
    platform::input_feed::pointerUp(finger);

    EXPECT_GT(second.cameraZ, first.cameraZ + 5.f) << "the camera follows the running crowd";
    int changed = 0;
    for (std::size_t i = 0; i + 3 < first.pixels.size(); i += 4)
        changed += std::abs(first.pixels[i] - second.pixels[i]) +
                       std::abs(first.pixels[i + 1] - second.pixels[i + 1]) +
                       std::abs(first.pixels[i + 2] - second.pixels[i + 2]) >
                   30;
    EXPECT_GT(changed, w->width * w->height / 20) << "the two frames are nearly the same";
    for (const Sighting* s : {&first, &second}) {
        EXPECT_GT(s->figurePixels, 40) << "no figures where the crowd runs";
        EXPECT_LT(s->outsideFigurePixels * 4, s->figurePixels) << "figure colour all over the track";
        EXPECT_GT(s->panelPixels, 30) << "no gate panel where the first gate stands";
        EXPECT_GT(s->labelPixels, 8) << "no label on the gate";
    }
    EXPECT_GT(second.labelPixels, first.labelPixels) << "the label grows as the crowd nears it";
    world.reset();
}
