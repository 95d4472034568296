// Screens that cover others, in the real window: the rate-us panel hides the menu, its hint and the
// track entirely (only its own widgets show), and the settings screen's version line stands clear
// of the advert banner, drawn where a player can read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/advert_overlay.h"
#include "desktop_test_support.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "frame/initialize.h"
#include "frame/static_objects.h"
#include "meta/rate_us_script.h"
#include "platform/canvas.h"
#include "state/values.h"

using desktop_test::Rgb;
using platform::GameObject;
using platform::Rect;
using namespace StandardAssets;

namespace {
GameObject* find(const char* root, const char* path) {
    GameObject* r = platform::FindGameObject(root);
    platform::Transform* t = r ? r->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}
Rect rectOf(GameObject* g) {
    return g->GetComponent<platform::RectTransform>()->screenRect();
}
Rgb rgb(const platform::Color& c) {
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

// The game scene on the second level's menu (upgrades, the hint and the prompt all showing).
class GameScene {
  public:
    fakes::Services services;
    std::unique_ptr<platform::World> world;
    explicit GameScene(desktop_test::DrawingWindow& w) {
        Initialize::scriptExists = true;
        Values::currentLevel = 1;
        world = std::make_unique<platform::World>();
        EXPECT_TRUE(world->loadSceneNow(1));
        w.run(90);  // the fade-in and the pops settle
    }
};
}  // namespace

TEST(CoveringScreens, TheRateUsPanelHidesTheMenuItsHintAndTheTrack) {
    BRAVADA_NEED_WINDOW(w);
    GameScene game(*w);
    GameObject* hint = find("TutorialCanvas", "Text");
    ASSERT_TRUE(hint && hint->activeInHierarchy());
    ASSERT_TRUE(CanvasChecker::scr->menu->activeInHierarchy());

    RateUsScript::winOnce = true;
    ASSERT_TRUE(RateUsScript::scr);
    RateUsScript::scr->ShowRateUs();
    w->run(60);
    GameObject* panel = find("RateScreen", "Panel");
    ASSERT_TRUE(panel && panel->activeInHierarchy()) << "the rate-us panel did not open";
    const Rgb backdrop = rgb(panel->GetComponent<platform::Image>()->color);

    // Everywhere but on the panel's own widgets (and the banner strip), the panel's backdrop.
    std::vector<Rect> own;
    std::vector<platform::Transform*> open(panel->transform()->children());
    while (!open.empty()) {
        platform::Transform* c = open.back();
        open.pop_back();
        if (!c->gameObject()->activeInHierarchy()) continue;
        own.push_back(rectOf(c->gameObject()));
        for (platform::Transform* k : c->children()) open.push_back(k);
    }
    const bravada::desktop::AdvertLayout ads = bravada::desktop::advertLayout(w->width, w->height);
    int sampled = 0, through = 0;
    std::string first;
    for (int y = static_cast<int>(ads.banner.h) + 2; y < w->height; y += 7)
        for (int x = 1; x < w->width; x += 7) {
            const platform::Vector2 p(static_cast<float>(x), static_cast<float>(y));
            bool onWidget = false;
            for (const Rect& r : own)
                onWidget |= Rect{r.x - 6, r.y - 6, r.width + 12, r.height + 12}.Contains(p);
            if (onWidget) continue;
            ++sampled;
            if (!desktop_test::near(w->at(x, y), backdrop, 4)) {
                if (through++ == 0) {
                    const Rgb c = w->at(x, y);
                    std::ostringstream o;
                    o << x << "," << y << " is " << c.r << " " << c.g << " " << c.b;
                    first = o.str();
                }
            }
        }
    ASSERT_GT(sampled, 1000);
    EXPECT_EQ(through, 0) << "what lies under the rate-us panel shows through, first at " << first;

    // Under the panel, where the hint's letters were, too.
    const Rect h = rectOf(hint);
    for (float fx : {0.2f, 0.3f, 0.7f, 0.8f}) {
        const Rgb c = w->at(static_cast<int>(h.x + h.width * fx), static_cast<int>(h.center().y));
        EXPECT_TRUE(desktop_test::near(c, backdrop, 4)) << "the hint shows at " << fx;
    }
}

TEST(CoveringScreens, TheVersionLineOfTheSettingsStandsClearOfTheBanner) {
    BRAVADA_NEED_WINDOW(w);
    GameScene game(*w);
    StaticObjects::scr->OpenSettings();
    w->run(30);
    GameObject* version = find("SettingsScreen", "Panel/Version");
    ASSERT_TRUE(version && version->activeInHierarchy());
    ASSERT_FALSE(version->GetComponent<platform::Text>()->text.empty());
    const Rect r = rectOf(version);
    const bravada::desktop::AdvertLayout ads = bravada::desktop::advertLayout(w->width, w->height);
    EXPECT_GE(r.yMin(), ads.banner.y + ads.banner.h) << "the version line lies under the banner";
    EXPECT_LE(r.yMax(), static_cast<float>(w->height));
    // Its white letters are drawn there.
    const int letters = w->count(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.xMax()),
                                 static_cast<int>(r.yMax()), {255, 255, 255}, 40);
    EXPECT_GT(letters, 20) << "the version line is not drawn";
}
