// What the run shows beyond the figures: the crowd's count over its heads, the gates' pops, the
// flash and camera shake of a loss, the dust of a broken wall. None of it may change the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/random.h"
#include "platform/render.h"
#include "run/camera_shake.h"
#include "run/run_effects.h"
#include "run_fixture.h"

using run_test::level;
using run_test::RunWorld;

namespace {
// Every world in these tests takes this as its second argument, which puts the RunEffects template
// beside the level. effects() depends on it.
const std::string kEffects = R"({"template": "Prefabs/Effects/RunEffects"})";

// The cast is unchecked, so RunFeedback::live must be set and must be a RunEffects; the first test
// asserts that it is set. The lookup runs again at each call, so after a reload it gives the new
// level's effects and not the old ones.
RunEffects& effects() {
    return *static_cast<RunEffects*>(RunFeedback::live.get());
}

std::string enemy(float x, float z) {
    return R"({"name": "Enemy", "position": [)" + std::to_string(x) + ", 0, " + std::to_string(z) +
           R"(], "components": [{"type": "EnemyScript"}, {"type": "Animator", "controller": "Animations/Stickman"}],
             "children": [{"name": "Skin", "position": [0, 0.6, 0], "scale": [0.6, 0.6, 0.6], "components": [{"type": "SkinnedMeshRenderer", "primitive": "Capsule"}]}]})";
}
// The box is 1 high and centred at y 0.5, so it stands on the ground. Its width spreads evenly
// about x: bar(1.5, z, 1) covers x 1 to 2 and leaves the middle of the lane open.
std::string bar(float x, float z, float width) {
    return R"({"name": "Bar", "tag": "Obstacle", "position": [)" + std::to_string(x) + ", 0.5, " +
           std::to_string(z) + R"(], "components": [{"type": "BoxCollider", "size": [)" +
           std::to_string(width) + ", 1, 0.4]}]}";
}
// Where the track ends, so a long run counts as making progress.
const std::string kEnd = R"({"name": "End", "tag": "End", "position": [0, 0, 290]})";
// Only the left gate takes the given type and value. The right one is fixed at +1, a label no row
// of the gate test expects, so a pop from the wrong side cannot pass for the right one.
std::string gatePair(float z, const std::string& type, int value) {
    return R"({"template": "Prefabs/Track/GatePair", "position": [0, 0, )" + std::to_string(z) +
           R"(], "children": [{"name": "Left", "components": [{"component": "MultiScript", "type": ")" +
           type + R"(", "value": )" + std::to_string(value) +
           R"(}]}, {"name": "Right", "components": [{"component": "MultiScript", "type": "Add", "value": 1}]}]})";
}

// The crowd on the screen: the horizontal span of its members and the top of their heads.
struct OnScreen {
    // The bounds start inverted so that the first member sets all three. With an empty crowd they
    // stay inverted, so callers need at least one member for a meaningful span.
    float minX = 1e9f, maxX = -1e9f, top = -1e9f;
};
OnScreen crowdOnScreen(RunWorld& w) {
    OnScreen s;
    platform::Camera* cam = platform::Camera::main();
    for (auto& m : w.crowd().stickmans) {
        // The point is lifted 1.6 above the member's position before it is projected, so the label
        // is measured against heads and not feet. Screen y grows upwards, which is why the top is
        // a maximum.
        const platform::Vector3 p =
            cam->WorldToScreenPoint(m->tr->position() + platform::Vector3(0.f, 1.6f, 0.f));
        s.minX = std::min(s.minX, p.x);
        s.maxX = std::max(s.maxX, p.x);
        s.top = std::max(s.top, p.y);
    }
    return s;
}
platform::Rect countOnScreen() {
    return effects().count->screenRect();
}
}  // namespace

