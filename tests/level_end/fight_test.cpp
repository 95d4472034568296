// The final fight on the real end section: the merge, the punches, the final blow and the flight.
#include <gtest/gtest.h>

#include "end_fixture.h"
#include "engine/input_feed.h"
#include "level_end/launch.h"
#include "level_end/meter_script.h"
#include "level_end/ragdoll_script.h"
#include "test_support.h"

using end_fixture::EndSection;
using platform::Time;
using namespace StandardAssets;

namespace {
int levelFinishes(const EndSection& s) {
    int n = 0;
    for (auto& e : s.services.rec.social)
        if (e.name == "LevelCompleted") ++n;
    return n;
}
}  // namespace

TEST(FinalFight, TheCrowdSizeSetsTheGiantsScaleTheDamageAndTheTapsToWin) {
    struct Case {
        int crowd;
        float scale, damage;
        int taps;
    } cases[] = {{3, 1.125f, 12.f, 9}, {20, 2.25f, 25.f, 4}, {1, 1.f, 12.f, 9}, {10, 2.f, 20.f, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crowd);
        EndSection s;
        s.crowd(c.crowd);
        s.reachEnd();
        ASSERT_GE(s.until([&] { return !s.player->fusion; }, 600), 0) << "the merge never finished";
        EXPECT_EQ(s.end().mergeCount, c.crowd);
        EXPECT_FLOAT_EQ(s.end().trGiantWoman->localScale().y, c.scale);
        EXPECT_FLOAT_EQ(s.end().dmg, c.damage);
        EXPECT_TRUE(s.end().objCanvas->activeSelf()) << "the health bar shows for the fight";
        for (auto& m : s.player->stickmans) EXPECT_FALSE(m->gameObject()->activeSelf());
        EXPECT_EQ(s.punchToDeath(), c.taps);
    }
}

TEST(FinalFight, TheMergeFinishesOneStepAfterTheLastMember) {
    EndSection s;
    s.crowd(6);
    s.reachEnd();
    auto allMerged = [&] {
        for (auto& m : s.player->stickmans)
            if (!m->fusion) return false;
        return true;
    };
    const int last = s.until(allMerged, 600);
    ASSERT_GE(last, 0);
    EXPECT_TRUE(s.player->fusion) << "still merging in the step the last member merged";
    s.frames(1);
    EXPECT_FALSE(s.player->fusion);
    EXPECT_FLOAT_EQ(s.end().dmg, 12.f);
}

TEST(FinalFight, TapToPunchShowsOnTheFirstThreeLevelsOnly) {
    for (int level : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(level);
        EndSection s;
        Values::currentLevel = level;
        s.crowd(2);
        s.reachEnd();
        ASSERT_GE(s.until([&] { return !s.player->fusion; }, 600), 0);
        const bool shown = TutorialScript::scr->currentTutorial == TutorialScript::Tutorial::Tap;
        EXPECT_EQ(shown, level <= 2);
        if (level <= 2) {
            EXPECT_EQ(s.prompt->text, "TAP TO PUNCH");
        }
    }
}

TEST(FinalFight, TapsDuringAPunchAndAfterTheDeathAreIgnored) {
    EndSection s;
    s.crowd(3);
    s.reachEnd();
    ASSERT_GE(s.until([&] { return !s.player->fusion; }, 600), 0);
    s.tap();
    ASSERT_TRUE(s.end().isPunching);
    s.tap();  // mid-punch
    s.tap();
    ASSERT_GE(s.until([&] { return !s.end().isPunching; }, 600), 0);
    EXPECT_FLOAT_EQ(s.end().boy.health, 88.f) << "one punch landed";
    ASSERT_EQ(s.punchToDeath(), 8);
    s.frames(5);
    const float health = s.end().boy.health;
    s.tap();
    EXPECT_FALSE(s.end().isPunching);
    s.frames(60);
    EXPECT_FLOAT_EQ(s.end().boy.health, health);
}

