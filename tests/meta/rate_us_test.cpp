// The rate-us prompt in the real game scene: when it shows and why, the stars, the rate button and
// the store link; driven by taps through the input source.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input_feed.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "frame/static_objects.h"
#include "meta/rate_us_script.h"
#include "meta/star_script.h"
#include "platform/canvas.h"
#include "platform/device.h"
#include "platform/input.h"
#include "ui_kit/button.h"

using StandardAssets::DateTime;
using StandardAssets::Values;

namespace {
const float kFrame = 1.f / 60.f;

DateTime hoursAgo(int h) {
    DateTime t = DateTime::Now();
    // Widening the hours first makes the whole product 64-bit: 24 hours are 86400 seconds, times
    // the ticks in each.
    t.ticks -= static_cast<std::int64_t>(h) * 3600 * DateTime::TicksPerSecond;
    return t;
}

// Loads the game scene directly, without going through the loader, and keeps the addresses the
// game asks to open. The world is declared last and also reset first in the destructor, so it goes
// while the services and the list still exist.
struct GameScene {
    fakes::Services services;
    std::vector<std::string> opened;
    std::unique_ptr<platform::World> world;

    // Prepares the state, then loads the game scene as a level's reload does.
    template <class Setup>
    explicit GameScene(Setup setup) {
        // The opener holds a pointer to this object, which is why the destructor takes it away
        // again.
        platform::device::setOpener([this](const std::string& a) { opened.push_back(a); });
        // Runs before the world exists, so the state is in place when the scene starts and decides
        // on the prompt.
        setup();
        world = std::make_unique<platform::World>();
        // The same scene stands at both indexes, so loading index 1 gives the game scene at the
        // place it has after the loader.
        world->setSceneList({"Scenes/Game", "Scenes/Game"});
        // Set by hand, since scene 0 is not loaded here.
        StandardAssets::Initialize::scriptExists = true;
        EXPECT_TRUE(world->loadSceneNow(1));
        frames(30);
    }
    ~GameScene() {
        world.reset();
        platform::device::setOpener(nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(kFrame);
    }
    RateUsScript& rate() { return *RateUsScript::scr.get(); }
    bool promptShown() { return rate().panel->activeInHierarchy(); }
    platform::GameObject* find(const char* path) {
        // Paths start at the rate screen, and a missing child gives null, which tap turns into a
        // failed assertion.
        platform::GameObject* screen = StandardAssets::CanvasChecker::scr->rate.get();
        platform::Transform* t = screen->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    void tap(platform::GameObject* g) {
        ASSERT_NE(g, nullptr);
        // Presses the centre of the element without checking what lies on top of it, so a covered
        // button shows up as a missing effect.
        const platform::Vector2 p = g->GetComponent<platform::RectTransform>()->screenRect().center();
        platform::input_feed::pointerDown(p);
        frames(1);
        platform::input_feed::pointerUp(p);
        frames(2);
    }
    int rateEvents() const {
        int n = 0;
        // Each comparison adds 1 or 0, which counts the events of that name.
        for (auto& e : services.rec.analytics) n += e.name == "rate_us";
        return n;
    }
};
}  // namespace

TEST(RateUs, ShowsAfterAWinAtMostOnceADayUntilRatedAndSavesEitherWay) {
    struct Case {
        const char* name;
        bool winOnce;
        int level;
        bool rated;
        int shownHoursAgo;  // -1: never
        bool shows;
        const char* reason;
    };
    const Case cases[] = {
        {"first win of a fresh install", true, 1, false, -1, true, "new_player"},
        {"shown 23 hours ago", true, 5, false, 23, false, ""},
        {"shown 24 hours ago", true, 5, false, 24, true, "after_24h"},
        {"no win in this program run", false, 5, false, -1, false, ""},
        {"still on the first level", true, 0, false, -1, false, ""},
        {"already rated", true, 5, true, -1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The -1 of a case becomes the earliest date, meaning the prompt was never shown.
        const DateTime before = c.shownHoursAgo < 0 ? DateTime::MinValue() : hoursAgo(c.shownHoursAgo);
        GameScene g([&] {
            RateUsScript::winOnce = c.winOnce;
            Values::currentLevel = c.level;
            RateUsScript::rated = c.rated;
            RateUsScript::dateTime = before;
        });
        // Checked whether or not the prompt shows, because the save must be written in both cases.
        EXPECT_TRUE(platform::storage::exists(StandardAssets::SA::Hide::SavePath()));
        EXPECT_EQ(g.promptShown(), c.shows);
        // Just one of the two screens may be active: the prompt takes the menu's place.
        EXPECT_EQ(StandardAssets::CanvasChecker::scr->rate->activeSelf(), c.shows);
        EXPECT_EQ(StandardAssets::CanvasChecker::scr->menu->activeSelf(), !c.shows);
        if (c.shows) {
            EXPECT_EQ(g.rate().reason, c.reason);
            // Showing the prompt stamps the current time. An hour's margin is enough to tell the
            // new stamp from one 24 hours old or from the earliest date.
            EXPECT_GT(RateUsScript::dateTime.ticks, hoursAgo(1).ticks);
        } else {
            // A prompt held back must leave the date alone. If the 23-hour case renewed it, the
            // day's wait would start over at each load.
            EXPECT_EQ(RateUsScript::dateTime, before);
        }
    }
}

TEST(RateUs, StarsChooseTheRatingAndOnlyTheBestOpenTheStore) {
    struct Case {
        int stars;
        bool opensStore;
    };
    // Four and five stand on either side of the store's threshold, and one is the lowest rating.
    for (const Case c : {Case{4, false}, Case{5, true}, Case{1, false}}) {
        SCOPED_TRACE(c.stars);
        GameScene g([] {
            RateUsScript::winOnce = true;
            Values::currentLevel = 2;
        });
        ASSERT_TRUE(g.promptShown());
        // Before a star is chosen the rate button is grey and a tap on it does nothing.
        platform::GameObject* button = g.find("Panel/Rate");
        auto* styled = button->GetComponent<StandardAssets::ButtonScript>();
        EXPECT_EQ(styled->button.uiColor, StandardAssets::UIColors::grey);
        g.tap(button);
        EXPECT_FALSE(RateUsScript::rated);
        EXPECT_EQ(g.rateEvents(), 0);

        g.tap(g.find(("Panel/Stars/Star" + std::to_string(c.stars)).c_str()));
        EXPECT_EQ(StarScript::idNow, c.stars);
        // Colour and click are checked separately, since a button could look ready and still
        // ignore a tap.
        EXPECT_EQ(styled->button.uiColor, StandardAssets::UIColors::green);
        EXPECT_TRUE(button->GetComponent<StandardAssets::ButtonClick>()->enabled());
        // With four stars chosen, the first four are filled and the fifth is not.
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(g.find(("Panel/Stars/Star" + std::to_string(i) + "/Filled").c_str())->activeSelf(),
                      i <= c.stars)
                << "star " << i;

        g.tap(button);
        EXPECT_TRUE(RateUsScript::rated);
        if (c.opensStore) {
            // The size is asserted first because the next line reads the first entry.
            ASSERT_EQ(g.opened.size(), 1u);
            EXPECT_EQ(g.opened[0], "market://details?id=" + platform::Device::applicationIdentifier());
        } else {
            EXPECT_TRUE(g.opened.empty());
        }
        // Exactly one event also shows that the earlier tap on the grey button added none, and it
        // makes sure there is an event to read below.
        ASSERT_EQ(g.rateEvents(), 1);
        const fakes::Event* e = g.services.lastAnalytics("rate_us");
        EXPECT_EQ(e->text("show_reason"), "new_player");
        EXPECT_EQ(e->text("rate_result"), std::to_string(c.stars));
        // Confirmed: back on the menu, and the prompt never comes again.
        EXPECT_TRUE(StandardAssets::CanvasChecker::scr->menu->activeSelf());
        EXPECT_FALSE(StandardAssets::CanvasChecker::scr->rate->activeSelf());
    }
}

TEST(RateUs, ClosingReportsNoRatingAndLeavesItUnrated) {
    GameScene g([] {
        RateUsScript::winOnce = true;
        Values::currentLevel = 3;
    });
    ASSERT_TRUE(g.promptShown());
    // A star is picked before closing so that there is a choice to discard: the report must say 0,
    // not 3, and the chosen star must go back to 0.
    g.tap(g.find("Panel/Stars/Star3"));
    g.tap(g.find("Panel/Close"));
    EXPECT_FALSE(RateUsScript::rated);
    EXPECT_EQ(StarScript::idNow, 0);
    ASSERT_EQ(g.rateEvents(), 1);
    EXPECT_EQ(g.services.lastAnalytics("rate_us")->text("rate_result"), "0");
    EXPECT_TRUE(StandardAssets::CanvasChecker::scr->menu->activeSelf());
    EXPECT_TRUE(g.opened.empty());
}