TEST(RunEffects, TheCountStandsOverTheCrowdAndFollowsItThroughJoinsAndDeaths) {
    // Five recruits across the lane, an enemy that takes one, a bar that catches the right flank.
    const std::vector<std::pair<float, float>> row{
        {-1.2f, 0.f}, {-0.6f, 0.f}, {0.f, 0.f}, {0.6f, 0.f}, {1.2f, 0.f}};
    // The crowd meets these in order of z: the leader and five recruits make 6, the enemy at 70
    // leaves 5, and the bar at 110 takes some of those. Each check below is made 15 to 20 units
    // past its object, when the change is complete.
    RunWorld w({level({run_test::ground(), run_test::group(0.f, 25.f, row), enemy(0.f, 70.f),
                       bar(1.5f, 110.f, 1.f), kEnd})},
               kEffects);
    ASSERT_TRUE(w.loaded);
    ASSERT_NE(RunFeedback::live.get(), nullptr);
    // -1 stands for nothing shown, which keeps it apart from a crowd of 0.
    EXPECT_EQ(effects().shownCount(), -1) << "no count before the run";

    w.startRun();
    w.frames(2);
    EXPECT_EQ(effects().shownCount(), 1);
    EXPECT_EQ(effects().countText->text, "1");

    // Checks the number, its text and its place together. The label's centre may lie up to one
    // pixel outside the members' span, and its lower edge must be above the highest head.
    auto shownMatchesCrowd = [&](const char* when) {
        EXPECT_EQ(effects().shownCount(), w.crowdSize()) << when;
        EXPECT_EQ(effects().countText->text, std::to_string(w.crowdSize())) << when;
        const OnScreen crowd = crowdOnScreen(w);
        const platform::Rect label = countOnScreen();
        EXPECT_GE(label.center().x, crowd.minX - 1.f) << when;
        EXPECT_LE(label.center().x, crowd.maxX + 1.f) << when;
        EXPECT_GT(label.yMin(), crowd.top) << when << ": over the heads";
    };

    ASSERT_TRUE(w.runTo(40.f));
    ASSERT_EQ(w.crowdSize(), 6) << "the recruits joined";
    shownMatchesCrowd("after the join");

    // Steering: the crowd crosses the screen before the camera catches up, and the count keeps
    // over it all the way.
    const OnScreen start = crowdOnScreen(w);
    w.drag(90.f);
    float moved = 0.f;
    for (int i = 0; i < 20; ++i) {
        w.frames(1);
        const OnScreen now = crowdOnScreen(w);
        // The left edge's largest shift since the drag began is kept, so a crowd that has settled
        // by the last frame still counts as having moved.
        moved = std::max(moved, now.minX - start.minX);
        const float x = countOnScreen().center().x;
        EXPECT_GT(x, now.minX) << "steering, frame " << i;
        EXPECT_LT(x, now.maxX) << "steering, frame " << i;
    }
    // Without this the steering checks would prove nothing: a count that never moves also stays
    // over a crowd that stands still.
    EXPECT_GT(moved, 30.f) << "the crowd moved on the screen";
    // The opposite drag cancels the first, so the crowd meets the enemy at x 0 and the bar on its
    // right flank from the lane it started in.
    w.drag(-90.f);

    ASSERT_TRUE(w.runTo(90.f));
    ASSERT_EQ(w.crowdSize(), 5) << "the enemy took one";
    shownMatchesCrowd("after the enemy");

    ASSERT_TRUE(w.runTo(125.f));
    // How many the bar catches depends on how the crowd stands, so only the range 1 to 4 is
    // required. At 0 there would be no heads left to measure the label against.
    ASSERT_LT(w.crowdSize(), 5) << "the bar caught the right flank";
    ASSERT_GT(w.crowdSize(), 0);
    shownMatchesCrowd("after the bar");
}

