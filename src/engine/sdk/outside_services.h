#pragma once
// The engine's side of the outside services: the frame's one delivery point for their
// notifications, and the simulated ad network that front ends draw and drive.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/adverts.h"

namespace platform::sdk {

// Queues a notification for the next delivery point (providers call this, never the game's handlers).
void post(std::function<void()> notification);
// The frame's delivery point: the simulated services advance by the frame's real seconds, then every
// queued notification is delivered in the order posted. Notifications posted by the handlers wait
// for the next frame.
void serviceStep(float unscaledDt);
// Drops queued notifications (a new world starts clean).
void dropPendingNotifications();
// Takes an advert an earlier world showed off the screen, silently: its closing belongs to that world,
// and a new world must not start with its input held behind it.
void dropAdvertOnScreen();

// How the simulated network behaves: "adverts.*" in content/settings.json, overridable by
// BRAVADA_ADVERTS_* variables (see platform/app_settings.h).
struct AdNetworkSettings {
    float fillRate = 1.f;                // "adverts.fillRate": share of loads that fill, 0..1
    float loadLatency = 1.f;             // "adverts.loadLatency": seconds for a load or the start-up
    std::vector<int> failureCodes{204};  // "adverts.failureCodes": codes a failed load reports, "204,-1009"
    ConsentDialogState consentDialogState = ConsentDialogState::Applies;  // "adverts.consentDialogState"
    float advertSeconds = 5.f;  // "adverts.advertSeconds": how long an advert runs
    float rewardSeconds = 5.f;  // "adverts.rewardSeconds": when a rewarded advert pays out
    // Reads the settings; a value that does not parse is named (never quoted) and the default kept.
    static AdNetworkSettings fromAppSettings();
};

enum class AdKind { Interstitial, Rewarded };

// The advert on screen, as a front end draws it.
struct AdOnScreen {
    AdKind kind = AdKind::Interstitial;
    std::string placement;
    float elapsed = 0.f;    // real seconds on screen
    float countdown = 0.f;  // until it may close (interstitial) or pays (rewarded); 0 once reached
    bool closable = false;  // the close button is there
    bool rewardPaid = false;
};

class SimulatedAdNetwork final : public AdvertsSdk {
  public:
    explicit SimulatedAdNetwork(AdNetworkSettings settings, std::uint64_t seed = 1);

    void SetSdkKey(const std::string& key) override;
    void InitializeSdk() override;
    void SetHasUserConsent(bool consent) override;
    void LoadInterstitial(const std::string& unitId) override { load(slots_[0], unitId); }
    bool IsInterstitialReady(const std::string& unitId) override { return ready(slots_[0], unitId); }
    void ShowInterstitial(const std::string& unitId, const std::string& placement) override {
        show(AdKind::Interstitial, unitId, placement);
    }
    void LoadRewardedAd(const std::string& unitId) override { load(slots_[1], unitId); }
    bool IsRewardedAdReady(const std::string& unitId) override { return ready(slots_[1], unitId); }
    void ShowRewardedAd(const std::string& unitId, const std::string& placement) override {
        show(AdKind::Rewarded, unitId, placement);
    }
    void CreateBanner(const std::string& unitId, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& unitId, Color color) override;
    void ShowBanner(const std::string& unitId) override;
    void HideBanner(const std::string& unitId) override;

    // Timers: the start-up, loads, the advert's countdown and, with autoClose, its end.
    void advance(float dt);
    // Closes on their own once they have run (headless); a window leaves that to the player.
    void setAutoClose(bool on) { autoClose_ = on; }
    bool autoClose() const { return autoClose_; }

    const AdOnScreen* onScreen() const { return showing_ ? &screen_ : nullptr; }
    // Off the screen with no notification (see dropAdvertOnScreen).
    void dropShowing() { showing_ = false; }
    // The close button; false (and nothing happens) while it may not close yet.
    bool closeAdvert();
    // A tap on the advert's body.
    void clickAdvert();
    bool bannerVisible() const { return banner_.loaded && banner_.shown; }
    Color bannerColor() const { return banner_.color; }
    BannerPosition bannerPosition() const { return banner_.position; }
    void clickBanner();

    const AdNetworkSettings& settings() const { return settings_; }
    bool initialised() const { return initialised_; }
    bool consentGiven() const { return consent_; }

  private:
    struct Slot {
        AdKind kind;
        enum class State { Idle, Loading, Ready } state = State::Idle;
        std::string unit;
        float timer = 0.f;
    };
    struct Banner {
        bool created = false, loading = false, loaded = false, shown = false;
        std::string unit;
        float timer = 0.f;
        Color color = Color::white();
        BannerPosition position = BannerPosition::BottomCenter;
    };
    void load(Slot& s, const std::string& unit);
    bool ready(const Slot& s, const std::string& unit) const;
    void show(AdKind kind, const std::string& unit, const std::string& placement);
    bool fills();
    AdErrorInfo failure();
    void finishShowing();
    void refreshScreen();

    AdNetworkSettings settings_;
    std::uint64_t rng_;
    Slot slots_[2]{Slot{AdKind::Interstitial, Slot::State::Idle, {}, 0.f},
                   Slot{AdKind::Rewarded, Slot::State::Idle, {}, 0.f}};
    Banner banner_;
    bool initialising_ = false, initialised_ = false, consent_ = false, hasKey_ = false;
    float initTimer_ = 0.f;
    bool showing_ = false, autoClose_ = true;
    std::string showingUnit_;
    AdOnScreen screen_;
};

// The simulated network while it is the provider; null while a test's fake is installed.
SimulatedAdNetwork* simulatedAdNetwork();
// Installs a fresh simulated network with the current settings and this seed (front ends at start,
// tests between cases).
SimulatedAdNetwork& resetSimulatedAdNetwork(std::uint64_t seed);
// A full-screen advert is up: the game beneath gets no input.
bool advertCoversScreen();

}  // namespace platform::sdk
