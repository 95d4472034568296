// The scenery as drawn: the cloud layer over the land and the rails along the track, and the
// instancing switch deciding which renderers share a draw.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/screenshot.h"
#include "desktop_test_support.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "scenery/cloud_script.h"
#include "scenery/mesh_combiner.h"

using namespace platform;
using desktop_test::DrawingWindow;
using desktop_test::Rgb;

namespace {
// Builds a lit scene's minimum, a main camera and a directional sun, in the World that exists at
// the time, so each test creates its World first. The plain sky colour, about 92, 158, 245, is
// neither yellow nor white by the tests below.
Camera* camera(Vector3 at, Vector3 euler) {
    GameObject* g = CreateGameObject("Main Camera");
    g->setTag("MainCamera");
    g->transform()->setPosition(at);
    g->transform()->setEulerAngles(euler);
    auto* cam = g->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0.36f, 0.62f, 0.96f);
    cam->farClipPlane = 1000.f;
    GameObject* sun = CreateGameObject("Sun");
    sun->transform()->setEulerAngles({50.f, -30.f, 0.f});
    sun->AddComponent<Light>()->type = LightType::Directional;
    return cam;
}
bool onScreen(const DrawingWindow& w, const Vector3& s) {
    // A positive z means the point is in front of the camera. The margin of 4 lets a caller read 3
    // pixels to any side without a bounds check: x 4 reaches down to 1.
    return s.z > 0.f && s.x >= 4 && s.y >= 4 && s.x < w.width - 4 && s.y < w.height - 4;
}
}  // namespace

TEST(SceneryDrawing, CloudsInTheSkyAndRailsBesideTheTrack) {
    BRAVADA_NEED_WINDOW(w);
    World world;
    // Render settings are global, so they are reset before the flat ambient light is set; the
    // colour thresholds below depend on the lighting.
    platform::resetRenderSettings();
    RenderSettings::ambientMode = AmbientMode::Flat;
    RenderSettings::ambientLight = Color(0.55f, 0.58f, 0.62f);
    // A fixed seed makes anything drawn from Random repeat from run to run.
    Random::InitState(5);
    // A look along the track from behind the crowd, raised towards the horizon.
    Camera* cam = camera({0.f, 10.f, -13.f}, {8.f, 0.f, 0.f});
    GameObject* ground = Instantiate(resources::Load("Prefabs/Track/Ground"), Vector3(0.f, -0.5f, 150.f),
                                     Quaternion(1.f, 0.f, 0.f, 0.f));
    ASSERT_NE(ground, nullptr);
    Instantiate(resources::Load("Prefabs/Scenery/Clouds"));
    ASSERT_TRUE(CloudScript::scr);
    w->run(2);
    std::string error;
    bravada::desktop::writePng((std::filesystem::temp_directory_path() / "bravada_scenery.png").string(),
                               w->width, w->height, w->pixels, &error);

    // The rails' top bars, yellow, either side of the track.
    for (float x : {5.5f, -5.5f}) {
        const Vector3 s = cam->WorldToScreenPoint({x, 0.95f, 20.f});
        ASSERT_TRUE(onScreen(*w, s)) << x;
        // The bar is thin on the screen, so a 7 by 7 patch is searched and 4 yellow pixels out of
        // 49 are enough.
        int yellow = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const Rgb c = w->at(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy);
                yellow += c.r > 150 && c.g > 100 && c.b < 110;
            }
        EXPECT_GT(yellow, 3) << "a rail at x " << x;
    }
    // Every cloud in view is drawn white over the sky.
    int seen = 0, white = 0;
    for (Transform* t : CloudScript::scr->transform()->children()) {
        if (!t->gameObject()->activeSelf()) continue;
        const Vector3 s = cam->WorldToScreenPoint(t->position());
        // Clouds beyond a depth of 600 are left out, well before the far plane at 1000.
        if (!onScreen(*w, s) || s.z > 600.f) continue;
        ++seen;
        // One pixel at the cloud's own position decides, so a cloud hidden there by something else
        // fails the test too. The sky's red of about 92 keeps bare sky from passing as white.
        const Rgb c = w->at(static_cast<int>(s.x), static_cast<int>(s.y));
        white += c.r > 200 && c.g > 200 && c.b > 200;
    }
    // Without this check, a view with no clouds would pass the next one as 0 equals 0.
    EXPECT_GT(seen, 0) << "some clouds in front of the camera";
    EXPECT_EQ(white, seen);
    // The clouds are destroyed and one more frame is run while the World still exists; it ends
    // with the test's scope.
    Destroy(CloudScript::scr->gameObject());
    w->run(1);
}

TEST(SceneryDrawing, InstancingOffDrawsEachRendererAndTheCombinerCutsTheDraws) {
    BRAVADA_NEED_WINDOW(w);
    // Each call builds its own World, so the cubes of one case do not add to the batch count of
    // the next.
    auto batchesOf = [&](bool instancing, bool combine) {
        World world;
        camera({0.f, 3.f, -12.f}, {10.f, 0.f, 0.f});
        auto mat = std::make_shared<Material>("Tree");
        mat->color = Color(0.2f, 0.6f, 0.3f);
        mat->enableInstancing = instancing;
        GameObject* section = CreateGameObject("Section");
        // The section stays inactive while it is put together, so the combiner has its mesh filter
        // and all twelve cubes in place before it is switched on.
        section->SetActive(false);
        auto* holder = section->AddComponent<MeshFilter>();
        section->AddComponent<MeshRenderer>();
        if (combine) section->AddComponent<MeshCombiner>()->myMeshFilter = holder;
        for (int i = 0; i < 12; ++i) {
            GameObject* g = CreateGameObject("Tree", section->transform());
            // Four columns and three rows: x runs over -3, -1, 1, 3 and y over 0, 1, 2. Cube 6,
            // for example, lands at x 1, y 1.
            g->transform()->setPosition(
                {static_cast<float>(i % 4) * 2.f - 3.f, static_cast<float>(i / 4), 0.f});
            g->AddComponent<MeshFilter>()->primitive = PrimitiveType::Cube;
            g->AddComponent<MeshRenderer>()->setSharedMaterial(mat);
        }
        section->SetActive(true);
        w->run(2);
        return w->renderer.sceneStats().batches;
    };
    // `shared` and `each` differ only in the instancing flag. `merged` leaves instancing off, so
    // any saving there comes from the combiner.
    const int shared = batchesOf(true, false), each = batchesOf(false, false),
              merged = batchesOf(false, true);
    // Comparing the difference cancels whatever else the frame draws: 12 batches less 1 is 11.
    EXPECT_EQ(each - shared, 11) << "twelve cubes: one instanced draw, or twelve";
    EXPECT_EQ(merged, shared) << "merged, the section is one draw again";
}
