/*
 * Drives adverts from SDK start to payout. Awake starts the SDK and holds the loader; the
 * initialized notification then either sets up the three advert kinds or opens the consent panel,
 * and releases the loader. From there SDK notifications move the state on: a hidden or failed
 * advert leads to the next load, and a payout runs the pending actions. Update adds three timers,
 * for interstitial pacing, rewarded reloads and the banner. The static show methods and the
 * handlers share placement, interReady and rewardEvent.
 */
#include "services/ads_script.h"

#include <algorithm>

#include "frame/flow.h"
#include "platform/app_settings.h"
#include "platform/attribution.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "services/analytics_script.h"
#include "state/config.h"
#include "state/meta_values.h"
#include "state/sa.h"
#include "state/values.h"

using StandardAssets::Values;

// These two names are also the strings the load-failed handlers pass to Invoke, so a rename has to
// change both places.
BRAVADA_COMPONENT(AdsScript, platform::operation("LoadInterstitial", &AdsScript::LoadInterstitial),
                  platform::operation("LoadRewardedAd", &AdsScript::LoadRewardedAd));

namespace {
platform::AdvertsSdk& sdk() {
    return platform::services::adverts();
}
platform::AdvertNotifications& notes() {
    return platform::services::advertNotifications();
}
constexpr std::int64_t kDay = StandardAssets::DateTime::TicksPerDay;
void setClickBlock(bool on) {
    // Does nothing when no blocker has been handed over, or when the function returns null.
    if (!AdsScript::clickBlock) return;
    if (platform::GameObject* b = AdsScript::clickBlock()) b->SetActive(on);
}
}  // namespace

template <class N, class F>
void AdsScript::subscribe(N& notification, F handler) {
    // The handler holds a weak handle, so a notification that arrives after the component is gone
    // does nothing.
    platform::Ref<AdsScript> self = this;
    const int token = notification.Add([self, handler](const auto&... args) {
        if (AdsScript* a = self.get()) (a->*handler)(args...);
    });
    // Keeps a reference to the notification, which therefore has to outlive this component's
    // OnDestroy.
    unsubscribe_.push_back([&notification, token] { notification.Remove(token); });
}

// ---- start ------------------------------------------------------------------------------------------------
void AdsScript::Awake() {
    // One per process: a second copy steps aside.
    if (scr && scr.get() != this) {
        setEnabled(false);
        return;
    }
    scr = this;
    platform::DontDestroyOnLoad(gameObject());
    // The settings are read before LoadAdSDK, which hands the key to the SDK straight away.
    adSdkKey = platform::AppSettings::get("adSdkKey");
    interstitialAdUnitId = platform::AppSettings::get("interstitialAdUnitId");
    rewardedAdUnitId = platform::AppSettings::get("rewardedAdUnitId");
    bannerAdUnitId = platform::AppSettings::get("bannerAdUnitId");
    LoadAdSDK();
}

void AdsScript::OnDestroy() {
    for (auto& u : unsubscribe_) u();
    unsubscribe_.clear();
    // Only the registered instance clears scr; a copy that stepped aside leaves the running one in
    // place.
    if (scr.get() == this) scr = nullptr;
}

void AdsScript::LoadAdSDK() {
    sdk().SetSdkKey(adSdkKey);
    sdk().InitializeSdk();
    StandardAssets::SA::HoldLoader();  // the loader waits for the consent decision
    subscribe(notes().OnSdkInitialized, &AdsScript::OnSdkInitialized);
}

void AdsScript::OnSdkInitialized(const platform::SdkConfiguration& config) {
    const auto state = config.consentDialogState;
    // Android asks wherever a consent dialog applies; elsewhere only when the rules are not known.
    const bool ask = platform::Device::platform() == platform::RuntimePlatform::Android
                         ? state == platform::ConsentDialogState::Applies
                         : state == platform::ConsentDialogState::Unknown;
    // When no question is needed, the flag is set as if the player had accepted, because
    // OnBannerAdLoadedEvent tests it before showing a banner.
    if (Values::privacyPolicyAccepted || !ask) {
        Values::privacyPolicyAccepted = true;
        LoadSDK();
        LoadAds();
    } else if (!openConsentPanel || !openConsentPanel()) {
        // Without the panel nobody could consent; adverts stay off and the game goes on.
        platform::log::error("MyDebug: no consent panel in the loader; adverts stay off");
    }
    // Reached on each branch, with or without consent, so the hold taken in LoadAdSDK ends once
    // the SDK has answered.
    StandardAssets::SA::ReleaseLoader();
}

