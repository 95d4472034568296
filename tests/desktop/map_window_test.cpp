// The adventure map in a real window: the carousel dragged by a finger glides to the nearer island,
// and that island's play button is drawn in its colour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "desktop_test_support.h"
#include "engine/input_feed.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/initialize.h"
#include "frame/static_objects.h"
#include "meta/map_script.h"
#include "platform/canvas.h"
#include "platform/storage.h"
#include "state/settings.h"
#include "state/values.h"
#include "ui_kit/button.h"
#include "ui_kit/resources.h"

using namespace StandardAssets;

TEST(MapWindow, ADraggedCarouselGlidesToTheNearerIslandAndShowsItsPlayButton) {
    BRAVADA_NEED_WINDOW(w);
    // The process id in the name keeps test processes running at the same time out of each other's
    // saved data.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bravada-map-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string previous = platform::storage::persistentDataPath();
    platform::storage::setPersistentDataPath(dir.string());
    Settings::adventure = true;
    {
        // The inner block ends the world before the storage path is put back and the directory
        // deleted, so nothing in the scene outlives the data it was using.
        platform::World world;
        Initialize::scriptExists = true;
        Values::currentLevel = 20;
        ASSERT_TRUE(world.loadSceneNow(1));
        w->run(60);
        StaticObjects::scr->OpenMap();
        w->run(20);
        SwipeSnap* snap = platform::FindObjectOfType<SwipeSnap>();
        ASSERT_NE(snap, nullptr);
        ASSERT_EQ(MapScript::currentMap->skinName, "Surfer");

        // A finger drags the islands down by six tenths of the way to the next one and lets go.
        const platform::Rect view = snap->scroll->GetComponent<platform::RectTransform>()->screenRect();
        // Island positions are in canvas units for a height of 1280, while the pointer moves in
        // pixels. In a window 640 pixels high the scale is 0.5, so islands 400 units apart are 200
        // pixels apart.
        const float scale = static_cast<float>(w->height) / 1280.f;
        const float step = std::fabs(snap->pos[3].y - snap->pos[4].y) * scale;
        platform::Vector2 p = view.center();
        platform::input_feed::pointerDown(p);
        w->run(1);
        // Twenty moves of 3% of the step, one per frame, add up to 0.6 of it. That is past the
        // halfway point, so the nearer island is now the one at index 3, not the one at index 4
        // where the drag began.
        for (int i = 0; i < 20; ++i) {
            p.y -= step * 0.6f / 20.f;
            platform::input_feed::pointerMove(p);
            w->run(1);
        }
        // The finger rests for ten frames before it lifts, so the release follows a still pointer.
        w->run(10);
        platform::input_feed::pointerUp(p);
        w->run(150);
        EXPECT_EQ(MapScript::currentMap->skinName, "Explorer");
        // Compared exactly: the glide has to end on the island's own position within the 150
        // frames, not merely close to it.
        EXPECT_EQ(snap->tr->localPosition().y, snap->pos[3].y);

        platform::GameObject* play = MapScript::scr->playButton.get();
        ASSERT_TRUE(play && play->activeInHierarchy());
        // Effects are switched off and each button is set up again before the pixel is read, so
        // the sample is compared with the plain front colour.
        for (ButtonScript* b : platform::FindObjectsOfType<ButtonScript>()) {
            b->button.uiVFX = UIVFX::none;
            b->Init();
        }
        w->run(2);
        platform::GameObject* front = play->transform()->Find("Scale/Front")->gameObject();
        const platform::Rect r = front->GetComponent<platform::RectTransform>()->screenRect();
        const platform::Color c = Resources::GetColors(UIColors::green)[2];
        // Turns a channel from 0..1 into 0..255, clamped first and rounded to nearest, so 0.5
        // becomes 128.
        auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
        const desktop_test::Rgb want{ch(c.r), ch(c.g), ch(c.b)};
        const desktop_test::Rgb got =
            w->at(static_cast<int>(r.x + r.width * 0.5f), static_cast<int>(r.y + r.height * 0.1f));
        EXPECT_TRUE(desktop_test::near(got, want, 10)) << got.r << " " << got.g << " " << got.b;
    }
    // These are static and would carry over into the next test, so the adventure flag, the current
    // map and the storage path are reset by hand.
    Settings::adventure = false;
    MapScript::currentMap.reset();
    platform::storage::setPersistentDataPath(previous);
    std::filesystem::remove_all(dir);
}