TEST(FinalFight, TheFinalBlowIsKnownAtTheTapAndSlowsTimeUntilItEases) {
    EndSection s;
    s.crowd(20);
    s.reachEnd();
    ASSERT_GE(s.until([&] { return !s.player->fusion; }, 600), 0);
    for (int i = 0; i < 3; ++i) {
        s.tap();
        ASSERT_GE(s.until([&] { return !s.end().isPunching; }, 600), 0);
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    }
    EXPECT_FLOAT_EQ(s.end().boy.health, 25.f);
    platform::input_feed::pointerDown({360.f, 400.f});
    s.frames(1);
    // Slow motion from the tap, before the punch lands; the frame's own easing has begun.
    EXPECT_NEAR(Time::timeScale(), 0.05f, 0.006f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), Config::QualitySettings::fixedDeltaTime * Time::timeScale());
    EXPECT_FLOAT_EQ(s.end().boy.health, 25.f);
    EXPECT_TRUE(s.end().animGirl->GetCurrentAnimatorStateInfo().IsName("Attack 1"));
    platform::input_feed::pointerUp({360.f, 400.f});
    const int back = s.until([] { return Time::timeScale() == 1.f; }, 600);
    // About 3.2 s of real time back to normal speed.
    EXPECT_GT(back, 170);
    EXPECT_LT(back, 205);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), Config::QualitySettings::fixedDeltaTime);
    EXPECT_LE(s.end().boy.health, 0.f);
}

TEST(FinalFight, TheBoyFliesOverTheMeterAndTheWinIsReportedOnceWhenHeRests) {
    EndSection s;
    s.crowd(12);
    s.reachEnd();
    ASSERT_GE(s.until([&] { return !s.player->fusion; }, 600), 0);
    ASSERT_GT(s.punchToDeath(), 0);
    RagdollScript* doll = s.end().boy.ragdoll.get();
    ASSERT_NE(doll, nullptr);
    EXPECT_FALSE(doll->GetComponent<platform::Animator>()->enabled()) << "the rag doll took over";
    for (auto& rb : doll->rbs) EXPECT_FALSE(rb->isKinematic());
    const float startZ = s.end().boyHips->transform()->position().z;
    float highest = 0.f;
    const int rested = s.until(
        [&] {
            highest = std::max(highest, s.end().boyHips->transform()->position().y);
            return !SA::Hide::isGame;
        },
        60 * 30);
    ASSERT_GE(rested, 0) << "the boy never came to rest";
    EXPECT_TRUE(s.end().oneEnd);
    EXPECT_EQ(Values::levelCompleted, std::optional<bool>(true));
    EXPECT_GT(highest, 5.f);
    EXPECT_GT(s.end().boyHips->transform()->position().z, startZ + 20.f);
    EXPECT_GE(MeterPart::multi, 2.f) << "he landed on the meter";
    EXPECT_EQ(levelFinishes(s), 1);
    // At rest he lies still: the bodies sleep at once, and no trembling limb reaches another segment.
    for (auto& rb : doll->rbs) EXPECT_TRUE(rb->IsSleeping()) << rb->name();
    const float paid = MeterPart::multi;
    s.frames(120);
    EXPECT_EQ(MeterPart::multi, paid);
    // Kicked up again, he comes to rest a second time: still one win.
    SA::Hide::isGame = true;
    for (auto& rb : doll->rbs) rb->setVelocity({0.f, 6.f, 2.f});
    s.frames(60 * 6);
    EXPECT_EQ(levelFinishes(s), 1);
}

TEST(FinalFight, EveryLandedPunchIsHeardAndTheLaunchOnce) {
    EndSection s;
    s.crowd(12);
    s.reachEnd();
    ASSERT_GE(s.until([&] { return !s.player->fusion; }, 600), 0);
    s.services.rec.sounds.clear();
    const int taps = s.punchToDeath();
    ASSERT_GT(taps, 0);
    std::vector<std::string> want(static_cast<std::size_t>(taps), "punch");
    want.push_back("flight");  // the final blow lands, then he flies
    EXPECT_EQ(s.services.rec.sounds, want);
}