void AdsScript::LoadSDK() {
    // Once per process, whichever path brought the consent.
    if (attributionStarted_) return;
    attributionStarted_ = true;
    auto& a = platform::services::attribution();
    if (platform::Device::platform() == platform::RuntimePlatform::IPhone)
        a.initSDK(StandardAssets::Config::Settings::attributionKey(),
                  StandardAssets::Config::Settings::appID());
    else
        a.initSDK(StandardAssets::Config::Settings::attributionKey(), std::nullopt);
    a.startSDK();
}

void AdsScript::LoadAds() {
    // Static, so it works through the registered instance and does nothing without one. It may run
    // more than once: the subscriptions are guarded by flags, and only the loads are asked for
    // again.
    AdsScript* a = scr.get();
    if (!a) return;
    // Lets CheckReward and CheckBanner start their timers; until then neither requests anything.
    a->adsSetUp_ = true;
    a->InitializeInterstitialAds();
    a->InitializeRewardedAds();
    a->InitializeBannerAds();
}

void AdsScript::InitializeInterstitialAds() {
    if (!interstitialsSubscribed_) {
        interstitialsSubscribed_ = true;
        subscribe(notes().OnInterstitialLoaded, &AdsScript::OnInterstitialLoadedEvent);
        subscribe(notes().OnInterstitialLoadFailed, &AdsScript::OnInterstitialLoadFailedEvent);
        subscribe(notes().OnInterstitialAdFailedToDisplay, &AdsScript::OnInterstitialFailedToDisplayEvent);
        subscribe(notes().OnInterstitialDisplayed, &AdsScript::OnInterstitialDisplayedEvent);
        subscribe(notes().OnInterstitialClicked, &AdsScript::OnInterstitialClickedEvent);
        subscribe(notes().OnInterstitialHidden, &AdsScript::OnInterstitialHiddenEvent);
    }
    LoadInterstitial();
}

void AdsScript::InitializeRewardedAds() {
    if (!rewardedSubscribed_) {
        rewardedSubscribed_ = true;
        subscribe(notes().OnRewardedAdLoaded, &AdsScript::OnRewardedAdLoadedEvent);
        subscribe(notes().OnRewardedAdLoadFailed, &AdsScript::OnRewardedAdLoadFailedEvent);
        subscribe(notes().OnRewardedAdFailedToDisplay, &AdsScript::OnRewardedAdFailedToDisplayEvent);
        subscribe(notes().OnRewardedAdDisplayed, &AdsScript::OnRewardedAdDisplayedEvent);
        subscribe(notes().OnRewardedAdClicked, &AdsScript::OnRewardedAdClickedEvent);
        subscribe(notes().OnRewardedAdHidden, &AdsScript::OnRewardedAdHiddenEvent);
        subscribe(notes().OnRewardedAdReceivedReward, &AdsScript::OnRewardedAdReceivedRewardEvent);
    }
    LoadRewardedAd();
}

void AdsScript::InitializeBannerAds() {
    // CheckBanner comes back here every 10 seconds while no banner is loaded, so creating the
    // banner doubles as its retry.
    sdk().CreateBanner(bannerAdUnitId, platform::BannerPosition::BottomCenter);
    sdk().SetBannerBackgroundColor(bannerAdUnitId, platform::Color::white());
    // Once: a handler subscribed at every retry would report one load many times over.
    if (bannerSubscribed_) return;
    bannerSubscribed_ = true;
    subscribe(notes().OnBannerAdLoaded, &AdsScript::OnBannerAdLoadedEvent);
    subscribe(notes().OnBannerAdLoadFailed, &AdsScript::OnBannerAdLoadFailedEvent);
}

void AdsScript::LoadInterstitial() {
    sdk().LoadInterstitial(interstitialAdUnitId);
}
void AdsScript::LoadRewardedAd() {
    sdk().LoadRewardedAd(rewardedAdUnitId);
}

float AdsScript::RetryDelay(int attempt) {
    // The clamp keeps the shift in range: attempt 3 gives 1 << 3 = 8 seconds, attempt 9 is cut to
    // 6 and gives 64, and zero or less gives 1.
    const int e = std::clamp(attempt, 0, 6);
    return static_cast<float>(1 << e);
}

// ---- per frame --------------------------------------------------------------------------------------------
void AdsScript::Update() {
    // The timers are static; a second copy advancing them as well would make them run twice as
    // fast.
    if (scr.get() != this) return;
    CheckInterTime();
    CheckReward();
    CheckBanner();
}

void AdsScript::CheckInterTime() {
    // Time counts only while interReady is false, so the wait begins when an interstitial is
    // hidden or a reward is paid.
    if (interReady) return;
    interTime += platform::Time::unscaledDeltaTime();
    if (interTime >= needTime) {
        // Back to the normal wait; the 40 seconds set by a payout hold for one round only.
        needTime = 30.f;
        interTime = 0.f;
        interReady = true;
    }
}

