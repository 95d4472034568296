// The simulated ad network: its settings, seeded fills, latency, adverts on screen with their
// countdowns and payouts, the frame's delivery point and the input an advert takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/input_feed.h"
#include "engine/sdk/outside_services.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/app_settings.h"
#include "platform/input.h"
#include "platform/time.h"
#include "test_support.h"

using namespace platform;
using platform::sdk::AdKind;
using platform::sdk::AdNetworkSettings;
using platform::sdk::SimulatedAdNetwork;

namespace {
// The network tests step their worlds at 60 frames a second.
const float kFrame = 1.f / 60.f;

// Sets an environment variable for one scope and reloads the settings on the way in and on the way
// out, so that they follow the change. Several in one scope are undone in reverse order.
class Env {
  public:
    Env(const char* name, const char* value) : name_(name) {
        // Copied into a string at once, because setenv may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
        app_settings::reload();
    }
    ~Env() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
        app_settings::reload();
    }

  private:
    // Only the pointer is kept, so the name has to outlive the object, as a string literal does.
    const char* name_;
    // Empty when the variable was not set before, which is different from set to an empty string:
    // the first is unset again, the second restored.
    std::optional<std::string> old_;
};

// Records every notification as "<kind>" in the order delivered.
struct Recorder {
    std::vector<std::string> seen;
    // One closure for each subscription, run by the destructor. The handlers hold this, so they
    // must be gone before the recorder is.
    std::vector<std::function<void()>> undo;
    // The handler takes any arguments and ignores them, so one template serves notifications of
    // different signatures. Only the name is kept; a test that needs an argument subscribes by
    // itself, as the failure code test does.
    template <class N>
    void watch(N& n, const char* name) {
        const int t = n.Add([this, name](const auto&...) { seen.push_back(name); });
        undo.push_back([&n, t] { n.Remove(t); });
    }
    Recorder() {
        auto& n = services::advertNotifications();
        watch(n.OnSdkInitialized, "initialised");
        watch(n.OnInterstitialLoaded, "i.loaded");
        watch(n.OnInterstitialLoadFailed, "i.failed");
        watch(n.OnInterstitialDisplayed, "i.displayed");
        watch(n.OnInterstitialAdFailedToDisplay, "i.notDisplayed");
        watch(n.OnInterstitialClicked, "i.clicked");
        watch(n.OnInterstitialHidden, "i.hidden");
        watch(n.OnRewardedAdLoaded, "r.loaded");
        watch(n.OnRewardedAdDisplayed, "r.displayed");
        watch(n.OnRewardedAdReceivedReward, "r.reward");
        watch(n.OnRewardedAdHidden, "r.hidden");
        watch(n.OnBannerAdLoaded, "b.loaded");
    }
    ~Recorder() {
        for (auto& u : undo) u();
    }
};

// A world with a simulated network installed and a recorder listening. Members are built in the
// order written, so the recorder subscribes once the network is in place. At the end the network
// is removed first, then the recorder unsubscribes, and the world goes last.
struct NetworkWorld {
    World world;
    SimulatedAdNetwork& net;
    Recorder rec;
    explicit NetworkWorld(AdNetworkSettings s = {}) : net(install(s)) {}
    // The service takes ownership and the test keeps a plain reference, which is valid until
    // setAdverts is called again. The cast holds because this very object was just installed. The
    // fixed seed 7 makes the draws repeat from run to run.
    static SimulatedAdNetwork& install(AdNetworkSettings s) {
        services::setAdverts(std::make_unique<SimulatedAdNetwork>(s, 7));
        return *static_cast<SimulatedAdNetwork*>(&services::adverts());
    }
    ~NetworkWorld() { services::setAdverts(nullptr); }
    // Runs whole frames, rounded to the nearest: 0.9 s is 54 frames, 1.1 s is 66 and 1/60 s is
    // exactly one. Notifications are delivered by these frames.
    void seconds(float s) {
        for (int i = 0, n = static_cast<int>(s * 60.f + 0.5f); i < n; ++i) world.frame(kFrame);
    }
};
}  // namespace

