// The first shipped levels in the real game scene, headless, played by a recorded finger: a tap on
// the open track, the finger held down and dragged sideways at fixed places along the track. After
// every gate pair the crowd must be what the gate in the finger's lane makes of the crowd before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/input_feed.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "frame/load_script.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/render.h"
#include "run/game_manager.h"
#include "run/multi_script.h"
#include "run/player_script.h"
#include "run/stickman_script.h"
#include "state/sa.h"
#include "state/settings.h"
#include "state/values.h"

namespace {
constexpr float kFrame = 1.f / 60.f;

// Where the finger moves the crowd: once the crowd's root reaches z, a drag sends it to lane x.
struct Move {
    float z;
    float x;
};
struct Path {
    int level;
    std::vector<Move> moves;
    std::vector<char> lanes;  // the gate the crowd takes at each pair, 'L' or 'R', nearest first
};

// The crowd a gate makes of n members; additions stop when the free gate members run out.
int applyGate(const MultiScript& g, int n, int free) {
    switch (g.type) {
        case MultiScript::Type::Add:
            return std::min(n + g.value, n + free);
        case MultiScript::Type::Sub:
            return std::max(0, n - g.value);
        case MultiScript::Type::Mul:
            return std::min(n * g.value, n + free);
        case MultiScript::Type::Div:
            return g.value > 0 ? n / g.value : n;
    }
    return n;
}
int freeGateMembers() {
    int n = 0;
    for (const auto& m : GameManager::pool->multiStickmans) n += MultiScript::IsFree(*m);
    return n;
}

struct Player {
    fakes::Services services;
    std::unique_ptr<platform::World> world = std::make_unique<platform::World>();
    platform::Vector2 finger{0.f};
    float lane = 0.f;  // where the drags so far send the crowd

    int crowd() const { return static_cast<int>(PlayerScript::scr->stickmans.size()); }
    float rootZ() const { return PlayerScript::scr->tr->position().z; }
    void frame() { world->frame(kFrame); }
    template <class F>
    bool runUntil(F done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) frame();
        return done();
    }
    // The level's menu, faded in, as the player sees it after the level loads.
    bool openLevel(int number) {
        StandardAssets::Values::currentLevel = number - 1;
        StandardAssets::SA::Hide::isGame = false;
        platform::scenes::LoadScene(1);
        frame();
        return runUntil([] {
            return PlayerScript::scr && StandardAssets::Fade::scr && !StandardAssets::Fade::scr->animate;
        });
    }
    // A tap on the open track in the lower half of the screen, and the finger stays down.
    bool tapAndHold() {
        finger = {platform::Screen::width() * 0.5f, platform::Screen::height() * 0.4f};
        if (platform::EventSystem::RaycastTop(finger) != nullptr) return false;
        platform::input_feed::pointerDown(finger);
        frame();
        lane = 0.f;
        return StandardAssets::SA::Hide::isGame;
    }
    // A drag over ten frames that moves the crowd's target by dx units.
    void dragBy(float dx) {
        const float pixels = dx / (Settings::mul * Settings::sens);
        for (int i = 0; i < 10; ++i) {
            finger.x += pixels / 10.f;
            platform::input_feed::pointerMove(finger);
            frame();
        }
        lane += dx;
    }
};
}  // namespace

