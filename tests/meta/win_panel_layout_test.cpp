// The win panel of a first level as the player meets it on a phone's and a tablet's shape: the
// multiplier, the reward with its coin, the next skin's figure filling with its lock, the share
// reached and the claim offer each stand clear of the others, inside the screen.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frame/game_script.h"
#include "game_scene.h"
#include "meta/skin_fill.h"
#include "platform/canvas.h"
#include "screen_boxes.h"
#include "state/sa.h"
#include "state/values.h"

using meta_test::GameScene;
using platform::GameObject;
using platform::Rect;
using StandardAssets::GameScript;
using StandardAssets::Values;
namespace SA = StandardAssets::SA;

namespace {
using testing_support::overlap;
using testing_support::show;
struct Piece {
    const char* name;
    const char* path;  // below the win panel
};
const Piece kPieces[] = {
    {"the level bar", "EndBar"},
    {"the multiplier", "Multi"},
    {"the reward", "Reward"},
    {"the reward's coin", "Reward/Coin"},
    {"the skin figure", "SkinFill/Fill/In"},
    {"the share reached", "SkinFill/Fill/Percent"},
    {"the lock", "SkinFill/Fill/Percent/Out"},
    {"the claim offer", "Buttons/Claim/X3"},
    {"the refusal", "Buttons/Claim/NoThanks"},
};
// The lock is the figure's badge: it sits on the figure's corner on purpose.
bool badgeOnFigure(const std::string& a, const std::string& b) {
    return (a == "the skin figure" && b == "the lock") || (a == "the lock" && b == "the skin figure");
}
}  // namespace

TEST(WinPanelLayout, TheRewardTheSkinFillAndTheOfferStandClearOfEachOther) {
    struct Size {
        int w, h;
    };
    for (const Size sz : {Size{720, 1280}, Size{900, 1200}}) {
        SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
        GameScene g([] { Values::currentLevel = 0; }, sz.w, sz.h);
        SA::StartGame();
        g.frames(10);
        SA::End(true, 0.f);
        platform::Transform* panel = GameScript::scr->currentVersion.winPanel->transform();
        GameObject* refuse = panel->Find("Buttons/Claim/NoThanks")->gameObject();
        ASSERT_TRUE(g.runUntil([refuse] { return GameScene::shown(refuse); }, 1200))
            << "the offer never settled";
        g.frames(60);
        ASSERT_TRUE(SkinFill::scr && !SkinFill::scr->blFill) << "the fill is still running";
        EXPECT_EQ(SkinFill::scr->txtPercent->text, "33%");

        const Rect screen{0.f, 0.f, static_cast<float>(sz.w), static_cast<float>(sz.h)};
        std::vector<Rect> rects;
        for (const Piece& p : kPieces) {
            platform::Transform* t = panel->Find(p.path);
            ASSERT_TRUE(t && GameScene::shown(t->gameObject())) << p.name << " does not show";
            const Rect r = t->gameObject()->GetComponent<platform::RectTransform>()->screenRect();
            EXPECT_TRUE(r.xMin() >= screen.xMin() && r.yMin() >= screen.yMin() && r.xMax() <= screen.xMax() &&
                        r.yMax() <= screen.yMax())
                << p.name << " " << show(r) << " leaves the screen";
            rects.push_back(r);
        }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (!badgeOnFigure(kPieces[i].name, kPieces[j].name)) {
                    EXPECT_FALSE(overlap(rects[i], rects[j]))
                        << kPieces[i].name << " " << show(rects[i]) << " overlaps " << kPieces[j].name << " "
                        << show(rects[j]);
                }
    }
}
