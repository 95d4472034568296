// The simulated ad network: adverts that load after a latency, fill at a set rate with a seeded
// draw, show full screen for a set time with a countdown, pay rewarded adverts when it ends, and a
// banner. Everything it tells the game goes through the frame's delivery point.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/plain_number.h"
#include "engine/sdk/outside_services.h"
#include "engine/setup.h"
#include "platform/app_settings.h"
#include "platform/log.h"

namespace platform::sdk {
namespace {

// Runs a pretend advert provider and delivers its news to the game. Requests from the game only
// change state or start timers; the per-frame step counts those timers down, and each outcome is
// posted to a shared queue that the same step then empties, so no handler runs inside a request.
// One provider is owned at a time, with a second, non-owning pointer to it when it is the
// simulated network. Interstitial and rewarded adverts each have a slot that goes from idle to
// loading to ready, and back to idle when shown or when the load fails. Replacing the provider
// also discards whatever is still queued.
struct Queue {
    std::vector<std::function<void()>> pending, running;
};
Queue& queue() {
    static Queue q;
    return q;
}

// Owns the installed provider. It stays empty until something is installed or first asked for, and
// assigning to it destroys the previous provider, so simulated() must be updated along with it.
std::unique_ptr<AdvertsSdk>& provider() {
    static std::unique_ptr<AdvertsSdk> p;
    return p;
}
// A non-owning view of the object held by provider(). It is null before any provider exists and
// while the installed one is another implementation, so callers check it before use.
SimulatedAdNetwork*& simulated() {
    static SimulatedAdNetwork* s = nullptr;
    return s;
}

AdvertNotifications& notes() {
    return services::advertNotifications();
}

const char* kindName(AdKind k) {
    return k == AdKind::Interstitial ? "interstitial" : "rewarded";
}

// Settings parsing: a bad value is reported by its key only (settings may be secrets). Numbers
// follow the command line's rule, whether they come from the file or the environment.
void readFloat(std::string_view key, float& value, float lo, float hi) {
    // An absent key is normal and keeps the default without a warning.
    if (!AppSettings::has(key)) return;
    const auto v = plainDecimal(AppSettings::get(key));
    if (!v || *v < lo || *v > hi) {
        log::warning("adverts: setting \"" + std::string(key) + "\" must be a plain number from " +
                     std::to_string(lo) + " to " + std::to_string(hi) +
                     " (digits with an optional decimal point); the default is kept");
        return;
    }
    value = static_cast<float>(*v);
}
// A failure code: a plain whole number, negative ones with a leading minus ("-1009").
std::optional<int> failureCode(std::string_view text) {
    // The sign is taken off first so that only the digits go to plainWhole: "-1009" is parsed as
    // 1009 and then negated. The limit of 1000000 applies to the size, so it holds for both signs
    // and keeps the cast to int in range.
    const bool negative = !text.empty() && text[0] == '-';
    const auto n = plainWhole(negative ? text.substr(1) : text);
    if (!n || *n > 1000000) return std::nullopt;
    return negative ? -static_cast<int>(*n) : static_cast<int>(*n);
}
}  // namespace

// ---- delivery point ---------------------------------------------------------------------------------------
void post(std::function<void()> notification) {
    queue().pending.push_back(std::move(notification));
}

void serviceStep(float unscaledDt) {
    // Advancing comes before the queue is looked at, so whatever the network posts in this step is
    // delivered in this same step.
    if (SimulatedAdNetwork* n = simulated()) n->advance(unscaledDt);
    Queue& q = queue();
    if (q.pending.empty()) return;
    // Handlers may post while the loop runs. The swap sends those posts to the other vector, so
    // the one being iterated never grows and a handler that reloads on failure cannot keep the
    // loop going for ever.
    q.running.swap(q.pending);
    for (auto& f : q.running)
        if (f) f();
    q.running.clear();
}

void dropPendingNotifications() {
    // Only waiting notifications go. When a handler calls this during delivery, the rest of the
    // batch already running is still delivered.
    queue().pending.clear();
}

void dropAdvertOnScreen() {
    if (SimulatedAdNetwork* n = simulated()) n->dropShowing();
}

// ---- settings ---------------------------------------------------------------------------------------------
AdNetworkSettings AdNetworkSettings::fromAppSettings() {
    AdNetworkSettings s;
    readFloat("adverts.fillRate", s.fillRate, 0.f, 1.f);
    readFloat("adverts.loadLatency", s.loadLatency, 0.f, 3600.f);
    readFloat("adverts.advertSeconds", s.advertSeconds, 0.f, 3600.f);
    readFloat("adverts.rewardSeconds", s.rewardSeconds, 0.f, 3600.f);
    if (AppSettings::has("adverts.failureCodes")) {
        std::vector<int> codes;
        const std::string text = AppSettings::get("adverts.failureCodes");
        bool ok = true;
        std::size_t i = 0;
        // With "204, -1009" the first pass takes "204" and moves i to 4; the second finds no
        // comma, takes the rest, trims it to "-1009" and moves i past the end. The test is <= so
        // that the empty entry after a trailing comma is examined too.
        while (i <= text.size() && ok) {
            const std::size_t comma = std::min(text.find(',', i), text.size());
            std::string part = text.substr(i, comma - i);
            part.erase(0, part.find_first_not_of(' '));
            part.erase(part.find_last_not_of(' ') + 1);
            const auto code = failureCode(part);
            ok = code.has_value();
            if (ok) codes.push_back(*code);
            i = comma + 1;
        }
        // All or nothing: a single bad entry keeps the whole default list, which is why the codes
        // are gathered in a local vector first.
        if (ok && !codes.empty())
            s.failureCodes = codes;
        else
            log::warning(
                "adverts: setting \"adverts.failureCodes\" must be whole numbers separated by commas; the "
                "default is kept");
    }
    if (AppSettings::has("adverts.consentDialogState")) {
        const std::string v = AppSettings::get("adverts.consentDialogState");
        if (v == "unknown")
            s.consentDialogState = ConsentDialogState::Unknown;
        else if (v == "applies")
            s.consentDialogState = ConsentDialogState::Applies;
        else if (v == "does_not_apply")
            s.consentDialogState = ConsentDialogState::DoesNotApply;
        else
            log::warning(
                "adverts: setting \"adverts.consentDialogState\" is \"unknown\", \"applies\" or "
                "\"does_not_apply\"; the default is kept");
    }
    return s;
}

// ---- the network ------------------------------------------------------------------------------------------
SimulatedAdNetwork::SimulatedAdNetwork(AdNetworkSettings settings, std::uint64_t seed)
    : settings_(std::move(settings)), rng_(seed ^ 0x9e3779b97f4a7c15ull) {}

void SimulatedAdNetwork::SetSdkKey(const std::string& key) {
    hasKey_ = !key.empty();
    if (!hasKey_) log::warning("adverts: no SDK key is set; the simulated network runs without one");
}

void SimulatedAdNetwork::InitializeSdk() {
    // A second call during the start-up neither restarts the timer nor adds a second report.
    if (initialising_) return;  // one report comes
    if (initialised_) {
        // Asked again (a new game world in the same process): it reports again, so the asker waits for
        // nothing.
        const SdkConfiguration config{settings_.consentDialogState};
        post([config] { notes().OnSdkInitialized.Raise(config); });
        return;
    }
    initialising_ = true;
    // The start-up shares the load latency setting, and advance() counts it down.
    initTimer_ = settings_.loadLatency;
}

void SimulatedAdNetwork::SetHasUserConsent(bool consent) {
    consent_ = consent;
    log::info(std::string("adverts: user consent ") + (consent ? "given" : "withdrawn"));
}

bool SimulatedAdNetwork::fills() {
    // splitmix64: the same seed gives the same fills in the same order of loads.
    std::uint64_t z = (rng_ += 0x9e3779b97f4a7c15ull);
    // The mixing works on the copy z; rng_ itself moves by one fixed step per call, so each draw
    // depends only on the seed and on how many draws came before it.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // The top 53 bits divided by 2^53 fit a double exactly and stay below 1, so a fill rate of 1
    // always fills and a rate of 0 never does.
    const double u = static_cast<double>(z >> 11) / 9007199254740992.0;  // [0, 1)
    return u < static_cast<double>(settings_.fillRate);
}

// Picks the code from the generator's present state without advancing it, so the number of codes
// configured does not shift later fill draws. An empty list falls back to 204.
AdErrorInfo SimulatedAdNetwork::failure() {
    const std::size_t n = settings_.failureCodes.size();
    const std::size_t i = n > 1 ? static_cast<std::size_t>((rng_ >> 17) % n) : 0;
    const int code = n ? settings_.failureCodes[i] : 204;
    return {code, code == 204 ? "no fill" : "load failed"};
}

void SimulatedAdNetwork::load(Slot& s, const std::string& unit) {
    if (s.state != Slot::State::Idle) return;  // one load at a time; a loaded advert stays loaded
    s.state = Slot::State::Loading;
    s.unit = unit;
    // Even with a latency of 0 the result comes from a later advance(), never from inside the load
    // call.
    s.timer = settings_.loadLatency;
}

bool SimulatedAdNetwork::ready(const Slot& s, const std::string& unit) const {
    // The unit must match the one the load was made for; an advert loaded for one unit is not
    // ready for another.
    return s.state == Slot::State::Ready && s.unit == unit;
}

void SimulatedAdNetwork::show(AdKind kind, const std::string& unit, const std::string& placement) {
    Slot& s = slots_[kind == AdKind::Interstitial ? 0 : 1];
    auto& failed = kind == AdKind::Interstitial ? notes().OnInterstitialAdFailedToDisplay
                                                : notes().OnRewardedAdFailedToDisplay;
    // One advert may cover the screen at a time, whichever its kind. A refused show leaves the
    // slot as it was, so an advert that was ready stays ready for a later try.
    if (showing_ || !ready(s, unit)) {
        log::info(std::string("adverts: ") + kindName(kind) + " could not be shown" +
                  (showing_ ? " (another advert is on screen)" : " (none loaded)"));
        // busy is copied now because showing_ may have changed by the time this is delivered. The
        // event is captured by reference, which holds because advertNotifications() returns a
        // static object.
        post([&failed, unit, busy = showing_] {
            failed.Raise(unit, AdErrorInfo{busy ? -23 : -24, "not ready"});
        });
        return;
    }
    // The slot is freed as the advert goes up, so the next one can load while this one is still on
    // screen.
    s.state = Slot::State::Idle;
    showing_ = true;
    showingUnit_ = unit;
    screen_ = AdOnScreen{};
    screen_.kind = kind;
    screen_.placement = placement;
    // Fills in the countdown and the close button at once, so a front end drawing before the next
    // advance() sees correct values.
    refreshScreen();
    log::info(std::string("adverts: ") + kindName(kind) + " on screen for " + placement);
    auto& displayed =
        kind == AdKind::Interstitial ? notes().OnInterstitialDisplayed : notes().OnRewardedAdDisplayed;
    post([&displayed, unit] { displayed.Raise(unit); });
}

// Derives the countdown and the close button from the elapsed time. With advertSeconds at 5, an
// interstitial 3 seconds in shows 2 and cannot be closed yet. A rewarded advert can be closed from
// the start, at the price of its reward.
void SimulatedAdNetwork::refreshScreen() {
    const float until =
        screen_.kind == AdKind::Interstitial ? settings_.advertSeconds : settings_.rewardSeconds;
    screen_.countdown = std::max(0.f, until - screen_.elapsed);
    screen_.closable = screen_.kind == AdKind::Rewarded || screen_.countdown <= 0.f;
}

void SimulatedAdNetwork::advance(float dt) {
    // Written as a negation so that a NaN step is turned away along with zero and negative ones.
    if (!(dt > 0.f)) return;
    // The start-up is handled before the loads. When the game initialises and loads in the same
    // frame, both timers run out in the same step, and this order lets the load find the SDK
    // initialised.
    if (initialising_) {
        initTimer_ -= dt;
        if (initTimer_ <= 0.f) {
            initialising_ = false;
            initialised_ = true;
            log::info("adverts: SDK initialised");
            const SdkConfiguration config{settings_.consentDialogState};
            post([config] { notes().OnSdkInitialized.Raise(config); });
        }
    }
    // Slots are served in a fixed order, interstitial then rewarded, with the banner after them.
    // Loads ending in the same step therefore draw in that order, and changing it would change the
    // results for a given seed.
    for (Slot& s : slots_) {
        if (s.state != Slot::State::Loading) continue;
        s.timer -= dt;
        if (s.timer > 0.f) continue;
        const bool interstitial = s.kind == AdKind::Interstitial;
        // The draw is made only once the SDK is initialised, so a load that ends too early fails
        // with -1 and uses up no random number.
        if (initialised_ && fills()) {
            s.state = Slot::State::Ready;
            auto& loaded = interstitial ? notes().OnInterstitialLoaded : notes().OnRewardedAdLoaded;
            post([&loaded, unit = s.unit] { loaded.Raise(unit); });
        } else {
            // Back to idle, so the game can ask for a load again after the failure.
            s.state = Slot::State::Idle;
            const AdErrorInfo e = initialised_ ? failure() : AdErrorInfo{-1, "the SDK is not initialised"};
            log::info(std::string("adverts: ") + kindName(s.kind) + " load failed (code " +
                      std::to_string(e.code) + ")");
            auto& failed = interstitial ? notes().OnInterstitialLoadFailed : notes().OnRewardedAdLoadFailed;
            post([&failed, unit = s.unit, e] { failed.Raise(unit, e); });
        }
    }
    if (banner_.loading) {
        banner_.timer -= dt;
        if (banner_.timer <= 0.f) {
            banner_.loading = false;
            if (initialised_ && fills()) {
                banner_.loaded = true;
                post([unit = banner_.unit] { notes().OnBannerAdLoaded.Raise(unit); });
            } else {
                const AdErrorInfo e =
                    initialised_ ? failure() : AdErrorInfo{-1, "the SDK is not initialised"};
                log::info("adverts: banner load failed (code " + std::to_string(e.code) + ")");
                post([unit = banner_.unit, e] { notes().OnBannerAdLoadFailed.Raise(unit, e); });
            }
        }
    }
    if (!showing_) return;
    screen_.elapsed += dt;
    refreshScreen();
    // rewardPaid makes the payment happen once, although the countdown stays at 0 for every later
    // step.
    if (screen_.kind == AdKind::Rewarded && !screen_.rewardPaid && screen_.countdown <= 0.f) {
        screen_.rewardPaid = true;
        log::info("adverts: rewarded advert paid out for " + screen_.placement);
        post([unit = showingUnit_] {
            notes().OnRewardedAdReceivedReward.Raise(unit, AdReward{"reward", 1});
        });
    }
    // A rewarded advert runs for the longer of the two times, so it never closes itself before
    // paying: with advertSeconds 5 and rewardSeconds 8 it ends at 8. Since the payment is posted
    // above, the reward also reaches the game before the hidden notification when both fall in one
    // step.
    const float runs = screen_.kind == AdKind::Interstitial
                           ? settings_.advertSeconds
                           : std::max(settings_.advertSeconds, settings_.rewardSeconds);
    if (autoClose_ && screen_.elapsed >= runs) finishShowing();
}

bool SimulatedAdNetwork::closeAdvert() {
    // An interstitial is refused until its countdown reaches 0. A rewarded advert closed early is
    // hidden without any reward being posted.
    if (!showing_ || !screen_.closable) return false;
    finishShowing();
    return true;
}

// The shared end for the close button and for automatic closing. Only showing_ is cleared; screen_
// and showingUnit_ keep their values, which the log line and the hidden notification still read.
void SimulatedAdNetwork::finishShowing() {
    showing_ = false;
    log::info(std::string("adverts: ") + kindName(screen_.kind) + " closed" +
              (screen_.kind == AdKind::Rewarded && !screen_.rewardPaid ? " before its reward" : ""));
    auto& hidden =
        screen_.kind == AdKind::Interstitial ? notes().OnInterstitialHidden : notes().OnRewardedAdHidden;
    post([&hidden, unit = showingUnit_] { hidden.Raise(unit); });
}

// A click is only reported; the advert stays up and its timers run on.
void SimulatedAdNetwork::clickAdvert() {
    if (!showing_) return;
    log::info(std::string("adverts: ") + kindName(screen_.kind) + " clicked");
    auto& clicked =
        screen_.kind == AdKind::Interstitial ? notes().OnInterstitialClicked : notes().OnRewardedAdClicked;
    post([&clicked, unit = showingUnit_] { clicked.Raise(unit); });
}

void SimulatedAdNetwork::CreateBanner(const std::string& unitId, BannerPosition position) {
    // A new banner replaces the old one and loads afresh.
    banner_.created = true;
    banner_.loading = true;
    // Hides the banner until the new load succeeds. The shown flag and the colour are not reset,
    // so a banner that was showing appears again by itself once loaded.
    banner_.loaded = false;
    banner_.unit = unitId;
    banner_.position = position;
    banner_.timer = settings_.loadLatency;
}

void SimulatedAdNetwork::SetBannerBackgroundColor(const std::string& unitId, Color color) {
    if (banner_.created && banner_.unit == unitId) banner_.color = color;
}
void SimulatedAdNetwork::ShowBanner(const std::string& unitId) {
    // May be called before the load has finished: the wish is kept, and the banner becomes visible
    // when it is both loaded and shown.
    if (banner_.created && banner_.unit == unitId) banner_.shown = true;
}
void SimulatedAdNetwork::HideBanner(const std::string& unitId) {
    if (banner_.unit == unitId) banner_.shown = false;
}
void SimulatedAdNetwork::clickBanner() {
    if (!bannerVisible()) return;
    log::info("adverts: banner clicked");
    post([unit = banner_.unit] { notes().OnBannerAdClicked.Raise(unit); });
}

// ---- the provider -----------------------------------------------------------------------------------------
SimulatedAdNetwork* simulatedAdNetwork() {
    // Creates a network only when there is no provider at all. With another implementation
    // installed it leaves that in place and returns null.
    if (!provider()) resetSimulatedAdNetwork(1);
    return simulated();
}

SimulatedAdNetwork& resetSimulatedAdNetwork(std::uint64_t seed) {
    auto net = std::make_unique<SimulatedAdNetwork>(AdNetworkSettings::fromAppSettings(), seed);
    // The reference is taken before the move empties net; the object itself does not move, so it
    // stays valid for simulated() and the caller until the provider is next replaced.
    SimulatedAdNetwork& ref = *net;
    provider() = std::move(net);
    simulated() = &ref;
    // Anything still queued came from the provider just replaced and must not reach handlers as
    // news from the new one.
    dropPendingNotifications();
    return ref;
}

bool advertCoversScreen() {
    const SimulatedAdNetwork* n = simulated();
    return n && n->onScreen();
}

}  // namespace platform::sdk

namespace platform::services {
AdvertsSdk& adverts() {
    // p refers to the stored pointer itself, so after the reset fills it the return below sees the
    // new network.
    auto& p = sdk::provider();
    if (!p) sdk::resetSimulatedAdNetwork(1);
    return *p;
}
void setAdverts(std::unique_ptr<AdvertsSdk> adSdk) {
    if (!adSdk) {
        sdk::resetSimulatedAdNetwork(1);
        return;
    }
    // The cast must come before the move, while adSdk still holds the object. It gives null for
    // any other implementation, and the frame step then advances nothing.
    sdk::simulated() = dynamic_cast<sdk::SimulatedAdNetwork*>(adSdk.get());
    sdk::provider() = std::move(adSdk);
    sdk::dropPendingNotifications();
}
AdvertNotifications& advertNotifications() {
    // One set of events serves every provider, so the game's subscriptions survive a change of
    // provider.
    static AdvertNotifications n;
    return n;
}
}  // namespace platform::services