TEST(LevelPlay, TheFirstThreeLevelsFollowTheirGateArithmeticForTheLaneTheFingerTakes) {
    // Lanes that collect the groups and pass most hazards; level 3 takes a subtraction.
    const Path paths[] = {
        {1, {{12, -2}, {38, 2.5f}, {96, -2.5f}, {120, 0}, {145, 2.5f}}, {'R', 'L', 'R'}},
        {2, {{12, 2.5f}, {34, -2.5f}, {118, 2.5f}}, {'L', 'L', 'R'}},
        {3, {{12, -2.5f}, {80, 2.5f}, {100, -2.5f}, {148, 2.5f}}, {'L', 'L', 'R'}},
    };
    Player p;
    ASSERT_TRUE(p.world->loadSceneNow(0));
    ASSERT_TRUE(p.runUntil([] { return platform::scenes::activeSceneIndex() == 1; }));
    for (const Path& path : paths) {
        SCOPED_TRACE("Level" + std::to_string(path.level));
        ASSERT_TRUE(p.openLevel(path.level));
        // The pairs as the level placed them, nearest first; each gate knows its partner.
        std::vector<MultiScript*> pairs;
        for (MultiScript* g : platform::FindObjectsOfType<MultiScript>())
            if (g->transform()->position().x < 0.f) pairs.push_back(g);
        std::sort(pairs.begin(), pairs.end(), [](MultiScript* a, MultiScript* b) {
            return a->transform()->position().z < b->transform()->position().z;
        });
        ASSERT_EQ(pairs.size(), path.lanes.size());
        ASSERT_EQ(p.crowd(), 1);
        ASSERT_TRUE(p.tapAndHold()) << "a tap on the open track starts the run";

        std::size_t nextMove = 0, nextPair = 0;
        int before = p.crowd();
        for (int i = 0; i < 60 * 60 && nextPair < pairs.size(); ++i) {
            if (nextMove < path.moves.size() && p.rootZ() >= path.moves[nextMove].z) {
                p.dragBy(path.moves[nextMove].x - p.lane);
                ++nextMove;
            }
            before = p.crowd();
            const int free = freeGateMembers();
            p.frame();
            ASSERT_TRUE(StandardAssets::SA::Hide::isGame) << "lost at z " << p.rootZ() << " with " << before;
            MultiScript* left = pairs[nextPair];
            MultiScript* right = left->other.get();
            ASSERT_NE(right, nullptr);
            if (left->activ && right->activ) continue;
            // The pair closed this frame: the gate passed is the one that went away.
            const bool tookLeft = !left->gameObject()->activeSelf();
            const MultiScript& taken = tookLeft ? *left : *right;
            EXPECT_EQ(tookLeft ? 'L' : 'R', path.lanes[nextPair])
                << "pair " << nextPair + 1 << " at z " << left->transform()->position().z;
            EXPECT_EQ(p.crowd(), applyGate(taken, before, free))
                << "pair " << nextPair + 1 << ": " << before << " through " << taken.txt->text;
            ++nextPair;
        }
        EXPECT_EQ(nextPair, pairs.size()) << "every pair passed";
        // The crowd runs on to the end of the track alive.
        EXPECT_TRUE(p.runUntil([&] { return p.rootZ() > pairs.back()->transform()->position().z + 15.f; }));
        EXPECT_TRUE(StandardAssets::SA::Hide::isGame);
        EXPECT_GT(p.crowd(), 10);
        platform::input_feed::pointerUp(p.finger);
        p.frame();
    }
}

TEST(LevelPlay, ATapOnTheMenusTitleOrStartPromptReachesTheTrackAndStartsTheRun) {
    Player p;
    ASSERT_TRUE(p.world->loadSceneNow(0));
    ASSERT_TRUE(p.runUntil([] { return platform::scenes::activeSceneIndex() == 1; }));
    ASSERT_TRUE(p.openLevel(1));
    // The menu is laid out on the 720-wide reference, matched to the screen's width.
    const float w = static_cast<float>(platform::Screen::width());
    const float h = static_cast<float>(platform::Screen::height());
    const float k = w / 720.f;
    const platform::Vector2 prompt{w / 2.f, 300.f * k};
    const platform::Vector2 title{w / 2.f, h / 2.f + 380.f * k};
    EXPECT_EQ(platform::EventSystem::RaycastTop(title), nullptr) << "the title is a caption, not a button";
    ASSERT_EQ(platform::EventSystem::RaycastTop(prompt), nullptr) << "the prompt only shows";
    platform::input_feed::pointerDown(prompt);
    p.frame();
    EXPECT_TRUE(StandardAssets::SA::Hide::isGame);
    platform::input_feed::pointerUp(prompt);
    p.frame();
}
