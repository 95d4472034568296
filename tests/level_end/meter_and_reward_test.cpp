// The multiplier meter, the coin reward and the coin flight.
#include <gtest/gtest.h>

#include <sstream>

#include "../frame/fakes.h"
#include "end_fixture.h"
#include "engine/world.h"
#include "level_end/end_coins.h"
#include "level_end/end_script.h"
#include "level_end/meter_script.h"
#include "meta/coin_flight.h"
#include "meta/coin_text.h"
#include "platform/canvas.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/time.h"
#include "run/coin_in_game.h"
#include "scenery/ground_script.h"

using namespace StandardAssets;
using platform::Vector3;

namespace {
// One frame at 60 per second. The fixture gives physics the same fixed step, so a frame of this
// length has room for one physics step.
constexpr float kFrame = 1.f / 60.f;

// Splits on line breaks. A trailing break adds no extra entry, since std::getline yields "a" and
// "b" for both "a\nb" and "a\nb\n". The label column's ending therefore has its own test, on the
// raw text.
std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// A lone end section with its meter built for one kick level. Services and world are declared
// first, so they exist before the constructor body instantiates anything, and the world is
// destroyed before the services. The meter pointer is borrowed from the section in that world.
struct Meter {
    fakes::Services services;
    platform::World world;
    MeterScript* meter = nullptr;
    explicit Meter(int kick) {
        // These statics outlive a test, so each fixture sets them again, and does so before the
        // section is created: the tests read the finished segments and labels straight after the
        // constructor's single frame.
        Values::upgradeKick = kick;
        GroundScript::rand = 4.5f;
        platform::Time::setFixedDeltaTime(kFrame);
        platform::GameObject* section =
            platform::Instantiate(platform::resources::Load("Prefabs/End/EndSection"));
        // Away from the world's zero, so the position checks tell a layout measured from the meter
        // itself from one measured from the scene's origin.
        section->transform()->setPosition({0.f, 0.f, 200.f});
        meter = section->transform()->Find("Meter")->gameObject()->GetComponent<MeterScript>();
        world.frame(kFrame);
    }
};
}  // namespace

