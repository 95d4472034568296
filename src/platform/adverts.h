#pragma once
// The ad-mediation SDK as the game sees it: the SDK key, initialisation with the consent-dialog
// state, the user's consent, interstitial and rewarded adverts by unit id, and the banner.
//
// adverts.h: what a script may ask
//   services::adverts()                 the SDK (AdvertsSdk below):
//     SetSdkKey(key), InitializeSdk()     OnSdkInitialized follows, with the consent-dialog state
//     SetHasUserConsent(consent)
//     LoadInterstitial(unit), IsInterstitialReady(unit), ShowInterstitial(unit, placement)
//     LoadRewardedAd(unit), IsRewardedAdReady(unit), ShowRewardedAd(unit, placement)
//     CreateBanner(unit, position), SetBannerBackgroundColor(unit, color), ShowBanner, HideBanner
//   services::advertNotifications()     one handler list per kind (AdvertNotifications below):
//     OnRewardedAdReceivedReward.Add(handler) returns a token for Remove(token); likewise the others
//
// Every notification reaches the game on the main thread at one fixed point of the frame: at the
// start of the scheduled-calls step, after Update and before the scheduled calls and routines that
// are due. A handler may call any operation here; what that causes is delivered at the same point
// of a later frame, never from inside the call.
//
// Unit ids and the key are deployment settings: no provider writes them into the log.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace platform {

// What the SDK learned about the privacy rules that apply to this user.
enum class ConsentDialogState { Unknown, Applies, DoesNotApply };

struct SdkConfiguration {
    ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
};

struct AdErrorInfo {
    int code = 0;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

enum class BannerPosition { BottomCenter, TopCenter };

// A list of handlers for one kind of notification. Add returns a token for Remove; a handler
// removed while the list is being raised is not called afterwards.
template <class... Args>
class AdNotification {
  public:
    using Handler = std::function<void(const Args&...)>;
    int Add(Handler h) {
        handlers_.push_back({++next_, std::move(h)});
        return next_;
    }
    void Remove(int token) {
        for (auto& e : handlers_)
            if (e.token == token) e.token = 0;
        if (depth_ == 0) compact();
    }
    void Raise(const Args&... args) {
        ++depth_;
        const std::size_t n = handlers_.size();  // handlers added by a handler wait for the next raise
        for (std::size_t i = 0; i < n; ++i)
            if (handlers_[i].token != 0 && handlers_[i].fn) handlers_[i].fn(args...);
        if (--depth_ == 0) compact();
    }
    std::size_t size() const {
        std::size_t n = 0;
        for (auto& e : handlers_) n += e.token != 0;
        return n;
    }
    void Clear() {
        for (auto& e : handlers_) e.token = 0;
        if (depth_ == 0) compact();
    }

  private:
    struct Entry {
        int token;
        Handler fn;
    };
    void compact() {
        std::size_t w = 0;
        for (std::size_t r = 0; r < handlers_.size(); ++r)
            if (handlers_[r].token != 0) {
                if (w != r) handlers_[w] = std::move(handlers_[r]);
                ++w;
            }
        handlers_.resize(w);
    }
    std::vector<Entry> handlers_;
    int next_ = 0;
    int depth_ = 0;
};

// The notifications, by kind.
struct AdvertNotifications {
    AdNotification<SdkConfiguration> OnSdkInitialized;

    AdNotification<std::string> OnInterstitialLoaded;                   // unit id
    AdNotification<std::string, AdErrorInfo> OnInterstitialLoadFailed;  // unit id, error
    AdNotification<std::string, AdErrorInfo> OnInterstitialAdFailedToDisplay;
    AdNotification<std::string> OnInterstitialDisplayed;
    AdNotification<std::string> OnInterstitialClicked;
    AdNotification<std::string> OnInterstitialHidden;

    AdNotification<std::string> OnRewardedAdLoaded;
    AdNotification<std::string, AdErrorInfo> OnRewardedAdLoadFailed;
    AdNotification<std::string, AdErrorInfo> OnRewardedAdFailedToDisplay;
    AdNotification<std::string> OnRewardedAdDisplayed;
    AdNotification<std::string> OnRewardedAdClicked;
    AdNotification<std::string> OnRewardedAdHidden;
    AdNotification<std::string, AdReward> OnRewardedAdReceivedReward;

    AdNotification<std::string> OnBannerAdLoaded;
    AdNotification<std::string, AdErrorInfo> OnBannerAdLoadFailed;
    AdNotification<std::string> OnBannerAdClicked;
};

class AdvertsSdk {
  public:
    virtual ~AdvertsSdk() = default;
    virtual void SetSdkKey(const std::string& key) = 0;
    // OnSdkInitialized follows, with the consent-dialog state of this user.
    virtual void InitializeSdk() = 0;
    virtual void SetHasUserConsent(bool consent) = 0;

    virtual void LoadInterstitial(const std::string& unitId) = 0;
    virtual bool IsInterstitialReady(const std::string& unitId) = 0;
    // `placement` names where in the game the advert runs (reporting only).
    virtual void ShowInterstitial(const std::string& unitId, const std::string& placement) = 0;

    virtual void LoadRewardedAd(const std::string& unitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& unitId) = 0;
    virtual void ShowRewardedAd(const std::string& unitId, const std::string& placement) = 0;

    virtual void CreateBanner(const std::string& unitId, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& unitId, Color color) = 0;
    virtual void ShowBanner(const std::string& unitId) = 0;
    virtual void HideBanner(const std::string& unitId) = 0;
};

namespace services {
AdvertsSdk& adverts();
// The handlers the game subscribes; they outlive every provider.
AdvertNotifications& advertNotifications();
}  // namespace services

}  // namespace platform
