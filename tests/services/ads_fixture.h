/*
 * Puts the ad script and the consent panel in a one-scene world and replaces the ad SDK with a
 * fake that keeps a timed list of the requests made to it. The fake shares that list and two ready
 * flags with the world object, so a test sets a flag, calls the script and then reads the list.
 * The fake raises no notifications itself; a test raises them through notes(), in the order it
 * wants to try. Time is stepped in frames of a sixtieth of a second, so waits are checked in game
 * seconds.
 */
#pragma once
// The ad script on a small loader scene, over a recording fake of the ad SDK that a test drives
// notification by notification.
#include <memory>
#include <string>
#include <vector>

#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "meta/gdpr_script.h"
#include "platform/adverts.h"
#include "platform/device.h"
#include "platform/time.h"
#include "services/ads_script.h"
#include "test_support.h"

namespace ads_test {

inline constexpr float kFrame = 1.f / 60.f;

struct Call {
    std::string op;
    double at;  // game seconds when it was made
};

class FakeAds final : public platform::AdvertsSdk {
  public:
    // These references point into AdsWorld, which unsets the fake in its destructor body, before
    // the members they refer to are destroyed.
    std::vector<Call>& calls;
    bool& interstitialReady;
    bool& rewardedReady;
    FakeAds(std::vector<Call>& c, bool& i, bool& r) : calls(c), interstitialReady(i), rewardedReady(r) {}
    void log(const char* op) { calls.push_back({op, platform::Time::time()}); }
    void SetSdkKey(const std::string&) override { log("SetSdkKey"); }
    void InitializeSdk() override { log("InitializeSdk"); }
    void SetHasUserConsent(bool c) override { log(c ? "Consent" : "NoConsent"); }
    void LoadInterstitial(const std::string&) override { log("LoadInterstitial"); }
    bool IsInterstitialReady(const std::string&) override { return interstitialReady; }
    void ShowInterstitial(const std::string&, const std::string&) override {
        log("ShowInterstitial");
        // Showing uses up the loaded advert, so a test must set the flag again before it expects
        // another one.
        interstitialReady = false;
    }
    void LoadRewardedAd(const std::string&) override { log("LoadRewardedAd"); }
    bool IsRewardedAdReady(const std::string&) override { return rewardedReady; }
    void ShowRewardedAd(const std::string&, const std::string&) override {
        log("ShowRewardedAd");
        rewardedReady = false;
    }
    void CreateBanner(const std::string&, platform::BannerPosition) override { log("CreateBanner"); }
    void SetBannerBackgroundColor(const std::string&, platform::Color) override {}
    void ShowBanner(const std::string&) override { log("ShowBanner"); }
    void HideBanner(const std::string&) override { log("HideBanner"); }
};

class AdsWorld {
  public:
    // Declared first, so it is built before the world and destroyed after it.
    fakes::Services services;
    testing_support::ScratchContent content;
    std::vector<Call> calls;
    bool interstitialReady = false, rewardedReady = false;
    std::unique_ptr<platform::World> world;

    explicit AdsWorld(platform::RuntimePlatform p = platform::RuntimePlatform::Desktop) {
        platform::services::setAdverts(std::make_unique<FakeAds>(calls, interstitialReady, rewardedReady));
        platform::device::setPlatform(p);
        platform::Time::setTimeScale(1.f);
        content.write("Scenes/Loader", R"({"objects": [
            {"name": "Ads", "components": [{"type": "AdsScript"}]},
            {"name": "Consent", "components": [{"type": "GDPRscript", "objPanel": "Consent/Panel"}],
             "children": [{"name": "Panel", "active": false}]}]})");
        // The fake, the platform and the scene text must be in place by now: the scripts already
        // talk to the SDK while the scene loads.
        world = std::make_unique<platform::World>();
        world->loadSceneNow(0);
    }
    ~AdsWorld() {
        // The scripts go first, while the fake is still installed; then the global platform
        // setting returns to the desktop for the next test.
        world.reset();
        platform::services::setAdverts(nullptr);
        platform::device::setPlatform(platform::RuntimePlatform::Desktop);
    }
    platform::AdvertNotifications& notes() { return platform::services::advertNotifications(); }
    // Valid only while the world lives: scr holds null once the script is gone.
    AdsScript& ads() { return *AdsScript::scr.get(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(kFrame);
    }
    // The added half rounds to the nearest frame: 10.2 s gives 612 frames even if the float
    // product falls just below that.
    void seconds(float s) { frames(static_cast<int>(s * 60.f + 0.5f)); }
    // The SDK reports; the consent decision follows.
    void initialised(platform::ConsentDialogState state = platform::ConsentDialogState::DoesNotApply) {
        notes().OnSdkInitialized.Raise(platform::SdkConfiguration{state});
    }
    int count(const std::string& op) const {
        int n = 0;
        for (auto& c : calls) n += c.op == op;
        return n;
    }
    std::vector<double> times(const std::string& op) const {
        std::vector<double> t;
        for (auto& c : calls)
            if (c.op == op) t.push_back(c.at);
        return t;
    }
    // "event/ad_type/result/placement" of every advert event, in order.
    std::vector<std::string> adEvents() const {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        for (auto& e : services.rec.analytics)
            if (e.name.rfind("video_ads_", 0) == 0)
                out.push_back(e.name + "/" + e.text("ad_type") + "/" + e.text("result") + "/" +
                              e.text("placement"));
        return out;
    }
};

}  // namespace ads_test