void AdsScript::CheckReward() {
    // Nothing is requested from the network before the player has consented.
    if (!adsSetUp_) return;
    // Scaled time, unlike the interstitial timer, so this check stands still while the time scale
    // is zero.
    rwTime += platform::Time::deltaTime();
    if (rwTime >= 5.f) {
        // Runs beside the delayed retries of the load-failed handler and asks only when no
        // rewarded advert is ready.
        if (!IsRewardReady()) LoadRewardedAd();
        rwTime = 0.f;
    }
}

void AdsScript::CheckBanner() {
    if (!adsSetUp_) return;
    banTime += platform::Time::deltaTime();
    if (banTime >= 10.f) {
        // A loaded banner is shown again at each turn, which also brings back one held off while
        // another advert was on screen.
        if (bannerReady)
            ShowBanner();
        else
            InitializeBannerAds();
        banTime = 0.f;
    }
}

// ---- interstitials ----------------------------------------------------------------------------------------
void AdsScript::ShowInterstitial(const std::string& s) {
    // Interstitials run only for players who have rated, or within a day of a rate-us prompt.
    if (!RateUsValues::rated) {
        const auto now = StandardAssets::DateTime::Now();
        // Exactly one day counts as over: a prompt 23 hours old lets the call go on, one 24 hours
        // old ends it here, before placement is touched.
        if (now.ticks - RateUsValues::dateTime.ticks >= kDay) return;
    }
    // Any value other than "win" is reported as a retry.
    placement = s == "win" ? "ad_on_continue" : "ad_on_retry";
    // Three outcomes: with an advert ready and the wait over it is shown; with only the wait over,
    // the miss is reported and a load requested; with the wait still running nothing is reported
    // or requested.
    if (sdk().IsInterstitialReady(interstitialAdUnitId) && interReady) {
        AnalyticsScript::video_ads_available("interstitial", "success", placement);
        AnalyticsScript::video_ads_started("interstitial", "start", placement);
        sdk().ShowInterstitial(interstitialAdUnitId, placement);
    } else if (interReady) {
        AnalyticsScript::video_ads_available("interstitial", "not_available", placement);
        if (AdsScript* a = scr.get()) a->LoadInterstitial();
    }
}

void AdsScript::OnInterstitialLoadedEvent(const std::string&) {
    retryAttempt = 0;
}

void AdsScript::OnInterstitialLoadFailedEvent(const std::string&, const platform::AdErrorInfo&) {
    // Raised before the delay is worked out, so the first failure waits 2 seconds and the second
    // 4.
    retryAttempt += 1;
    Invoke("LoadInterstitial", RetryDelay(retryAttempt));
}

void AdsScript::OnInterstitialFailedToDisplayEvent(const std::string&, const platform::AdErrorInfo&) {
    // interReady stays set, so the next ShowInterstitial may try again without a new wait.
    LoadInterstitial();
}

void AdsScript::OnInterstitialDisplayedEvent(const std::string&) {
    // While this is set, OnBannerAdLoadedEvent does not put a banner up.
    interstitialAD = true;
    clicked = false;
    canceled = false;
}

void AdsScript::OnInterstitialClickedEvent(const std::string&) {
    // Further clicks in the same showing are not reported, and a clicked interstitial is not
    // reported as watched when it closes.
    if (clicked) return;
    clicked = true;
    AnalyticsScript::video_ads_watch("interstitial", "clicked", placement);
}

void AdsScript::OnInterstitialHiddenEvent(const std::string&) {
    // Starts the next wait; CheckInterTime already zeroed interTime when it set the flag.
    interReady = false;
    interstitialAD = false;
    if (!clicked) AnalyticsScript::video_ads_watch("interstitial", "watched", placement);
    LoadInterstitial();
}

// ---- rewarded ---------------------------------------------------------------------------------------------
void AdsScript::ShowReward(const std::string& rv, std::function<void()> reward) {
    // Drops whatever an earlier offer left, so the payout runs this action alone. The list is
    // filled before the advert is requested because the payout handler takes its actions from it.
    rewardEvent.clear();
    rewardEvent.push_back(std::move(reward));
    ShowReward(rv);
}