TEST(AdNetwork, SettingsComeFromTheFileAndTheEnvironmentAndBadOnesKeepTheDefault) {
    testing_support::ScratchContent content;
    std::ofstream(content.dir() / "settings.json")
        << R"({"adverts": {"fillRate": 0.25, "loadLatency": "2.5", "failureCodes": "204, -1009",
              "consentDialogState": "unknown", "advertSeconds": "oops"}})";
    // The file was written after the scratch folder was set up, so the settings have to be read
    // again to see it.
    app_settings::reload();
    {
        testing_support::LogCapture log;
        const AdNetworkSettings s = AdNetworkSettings::fromAppSettings();
        EXPECT_FLOAT_EQ(s.fillRate, 0.25f);
        // The file gives this number as a string, and it is taken like a bare number.
        EXPECT_FLOAT_EQ(s.loadLatency, 2.5f);
        EXPECT_EQ(s.failureCodes, (std::vector<int>{204, -1009}));
        EXPECT_EQ(s.consentDialogState, ConsentDialogState::Unknown);
        EXPECT_FLOAT_EQ(s.advertSeconds, 5.f);
        // The warning names the key but must not repeat the rejected value.
        EXPECT_TRUE(log.contains("\"adverts.advertSeconds\""));
        EXPECT_FALSE(log.contains("oops"));
    }
    {
        // The environment wins over the file, which still says 0.25.
        Env fill("BRAVADA_ADVERTS_FILL_RATE", "0.75");
        Env consent("BRAVADA_ADVERTS_CONSENT_DIALOG_STATE", "does_not_apply");
        const AdNetworkSettings s = AdNetworkSettings::fromAppSettings();
        EXPECT_FLOAT_EQ(s.fillRate, 0.75f);
        EXPECT_EQ(s.consentDialogState, ConsentDialogState::DoesNotApply);
    }
    {
        Env fill("BRAVADA_ADVERTS_FILL_RATE", "1.5");  // out of range
        // A value out of range gives 1, and does not fall through to the file's 0.25.
        EXPECT_FLOAT_EQ(AdNetworkSettings::fromAppSettings().fillRate, 1.f);
    }
    app_settings::reload();
}

// A number in the settings follows the command line's rule: plain digits with an optional decimal
// point, whether it comes from the environment or from the file. Anything else keeps the default.
TEST(AdNetwork, SettingNumbersFollowTheCommandLinesRule) {
    // A rejected text has to give the default of 1. The text "1" gives the same value when
    // accepted, so only the log check below tells the two apart.
    const struct {
        const char* text;
        bool taken;
        float value;
    } fillRates[] = {
        {"0.5", true, 0.5f},    {"1", true, 1.f},       {"0", true, 0.f},     {"0.000", true, 0.f},
        {"0x1p-1", false, 1.f}, {"1e-400", false, 1.f}, {"5e-1", false, 1.f}, {"+0.5", false, 1.f},
        {"-0", false, 1.f},     {" 0.5", false, 1.f},   {"0.5 ", false, 1.f}, {".5", false, 1.f},
        {"5.", false, 1.f},     {"inf", false, 1.f},    {"nan", false, 1.f},  {"0,5", false, 1.f},
    };
    for (const auto& c : fillRates) {
        SCOPED_TRACE(c.text);
        Env fill("BRAVADA_ADVERTS_FILL_RATE", c.text);
        testing_support::LogCapture log;
        EXPECT_FLOAT_EQ(AdNetworkSettings::fromAppSettings().fillRate, c.value);
        // Works both ways: a rejected text must be reported, and an accepted one must not be.
        EXPECT_EQ(log.contains("\"adverts.fillRate\" must be a plain number"), !c.taken);
    }
    // A minus sign is allowed here, unlike for the fill rate. One malformed item rejects the list,
    // which then is the default of 204 alone: "2e2" is not read as 200.
    const std::pair<const char*, std::vector<int>> codes[] = {
        {"204, -1009", {204, -1009}},
        {"0", {0}},
        {"+204", {204}},
        {"0x10", {204}},
        {"2e2", {204}},
        {"204,", {204}},
        {"--1", {204}},
        {"-", {204}},
    };
    for (const auto& [text, expected] : codes) {
        SCOPED_TRACE(text);
        Env env("BRAVADA_ADVERTS_FAILURE_CODES", text);
        EXPECT_EQ(AdNetworkSettings::fromAppSettings().failureCodes, expected);
    }
    app_settings::reload();
}

