// The menu and the run's heads-up display laid out on phones and tablets: in the real game scene,
// headless, at each screen size nothing that shows overlaps, everything sits inside the screen,
// and during a run the level label never stands over a gate still ahead of the crowd.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input_feed.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "frame/initialize.h"
#include "frame/static_objects.h"
#include "platform/canvas.h"
#include "platform/render.h"
#include "run/multi_script.h"
#include "run/player_script.h"
#include "screen_boxes.h"
#include "state/sa.h"
#include "state/values.h"
#include "ui_kit/sa_effects.h"

using platform::GameObject;
using platform::Rect;
using platform::Vector3;
using namespace StandardAssets;

namespace {
// The run below is limited to 60 * 40 frames, which is 40 seconds at this step.
constexpr float kFrame = 1.f / 60.f;

struct ScreenSize {
    int width, height;
    const char* what;
};
// The order matters: the tests below pick the 9:16 phone as entry 0 and the 3:4 tablet as entry 2.
const ScreenSize kSizes[] = {
    {720, 1280, "a 9:16 phone"},        {1080, 2340, "a tall phone"},  {900, 1200, "a 3:4 tablet"},
    {1536, 2048, "a large 3:4 tablet"}, {800, 1280, "a 10:16 tablet"},
};

// An empty path returns the root itself, which is how the canvases are looked up further down. A
// missing root or child gives null.
GameObject* find(const char* root, const char* path) {
    GameObject* r = platform::FindGameObject(root);
    if (!r || !*path) return r;
    platform::Transform* t = r->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}
// Needs an object with a RectTransform, so callers check the pointer from `find` first.
Rect rectOf(GameObject* g) {
    return g->GetComponent<platform::RectTransform>()->screenRect();
}
using testing_support::overlap;
using testing_support::show;

// The game scene on the menu of the second level (the upgrades show from there on).
class MenuAt {
  public:
    fakes::Services services;
    // Declared after the services, so it is built on them and never outlives them.
    std::unique_ptr<platform::World> world;

    // The order counts: the screen size is set before the scene is laid out, and the state is
    // reset before the level and coins are given, or the reset could wipe them.
    explicit MenuAt(const ScreenSize& s) {
        platform::screen::setSize(s.width, s.height);
        fakes::resetGameState();
        Initialize::scriptExists = true;
        // Levels count from zero, so 1 is the second level.
        Values::currentLevel = 1;
        Values::coins = 1000;
        world = std::make_unique<platform::World>();
        world->loadSceneNow(1);
        // Two seconds of frames let the opening fade and other entry movements finish before
        // anything is measured.
        for (int i = 0; i < 120; ++i) world->frame(kFrame);
    }
    // The world is dropped by hand before the size is restored. Left to the member destructors, it
    // would still be alive when the size changes under it.
    ~MenuAt() {
        world.reset();
        platform::screen::setSize(720, 1280);
    }
};

// `name` is for the failure messages only; `root` and `path` are what `find` takes.
struct Piece {
    const char* name;
    const char* root;
    const char* path;
};
// What the menu shows at once, in the hint canvas, the screens and the run's counter.
const Piece kMenuPieces[] = {
    {"the title", "MenuScreen", "MenuRoot/Menu/Title"},
    {"the settings button", "MenuScreen", "MenuRoot/Menu/SettingsButton"},
    {"the skins button", "MenuScreen", "MenuRoot/Menu/ShopButton"},
    {"the kick upgrade", "MenuScreen", "MenuRoot/Menu/UpgradeKick"},
    {"the money upgrade", "MenuScreen", "MenuRoot/Menu/UpgradeMoney"},
    {"the start prompt", "MenuScreen", "MenuRoot/Menu/Prompt/Hand"},
    {"the drag hint", "TutorialCanvas", "Text"},
    {"the level label", "LevelScreen", "LevelBar"},
    {"the coin balance", "CoinsScreen", "CoinBar"},
    {"the run's coin counter", "CoinCounterCanvas", "Counter"},
};
}  // namespace

// Measures every listed piece at all five sizes, first against the screen's edges and then against
// each other.
TEST(ScreenLayout, TheMenuShowsNothingOverAnythingElseOnPhonesAndTablets) {
    for (const ScreenSize& s : kSizes) {
        SCOPED_TRACE(s.what);
        MenuAt game(s);
        // Makes sure the menu is really up, since overlaps on another screen would say nothing
        // about this one.
        ASSERT_TRUE(CanvasChecker::scr && CanvasChecker::scr->menu->activeInHierarchy());
        const Rect screen{0.f, 0.f, static_cast<float>(s.width), static_cast<float>(s.height)};
        std::vector<Rect> rects;
        for (const Piece& p : kMenuPieces) {
            GameObject* g = find(p.root, p.path);
            ASSERT_NE(g, nullptr) << p.name;
            ASSERT_TRUE(g->activeInHierarchy()) << p.name;
            const Rect r = rectOf(g);
            // The comparisons include equality, so a piece may touch the edge of the screen.
            EXPECT_TRUE(r.xMin() >= 0.f && r.yMin() >= 0.f && r.xMax() <= screen.xMax() &&
                        r.yMax() <= screen.yMax())
                << p.name << " " << show(r) << " leaves the screen";
            rects.push_back(r);
        }
        // Each pair is compared once: ten pieces give 45 pairs.
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(overlap(rects[i], rects[j]))
                    << kMenuPieces[i].name << " " << show(rects[i]) << " overlaps " << kMenuPieces[j].name
                    << " " << show(rects[j]);
    }
}

