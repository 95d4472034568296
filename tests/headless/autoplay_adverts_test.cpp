// `bravada --headless --platform android --autoplay --levels 10 --seed 3` on a fresh data folder:
// the built-in player passes the consent panel, plays ten levels, and the event log holds the
// rate-us prompt and interstitials with the placements of the panels that led to them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/setup.h"
#include "frame/fakes.h"
#include "headless/app.h"
#include "platform/adverts.h"
#include "platform/device.h"

namespace fs = std::filesystem;

TEST(AutoplayAdverts, TenLevelsOnAndroidPassTheConsentPanelAndReportInterstitials) {
    const fs::path dir = fs::temp_directory_path() / ("bravada-autoplay-ads-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string previous = platform::storage::persistentDataPath();
    fakes::resetGameState();
    std::vector<std::string> args{"bravada",    "--headless", "--platform", "android",
                                  "--autoplay", "--levels",   "10",         "--seed",
                                  "3",          "--data-dir", dir.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    const int status = bravada::runApp(static_cast<int>(argv.size()), argv.data());
    platform::device::setPlatform(platform::RuntimePlatform::Desktop);
    platform::services::setAdverts(nullptr);
    platform::storage::setPersistentDataPath(previous);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(StandardAssets::Values::privacyPolicyAccepted);
    fakes::resetGameState();

    std::ifstream in(dir / "analytics.jsonl");
    ASSERT_TRUE(in) << "no event log";
    std::map<std::string, int> count;
    std::string lastResult;        // of the latest level_finish
    std::string startedPlacement;  // of the interstitial on screen
    std::string lastInterstitial;  // the latest interstitial event
    std::string line;
    while (std::getline(in, line)) {
        const auto e = nlohmann::json::parse(line);
        const std::string name = e["event"];
        const auto& p = e["params"];
        ++count[name];
        if (name == "level_finish") lastResult = p["result"];
        if (!p.contains("ad_type") || p["ad_type"] != "interstitial") continue;
        const std::string placement = p["placement"];
        // The placement follows the level that was just left.
        EXPECT_EQ(placement, lastResult == "win" ? "ad_on_continue" : "ad_on_retry") << line;
        ++count[name + "/interstitial"];
        lastInterstitial = name;
        if (name == "video_ads_started") startedPlacement = placement;
        if (name == "video_ads_watch") {
            EXPECT_EQ(placement, startedPlacement) << line;
        }
    }
    EXPECT_EQ(count["level_start"], 10);
    EXPECT_GE(count["rate_us"], 1);
    EXPECT_GE(count["video_ads_available/interstitial"], 1);
    EXPECT_GE(count["video_ads_started/interstitial"], 1);
    // The run stops with the tenth level's button, which may have just put an advert on screen.
    const int open = count["video_ads_started/interstitial"] - count["video_ads_watch/interstitial"];
    EXPECT_TRUE(open == 0 || (open == 1 && lastInterstitial == "video_ads_started")) << open;
    fs::remove_all(dir);
}
