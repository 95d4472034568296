// The loading screen and the consent panel on a phone's and a tablet's shape: they scale as the
// game scene's screens do, and what they show stands inside the screen, clear of each other.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input_feed.h"
#include "engine/sdk/outside_services.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "meta/gdpr_script.h"
#include "platform/app_settings.h"
#include "platform/canvas.h"
#include "platform/device.h"
#include "screen_boxes.h"

using platform::GameObject;
using platform::Rect;

namespace {
// Loop limits below are written as seconds times 60, which holds only with this step.
constexpr float kFrame = 1.f / 60.f;

using testing_support::overlap;
using testing_support::show;
// Gives 0 when the object or its Canvas is missing. The failure is recorded by then, so two
// missing canvases cannot pass as equal scales.
float scaleOf(const char* root) {
    GameObject* g = platform::FindGameObject(root);
    const auto* c = g ? g->GetComponent<platform::Canvas>() : nullptr;
    EXPECT_NE(c, nullptr) << root;
    return c ? c->scaleFactor() : 0.f;
}
// Each piece shows, inside the screen, and no two overlap.
void expectApart(const char* root, const std::vector<const char*>& paths, int w, int h) {
    // An ASSERT in this helper ends the helper only; the calling test carries on with its next
    // step.
    GameObject* r = platform::FindGameObject(root);
    ASSERT_NE(r, nullptr) << root;
    std::vector<Rect> rects;
    for (const char* p : paths) {
        platform::Transform* t = r->transform()->Find(p);
        ASSERT_TRUE(t && t->gameObject()->activeInHierarchy()) << p << " does not show";
        // The paths must name objects with a RectTransform, since the result is used unchecked.
        // The rectangle is in screen pixels, like `w` and `h`.
        const Rect b = t->gameObject()->GetComponent<platform::RectTransform>()->screenRect();
        EXPECT_TRUE(b.xMin() >= 0.f && b.yMin() >= 0.f && b.xMax() <= static_cast<float>(w) &&
                    b.yMax() <= static_cast<float>(h))
            << p << " " << show(b) << " leaves the screen";
        rects.push_back(b);
    }
    // Starting `j` after `i` compares each pair once. Indexes of `rects` and `paths` agree because
    // a missing piece has already ended the helper.
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(overlap(rects[i], rects[j]))
                << paths[i] << " " << show(rects[i]) << " overlaps " << paths[j] << " " << show(rects[j]);
}
}  // namespace

// For each size, waits for the consent panel, checks both layouts, accepts, and compares the two
// scales with the menu's.
TEST(LoaderLayout, TheLoadingScreenAndTheConsentPanelScaleAsTheGameScreensDo) {
    struct Size {
        int w, h;
    };
    // Width over height is 0.5625 for the first and 0.75 for the second, so a canvas that scales
    // by another rule than the menu would differ on at least one shape.
    for (const Size sz : {Size{720, 1280}, Size{900, 1200}}) {
        SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
        fakes::Services services;
        platform::screen::setSize(sz.w, sz.h);
        platform::device::setPlatform(platform::RuntimePlatform::Android);
        platform::app_settings::reload();
        platform::sdk::resetSimulatedAdNetwork(3);
        {
            // The inner block destroys the world before the adverts service is cleared and the
            // screen size put back.
            auto world = std::make_unique<platform::World>();
            ASSERT_TRUE(world->loadSceneNow(0));
            // Looks the script up anew on each call, since there is none until the loader has made
            // it.
            auto panelUp = [] {
                GDPRscript* g = GDPRscript::scr.get();
                return g && g->objPanel && g->objPanel->activeInHierarchy();
            };
            // Waits at most 300 frames, five seconds, and the ASSERT after it reports a panel that
            // never came.
            for (int i = 0; i < 5 * 60 && !panelUp(); ++i) world->frame(kFrame);
            ASSERT_TRUE(panelUp());
            world->frame(kFrame);
            expectApart("Canvas", {"LoadingPanel/Title", "LoadingPanel/Loading", "LoadingPanel/BarBack"},
                        sz.w, sz.h);
            expectApart("Consent", {"Panel/Caption", "Panel/Body", "Panel/Policy", "Panel/Accept"}, sz.w,
                        sz.h);
            // Both scales are read now, because accepting leads to the game scene and these
            // canvases leave with the loader.
            const float loader = scaleOf("Canvas"), consent = scaleOf("Consent");

            GameObject* accept = GDPRscript::scr->objPanel->transform()->Find("Accept")->gameObject();
            const platform::Vector2 p =
                accept->GetComponent<platform::RectTransform>()->screenRect().center();
            // Press and release fall in different frames, so the button sees a held pointer before
            // it is let go.
            platform::input_feed::pointerDown(p);
            world->frame(kFrame);
            platform::input_feed::pointerUp(p);
            for (int i = 0; i < 3 * 60 && platform::scenes::activeSceneIndex() != 1; ++i)
                world->frame(kFrame);
            ASSERT_EQ(platform::scenes::activeSceneIndex(), 1);
            world->frame(kFrame);
            const float menu = scaleOf("MenuScreen");
            EXPECT_FLOAT_EQ(loader, menu) << "the loading screen scales unlike the menu";
            EXPECT_FLOAT_EQ(consent, menu) << "the consent panel scales unlike the menu";
        }
        // Platform, adverts and screen size are global, so each pass puts them back for the next
        // size and for other tests.
        platform::device::setPlatform(platform::RuntimePlatform::Desktop);
        platform::services::setAdverts(nullptr);
        platform::screen::setSize(720, 1280);
    }
}