TEST(AdNetwork, FillsAreReproducibleFromTheSeed) {
    AdNetworkSettings s;
    s.fillRate = 0.5f;
    s.loadLatency = 0.f;
    // Each run has a network of its own, stepped by advance() without a world. It returns one
    // character per load, '1' for a fill and '0' for none, so that whole runs compare as strings.
    auto run = [&](std::uint64_t seed) {
        SimulatedAdNetwork n(s, seed);
        n.InitializeSdk();
        n.advance(0.01f);
        std::string fills;
        for (int i = 0; i < 40; ++i) {
            n.LoadInterstitial("u");
            // Even with no latency a load is settled by advance(), not inside the call that asks
            // for it.
            n.advance(0.01f);
            fills += n.IsInterstitialReady("u") ? '1' : '0';
            // A filled advert is used up before the next round, or it would still be ready and
            // hide the next draw. With automatic closing off, 10 s outlast the 5 s countdown,
            // after which closing by hand is accepted.
            if (n.IsInterstitialReady("u")) {
                n.ShowInterstitial("u", "p");
                n.setAutoClose(false);
                n.advance(10.f);
                n.closeAdvert();
            }
        }
        // No world runs here to deliver what these networks raised, so it is dropped and can't
        // turn up in a later test.
        sdk::dropPendingNotifications();
        return fills;
    };
    const std::string a = run(3);
    EXPECT_EQ(a, run(3));
    // A different seed has to give another sequence. The two checks after it make sure that fills
    // and failures both occur, since a constant string would repeat for any seed.
    EXPECT_NE(a, run(4));
    EXPECT_NE(a.find('0'), std::string::npos);
    EXPECT_NE(a.find('1'), std::string::npos);
}

TEST(AdNetwork, LoadsTakeTheLatencyAndReachTheGameAtTheFramesDeliveryPoint) {
    NetworkWorld w;
    w.net.InitializeSdk();
    // 54 frames are still short of the start-up time; the 12 after them pass it.
    w.seconds(0.9f);
    EXPECT_TRUE(w.rec.seen.empty());
    w.seconds(0.2f);
    EXPECT_EQ(w.rec.seen, std::vector<std::string>{"initialised"});
    w.net.InitializeSdk();  // asked again once started: it reports again at the next delivery
    w.seconds(1.f / 60.f);
    EXPECT_EQ(w.rec.seen, (std::vector<std::string>{"initialised", "initialised"}));
    w.net.LoadInterstitial("u");
    w.net.LoadInterstitial("u");  // one load at a time
    w.seconds(1.1f);
    EXPECT_EQ(w.rec.seen.back(), "i.loaded");
    EXPECT_TRUE(w.net.IsInterstitialReady("u"));
    EXPECT_FALSE(w.net.IsInterstitialReady("another unit"));
    // A notification raised by the network inside a frame waits for the delivery point, after Update.
    w.net.ShowInterstitial("u", "ad_on_continue");
    // The advert has been shown, but the recorder hears of it only when the next frame delivers.
    EXPECT_EQ(w.rec.seen.back(), "i.loaded");
    w.seconds(1.f / 60.f);
    EXPECT_EQ(w.rec.seen.back(), "i.displayed");
}

TEST(AdNetwork, NoFillReportsAConfiguredCode) {
    AdNetworkSettings s;
    s.fillRate = 0.f;
    // With a single code configured and no fills, the code reported is known whatever the draw.
    s.failureCodes = {-1009};
    NetworkWorld w(s);
    int code = 0;
    // Subscribed directly because the recorder drops arguments. The handler writes to a local
    // variable, so it is removed before the test ends.
    const int t = services::advertNotifications().OnInterstitialLoadFailed.Add(
        [&code](const std::string&, const AdErrorInfo& e) { code = e.code; });
    w.net.InitializeSdk();
    w.seconds(1.1f);
    w.net.LoadInterstitial("u");
    w.seconds(1.1f);
    services::advertNotifications().OnInterstitialLoadFailed.Remove(t);
    EXPECT_EQ(code, -1009);
    EXPECT_FALSE(w.net.IsInterstitialReady("u"));
}