// The expected count is 50 + 2 * kick, capped at 879: kick 10 gives 70, and 415 would give 880 but
// stops at 879. Segment i is worth 1 + 0.2 * i, so the 50th, i = 49, reads x10.8. The largest int
// is there because doubling it in int arithmetic would overflow.
TEST(Meter, SegmentsAndLabelsFollowTheKickLevel) {
    struct Case {
        int kick;
        std::size_t segments;
        const char* top;
    } cases[] = {{0, 50, "x10.8"},
                 {10, 70, "x14.8"},
                 {100, 250, "x50.8"},
                 // None beyond the farthest a launch can carry him within his flight: 220 units/s
                 // for 20 s reach the 879th segment.
                 {414, 878, "x176.4"},
                 {415, 879, "x176.6"},
                 {1000000, 879, "x176.6"},
                 {2147483647, 879, "x176.6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kick);
        Meter m(c.kick);
        ASSERT_EQ(m.meter->obj.size(), c.segments);
        // The text runs from the farthest segment down to the nearest, while obj runs from the
        // nearest outwards, so label n - 1 - i belongs to obj[i].
        const auto labels = lines(m.meter->txt->text);
        ASSERT_EQ(labels.size(), c.segments);
        EXPECT_EQ(labels.front(), c.top);
        EXPECT_EQ(labels[labels.size() - 2], "x1.2");
        EXPECT_EQ(labels.back(), "x1.0");
        const Vector3 origin = m.meter->transform()->position();
        // The first two pin the offset and the step, the last shows that the spacing holds to the
        // far end. With 879 segments the last centre is 5 * 878 + 7.5 = 4397.5 from the origin,
        // just inside the 220 * 20 = 4400 units of the longest flight.
        for (std::size_t i : {std::size_t(0), std::size_t(1), c.segments - 1}) {
            platform::Transform* seg = m.meter->obj[i]->transform();
            EXPECT_NEAR(seg->position().z, origin.z + 5.f * static_cast<float>(i) + 7.5f, 1e-3f);
            EXPECT_FLOAT_EQ(seg->localScale().x, 10.f);
            EXPECT_FLOAT_EQ(seg->localScale().z, 5.f);
            EXPECT_FLOAT_EQ(m.meter->obj[i]->GetComponent<MeterPart>()->m,
                            static_cast<float>(i) * 0.2f + 1.f);
        }
    }
}

// Pins the counting rule: the newest segment touched for the first time wins, even when it is
// nearer than an earlier one, and touching a segment again changes nothing.
TEST(Meter, TheLastSegmentTouchedSetsTheMultiplierOnce) {
    Meter m(0);
    // Touches count only while this is set; the same test clears it further down to show that.
    SA::Hide::isGame = true;
    // A body part of the flying opponent, moved over the segments.
    platform::GameObject* probe = platform::CreateGameObject("Hand");
    probe->setTag("Boy");
    // Kinematic, so neither gravity nor a contact moves the probe from where touch() puts it.
    probe->AddComponent<platform::Rigidbody>()->setIsKinematic(true);
    probe->AddComponent<platform::SphereCollider>()->setRadius(0.3f);
    // Moves the probe just above segment i, then runs a frame so physics can notice the contact.
    // It jumps straight there, so the segments in between stay untouched.
    auto touch = [&](int i) {
        probe->transform()->setPosition(m.meter->obj[static_cast<std::size_t>(i)]->transform()->position() +
                                        Vector3(0.f, 0.3f, 0.f));
        m.world.frame(kFrame);
    };
    EXPECT_FLOAT_EQ(MeterPart::multi, 0.f) << "nothing touched yet";
    // Segments 0 to 11 in turn; the last is worth 1 + 11 * 0.2 = 3.2.
    for (int i = 0; i < 12; ++i) touch(i);
    EXPECT_NEAR(MeterPart::multi, 3.2f, 1e-5f);
    const std::size_t pulses = m.services.rec.pulses.size();
    touch(15);
    EXPECT_NEAR(MeterPart::multi, 4.f, 1e-5f);
    touch(13);  // lands back on an earlier segment he had flown over
    EXPECT_NEAR(MeterPart::multi, 3.6f, 1e-5f);
    touch(5);  // one he touched already: it lights once and counts once
    EXPECT_NEAR(MeterPart::multi, 3.6f, 1e-5f);
    // Three touches since the count was taken, but at most two more pulses: 15 and 13 were new, 5
    // was not.
    EXPECT_LE(m.services.rec.pulses.size(), pulses + 2);
    auto* lit = m.meter->obj[0]->GetComponent<platform::MeshRenderer>();
    EXPECT_EQ(lit->sharedMaterial()->name, "MeterLitA");
    EXPECT_EQ(m.meter->obj[20]->GetComponent<platform::MeshRenderer>()->sharedMaterial()->name, "MeterA");
    // After the win nothing counts.
    SA::Hide::isGame = false;
    // Segment 30 is still fresh and would be worth 7.0, so an unchanged 3.6 can only come from the
    // game being over.
    touch(30);
    EXPECT_NEAR(MeterPart::multi, 3.6f, 1e-5f);
    // Destroying the segments (the scene unloads) forgets the multiplier.
    for (auto& o : m.meter->obj) platform::Destroy(o.get());
    // The frame lets the destructions take effect before the static is read. A value left in it
    // would carry over into the next level.
    m.world.frame(kFrame);
    EXPECT_EQ(MeterPart::multi, 0.f);
}

// One limb reaches a segment and the body settles on the one before: the reward is the touched
// segment's, and the eye finds it: it lit when touched and, once the body rests, it pulses for a
// moment before the win panel covers it; the segment he lies on does not.
TEST(Meter, ABodyRestingBeforeTheSegmentALimbTouchedPaysThatSegmentWhichStandsOut) {
    end_fixture::EndSection s;
    s.crowd(1);
    s.reachEnd();  // the run is on: touches count
    MeterScript* meter = platform::FindObjectOfType<MeterScript>();
    ASSERT_NE(meter, nullptr);
    auto segment = [&](int i) { return meter->obj[static_cast<std::size_t>(i)]->GetComponent<MeterPart>(); };
    // A point above segment i: 0.3 is close enough to touch it, 30 is well out of reach.
    auto over = [&](int i, float height) {
        return meter->obj[static_cast<std::size_t>(i)]->transform()->position() + Vector3(0.f, height, 0.f);
    };
    // The rag doll's stand-ins: a hand, and hips that slide until let go.
    platform::GameObject* hand = platform::CreateGameObject("Hand");
    hand->setTag("Boy");
    hand->AddComponent<platform::Rigidbody>()->setIsKinematic(true);
    hand->AddComponent<platform::SphereCollider>()->setRadius(0.2f);
    hand->transform()->setPosition(over(0, 30.f));
    platform::GameObject* hips = platform::CreateGameObject("Hips");
    hips->setTag("Boy");
    auto* hipsBody = hips->AddComponent<platform::Rigidbody>();
    // Without gravity the hips stay at the height they are given, and their velocity is whatever
    // the test sets. They are not kinematic, because the rest test needs a body with a velocity.
    hipsBody->setUseGravity(false);
    hips->AddComponent<platform::SphereCollider>()->setRadius(0.2f);
    hips->transform()->setPosition(over(0, 30.f));
    // The end script now watches these hips, so the test decides when the boy counts as resting.
    s.end().boyHips = hipsBody;
    s.end().boy.health = 0.f;  // knocked out: the rest test runs
    hipsBody->setVelocity({0.f, 0.f, 1.f});
    s.frames(1);

    for (int i : {8, 9, 10, 11}) {
        hand->transform()->setPosition(over(i, 0.3f));
        // Set again before each frame so that a contact cannot slow the hips to a stop and end the
        // level early.
        hipsBody->setVelocity({0.f, 0.f, 1.f});
        s.frames(1);
    }
    hand->transform()->setPosition(over(11, 30.f));  // the limb swings up again
    // The hand has already lit segment 10, so the hips landing there count for nothing and the
    // multiplier stays at segment 11's 3.2.
    hips->transform()->setPosition(over(10, 0.3f));  // and the body lies on x3.0
    hipsBody->setVelocity({0.f, 0.f, 1.f});
    s.frames(1);
    EXPECT_NEAR(MeterPart::multi, 3.2f, 1e-5f);
    EXPECT_FALSE(s.end().oneEnd);
    for (int i = 8; i <= 11; ++i)
        EXPECT_EQ(segment(i)->mr->sharedMaterial(), segment(i)->mat) << "segment " << i << " is lit";
    EXPECT_EQ(segment(12)->mr->sharedMaterial()->name, "MeterA") << "untouched";

    hipsBody->setVelocity({0.f, 0.f, 0.f});  // he comes to rest
    ASSERT_GE(s.until([&] { return s.end().oneEnd; }, 10), 0);
    EXPECT_TRUE(segment(11)->standingOut());
    EXPECT_FALSE(segment(10)->standingOut()) << "the segment under the body is not the paid one";
    platform::TextMesh* big = segment(11)->bigLabel();
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->text, "x3.2");
    EXPECT_EQ(segment(10)->bigLabel(), nullptr);
    const Vector3 tile = segment(11)->transform()->position();
    EXPECT_NEAR(big->transform()->position().z, tile.z, 1e-3f) << "on its own tile";
    float largest = 1.f;
    platform::Color greenest = segment(11)->mr->sharedMaterial()->color;
    const platform::Color lit = segment(11)->mat->color;
    EXPECT_EQ(Values::levelCompleted, std::optional<bool>(true)) << "the win is reported at rest";
    // Samples every frame of the stand-out time and keeps the extremes, so the checks do not
    // depend on the moment at which the pulse peaks.
    for (int f = 0; f < static_cast<int>(MeterPart::standOutSeconds * 60.f); ++f) {
        s.frames(1);
        largest = std::max(largest, big->transform()->localScale().x);
        const platform::Color c = segment(11)->mr->sharedMaterial()->color;
        // Green minus red measures how far the tile's colour leaves its ordinary lit one;
        // brightening all channels alike by the same amount would not raise it.
        if (c.g - c.r > greenest.g - greenest.r) greenest = c;
    }
    EXPECT_GT(largest, 1.15f) << "the label pulses";
    EXPECT_GT(greenest.g - greenest.r, lit.g - lit.r + 0.4f) << "the tile flashes a colour of its own";
    EXPECT_FLOAT_EQ(segment(11)->transform()->localScale().x, segment(10)->transform()->localScale().x)
        << "the tile itself keeps its size";
    EXPECT_NEAR(MeterPart::multi, 3.2f, 1e-5f);
}

