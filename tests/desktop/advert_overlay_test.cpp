// The test advert in a real window: an interstitial that falls due covers the game with its
// backdrop, card and title, shows its close button once it may close, takes the taps, and goes;
// the banner is a strip at the bottom. Sampled from the drawn pixels.
#include "desktop/advert_overlay.h"

#include <gtest/gtest.h>

#include <memory>

#include "desktop_test_support.h"
#include "engine/sdk/outside_services.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "meta/rate_us_script.h"
#include "services/ads_script.h"
#include "test_support.h"

using bravada::desktop::advertLayout;
using bravada::desktop::advertPointerDown;
using desktop_test::Rgb;
namespace colours = bravada::desktop::advert_colours;

namespace {
Rgb rgb(platform::Color c) {
    return {static_cast<int>(c.r * 255.f + 0.5f), static_cast<int>(c.g * 255.f + 0.5f),
            static_cast<int>(c.b * 255.f + 0.5f)};
}
int area(const bravada::desktop::PixelRect& r) {
    return static_cast<int>(r.w) * static_cast<int>(r.h);
}
int countIn(desktop_test::DrawingWindow& w, const bravada::desktop::PixelRect& r, Rgb c) {
    return w.count(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.x + r.w),
                   static_cast<int>(r.y + r.h), c, 12);
}
}  // namespace

TEST(AdvertOverlay, AnInterstitialThatFallsDueCoversTheGameUntilClosed) {
    std::string why;
    desktop_test::DrawingWindow* w = desktop_test::DrawingWindow::get(&why);
    if (!w) GTEST_SKIP() << why;
    fakes::Services services;
    testing_support::ScratchContent content;
    content.write("Scenes/Loader", R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera", "clearFlags": "SolidColor",
         "backgroundColor": [0.2, 0.8, 0.3, 1]}]},
        {"name": "Ads", "components": [{"type": "AdsScript"}]}]})");
    platform::sdk::AdNetworkSettings s;
    s.loadLatency = 0.1f;
    s.advertSeconds = 2.f;
    auto net = std::make_unique<platform::sdk::SimulatedAdNetwork>(s, 1);
    net->setAutoClose(false);
    platform::sdk::SimulatedAdNetwork* network = net.get();
    platform::services::setAdverts(std::move(net));
    {
        platform::World world;
        ASSERT_TRUE(world.loadSceneNow(0));
        w->run(20);  // the SDK starts, consent is not asked on the desktop, an interstitial loads
        ASSERT_TRUE(network->IsInterstitialReady(AdsScript::interstitialAdUnitId));
        const auto l = advertLayout(w->width, w->height);
        const Rgb backdrop = rgb(colours::backdrop);
        EXPECT_EQ(w->count(0, 0, 20, 20, backdrop, 12), 0);  // the game shows

        RateUsScript::rated = true;
        AdsScript::interReady = true;  // its pacing has run out
        AdsScript::ShowInterstitial("win");
        w->run(2);
        ASSERT_NE(network->onScreen(), nullptr);
        EXPECT_EQ(network->onScreen()->placement, "ad_on_continue");
        EXPECT_GT(w->count(0, 0, 20, 20, backdrop, 12), 390);  // the corners are the advert's
        EXPECT_GT(w->count(w->width - 20, w->height - 20, w->width, w->height, backdrop, 12), 390);
        EXPECT_GT(countIn(*w, l.body, rgb(colours::card)), area(l.body) / 2);  // the card
        EXPECT_GT(w->count(0, static_cast<int>(w->height * 0.78f), w->width,
                           static_cast<int>(w->height * 0.86f), Rgb{255, 255, 255}, 40),
                  100)
            << "no \"TEST ADVERT\" title";
        EXPECT_EQ(countIn(*w, l.close, rgb(colours::closeButton)), 0);  // it may not close yet
        // A tap on the close corner before then does nothing; a tap on the card counts a click.
        EXPECT_TRUE(
            advertPointerDown({l.close.x + l.close.w / 2, l.close.y + l.close.h / 2}, w->width, w->height));
        EXPECT_TRUE(
            advertPointerDown({l.body.x + l.body.w / 2, l.body.y + l.body.h / 2}, w->width, w->height));
        w->run(150);
        ASSERT_NE(network->onScreen(), nullptr);  // in a window it waits for the player
        EXPECT_GT(countIn(*w, l.close, rgb(colours::closeButton)), area(l.close) / 3);
        EXPECT_TRUE(
            advertPointerDown({l.close.x + l.close.w / 2, l.close.y + l.close.h / 2}, w->width, w->height));
        w->run(3);
        EXPECT_EQ(network->onScreen(), nullptr);
        EXPECT_EQ(w->count(0, static_cast<int>(l.banner.h) + 2, 20, static_cast<int>(l.banner.h) + 22,
                           backdrop, 12),
                  0);
        ASSERT_NE(services.lastAnalytics("video_ads_watch"), nullptr);
        EXPECT_EQ(services.lastAnalytics("video_ads_watch")->text("result"), "clicked");
        // The banner has loaded meanwhile: a white strip along the bottom; taps above it are the game's.
        if (network->bannerVisible()) {
            EXPECT_GT(countIn(*w, l.banner, Rgb{255, 255, 255}), area(l.banner) / 2);
            EXPECT_FALSE(advertPointerDown({w->width / 2.f, w->height / 2.f}, w->width, w->height));
        } else {
            ADD_FAILURE() << "the banner did not show";
        }
    }
    platform::services::setAdverts(nullptr);
}