TEST(RunEffects, EveryGatePopsItsOwnLabelColouredByItsKind) {
    struct Row {
        const char* type;
        int value;
        const char* label;
        bool good;
    };
    // The crowd of 8 survives each row, as 18, 16, 3 and 4. The division sign is written as its
    // two UTF-8 bytes, and the literal is split because a hex escape would otherwise take in the
    // digit that follows.
    const Row rows[] = {{"Add", 10, "+10", true},
                        {"Mul", 2, "x2", true},
                        {"Sub", 5, "-5", false},
                        {"Div", 2,
                         "\xC3\xB7"
                         "2",
                         false}};
    for (const Row& r : rows) {
        RunWorld w({level({run_test::ground(), gatePair(30.f, r.type, r.value)})}, kEffects);
        w.startRun();
        w.grow(8);
        w.drag(-100.f);  // into the left gate
        // Stepping stops on the frame the pop appears, so its text and its rise are read while it
        // is new. The limit of 600 frames keeps a missed gate from looping for ever.
        for (int i = 0; i < 600 && effects().popsShown() == 0; ++i) w.frames(1);
        ASSERT_EQ(effects().popsShown(), 1) << r.label;
        EXPECT_EQ(effects().popText(0), r.label);
        EXPECT_EQ(effects().shownCount(), w.crowdSize()) << r.label << ": the count has the gate's result";
        // Colour: green for + and x, red for - and ÷.
        w.frames(1);
        const platform::Text* pop = nullptr;
        // The pool holds several labels, so the one in use is found by its text.
        for (platform::Text* t : effects().pops->gameObject()->GetComponentsInChildren<platform::Text>())
            if (t->text == r.label) pop = t;
        ASSERT_NE(pop, nullptr);
        // Only the balance of green and red is compared, so the exact shades can change without
        // breaking the test.
        EXPECT_EQ(pop->color.g > pop->color.r, r.good) << r.label;
        // It rises and is gone within its time.
        const float y0 = pop->rectTransform()->screenRect().y;
        w.frames(20);
        EXPECT_GT(pop->rectTransform()->screenRect().y, y0) << r.label;
        // The cast rounds down, but the frames already run since the pop appeared more than make
        // up for it, so its whole time has passed.
        w.frames(static_cast<int>(effects().popSeconds * 60.f));
        EXPECT_EQ(effects().popsShown(), 0) << r.label;
    }
}

// Formatted, not concatenated: g++ 12 reports a false -Wrestrict on "+" + std::to_string(n).
std::string plusLabel(int n) {
    // Sixteen bytes hold the plus sign, the longest int of 11 characters and the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "+%d", n);
    return buf;
}

TEST(RunEffects, PopsFromGatesInQuickSuccessionEachShowAndTheOldestMakesWayWhenThePoolIsFull) {
    RunWorld w({level({run_test::ground()})}, kEffects);
    w.startRun();
    const int pool = effects().popPool;
    // The loop includes i == pool, so it asks for one pop more than the pool holds: a pool of 4
    // would get +0 to +4 and keep +1 to +4. No frame passes in between, so none can go by running
    // out of time.
    for (int i = 0; i <= pool; ++i) RunFeedback::Gate(plusLabel(i), true);
    EXPECT_EQ(effects().popsShown(), pool);
    EXPECT_EQ(effects().popText(0), "+1") << "the oldest, +0, made way";
    EXPECT_EQ(effects().popText(pool - 1), plusLabel(pool));
}

