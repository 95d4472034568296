// The real loader with the simulated ad network: the consent panel holds the game scene on the
// Android platform until it is accepted, a saved consent does not hold it, and the settings that
// are secrets never reach the log.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input_feed.h"
#include "engine/sdk/outside_services.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "meta/gdpr_script.h"
#include "platform/app_settings.h"
#include "platform/attribution.h"
#include "platform/canvas.h"
#include "platform/device.h"
#include "platform/input.h"
#include "test_support.h"

namespace {
const float kFrame = 1.f / 60.f;

// Counts what the attribution service is asked, and whether consent had been given by then.
struct Attribution final : platform::AttributionSdk {
    int inits = 0, starts = 0, startsBeforeConsent = 0;
    void initSDK(const std::string&, const std::optional<std::string>&) override { ++inits; }
    void startSDK() override {
        ++starts;
        if (!StandardAssets::Values::privacyPolicyAccepted) ++startsBeforeConsent;
    }
};

struct Loader {
    std::unique_ptr<platform::World> world;
    explicit Loader(platform::RuntimePlatform p) {
        platform::device::setPlatform(p);
        platform::app_settings::reload();
        platform::sdk::resetSimulatedAdNetwork(3);
        world = std::make_unique<platform::World>();
        EXPECT_TRUE(world->loadSceneNow(0));
    }
    ~Loader() {
        world.reset();
        platform::device::setPlatform(platform::RuntimePlatform::Desktop);
        platform::services::setAdverts(nullptr);
    }
    template <class F>
    bool runUntil(F done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) world->frame(kFrame);
        return done();
    }
    static bool inGame() { return platform::scenes::activeSceneIndex() == 1; }
    static bool panelUp() {
        GDPRscript* g = GDPRscript::scr.get();
        return g && g->objPanel && g->objPanel->activeInHierarchy();
    }
};
}  // namespace

TEST(ConsentLoader, OnAndroidThePanelHoldsTheGameSceneUntilAcceptedAndOnlyOnce) {
    fakes::Services s;
    testing_support::LogCapture log;
    {
        Loader l(platform::RuntimePlatform::Android);
        ASSERT_TRUE(l.runUntil(Loader::panelUp, 5 * 60));
        // It covers the loading screen.
        EXPECT_GT(GDPRscript::scr->objPanel->GetComponent<platform::Image>()->color.a, 0.9f);
        EXPECT_FALSE(l.runUntil(Loader::inGame, 10 * 60));  // the bar is full, the scene waits
        EXPECT_FLOAT_EQ(StandardAssets::LoadScript::loadProgress, 1.f);
        platform::GameObject* accept = GDPRscript::scr->objPanel->transform()->Find("Accept")->gameObject();
        const platform::Vector2 p = accept->GetComponent<platform::RectTransform>()->screenRect().center();
        platform::input_feed::pointerDown(p);
        l.world->frame(kFrame);
        platform::input_feed::pointerUp(p);
        ASSERT_TRUE(l.runUntil(Loader::inGame, 2 * 60));
        EXPECT_TRUE(StandardAssets::Values::privacyPolicyAccepted);
        EXPECT_TRUE(platform::sdk::simulatedAdNetwork()->consentGiven());
        // The adverts were set up on the accept path: one loads in the game scene.
        EXPECT_TRUE(l.runUntil(
            [] { return platform::services::adverts().IsInterstitialReady(AdsScript::interstitialAdUnitId); },
            3 * 60));
    }
    // The next start reads the saved consent: no panel, no wait.
    StandardAssets::Values::privacyPolicyAccepted = false;
    StandardAssets::Initialize::ResetForTests();
    {
        Loader l(platform::RuntimePlatform::Android);
        EXPECT_TRUE(l.runUntil(Loader::inGame, 4 * 60));
        EXPECT_FALSE(Loader::panelUp());
    }
    // The key and unit ids are secrets.
    for (const char* key : {"adSdkKey", "interstitialAdUnitId", "rewardedAdUnitId", "bannerAdUnitId"}) {
        const std::string value = platform::AppSettings::get(key);
        ASSERT_FALSE(value.empty()) << key;
        EXPECT_FALSE(log.contains(value)) << key << " was logged";
    }
}

TEST(ConsentLoader, TheDesktopDoesNotAskWhileTheRulesAreKnown) {
    fakes::Services s;
    Loader l(platform::RuntimePlatform::Desktop);
    EXPECT_TRUE(l.runUntil(Loader::inGame, 4 * 60));
    EXPECT_FALSE(Loader::panelUp());
    EXPECT_TRUE(StandardAssets::Values::privacyPolicyAccepted);
}

// The attribution service starts once per process and only after consent, as the adverts do:
// never at start-up ahead of the panel, never a second time on the accept.
TEST(ConsentLoader, AttributionStartsOnceAndOnlyAfterConsent) {
    struct Case {
        const char* name;
        platform::RuntimePlatform platform;
        bool accept;  // the panel shows and the player accepts
    };
    const Case cases[] = {{"android, accepted on the panel", platform::RuntimePlatform::Android, true},
                          {"desktop, rules known: no panel", platform::RuntimePlatform::Desktop, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::Services s;
        auto owned = std::make_unique<Attribution>();
        Attribution* a = owned.get();
        platform::services::setAttribution(std::move(owned));
        {
            Loader l(c.platform);
            if (c.accept) {
                ASSERT_TRUE(l.runUntil(Loader::panelUp, 5 * 60));
                l.world->frame(kFrame);
                EXPECT_EQ(a->starts, 0) << "started while the panel waits for consent";
                platform::GameObject* accept =
                    GDPRscript::scr->objPanel->transform()->Find("Accept")->gameObject();
                const platform::Vector2 p =
                    accept->GetComponent<platform::RectTransform>()->screenRect().center();
                platform::input_feed::pointerDown(p);
                l.world->frame(kFrame);
                platform::input_feed::pointerUp(p);
            }
            ASSERT_TRUE(l.runUntil(Loader::inGame, 4 * 60));
            for (int i = 0; i < 60; ++i) l.world->frame(kFrame);
            EXPECT_EQ(a->starts, 1);
            EXPECT_EQ(a->inits, 1);
            EXPECT_EQ(a->startsBeforeConsent, 0);
        }
        platform::services::setAttribution(nullptr);
        StandardAssets::Initialize::ResetForTests();
    }
}