// A press and its release sampled in one frame (a touchpad tap, a fast click, any tap on a slow
// frame) is a tap like any other: it punches, and such taps alone win the fight at any frame rate.
TEST(FinalFight, APressAndReleaseInOneFramePunchesAndSuchTapsWinTheFight) {
    auto quickTap = [](EndSection& s, float frame) {
        platform::input_feed::pointerDown({360.f, 400.f});
        platform::input_feed::pointerUp({360.f, 400.f});
        s.world->frame(frame);
    };
    {
        EndSection s;
        s.crowd(3);
        s.reachEnd();
        ASSERT_GE(s.until([&] { return !s.player->fusion; }, 600), 0);
        quickTap(s, end_fixture::kFrame);
        EXPECT_TRUE(s.end().isPunching);
        ASSERT_GE(s.until([&] { return !s.end().isPunching; }, 600), 0) << "the punch never ended";
        EXPECT_FLOAT_EQ(s.end().boy.health, 88.f);
    }
    // Thirty such taps, a few a second, from a fast frame to a very slow one.
    for (float frame : {1.f / 60.f, 1.f / 20.f, 1.f / 6.f}) {
        SCOPED_TRACE(frame);
        EndSection s;
        s.crowd(3);  // nine punches needed
        s.reachEnd();
        ASSERT_GE(s.until([&] { return !s.player->fusion; }, 600), 0);
        const int gap = std::max(1, static_cast<int>(0.7f / frame));
        for (int tap = 0; tap < 30 && !s.end().oneEnd; ++tap) {
            quickTap(s, frame);
            for (int i = 0; i < gap && !s.end().oneEnd; ++i) s.world->frame(frame);
        }
        EXPECT_LE(s.end().boy.health, 0.f) << "the boy still stands";
        EXPECT_FALSE(s.end().isPunching);
        const int rested = s.until([&] { return s.end().oneEnd; }, 60 * 30);
        EXPECT_GE(rested, 0) << "the fight never ended";
        EXPECT_EQ(levelFinishes(s), 1);
    }
}

// A body that can no longer come to rest on the meter ends the fight where it is, and the segment
// he reached pays: pushed off the side, dropped below the track, thrown past the last segment, or
// kept in the air past the flight's bound.
TEST(FinalFight, ARunawayBodyCountsAsAtRestWhereItIsAndTheMultiplierReachedStands) {
    enum class Push { Side, Below, PastTheEnd, Hover };
    const struct {
        Push push;
        const char* why;
    } cases[] = {{Push::Side, "left the meter's side"},
                 {Push::Below, "fell below the track"},
                 {Push::PastTheEnd, "flew past the meter's end"},
                 {Push::Hover, "flew too long"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        testing_support::LogCapture log;
        EndSection s;
        s.crowd(12);
        s.reachEnd();
        ASSERT_GE(s.until([&] { return !s.player->fusion; }, 600), 0);
        ASSERT_GT(s.punchToDeath(), 0);
        RagdollScript* doll = s.end().boy.ragdoll.get();
        ASSERT_NE(doll, nullptr);
        // Once he is over the meter and has touched a segment, he is sent astray.
        ASSERT_GE(s.until([&] { return MeterPart::multi > 0.f; }, 60 * 20), 0);
        s.frames(1);
        const float reached = MeterPart::multi;
        const MeterScript* meter = MeterScript::scr.get();
        ASSERT_NE(meter, nullptr);
        const platform::Vector3 origin = meter->transform()->position();
        const float lastEnd = origin.z + 7.5f + 5.f * static_cast<float>(meter->obj.size());
        auto astray = [&] {
            for (auto& rb : doll->rbs) {
                platform::Vector3 p = rb->transform()->position();
                switch (c.push) {
                    case Push::Side:
                        rb->setVelocity({60.f, 0.f, 0.f});
                        break;
                    case Push::Below:
                        p.y = origin.y - 3.f;
                        rb->transform()->setPosition(p);
                        rb->setVelocity({0.f, -5.f, 0.f});
                        break;
                    case Push::PastTheEnd:
                        p.z = lastEnd + 10.f;
                        p.y = origin.y + 3.f;
                        rb->transform()->setPosition(p);
                        break;
                    case Push::Hover:
                        // Held just above the segment he reached, never slow enough to rest.
                        rb->setVelocity({0.f, 1.f, 0.f});
                        break;
                }
            }
        };
        astray();
        const int frames = s.until(
            [&] {
                if (c.push == Push::Hover) astray();
                return !SA::Hide::isGame;
            },
            60 * 40);
        ASSERT_GE(frames, 0) << "the fight never ended";
        EXPECT_EQ(Values::levelCompleted, std::optional<bool>(true));
        EXPECT_EQ(levelFinishes(s), 1);
        EXPECT_GE(MeterPart::multi, reached) << "the segment he reached still pays";
        EXPECT_TRUE(log.contains(std::string("the opponent ") + c.why));
        if (c.push == Push::Hover) {
            EXPECT_GE(s.end().flight, Launch::maxFlight);
        }
    }
}