TEST(RunEffects, ALossFlashesAndShakesTheCameraWhichThenReturnsToItsPath) {
    // The same run twice, the second with a shake of no strength: the camera's path must not
    // depend on the shake, so both cameras stand at the same place once it is over.
    auto cameraTrack = [](float strength, bool& shook, bool& flashed) {
        RunWorld w({level({run_test::ground(), bar(1.5f, 40.f, 1.f)})}, kEffects);
        platform::Random::InitState(7);  // the same crowd both times
        CameraShake* shake = CameraShake::scr.get();
        EXPECT_NE(shake, nullptr);
        // The strength is set before the run starts, so it is the only difference between the two
        // runs.
        shake->strength = strength;
        w.startRun();
        w.grow(12);
        std::vector<platform::Vector3> track;
        const int before = w.crowdSize();
        // One position is stored for each of the 240 frames, so the same index in both tracks
        // means the same moment. The run must be long enough for the shake and the flash to end,
        // as the checks after the loop require.
        for (int i = 0; i < 240; ++i) {
            w.frames(1);
            track.push_back(platform::Camera::main()->transform()->position());
            if (shake->shaking()) {
                shook = true;
                EXPECT_LT(w.crowdSize(), before) << "a shake only after a loss";
                if (strength > 0.f) {
                    // path() is where the camera would stand without the shake. At strength 0 the
                    // two may coincide, so this is asked only of the shaken run.
                    EXPECT_NE(track.back(), shake->path());
                }
            }
            if (effects().flash->gameObject()->activeInHierarchy()) flashed = true;
        }
        EXPECT_LT(w.crowdSize(), before) << "the bar took members";
        EXPECT_FALSE(shake->shaking()) << "the shake is short";
        EXPECT_FALSE(effects().flash->gameObject()->activeInHierarchy()) << "so is the flash";
        return track;
    };
    bool shook = false, flashed = false, stillShook = false, stillFlashed = false;
    const std::vector<platform::Vector3> shaken = cameraTrack(0.28f, shook, flashed);
    const std::vector<platform::Vector3> still = cameraTrack(0.f, stillShook, stillFlashed);
    EXPECT_TRUE(shook);
    EXPECT_TRUE(flashed);
    ASSERT_EQ(shaken.size(), still.size());
    int apart = 0;
    // The positions are compared exactly, without a tolerance. That works only because both runs
    // share the seed and the frame steps, so any difference comes from the shake.
    for (std::size_t i = 0; i < shaken.size(); ++i) apart += shaken[i] != still[i];
    EXPECT_GT(apart, 0) << "the shake moved the camera";
    EXPECT_EQ(shaken.back(), still.back()) << "and left it on its path";
}

TEST(RunEffects, ABrokenWallThrowsItsBurstWhereItStood) {
    const std::string wall = R"({"template": "Prefabs/Track/Wall", "position": [0, 0, 30]})";
    RunWorld w({level({run_test::ground(), wall})}, kEffects);
    std::vector<platform::ParticleSystem*> bursts;
    // The pooled systems are collected before the wall breaks, so the same set can be checked
    // quiet first and then playing.
    for (platform::ParticleSystem* ps : platform::FindObjectsOfType<platform::ParticleSystem>())
        if (ps->gameObject()->name() == "WallBurst") bursts.push_back(ps);
    ASSERT_EQ(static_cast<int>(bursts.size()), effects().burstPool);
    for (platform::ParticleSystem* ps : bursts)
        EXPECT_EQ(ps->particleCount(), 0) << "quiet until a wall breaks";
    w.startRun();
    w.grow(4);
    // The check comes one unit past the wall, while the burst still has particles to count.
    ASSERT_TRUE(w.runTo(31.f));
    int playing = 0;
    for (platform::ParticleSystem* ps : bursts)
        if (ps->particleCount() > 0) {
            ++playing;
            EXPECT_NEAR(ps->transform()->position().z, 30.f, 0.01f);
        }
    // Four members pass the wall, but it breaks once, so one system plays and not one for each
    // member.
    EXPECT_EQ(playing, 1);
    // The pool goes with its level: the next level brings its own and no more.
    w.reload();
    int pooled = 0;
    for (platform::ParticleSystem* ps : platform::FindObjectsOfType<platform::ParticleSystem>(true))
        pooled += ps->gameObject()->name() == "WallBurst";
    // A pool left behind by the old level would push this total above burstPool. The pointers in
    // bursts belong to that old level and are not used after the reload.
    EXPECT_EQ(pooled, effects().burstPool);
}
