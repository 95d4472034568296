#pragma once
// The shipped game, headless, from the loader to the menu of scene 1, with a recording advert SDK
// whose rewarded advert a test pays out; taps go through the input source as a finger's would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../services/ads_fixture.h"
#include "engine/input_feed.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "frame/game_script.h"
#include "frame/static_objects.h"
#include "meta/chest_script.h"
#include "meta/map_script.h"
#include "meta/rate_us_script.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "state/sa.h"
#include "state/settings.h"
#include "ui_kit/sa_effects.h"

namespace meta_test {

inline constexpr float kFrame = 1.f / 60.f;

class GameScene {
  public:
    fakes::Services services;
    std::vector<ads_test::Call> calls;
    bool interstitialReady = false, rewardedReady = false;
    std::unique_ptr<platform::World> world;

    // `setup` runs on the fresh state, before the loader starts: the player's save as it stands.
    explicit GameScene(
        const std::function<void()>& setup = [] {}, int width = 720, int height = 1280) {
        platform::screen::setSize(width, height);
        platform::services::setAdverts(
            std::make_unique<ads_test::FakeAds>(calls, interstitialReady, rewardedReady));
        ChestScript::chestRoomEnter = 0;
        RateUsScript::rated = true;  // the menu opens without the prompt
        setup();
        load();
    }
    ~GameScene() {
        world.reset();
        platform::services::setAdverts(nullptr);
        platform::screen::setSize(720, 1280);
        Settings::adventure = false;
        ChestScript::chestRoomEnter = 0;
        MapScript::currentMap.reset();
    }
    // Starts the game from its loader, as a launch does, and waits for the settled menu.
    void load() {
        world = std::make_unique<platform::World>();
        world->loadSceneNow(0);
        platform::services::advertNotifications().OnSdkInitialized.Raise(
            platform::SdkConfiguration{platform::ConsentDialogState::DoesNotApply});
        EXPECT_TRUE(runUntil([] { return platform::scenes::activeSceneIndex() == 1 && settled(); }));
        frames(30);  // the menu's pop-in settles
    }
    template <class F>
    bool runUntil(F done, int limit = 900) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            world->frame(kFrame);
        }
        return done();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(kFrame);
    }
    static bool settled() {
        return StandardAssets::CanvasChecker::scr && StandardAssets::Fade::scr &&
               !StandardAssets::Fade::scr->animate;
    }
    static bool shown(const platform::GameObject* g) { return g && g->activeInHierarchy(); }

    // The middle of `button`, which must be what the pointer hits there.
    static platform::Vector2 middle(const platform::GameObject* button) {
        EXPECT_TRUE(shown(button));
        if (!button) return platform::Vector2(0.f);
        const platform::Vector2 p = button->GetComponent<platform::RectTransform>()->screenRect().center();
        platform::GameObject* top = platform::EventSystem::RaycastTop(p);
        EXPECT_TRUE(top && top->transform()->IsChildOf(button->transform()))
            << "something covers " << button->name() << ": " << (top ? top->name() : std::string("nothing"));
        return p;
    }
    // A finger's press and release, a frame apart.
    void tapAt(platform::Vector2 p) {
        platform::input_feed::pointerDown(p);
        world->frame(kFrame);
        platform::input_feed::pointerUp(p);
        world->frame(kFrame);
    }
    void tap(const platform::GameObject* button) { tapAt(middle(button)); }
    // The object at `path` below the root object `root`.
    static platform::GameObject* at(const char* root, const char* path) {
        platform::GameObject* r = platform::FindGameObject(root);
        platform::Transform* t = r ? r->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    // The rewarded advert on screen pays out and closes.
    void payAdvert() {
        auto& notes = platform::services::advertNotifications();
        notes.OnRewardedAdDisplayed.Raise("r");
        notes.OnRewardedAdReceivedReward.Raise("r", platform::AdReward{});
        notes.OnRewardedAdHidden.Raise("r");
    }
    // Wins the level at hand and leaves its win panel through CONTINUE, or through the triple
    // claim's refusal when the level awards no skin.
    void winAndContinue() {
        namespace SA = StandardAssets::SA;
        SA::StartGame();
        frames(10);
        SA::End(true, 0.f);
        platform::Transform* panel = StandardAssets::GameScript::scr->currentVersion.winPanel->transform();
        platform::GameObject* cont = panel->Find("Buttons/Continue")->gameObject();
        platform::GameObject* refuse = panel->Find("Buttons/Claim/NoThanks")->gameObject();
        platform::GameObject* buttons = panel->Find("Buttons")->gameObject();
        ASSERT_TRUE(runUntil([buttons] { return shown(buttons); }, 600));
        frames(2);  // the offer for this level is chosen as it starts
        ASSERT_TRUE(runUntil([cont, refuse] { return shown(cont) || shown(refuse); }, 800));
        frames(40);  // its pop-in settles
        tap(shown(cont) ? cont : refuse);
    }
};

}  // namespace meta_test