// Plays a whole run on a phone and a tablet, projects every gate ahead onto the screen in each
// frame and compares it with the label's rectangle.
TEST(ScreenLayout, TheLevelLabelNeverStandsOverAGateAheadOfTheCrowd) {
    for (const ScreenSize& s : {kSizes[0], kSizes[2]}) {
        SCOPED_TRACE(s.what);
        MenuAt game(s);
        GameObject* label = find("LevelScreen", "LevelBar");
        ASSERT_NE(label, nullptr);
        // A finger held on the middle of the track steers nowhere: the crowd runs straight down it.
        const platform::Vector2 finger(s.width * 0.5f, s.height * 0.4f);
        // The press is held until after the loop, and it also starts the run from the menu.
        platform::input_feed::pointerDown(finger);
        int checked = 0;
        // Ends with the level's result or after 2400 frames, so a run that never finishes cannot
        // hang the test.
        for (int frame = 0; frame < 60 * 40 && !Values::levelCompleted.has_value(); ++frame) {
            game.world->frame(kFrame);
            const PlayerScript* player = PlayerScript::scr.get();
            const platform::Camera* cam = platform::Camera::main();
            // Frames before the run starts, or with the label hidden, have nothing to compare and
            // are passed over.
            if (!SA::Hide::isGame || !player || !cam || !label->activeInHierarchy()) continue;
            const Rect pill = rectOf(label);
            for (const MultiScript* gate : platform::FindObjectsOfType<MultiScript>()) {
                const platform::MeshRenderer* mr = gate->mr.get();
                // A gate level with `maxZ` already counts as passed, because the comparison
                // includes equality.
                if (!mr || gate->transform()->position().z <= player->maxZ) continue;  // passed
                const std::shared_ptr<platform::Mesh> mesh = mr->mesh();
                if (!mesh) continue;
                const platform::Bounds& b = mesh->bounds();
                // The bounds are in the mesh's own space, so this matrix brings the gate's
                // position, turn and scale into the corners.
                const platform::Matrix4x4 m = mr->transform()->localToWorldMatrix();
                // The box starts inside out, so the first corner replaces all four limits.
                float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
                bool behind = false;
                for (int c = 0; c < 8; ++c) {
                    // The three bits of `c` pick minimum or maximum for x, y and z. For c = 5,
                    // binary 101, the corner is max x, min y, max z.
                    const Vector3 local(c & 1 ? b.max().x : b.min().x, c & 2 ? b.max().y : b.min().y,
                                        c & 4 ? b.max().z : b.min().z);
                    const Vector3 sp = cam->WorldToScreenPoint(Vector3(m * platform::Vector4(local, 1.f)));
                    // A corner at or behind the camera has no usable screen position, so one such
                    // corner rules the whole gate out for this frame.
                    behind |= sp.z <= 0.f;
                    x0 = std::min(x0, sp.x), y0 = std::min(y0, sp.y);
                    x1 = std::max(x1, sp.x), y1 = std::max(y1, sp.y);
                }
                if (behind) continue;
                ++checked;
                // This upright box around the eight projected corners can be larger than the
                // gate's visible face, which makes the check stricter, not looser.
                const Rect face{x0, y0, x1 - x0, y1 - y0};
                ASSERT_FALSE(overlap(pill, face)) << "frame " << frame << ": the level label " << show(pill)
                                                  << " stands over a gate " << show(face);
            }
        }
        platform::input_feed::pointerUp(finger);
        // Without this count the test would pass even if every gate had been skipped.
        EXPECT_GT(checked, 0) << "no gate came into view";
    }
}

// Opens each covering screen from the menu and goes back, checking that both canvases vanish and
// return each time.
TEST(ScreenLayout, TheRunsCounterAndTheHintHideUnderEveryScreenThatCoversTheMenu) {
    MenuAt game(kSizes[0]);
    StaticObjects* screens = StaticObjects::scr.get();
    ASSERT_NE(screens, nullptr);
    // A canvas can be hidden by its own switch or by an inactive object above it, so both are
    // checked. A missing one counts as not drawn.
    auto drawn = [](const char* root) {
        GameObject* g = find(root, "");
        const auto* canvas = g ? g->GetComponent<platform::Canvas>() : nullptr;
        return canvas && canvas->enabled() && g->activeInHierarchy();
    };
    // Both must be visible to begin with, or the checks for hiding would prove nothing.
    ASSERT_TRUE(drawn("TutorialCanvas"));
    ASSERT_TRUE(drawn("CoinCounterCanvas"));
    struct Cover {
        const char* name;
        void (StaticObjects::*open)();
    };
    for (const Cover& c :
         {Cover{"the shop", &StaticObjects::OpenShop}, Cover{"the settings", &StaticObjects::OpenSettings},
          Cover{"the map", &StaticObjects::OpenMap}, Cover{"the rate-us panel", &StaticObjects::OpenRate},
          Cover{"the chest room", &StaticObjects::OpenGift}}) {
        (screens->*c.open)();
        // The check comes a frame after the call, so hiding done in an update has had its turn.
        game.world->frame(kFrame);
        EXPECT_FALSE(drawn("TutorialCanvas")) << "the hint shows over " << c.name;
        EXPECT_FALSE(drawn("CoinCounterCanvas")) << "the run's coin counter shows over " << c.name;
        // Back to the menu after every screen, so each one is opened from the same state and a
        // canvas left hidden is blamed on the right screen.
        screens->OpenMenu();
        game.world->frame(kFrame);
        EXPECT_TRUE(drawn("TutorialCanvas")) << "the hint stays hidden after " << c.name;
        EXPECT_TRUE(drawn("CoinCounterCanvas")) << "the run's coin counter stays hidden after " << c.name;
    }
    // The run keeps them.
    screens->OpenGame();
    game.world->frame(kFrame);
    EXPECT_TRUE(drawn("CoinCounterCanvas"));
}
