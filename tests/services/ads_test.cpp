// The ad script: pacing and the rate-us gate, the reward contract, clicks, the banner, the
// back-off of failed loads and the consent decision per platform, on a recording fake of the SDK.
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "frame/load_script.h"
#include "meta/rate_us_script.h"
#include "state/data.h"
#include "state/values.h"

using namespace ads_test;
using platform::ConsentDialogState;
using platform::RuntimePlatform;
using StandardAssets::DateTime;
using StandardAssets::LoadScript;
using StandardAssets::Values;
using Events = std::vector<std::string>;

namespace {
// The cast comes first so that the whole product is 64-bit; 24 hours are 86400 seconds' worth of
// ticks.
DateTime hoursAgo(int h) {
    DateTime t = DateTime::Now();
    t.ticks -= static_cast<std::int64_t>(h) * 3600 * DateTime::TicksPerSecond;
    return t;
}
// What a successful show reports by itself. The watch event is not among them, as it needs a later
// notification from the SDK.
const Events kShownOnContinue{"video_ads_available/interstitial/success/ad_on_continue",
                              "video_ads_started/interstitial/start/ad_on_continue"};
}  // namespace

// Without a rating, an interstitial shows only within 24 hours after the rate-us prompt: 23 hours
// ago passes, 24 hours ago does not, and neither does a prompt that never came. A rating opens the
// gate even with no prompt.
TEST(AdsScript, InterstitialsWaitForARatingOrADayAfterThePrompt) {
    struct Case {
        const char* name;
        bool rated;
        int promptHoursAgo;  // -1: never shown
        bool shown;
    };
    const Case cases[] = {
        {"never prompted", false, -1, false},       {"prompted just now", false, 0, true},
        {"prompted 23 hours ago", false, 23, true}, {"prompted 24 hours ago", false, 24, false},
        {"rated, never prompted", true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld w;
        RateUsScript::rated = c.rated;
        // Worked out just before the call, so the 24-hour case sits right on the limit. MinValue
        // is the date that counts as never prompted.
        RateUsScript::dateTime = c.promptHoursAgo < 0 ? DateTime::MinValue() : hoursAgo(c.promptHoursAgo);
        w.interstitialReady = true;
        // Set by hand because no frames run here; otherwise the 30-second pacing would hold the
        // advert back and hide the result of the gate.
        AdsScript::interReady = true;
        AdsScript::ShowInterstitial("win");
        EXPECT_EQ(w.count("ShowInterstitial"), c.shown ? 1 : 0);
        // A closed gate is silent: it does not even report the advert as not available.
        EXPECT_EQ(w.adEvents(), c.shown ? kShownOnContinue : Events{});
    }
}

// One timeline with a call just before and just after each limit, so a wait that is too short or
// too long fails. The rating is set at the start to keep the rate-us gate out of the result.
TEST(AdsScript, PacingAllowsOneInterstitialEveryThirtySecondsAndFortyAfterAReward) {
    AdsWorld w;
    RateUsScript::rated = true;
    w.initialised();
    w.interstitialReady = true;
    w.seconds(29.5f);
    AdsScript::ShowInterstitial("win");  // the first comes 30 s after start
    EXPECT_EQ(w.count("ShowInterstitial"), 0);
    // 29.5 s and 0.6 s make 30.1 s, just past the first wait.
    w.seconds(0.6f);
    AdsScript::ShowInterstitial("lose");
    EXPECT_EQ(w.count("ShowInterstitial"), 1);
    // The argument picks the placement: "lose" gives ad_on_retry, while "win" gives
    // ad_on_continue.
    EXPECT_EQ(AdsScript::placement, "ad_on_retry");
    w.notes().OnInterstitialDisplayed.Raise("i");
    w.notes().OnInterstitialHidden.Raise("i");
    EXPECT_EQ(w.adEvents().back(), "video_ads_watch/interstitial/watched/ad_on_retry");

    // Two wins 20 s apart after it: the second shows nothing and reports nothing.
    const std::size_t before = w.services.rec.analytics.size();
    // The fake dropped this flag at the last show. With it set again, only the pacing can stop the
    // next call.
    w.interstitialReady = true;
    w.seconds(20.f);
    AdsScript::ShowInterstitial("win");
    EXPECT_EQ(w.count("ShowInterstitial"), 1);
    EXPECT_EQ(w.services.rec.analytics.size(), before);
    w.seconds(10.2f);
    AdsScript::ShowInterstitial("win");
    EXPECT_EQ(w.count("ShowInterstitial"), 2);

    // A rewarded payout restarts the wait at 40 s.
    w.notes().OnInterstitialHidden.Raise("i");
    // After 35 s an interstitial is already due, so the reward must take that back and not merely
    // lengthen a wait still running.
    w.seconds(35.f);
    w.notes().OnRewardedAdReceivedReward.Raise("r", platform::AdReward{});
    w.interstitialReady = true;
    // 39.8 s after the reward is too early; the 0.4 s that follow bring it to 40.2 s.
    w.seconds(39.8f);
    AdsScript::ShowInterstitial("win");
    EXPECT_EQ(w.count("ShowInterstitial"), 2);
    w.seconds(0.4f);
    AdsScript::ShowInterstitial("win");
    EXPECT_EQ(w.count("ShowInterstitial"), 3);
}

// The pacing allows the advert but the fake has none ready, as its flag starts false. The script
// then reports not_available without a started event and asks for one new load.
TEST(AdsScript, AnInterstitialNotLoadedWhenDueIsReportedAndRequested) {
    AdsWorld w;
    RateUsScript::rated = true;
    AdsScript::interReady = true;
    // Loads made before the call are counted first, so the check sees only the request that the
    // call adds.
    const int loads = w.count("LoadInterstitial");
    AdsScript::ShowInterstitial("win");
    EXPECT_EQ(w.adEvents(), Events{"video_ads_available/interstitial/not_available/ad_on_continue"});
    EXPECT_EQ(w.count("LoadInterstitial"), loads + 1);
}

// The order of notifications decides the payout: a reward before the hide pays once, and a hide
// first drops the offer, so a late reward pays nothing. Each advert gives one watch event, and a
// click takes the place of both watched and canceled.
TEST(AdsScript, RewardedAdvertsPayTheirOfferOnceAndOnlyWhenWatched) {
    struct Case {
        const char* name;
        std::vector<const char*> notifications;  // in the order they arrive
        int paid;
        Events watch;
    };
    const Case cases[] = {
        {"watched",
         {"displayed", "reward", "hidden"},
         1,
         {"video_ads_watch/rewarded/watched/ad_on_upgradekick"}},
        {"hidden before the reward",
         {"displayed", "hidden", "reward"},
         0,
         {"video_ads_watch/rewarded/canceled/ad_on_upgradekick"}},
        {"clicked twice, then paid",
         {"displayed", "clicked", "clicked", "reward", "hidden"},
         1,
         {"video_ads_watch/rewarded/clicked/ad_on_upgradekick"}},
        {"clicked, then closed early",
         {"displayed", "clicked", "hidden"},
         0,
         {"video_ads_watch/rewarded/clicked/ad_on_upgradekick"}},
        {"a second reward notification",
         {"displayed", "reward", "reward", "hidden"},
         1,
         {"video_ads_watch/rewarded/watched/ad_on_upgradekick"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld w;
        w.initialised();
        w.rewardedReady = true;
        int paid = 0;
        // The queue is static and outlives each world, so it is emptied before the case adds its
        // own action.
        AdsScript::rewardEvent.clear();
        // The action refers to a local of this iteration, so it must not stay queued after the
        // case ends.
        AdsScript::rewardEvent.push_back([&paid] { ++paid; });
        AdsScript::ShowReward("upgradeKick");
        ASSERT_EQ(w.count("ShowRewardedAd"), 1);
        Events expected{"video_ads_available/rewarded/success/ad_on_upgradekick",
                        "video_ads_started/rewarded/start/ad_on_upgradekick"};
        // The available and started events come from the offer itself; the watch event of the case
        // follows them.
        expected.insert(expected.end(), c.watch.begin(), c.watch.end());
        for (const char* n : c.notifications) {
            const std::string s = n;
            if (s == "displayed") w.notes().OnRewardedAdDisplayed.Raise("r");
            if (s == "clicked") w.notes().OnRewardedAdClicked.Raise("r");
            if (s == "reward")
                w.notes().OnRewardedAdReceivedReward.Raise("r", platform::AdReward{"coins", 1});
            if (s == "hidden") w.notes().OnRewardedAdHidden.Raise("r");
        }
        EXPECT_EQ(paid, c.paid);
        // Holds for unpaid cases too: a cancelled offer leaves no action behind that a later
        // advert could pay.
        EXPECT_TRUE(AdsScript::rewardEvent.empty());
        EXPECT_EQ(w.adEvents(), expected);
    }
}

// With no advert loaded, the offer is reported and a load requested, but the queued action stays.
// Whoever makes the next offer must therefore clear the queue before adding to it.
TEST(AdsScript, AnOfferWithoutALoadedAdvertKeepsItsActionQueuedForTheNextOffer) {
    AdsWorld w;
    w.initialised();
    int first = 0, second = 0;
    AdsScript::rewardEvent.clear();
    AdsScript::rewardEvent.push_back([&first] { ++first; });
    const int loads = w.count("LoadRewardedAd");
    AdsScript::ShowReward("claimX3");
    EXPECT_EQ(w.count("ShowRewardedAd"), 0);
    EXPECT_EQ(w.count("LoadRewardedAd"), loads + 1);
    EXPECT_EQ(w.adEvents(), Events{"video_ads_available/rewarded/not_available/ad_on_claimx3"});
    EXPECT_EQ(AdsScript::rewardEvent.size(), 1u);
    // The next offer clears it and adds its own; only that one is paid.
    w.rewardedReady = true;
    // Without this clear, the action of the first offer would still be queued beside the second
    // when the reward arrives.
    AdsScript::rewardEvent.clear();
    AdsScript::rewardEvent.push_back([&second] { ++second; });
    AdsScript::ShowReward("plus2Keys");
    w.notes().OnRewardedAdDisplayed.Raise("r");
    w.notes().OnRewardedAdReceivedReward.Raise("r", platform::AdReward{});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(w.adEvents().back(), "video_ads_watch/rewarded/watched/ad_on_plus2keys");
}

// Two clicks and a hide give a single watch event, marked clicked, with no watched event after it.
TEST(AdsScript, InterstitialClickIsReportedOnceAndReplacesWatched) {
    AdsWorld w;
    w.initialised();
    RateUsScript::rated = true;
    w.interstitialReady = true;
    AdsScript::interReady = true;
    AdsScript::ShowInterstitial("win");
    w.notes().OnInterstitialDisplayed.Raise("i");
    w.notes().OnInterstitialClicked.Raise("i");
    w.notes().OnInterstitialClicked.Raise("i");
    w.notes().OnInterstitialHidden.Raise("i");
    Events expected = kShownOnContinue;
    expected.push_back("video_ads_watch/interstitial/clicked/ad_on_continue");
    EXPECT_EQ(w.adEvents(), expected);
    // The test raised this flag by hand; finding it down shows that the next interstitial has to
    // wait again.
    EXPECT_FALSE(AdsScript::interReady);
    EXPECT_FALSE(AdsScript::interstitialAD);
}

// The delay doubles with each failure in a row, from 2 s up to 64 s at the sixth; the seventh
// stays at 64 s.
TEST(AdsScript, FailedLoadsBackOffExponentiallyUpToSixtyFourSeconds) {
    AdsWorld w;
    w.initialised();
    std::vector<double> delays;
    for (int i = 0; i < 7; ++i) {
        const std::size_t before = w.times("LoadInterstitial").size();
        const double failedAt = platform::Time::time();
        // Raised as soon as the previous retry is seen, with no successful load between, so the
        // failures count as one unbroken run.
        w.notes().OnInterstitialLoadFailed.Raise("i", platform::AdErrorInfo{204, "no fill"});
        // Limits the wait to 70 s of frames, a little over the longest delay, so a retry that
        // never comes fails the test and does not hang it.
        int guard = 0;
        while (w.times("LoadInterstitial").size() == before && guard++ < 70 * 60) w.frames(1);
        ASSERT_GT(w.times("LoadInterstitial").size(), before);
        // A retry is made on a frame, so the measured delay can be off by a fraction of a second;
        // rounding removes that.
        delays.push_back(std::round(w.times("LoadInterstitial").back() - failedAt));
    }
    EXPECT_EQ(delays, (std::vector<double>{2, 4, 8, 16, 32, 64, 64}));
    // A load that succeeds starts the sequence over; rewarded failures share the counter.
    w.notes().OnInterstitialLoaded.Raise("i");
    EXPECT_EQ(w.ads().retryAttempt, 0);
    w.notes().OnRewardedAdLoadFailed.Raise("r", platform::AdErrorInfo{204, ""});
    w.notes().OnInterstitialLoadFailed.Raise("i", platform::AdErrorInfo{204, ""});
    // One rewarded and one interstitial failure add up to 2, which shows the shared counter.
    EXPECT_EQ(w.ads().retryAttempt, 2);
}

// Follows a banner through three situations: loaded while an interstitial covers the game, loaded
// with the screen free, and failed and retried.
TEST(AdsScript, ABannerThatLoadsUnderAnInterstitialShowsAtTheNextTenSecondCheck) {
    AdsWorld w;
    w.initialised();  // consent is not asked on the desktop: the adverts are set up
    ASSERT_TRUE(Values::privacyPolicyAccepted);
    EXPECT_EQ(w.count("CreateBanner"), 1);
    w.notes().OnInterstitialDisplayed.Raise("i");
    w.notes().OnBannerAdLoaded.Raise("b");
    EXPECT_EQ(w.count("ShowBanner"), 0);
    // The report waits along with the banner: nothing is counted as watched while it is covered.
    EXPECT_TRUE(w.adEvents().empty());
    w.notes().OnInterstitialHidden.Raise("i");
    // No frames have run before this, so 9.9 s and then 10.1 s fall on either side of the first
    // check.
    w.seconds(9.9f);
    EXPECT_EQ(w.count("ShowBanner"), 0);
    w.seconds(0.2f);
    EXPECT_EQ(w.count("ShowBanner"), 1);
    // A banner that loads with nothing on screen shows at once and is reported.
    w.notes().OnBannerAdLoaded.Raise("b");
    EXPECT_EQ(w.count("ShowBanner"), 2);
    EXPECT_EQ(w.adEvents().back(), "video_ads_watch/banner/watched/ad_on_game");
    // Retried banners are reported once per load, not once per retry.
    w.notes().OnBannerAdLoadFailed.Raise("b", platform::AdErrorInfo{});
    w.seconds(30.1f);
    // The first banner plus three retries, one for each ten seconds of the 30.1 s.
    EXPECT_EQ(w.count("CreateBanner"), 4);
    const std::size_t before = w.adEvents().size();
    w.notes().OnBannerAdLoaded.Raise("b");
    EXPECT_EQ(w.adEvents().size(), before + 1);
}

// Android asks when the rules apply and the desktop when they are unknown; a saved consent skips
// the question. While the panel is open maxOperation stays at 1, and it falls to 0 on accept, or
// at once if nothing is asked.
TEST(AdsScript, ConsentIsAskedPerPlatformRuleAndHoldsTheLoaderUntilAccepted) {
    struct Case {
        const char* name;
        RuntimePlatform platform;
        ConsentDialogState state;
        bool consentSaved;
        bool asks;
    };
    const Case cases[] = {
        {"android, applies", RuntimePlatform::Android, ConsentDialogState::Applies, false, true},
        {"android, unknown", RuntimePlatform::Android, ConsentDialogState::Unknown, false, false},
        {"android, applies, consent saved", RuntimePlatform::Android, ConsentDialogState::Applies, true,
         false},
        {"desktop, applies", RuntimePlatform::Desktop, ConsentDialogState::Applies, false, false},
        {"desktop, unknown", RuntimePlatform::Desktop, ConsentDialogState::Unknown, false, true},
        {"desktop, does not apply", RuntimePlatform::Desktop, ConsentDialogState::DoesNotApply, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld w(c.platform);
        // Set after the scene has loaded, to replace whatever the start left, and before the SDK
        // reports, which is when the decision is made.
        Values::privacyPolicyAccepted = c.consentSaved;
        EXPECT_EQ(LoadScript::maxOperation, 1);  // the SDK start is pending
        EXPECT_EQ(w.count("InitializeSdk"), 1);
        w.initialised(c.state);
        GDPRscript* g = GDPRscript::scr.get();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->objPanel->activeSelf(), c.asks);
        EXPECT_EQ(LoadScript::maxOperation, c.asks ? 1 : 0);
        EXPECT_EQ(w.count("LoadInterstitial"), c.asks ? 0 : 1);
        // Where nothing is asked, consent counts as given even if none was saved.
        EXPECT_EQ(Values::privacyPolicyAccepted, !c.asks);
        // Nothing is requested from the network while the panel waits.
        w.seconds(11.f);
        const int requests = w.count("LoadRewardedAd") + w.count("CreateBanner");
        if (c.asks)
            EXPECT_EQ(requests, 0);
        else
            EXPECT_GT(requests, 2);
        if (!c.asks) continue;
        g->Accept();
        g->Accept();  // a second tap changes nothing
        // If the second accept counted as well, this would drop below 0 and the consent would be
        // sent twice.
        EXPECT_EQ(LoadScript::maxOperation, 0);
        EXPECT_EQ(w.count("Consent"), 1);
        EXPECT_TRUE(Values::privacyPolicyAccepted);
        EXPECT_FALSE(g->objPanel->activeSelf());
        // Accepting makes the requests that were held back, each of them once.
        EXPECT_EQ(w.count("LoadInterstitial"), 1);
        EXPECT_EQ(w.count("LoadRewardedAd"), 1);
        EXPECT_EQ(w.count("CreateBanner"), 1);
        // The save is written during the accept itself, as no frame has run since.
        EXPECT_TRUE(platform::storage::exists(StandardAssets::SA::Hide::SavePath()));
    }
}

// The notification object outlives the world, so the script has to take its handlers off when it
// is destroyed; one left behind would be called on a dead script.
TEST(AdsScript, NotificationsForAGoneScriptReachNothing) {
    std::vector<Call> calls;
    {
        AdsWorld w;
        w.initialised();
    }
    // The world and its script are gone: the handlers left with them.
    auto& n = platform::services::advertNotifications();
    EXPECT_EQ(n.OnSdkInitialized.size(), 0u);
    EXPECT_EQ(n.OnInterstitialHidden.size(), 0u);
    // Raising with no handlers left must simply do nothing.
    n.OnInterstitialHidden.Raise("i");
    EXPECT_EQ(AdsScript::scr.get(), nullptr);
}