// The label column has one line per segment, the last one x1.0 with nothing after it: a trailing
// line break would draw an empty bottom line and put each label on the segment after its own.
TEST(Meter, TheLabelColumnEndsOnTheFirstSegmentsLabel) {
    Meter m(0);
    const std::string& text = m.meter->txt->text;
    // Without this guard a shorter text would make the unsigned size() - 4 wrap round, and substr
    // would throw instead of failing the check.
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 4), "x1.0");
    // Fifty labels need 49 breaks; a trailing one would make it 50.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 49);
}

// The shown multiplier is meter * (1 + money / 10) and the reward is that times the coins, rounded
// down: 3.2 * 1.5 = 4.8, and 4.8 * 23 = 110.4 pays 110. A meter of 0 pays nothing; it is not
// raised to 1.
TEST(Reward, MultiplierMoneyLevelAndCoinsGiveTheReward) {
    struct Case {
        float meter;
        int money, collected;
        const char* multiText;
        int reward;
    } cases[] = {{3.2f, 5, 23, "X4.8", 110},
                 {0.f, 5, 23, "X0.0", 0},
                 {1.f, 0, 10, "X1.0", 10},
                 {10.8f, 20, 7, "X32.4", 226},
                 {2.4f, 0, 0, "X2.4", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multiText);
        fakes::Services services;
        platform::World world;
        MeterPart::multi = c.meter;
        Values::upgradeMoney = c.money;
        auto* counter = platform::CreateGameObject("CoinCounter")->AddComponent<CoinInGame>();
        world.frame(kFrame);
        // Set after the counter's first frame, so nothing it does on starting can overwrite the
        // number.
        counter->collectedCoins = c.collected;
        platform::GameObject* win = platform::CreateGameObject("WinPanel");
        // Kept inactive until both text fields are assigned, because activating the panel is what
        // computes the reward and writes to them.
        win->SetActive(false);
        auto* coins = win->AddComponent<EndCoins>();
        coins->txtMulti =
            platform::CreateGameObject("Multi", win->transform())->AddComponent<platform::Text>();
        coins->txtAllCoins =
            platform::CreateGameObject("Reward", win->transform())->AddComponent<platform::Text>();
        win->SetActive(true);  // the win screen shows: the reward is worked out
        EXPECT_EQ(coins->txtMulti->text, c.multiText);
        EXPECT_EQ(coins->c, c.reward);
        EXPECT_EQ(coins->txtAllCoins->text, std::to_string(c.reward));
        EXPECT_EQ(EndCoins::scr.get(), coins);
        // The multiplier is static; cleared so that a later test starts with nothing touched.
        MeterPart::multi = 0.f;
    }
}

