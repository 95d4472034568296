#pragma once
// The ad mediation: starts the ad SDK and with it the consent decision, keeps an interstitial, a
// rewarded advert and a banner loaded, paces interstitials, hands rewarded adverts' payouts to the
// offer that asked, and reports every advert step to analytics. One per process, from the loader.
#include <functional>
#include <string>
#include <vector>

#include "platform/adverts.h"
#include "platform/scene_graph.h"
#include "services/analytics_script.h"

class AdsScript : public platform::Behaviour {
  public:
    static inline platform::Ref<AdsScript> scr;
    // Deployment settings, read when the script starts; never logged.
    static inline std::string adSdkKey, interstitialAdUnitId, rewardedAdUnitId, bannerAdUnitId;
    static inline bool bannerReady = false;
    static inline bool interReady = false;  // the pacing timer has run out: an interstitial may show
    static inline float interTime = 0.f;
    static inline float needTime = 30.f;
    static inline int& cout = AnalyticsScript::continues;  // nothing raises it
    int retryAttempt = 0;  // consecutive failed loads, interstitial and rewarded together
    static inline bool interstitialAD = false;  // an interstitial is on screen
    bool rewardAD = false;                      // a rewarded advert is on screen and has not paid out yet
    bool clicked = false, canceled = false, watched = false;
    // The pending reward: an offer clears it and adds its action in the frame it calls ShowReward.
    static inline std::vector<std::function<void()>> rewardEvent;
    static inline std::string placement;
    // The game screen's full-screen blocker, up while a rewarded advert is on so no tap reaches
    // the menus behind it; null without one. The shop's side of the game screen hands it over
    // (ShopData).
    static inline std::function<platform::GameObject*()> clickBlock;
    // Opens the consent panel when the SDK's start says consent must be asked; false without a
    // panel. The panel hands it over (GDPRscript).
    static inline std::function<bool()> openConsentPanel;
    static inline float rwTime = 0.f, banTime = 0.f;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    static void ShowInterstitial(const std::string& s);  // s: "win" or "lose"
    static void ShowReward(const std::string& rv);
    // The reward contract in one call: the pending reward becomes this offer's, then the advert is
    // asked for. When none is ready nothing pays and the player may tap again.
    static void ShowReward(const std::string& rv, std::function<void()> reward);
    static bool IsRewardReady();
    static void ShowBanner();
    static void HideBanner();
    static void LoadSDK();  // the attribution SDK (consent given)
    static void LoadAds();  // the three advert kinds (consent given)

    void LoadAdSDK();
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void InitializeBannerAds();
    void LoadInterstitial();
    void LoadRewardedAd();
    void CheckInterTime();
    void CheckReward();
    void CheckBanner();

    // Notification handlers.
    void OnSdkInitialized(const platform::SdkConfiguration& config);
    void OnInterstitialLoadedEvent(const std::string& unit);
    void OnInterstitialLoadFailedEvent(const std::string& unit, const platform::AdErrorInfo& error);
    void OnInterstitialFailedToDisplayEvent(const std::string& unit, const platform::AdErrorInfo& error);
    void OnInterstitialDisplayedEvent(const std::string& unit);
    void OnInterstitialClickedEvent(const std::string& unit);
    void OnInterstitialHiddenEvent(const std::string& unit);
    void OnRewardedAdLoadedEvent(const std::string& unit);
    void OnRewardedAdLoadFailedEvent(const std::string& unit, const platform::AdErrorInfo& error);
    void OnRewardedAdFailedToDisplayEvent(const std::string& unit, const platform::AdErrorInfo& error);
    void OnRewardedAdDisplayedEvent(const std::string& unit);
    void OnRewardedAdClickedEvent(const std::string& unit);
    void OnRewardedAdHiddenEvent(const std::string& unit);
    void OnRewardedAdReceivedRewardEvent(const std::string& unit, const platform::AdReward& reward);
    void OnBannerAdLoadedEvent(const std::string& unit);
    void OnBannerAdLoadFailedEvent(const std::string& unit, const platform::AdErrorInfo& error);

    // Seconds before the n-th consecutive failed load is retried: 2, 4, 8, 16, 32, 64, then 64.
    static float RetryDelay(int attempt);
    // The process-wide state back to its start (tests).
    static void ResetForTests();

  private:
    template <class N, class F>
    void subscribe(N& notification, F handler);
    std::vector<std::function<void()>> unsubscribe_;
    bool interstitialsSubscribed_ = false, rewardedSubscribed_ = false, bannerSubscribed_ = false;
    bool adsSetUp_ = false;                          // consent given and the adverts set up
    static inline bool attributionStarted_ = false;  // once per process
};
