// The fight as the game camera frames it, on phones (one tall) and a tablet: the giant stands
// clearly taller than the boy whatever the crowd she merged, and the boy's health bar stays in
// view, clear of her head.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <string>

#include "end_fixture.h"
#include "engine/setup.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "run/camera_script.h"
#include "screen_boxes.h"

using end_fixture::EndSection;
using platform::Rect;
using platform::Vector3;

namespace {
// The screen box of the points, as the main camera projects them.
Rect boxOf(std::initializer_list<Vector3> points) {
    const platform::Camera* cam = platform::Camera::main();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Vector3& p : points) {
        const Vector3 s = cam->WorldToScreenPoint(p);
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
// A head's screen box: a ball of radius r in the head's own scale, as the camera sees it.
Rect headBox(const platform::Transform* head, float r) {
    const platform::Transform* cam = platform::Camera::main()->transform();
    const Vector3 c = head->position();
    const float w = r * head->lossyScale().y;
    const Vector3 right = cam->right() * w, up = cam->up() * w;
    return boxOf({c - right - up, c + right + up, c - right + up, c + right - up});
}
// The world-space canvas rectangle of a bar, flat in its canvas's plane.
Rect barBox(const platform::RectTransform* bar) {
    const platform::Transform* t = bar->transform();
    const Vector3 c = t->position();
    const Vector3 s = t->lossyScale();
    const float w = bar->sizeDelta.x * 0.5f * s.x, h = bar->sizeDelta.y * 0.5f * s.y;
    return boxOf(
        {c + Vector3(-w, -h, 0.f), c + Vector3(w, -h, 0.f), c + Vector3(-w, h, 0.f), c + Vector3(w, h, 0.f)});
}
using testing_support::overlap;
using testing_support::show;
// The figure's head ball, the largest of its builds, in figure units.
constexpr float kHead = 0.11f;
struct ScreenAt {
    ScreenAt(int w, int h) { platform::screen::setSize(w, h); }
    ~ScreenAt() { platform::screen::setSize(720, 1280); }
};
}  // namespace

TEST(FightView, TheGiantTowersOverTheBoyAndHisHealthBarReadsBesideHerHead) {
    struct Size {
        int w, h;
    };
    for (const Size sz : {Size{720, 1280}, Size{900, 1200}, Size{1080, 2340}})
        for (const int crowd : {1, 2, 3, 7, 13, 20}) {
            SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h) + ", crowd " +
                         std::to_string(crowd));
            ScreenAt screen(sz.w, sz.h);
            EndSection s;
            platform::Instantiate(platform::resources::Load("Prefabs/Run/CameraRig"));
            s.crowd(crowd);
            s.reachEnd();
            ASSERT_GE(s.until([&] { return !s.player->fusion; }, 900), 0) << "the merge never finished";
            s.frames(240);  // the fight camera settles
            ASSERT_NE(platform::Camera::main(), nullptr);

            const platform::Transform* giant = s.end().trGiantWoman.get();
            const platform::Transform* giantHead = giant->Find("Model/Head");
            const platform::Transform* boy = s.end().boy.tr.get();
            const platform::Transform* boyHead = boy->Find("Hips/Spine/Head");
            ASSERT_TRUE(giantHead && boyHead);
            // On the screen she stands at least a fifth taller than he does, even from the first merge.
            const Rect her =
                boxOf({giant->position(),
                       giantHead->position() + Vector3(0.f, kHead, 0.f) * giantHead->lossyScale().y});
            const Rect him = boxOf(
                {boy->position(), boyHead->position() + Vector3(0.f, 0.19f, 0.f) * boyHead->lossyScale().y});
            EXPECT_GT(her.height, 1.2f * him.height)
                << "she stands " << her.height << " px tall on the screen, he " << him.height << " px";

            // Her body from her feet to her head, as wide as her torso, must not cover his head.
            const float torso = 0.12f * giantHead->lossyScale().y;
            const Vector3 side = platform::Camera::main()->transform()->right() * torso;
            const Rect body = boxOf({giant->position() - side, giant->position() + side,
                                     giantHead->position() - side, giantHead->position() + side});
            const Rect hisHead = headBox(boyHead, 0.19f);
            EXPECT_FALSE(overlap(body, hisHead))
                << "her body " << show(body) << " hides his head " << show(hisHead);

            const Rect bar = barBox(s.end()
                                        .imgHealth->transform()
                                        ->parent()
                                        ->gameObject()
                                        ->GetComponent<platform::RectTransform>());
            const Rect head = headBox(giantHead, kHead);
            // The level label and the coin pill hold the top tenth of the screen.
            EXPECT_LE(head.yMax(), 0.9f * static_cast<float>(sz.h))
                << "her head " << show(head) << " runs into the top of the screen";
            EXPECT_FALSE(overlap(bar, head))
                << "the bar " << show(bar) << " sits under her head " << show(head);
            EXPECT_TRUE(bar.xMin() >= 0.f && bar.yMin() >= 0.f && bar.xMax() <= static_cast<float>(sz.w) &&
                        bar.yMax() <= static_cast<float>(sz.h))
                << "the bar " << show(bar) << " leaves the screen";
        }
}
