// The final opponent is drawn from his rag doll's bodies once they fly, not from his standing pose.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/screenshot.h"
#include "desktop_test_support.h"
#include "engine/world.h"
#include "level_end/end_script.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "scenery/ground_script.h"
#include "state/config.h"

using namespace platform;
using desktop_test::DrawingWindow;
using desktop_test::Rgb;

namespace {
// Red must pass 80 and lead both green and blue by more than 45. The camera's sky colour, roughly
// 92, 158, 245, fails because its red is below its green.
bool boyRed(Rgb c) {
    return c.r > 80 && c.r > c.g + 45 && c.r > c.b + 45;
}

// Counts over a square of 2 * half + 1 pixels a side centred on the projection of `p`: half 12
// gives 25 by 25, or 625 pixels. Pixels outside the window are skipped, so a point near the edge
// just yields a smaller count.
int redAround(const DrawingWindow& w, const Camera& cam, Vector3 p, int half) {
    const Vector3 s = cam.WorldToScreenPoint(p);
    int n = 0;
    for (int y = static_cast<int>(s.y) - half; y <= static_cast<int>(s.y) + half; ++y)
        for (int x = static_cast<int>(s.x) - half; x <= static_cast<int>(s.x) + half; ++x)
            if (x >= 0 && y >= 0 && x < w.width && y < w.height && boyRed(w.at(x, y))) ++n;
    return n;
}
}  // namespace

TEST(RagdollDrawing, TheFlyingBoyTumblesOverTheMeter) {
    BRAVADA_NEED_WINDOW(w);
    World world;
    Time::setFixedDeltaTime(StandardAssets::Config::QualitySettings::fixedDeltaTime);
    GroundScript::rand = 4.5f;
    GameObject* camObj = CreateGameObject("Main Camera");
    camObj->setTag("MainCamera");
    camObj->transform()->setPosition({26.f, 6.f, 24.f});
    // The camera stands at x 26 and is turned to look along negative x, so a flight along z
    // crosses the picture sideways and stays in view.
    camObj->transform()->setEulerAngles({8.f, -90.f, 0.f});
    auto* cam = camObj->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0.36f, 0.62f, 0.96f);
    GameObject* sun = CreateGameObject("Sun");
    sun->transform()->setEulerAngles({50.f, -30.f, 0.f});
    sun->AddComponent<Light>()->type = LightType::Directional;
    Instantiate(resources::Load("Prefabs/End/EndSection"));
    w->run(2);
    EndScript* end = EndScript::scr.get();
    ASSERT_NE(end, nullptr);
    // Copied before the final blow, because the later checks compare against this spot. The 2
    // units lift the point from his root up to his body.
    const Vector3 standing = end->boy.tr->position() + Vector3(0.f, 2.f, 0.f);
    std::string error;
    bravada::desktop::writePng((std::filesystem::temp_directory_path() / "bravada_boy_standing.png").string(),
                               w->width, w->height, w->pixels, &error);
    EXPECT_GT(redAround(*w, *cam, standing, 12), 40) << "standing, he is drawn where he stands";
    end->boy.Die();  // the final blow
    w->run(40);
    const Vector3 hips = end->boyHips->transform()->position();
    // The distance keeps the two sampled squares apart; without it the pixel checks below could
    // count the same figure twice.
    ASSERT_GT(hips.z, standing.z + 8.f) << "he flies";
    ASSERT_GT(hips.y, 3.f);
    // An unmoved root is what tells the two ways of drawing apart: a figure drawn from the root
    // would still show at `standing`.
    EXPECT_EQ(end->boy.tr->position().z, standing.z) << "his root stays behind; only the bodies fly";
    EXPECT_GT(redAround(*w, *cam, hips, 14), 30) << "drawn where his bodies are";
    EXPECT_EQ(redAround(*w, *cam, standing, 12), 0) << "and no longer where he stood";
    EXPECT_TRUE(bravada::desktop::writePng(
        (std::filesystem::temp_directory_path() / "bravada_ragdoll_flight.png").string(), w->width, w->height,
        w->pixels, &error))
        << error;
}