TEST(AdNetwork, AdvertsRunTheirCountdownPayAndCloseAsTheirKindSays) {
    struct Case {
        const char* name;
        AdKind kind;
        bool autoClose;
        // With the 5 s countdown, closing an interstitial at 2 s is refused and leaves no
        // notification, while at 5.5 s it works. A rewarded advert closed at 2 s does go away, but
        // it is hidden without having paid.
        float closeAt;                  // seconds in; < 0: not closed by hand
        std::vector<std::string> tail;  // notifications after "displayed"
        // What closeAdvert() is expected to return; false as well for the cases that never call
        // it.
        bool closedByHand;
    };
    const Case cases[] = {
        {"interstitial, headless", AdKind::Interstitial, true, -1.f, {"i.hidden"}, false},
        {"interstitial, close refused while counting", AdKind::Interstitial, false, 2.f, {}, false},
        {"interstitial, closed after its countdown", AdKind::Interstitial, false, 5.5f, {"i.hidden"}, true},
        {"rewarded, watched", AdKind::Rewarded, true, -1.f, {"r.reward", "r.hidden"}, false},
        {"rewarded, closed early", AdKind::Rewarded, false, 2.f, {"r.hidden"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkWorld w;
        w.net.setAutoClose(c.autoClose);
        w.net.InitializeSdk();
        w.seconds(1.1f);
        const bool inter = c.kind == AdKind::Interstitial;
        inter ? w.net.LoadInterstitial("u") : w.net.LoadRewardedAd("u");
        w.seconds(1.1f);
        inter ? w.net.ShowInterstitial("u", "here") : w.net.ShowRewardedAd("u", "here");
        ASSERT_NE(w.net.onScreen(), nullptr);
        EXPECT_EQ(w.net.onScreen()->placement, "here");
        EXPECT_EQ(w.net.onScreen()->closable, !inter);  // a rewarded advert may be left early
        bool closed = false;
        // At most 8 s, long enough for the 5 s countdown to run out in the cases that close by
        // themselves.
        for (int f = 0; f < 8 * 60; ++f) {
            w.seconds(1.f / 60.f);
            // Fetched again each frame, because it becomes null once the advert has closed.
            const sdk::AdOnScreen* ad = w.net.onScreen();
            if (ad && c.closeAt >= 0.f && ad->elapsed >= c.closeAt && !closed) {
                closed = w.net.closeAdvert();
                if (!c.closedByHand) {
                    EXPECT_FALSE(closed);
                }
                break;
            }
        }
        // Closing by hand happens between frames, so its notification needs further frames to
        // arrive.
        w.seconds(0.1f);
        auto it = std::find(w.rec.seen.begin(), w.rec.seen.end(), inter ? "i.displayed" : "r.displayed");
        ASSERT_NE(it, w.rec.seen.end());
        // Compares everything after "displayed", so an extra, missing or misplaced notification
        // fails. The rewarded case needs its reward before the hiding.
        EXPECT_EQ(std::vector<std::string>(it + 1, w.rec.seen.end()), c.tail);
        EXPECT_EQ(closed, c.closedByHand);
    }
}

TEST(AdNetwork, AnAdvertOnScreenTakesTheInputAndCancelsAHeldFinger) {
    NetworkWorld w;
    w.net.InitializeSdk();
    w.seconds(1.1f);
    w.net.LoadInterstitial("u");
    w.seconds(1.1f);
    // The finger is already down before the advert appears, so the game has seen a press that it
    // would otherwise expect to end.
    input_feed::pointerDown({100.f, 100.f});
    w.seconds(1.f / 60.f);
    ASSERT_TRUE(Input::GetMouseButton(0));
    w.net.ShowInterstitial("u", "here");
    w.seconds(1.f / 60.f);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));  // cancelled, not released: nothing beneath is clicked
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    // This release and the new press both happen under the advert, and neither may reach the game.
    input_feed::pointerUp({100.f, 100.f});
    input_feed::pointerDown({200.f, 200.f});
    w.seconds(1.f / 60.f);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::touchCount(), 0);
    // 6 s outlast the 5 s countdown, and automatic closing has not been turned off.
    w.seconds(6.f);  // it closes by itself
    EXPECT_EQ(w.net.onScreen(), nullptr);
    input_feed::pointerDown({200.f, 200.f});
    w.seconds(1.f / 60.f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
}

TEST(AdNetwork, AWorldThatEndsWithAnAdvertUpLeavesTheNextOneItsInputAndNoStrayClosing) {
    // Installed outside both worlds, so the same network lives through the end of the first and
    // into the second.
    services::setAdverts(std::make_unique<SimulatedAdNetwork>(AdNetworkSettings{}, 7));
    auto& net = *static_cast<SimulatedAdNetwork*>(&services::adverts());
    {
        World first;
        net.InitializeSdk();
        // 140 frames are about 2.3 s, past the start-up; the 70 after the request are about 1.2 s,
        // past the load.
        for (int i = 0; i < 140; ++i) first.frame(kFrame);
        net.LoadInterstitial("u");
        for (int i = 0; i < 70; ++i) first.frame(kFrame);
        net.ShowInterstitial("u", "here");
        first.frame(kFrame);
        ASSERT_NE(net.onScreen(), nullptr);
    }
    // Subscribed before the second world exists, so a late closing from the first can't slip by
    // unrecorded.
    Recorder rec;
    World next;
    EXPECT_EQ(net.onScreen(), nullptr);
    input_feed::pointerDown({100.f, 100.f});
    next.frame(kFrame);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // Longer than the old advert's whole countdown, which would have run out by now had it carried
    // on.
    for (int i = 0; i < 6 * 60; ++i) next.frame(kFrame);
    EXPECT_EQ(std::count(rec.seen.begin(), rec.seen.end(), "i.hidden"), 0);
    services::setAdverts(nullptr);
}