void AdsScript::ShowReward(const std::string& rv) {
    placement = "ad_on_" + rv;
    if (IsRewardReady()) {
        // Goes up before the advert is requested. The payout, hidden and failed-to-display
        // handlers take it down, and any new way for a showing to end has to do so too.
        setClickBlock(true);
        AnalyticsScript::video_ads_available("rewarded", "success", placement);
        AnalyticsScript::video_ads_started("rewarded", "start", placement);
        sdk().ShowRewardedAd(rewardedAdUnitId, placement);
    } else {
        AnalyticsScript::video_ads_available("rewarded", "not_available", placement);
        if (AdsScript* a = scr.get()) a->LoadRewardedAd();
    }
}

bool AdsScript::IsRewardReady() {
    return sdk().IsRewardedAdReady(rewardedAdUnitId);
}

void AdsScript::OnRewardedAdLoadedEvent(const std::string&) {
    retryAttempt = 0;
}

void AdsScript::OnRewardedAdLoadFailedEvent(const std::string&, const platform::AdErrorInfo&) {
    retryAttempt += 1;
    Invoke("LoadRewardedAd", RetryDelay(retryAttempt));
}

void AdsScript::OnRewardedAdFailedToDisplayEvent(const std::string&, const platform::AdErrorInfo&) {
    setClickBlock(false);
    LoadRewardedAd();
}

void AdsScript::OnRewardedAdDisplayedEvent(const std::string&) {
    // Marks the showing as unpaid until the payout handler clears it; it also keeps a freshly
    // loaded banner from being shown.
    rewardAD = true;
    clicked = canceled = watched = false;
}

void AdsScript::OnRewardedAdClickedEvent(const std::string&) {
    if (clicked) return;
    clicked = true;
    AnalyticsScript::video_ads_watch("rewarded", "clicked", placement);
}

void AdsScript::OnRewardedAdReceivedRewardEvent(const std::string&, const platform::AdReward&) {
    setClickBlock(false);
    // A payout restarts the interstitial wait from zero and stretches it to 40 seconds, even if an
    // interstitial was already due.
    interReady = false;
    needTime = 40.f;
    interTime = 0.f;
    // Cleared before the advert closes, so OnRewardedAdHiddenEvent does not treat the reward as
    // forfeited.
    rewardAD = false;
    // A repeated payout notification is reported once.
    if (!clicked && !canceled && !watched) {
        watched = true;
        AnalyticsScript::video_ads_watch("rewarded", "watched", placement);
    }
    // Taken out first: an action may itself clear or refill the list for its next offer.
    auto actions = std::move(rewardEvent);
    rewardEvent.clear();
    for (auto& a : actions)
        if (a) a();
}

void AdsScript::OnRewardedAdHiddenEvent(const std::string&) {
    setClickBlock(false);
    // A showing already reported as clicked or watched is not reported as canceled as well.
    if (!clicked && !watched) {
        canceled = true;
        AnalyticsScript::video_ads_watch("rewarded", "canceled", placement);
    }
    // Still set only if no payout came during this showing, so this relies on the payout
    // notification arriving before the hidden one.
    if (rewardAD) {
        rewardAD = false;
        rewardEvent.clear();  // closed before it paid: the reward is forfeited
    }
    LoadRewardedAd();
}

// ---- banner -----------------------------------------------------------------------------------------------
void AdsScript::OnBannerAdLoadedEvent(const std::string&) {
    // Set before the checks below, so a banner held back by another advert is remembered and
    // CheckBanner can show it later.
    bannerReady = true;
    if (!Values::privacyPolicyAccepted) {
        platform::log::info("MyDebug: PrivacyPolicy");
        HideBanner();
        return;
    }
    platform::log::info("MyDebug: TryShowBanner");
    if (rewardAD || interstitialAD) return;
    platform::log::info("MyDebug: OnShowBanner");
    ShowBanner();
    AnalyticsScript::video_ads_watch("banner", "watched", "ad_on_game");
}

void AdsScript::OnBannerAdLoadFailedEvent(const std::string&, const platform::AdErrorInfo&) {
    // Sends CheckBanner down its creation branch at its next turn.
    bannerReady = false;
    HideBanner();
}

void AdsScript::ShowBanner() {
    if (bannerReady) sdk().ShowBanner(bannerAdUnitId);
}

void AdsScript::HideBanner() {
    // bannerReady is left alone, so a loaded banner comes back at CheckBanner's next turn.
    sdk().HideBanner(bannerAdUnitId);
}

void AdsScript::ResetForTests() {
    // Resets static state only; the registered instance, its subscriptions and the functions
    // handed over by other screens stay.
    attributionStarted_ = false;
    bannerReady = interReady = interstitialAD = false;
    interTime = rwTime = banTime = 0.f;
    needTime = 30.f;
    // cout refers to AnalyticsScript::continues, so this also clears the count that level_finish
    // reports.
    cout = 0;
    rewardEvent.clear();
    placement.clear();
}