// Icon k of n shows 100 + gain * k / n in whole coins, and the last shows the full balance. A gain
// of 3 over 5 icons adds 0, 0, 1, 1 and then 3, where the plain formula would give 2. Even a gain
// of 0 sends five icons.
TEST(CoinFlight, IconsAndCounterLabelsForAGain) {
    struct Case {
        int gain;
        int icons;
        std::vector<std::string> labels;  // what the counter shows as each icon lands
    } cases[] = {{3, 5, {"100", "100", "101", "101", "103"}},
                 {0, 5, {"100", "100", "100", "100", "100"}},
                 {1000, 20, {}}};
    // Steps of 1000 / 20 = 50: icon 18 shows 1000, and the last jumps to the full 1100.
    for (int i = 0; i < 20; ++i) cases[2].labels.push_back(std::to_string(i == 19 ? 1100 : 100 + 50 * i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        fakes::Services services;
        platform::World world;
        Values::coins = 100;
        platform::GameObject* canvas = platform::CreateGameObject("Canvas");
        canvas->AddComponent<platform::RectTransform>();
        canvas->AddComponent<platform::Canvas>();
        platform::GameObject* counter = platform::CreateGameObject("Counter", canvas->transform());
        counter->AddComponent<platform::RectTransform>();
        counter->AddComponent<platform::Text>();
        auto* text = counter->AddComponent<CoinText>();
        platform::GameObject* end = platform::CreateGameObject("Coin", counter->transform());
        end->AddComponent<platform::RectTransform>();
        text->trEnd = end->transform();
        platform::GameObject* flight = platform::CreateGameObject("Flight", canvas->transform());
        // Inactive until the icon prefab is set, since the spawner fills its pool of 50 from that
        // prefab once it is active.
        flight->SetActive(false);
        auto* spawner = flight->AddComponent<CoinSpawner>();
        spawner->prefCash =
            const_cast<platform::GameObject*>(platform::resources::Load("Prefabs/UI/CoinIcon"));
        flight->SetActive(true);
        world.frame(kFrame);
        ASSERT_EQ(spawner->cashs.size(), 50u);
        for (auto& icon : spawner->cashs) EXPECT_FALSE(icon->activeSelf());
        spawner->MoveAll({100.f, 200.f, 0.f}, c.gain);
        // Added after MoveAll, so the labels count up from the balance before the gain.
        Values::coins += c.gain;  // the caller banks the gain at once
        int mostInFlight = 0;
        // Four seconds of frames, enough for every icon to land, as the final check requires.
        for (int f = 0; f < 240; ++f) {
            world.frame(kFrame);
            int flying = 0;
            for (auto& icon : spawner->cashs) flying += icon->activeSelf() ? 1 : 0;
            mostInFlight = std::max(mostInFlight, flying);
        }
        // The peak equals the whole batch, so at some moment all its icons are in the air
        // together.
        EXPECT_EQ(mostInFlight, c.icons);
        for (int k = 0; k < c.icons; ++k)
            EXPECT_EQ(spawner->cashsCM[static_cast<std::size_t>(k)]->str,
                      c.labels[static_cast<std::size_t>(k)]);
        // The batch takes icons from the front of the pool, so this index is the first unused one.
        // It must not carry the mark of the final icon, which belongs to the one before it.
        EXPECT_FALSE(spawner->cashsCM[static_cast<std::size_t>(c.icons)]->last);
        EXPECT_TRUE(spawner->cashsCM[static_cast<std::size_t>(c.icons - 1)]->last);
        EXPECT_EQ(text->txt->text, std::to_string(100 + c.gain)) << "the last landing shows the balance";
        for (auto& icon : spawner->cashs) EXPECT_FALSE(icon->activeSelf()) << "every icon landed";
    }
}
