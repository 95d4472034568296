// The game scene's menu, settings screen and win panel in a real window: the styled widgets are drawn where
// their layout puts them, in their design colours (sampled well inside each shape, effects switched off).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "desktop_test_support.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/game_script.h"
#include "frame/initialize.h"
#include "frame/static_objects.h"
#include "platform/canvas.h"
#include "platform/storage.h"
#include "services/ads_script.h"
#include "state/values.h"
#include "ui_kit/button.h"

using desktop_test::Rgb;
using namespace StandardAssets;

namespace {
Rgb rgb(const platform::Color& c) {
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}
// The screen point at a fraction of an element's rectangle (0, 0 lower left; 1, 1 upper right).
platform::Vector2 inside(platform::GameObject* g, float fx, float fy) {
    const platform::Rect r = g->GetComponent<platform::RectTransform>()->screenRect();
    return {r.x + r.width * fx, r.y + r.height * fy};
}
platform::GameObject* find(const char* root, const char* path) {
    platform::GameObject* r = platform::FindGameObject(root);
    platform::Transform* t = r ? r->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}
// Holds the gloss and glow still so the colours are the palette's.
void stillEffects() {
    for (ButtonScript* b : platform::FindObjectsOfType<ButtonScript>()) {
        b->button.uiVFX = UIVFX::none;
        b->Init();
    }
}
::testing::AssertionResult drawnAs(desktop_test::DrawingWindow& w, platform::Vector2 p, Rgb want,
                                   const char* what) {
    const Rgb got = w.at(static_cast<int>(p.x), static_cast<int>(p.y));
    if (desktop_test::near(got, want, 10)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << " at " << p.x << "," << p.y << " is " << got.r << " " << got.g << " " << got.b
           << ", not " << want.r << " " << want.g << " " << want.b;
}
}  // namespace

TEST(StyledScreens, TheMenuSettingsAndWinPanelDrawTheirWidgetsWhereTheLayoutPutsThem) {
    BRAVADA_NEED_WINDOW(w);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bravada-styled-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string previous = platform::storage::persistentDataPath();
    platform::storage::setPersistentDataPath(dir.string());
    {
        platform::World world;
        Initialize::scriptExists = true;
        Values::currentLevel = 1;  // the upgrades show from the second level on
        Values::coins = 1000;
        ASSERT_TRUE(world.loadSceneNow(1));
        w->run(90);  // the fade-in and the pops settle

        // The menu: both upgrade widgets, their plates in the affordable colour beside the price.
        for (const char* name : {"UpgradeKick", "UpgradeMoney"}) {
            platform::GameObject* u = find("MenuScreen", (std::string("MenuRoot/Menu/") + name).c_str());
            ASSERT_NE(u, nullptr) << name;
            ASSERT_TRUE(u->activeInHierarchy()) << name;
            auto* plate = u->transform()->Find("Back")->gameObject();
            w->run(1);
            EXPECT_TRUE(drawnAs(*w, inside(plate, 0.07f, 0.3f),
                                rgb(plate->GetComponent<platform::Image>()->color), name));
        }

        // The menu's round settings button: its face around the icon plate, the plate behind the icon.
        stillEffects();
        w->run(2);
        {
            platform::GameObject* front = find("MenuScreen", "MenuRoot/Menu/SettingsButton/Scale/Front");
            platform::GameObject* plate = find("MenuScreen", "MenuRoot/Menu/SettingsButton/Scale/Icon");
            ASSERT_NE(front, nullptr);
            ASSERT_TRUE(front->activeInHierarchy());
            ASSERT_TRUE(plate->activeInHierarchy());
            const auto& blue = Resources::GetColors(UIColors::blue);
            // The face is a ring a few pixels wide around the plate.
            EXPECT_TRUE(drawnAs(*w, inside(front, 0.06f, 0.5f), rgb(blue[2]), "settings button face, left"));
            EXPECT_TRUE(drawnAs(*w, inside(front, 0.94f, 0.5f), rgb(blue[2]), "settings button face, right"));
            EXPECT_TRUE(drawnAs(*w, inside(plate, 0.5f, 0.1f), rgb(blue[3]), "settings icon plate"));
        }

        // The settings screen: the toggles in green "ON", turned red by a press; privacy and back in theirs.
        StaticObjects::scr->OpenSettings();
        w->run(30);
        stillEffects();
        w->run(2);
        {
            struct Face {
                const char* path;
                UIColors color;
            };
            for (const Face& f :
                 {Face{"Panel/Sound/Toggle", UIColors::green}, Face{"Panel/Haptic/Toggle", UIColors::green},
                  Face{"Panel/Privacy", UIColors::blue}, Face{"Panel/Back", UIColors::green}}) {
                platform::GameObject* front =
                    find("SettingsScreen", (std::string(f.path) + "/Scale/Front").c_str());
                ASSERT_NE(front, nullptr) << f.path;
                ASSERT_TRUE(front->activeInHierarchy()) << f.path;
                const auto& p = Resources::GetColors(f.color);
                // Below the caption and right of it (a best-fit caption fills nearly the whole face).
                EXPECT_TRUE(drawnAs(*w, inside(front, 0.5f, 0.1f), rgb(p[2]), f.path));
                EXPECT_TRUE(drawnAs(*w, inside(front, 0.97f, 0.5f), rgb(p[2]), f.path));
            }
            platform::GameObject* toggle = find("SettingsScreen", "Panel/Sound/Toggle");
            toggle->GetComponent<ButtonClick>()->CallFunction();
            stillEffects();
            w->run(2);
            EXPECT_TRUE(drawnAs(*w,
                                inside(toggle->transform()->Find("Scale/Front")->gameObject(), 0.5f, 0.1f),
                                rgb(Resources::GetColors(UIColors::red)[2]), "sound toggle, off"));
            toggle->GetComponent<ButtonClick>()->CallFunction();
            StaticObjects::scr->OpenMenu();
            w->run(10);
        }

        // The win panel, revealed group by group. After a level that awards no skin it offers the
        // triple claim, a styled advert button in the palette: grey while no advert is ready.
        StaticObjects::scr->OpenGame();
        GameScript::scr->currentVersion.version->SetActive(true);
        GameScript::scr->currentVersion.winPanel->SetActive(true);
        w->run(60);
        stillEffects();
        w->run(2);
        EXPECT_FALSE(find("GameScreen", "Game/WinPanel/Buttons/Continue")->activeInHierarchy());
        platform::GameObject* front = find("GameScreen", "Game/WinPanel/Buttons/Claim/X3/Scale/Front");
        platform::GameObject* icon = find("GameScreen", "Game/WinPanel/Buttons/Claim/X3/Scale/Icon");
        ASSERT_NE(front, nullptr);
        ASSERT_TRUE(front->activeInHierarchy());
        EXPECT_TRUE(icon->activeInHierarchy());
        const auto& look =
            Resources::GetColors(AdsScript::IsRewardReady() ? UIColors::orange : UIColors::grey);
        const platform::Color face = look[2], rim = look[0];
        // Right of the caption, on the front face; just left of the front, the outline.
        EXPECT_TRUE(drawnAs(*w, inside(front, 0.92f, 0.5f), rgb(face), "front, right"));
        platform::GameObject* outline = find("GameScreen", "Game/WinPanel/Buttons/Claim/X3/Scale/Background");
        const platform::Rect o = outline->GetComponent<platform::RectTransform>()->screenRect();
        EXPECT_GT(o.width, 170.f);  // 370 canvas units at half scale
        EXPECT_TRUE(drawnAs(*w, {o.x + 2.5f, o.y + o.height * 0.5f}, rgb(rim), "outline"));
    }
    Values::currentLevel = 0;
    Values::coins = 0;
    platform::storage::setPersistentDataPath(previous);
    std::filesystem::remove_all(dir);
}
