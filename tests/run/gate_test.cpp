// The gates' arithmetic, their pairing and the gate pool.
#include <gtest/gtest.h>

#include "run/multi_script.h"
#include "run_fixture.h"

using run_test::RunWorld;

namespace {
// A gate made in code beside the track, with its partner.
struct GatePair {
    MultiScript* gate;
    MultiScript* partner;
};
// Builds two linked trigger gates in code, without a level file. The type and value are set after
// AddComponent but before the gate starts, so a caller must run one frame before it calls Touch().
GatePair makePair(MultiScript::Type type, int value) {
    auto make = [](const char* name, MultiScript::Type t, int v) {
        platform::GameObject* g = platform::CreateGameObject(name);
        // At z 200 the pair is far ahead of a crowd that has just started, so nothing passes it
        // except through the tests' own calls.
        g->transform()->setPosition({0.f, 1.f, 200.f});
        g->AddComponent<platform::BoxCollider>()->setIsTrigger(true);
        auto* m = g->AddComponent<MultiScript>();
        m->type = t;
        m->value = v;
        return m;
    };
    MultiScript* a = make("Gate", type, value);
    MultiScript* b = make("Partner", MultiScript::Type::Add, 10);
    // The link goes both ways because passing either gate has to shut the other.
    a->other = b;
    b->other = a;
    return {a, b};
}
// Each match adds 1 to the total. The event is recorded for a lost level too, so the arithmetic
// test expects one after a loss and none while the run goes on.
int levelFinishes(const RunWorld& w) {
    int n = 0;
    for (auto& e : w.services.rec.social) n += e.name == "LevelCompleted";
    return n;
}
}  // namespace

TEST(Gates, ChangeTheCrowdByTheirArithmetic) {
    struct Row {
        int crowd;
        MultiScript::Type type;
        int value;
        int after;
        bool lost;
    };
    using T = MultiScript::Type;
    // Division drops the remainder, so 7 by 2 gives 3 and 1 by 2 gives 0, which loses. A
    // subtraction stops at 0: 5 less 8 is 0. Division by 0 and a subtraction of -2 leave the crowd
    // as it is; a level file with such values fails to load, so they are reached only from code.
    const Row rows[] = {
        {7, T::Div, 2, 3, false}, {1, T::Div, 2, 0, true},    {5, T::Sub, 5, 0, true},
        {5, T::Sub, 8, 0, true},  {6, T::Mul, 3, 18, false},  {4, T::Mul, 1, 4, false},
        {4, T::Add, 0, 4, false}, {3, T::Add, 10, 13, false}, {9, T::Div, 3, 3, false},
        {4, T::Div, 0, 4, false}, {4, T::Sub, -2, 4, false},
    };
    for (const Row& r : rows) {
        RunWorld w({run_test::level({run_test::ground()})});
        ASSERT_TRUE(w.loaded);
        w.startRun();
        w.grow(r.crowd);
        ASSERT_EQ(w.crowdSize(), r.crowd);
        GatePair pair = makePair(r.type, r.value);
        w.frames(1);  // the gates start
        // Touch() is called directly, so the gate acts exactly once, whatever the crowd's shape or
        // place.
        pair.gate->Touch();
        EXPECT_EQ(w.crowdSize(), r.after)
            << r.crowd << " through " << static_cast<int>(r.type) << " " << r.value;
        EXPECT_EQ(!w.running(), r.lost);
        EXPECT_EQ(levelFinishes(w), r.lost ? 1 : 0) << "the level ends once, or not at all";
        // Either way the pair is used up: the gate is gone, the partner inert.
        EXPECT_FALSE(pair.gate->gameObject()->activeSelf());
        // The partner stays active as an object but stops working: its flag is cleared and its
        // collider is off, so members run through it without effect.
        EXPECT_FALSE(pair.partner->activ);
        EXPECT_FALSE(pair.partner->GetComponent<platform::Collider>()->enabled());
        EXPECT_TRUE(pair.partner->gameObject()->activeSelf());
    }
}

TEST(Gates, ShowTheirOperationAndLook) {
    RunWorld w({run_test::level({run_test::ground()})});
    auto good = std::make_shared<platform::Material>("Good");
    auto bad = std::make_shared<platform::Material>("Bad");
    struct Row {
        MultiScript::Type type;
        int value;
        const char* label;
        bool isGood;
    };
    // The division label is split after its two UTF-8 bytes so that the digit 3 is not read as
    // part of the hex escape.
    const Row rows[] = {{MultiScript::Type::Add, 10, "+10", true},
                        {MultiScript::Type::Mul, 2, "x2", true},
                        {MultiScript::Type::Sub, 3, "-3", false},
                        {MultiScript::Type::Div, 3,
                         "\xC3\xB7"
                         "3",
                         false}};
    for (const Row& r : rows) {
        platform::GameObject* g = platform::CreateGameObject("Gate");
        auto* text = g->AddComponent<platform::TextMesh>();
        auto* panel = g->AddComponent<platform::MeshRenderer>();
        auto* m = g->AddComponent<MultiScript>();
        // The label, panel and materials are assigned by hand, since no template fills them here.
        // The gate writes its text and picks its material in the frame that follows.
        m->txt = text;
        m->mr = panel;
        m->matGood = good;
        m->matBad = bad;
        m->type = r.type;
        m->value = r.value;
        w.frames(1);
        EXPECT_EQ(text->text, r.label);
        // The shared pointers are compared, so the panel must hold the very material it was given
        // and not a copy.
        EXPECT_EQ(panel->sharedMaterial(), r.isGood ? good : bad) << r.label;
        EXPECT_TRUE(m->activ);
    }
}

TEST(Gates, ThePartnerOfAPassedGateStopsTheRestOfTheCrowd) {
    RunWorld w({run_test::level({run_test::ground()})});
    w.startRun();
    w.grow(6);
    GatePair pair = makePair(MultiScript::Type::Add, 2);
    w.frames(1);
    pair.gate->Touch();
    ASSERT_EQ(w.crowdSize(), 8);
    // Every other member now meets the partner: it no longer counts them.
    for (auto& m : w.crowd().stickmans) pair.partner->OnTriggerEnter(m->col.get());
    // The partner is a +10 gate, so a single contact that still counted would push the crowd past
    // 8.
    EXPECT_EQ(w.crowdSize(), 8);
}

TEST(Gates, AMemberTakenByAGateIsFreeAtOnceAndTheCursorRunsOn) {
    RunWorld w({run_test::level({run_test::ground()})});
    w.startRun();
    w.grow(3);
    MultiScript::RemoveOne();  // the leader, first in the list
    MultiScript::RemoveOne();  // a gate member
    // The pool lists only gate members, so the leader removed first is not found here. The match
    // is the second one removed.
    StickmanScript* removed = nullptr;
    for (auto& m : GameManager::pool->multiStickmans)
        if (!m->alive) removed = m.get();
    ASSERT_NE(removed, nullptr);
    EXPECT_TRUE(MultiScript::IsFree(*removed));
    // The cursor is static and shared by all gates, so the test compares it with its value just
    // before the addition and not with a fixed number.
    const int before = MultiScript::index;
    ASSERT_TRUE(MultiScript::AddOne());
    EXPECT_GT(MultiScript::index, before);
}

TEST(Gates, AnExhaustedPoolStopsTheAdditionInsteadOfHanging) {
    // The third argument is a JSON fragment that begins with a comma, because it is added to
    // fields already there. It cuts the pool to five members.
    RunWorld w({run_test::level({run_test::ground()})}, "", R"(, "maxMulti": 5)");
    w.startRun();
    ASSERT_EQ(GameManager::pool->multiStickmans.size(), 5u);
    // One member times 10 asks for nine more, but the pool has five, so the crowd ends at 6.
    GatePair pair = makePair(MultiScript::Type::Mul, 10);
    w.frames(1);
    pair.gate->Touch();
    EXPECT_EQ(w.crowdSize(), 6);  // the leader and the five there are
    EXPECT_FALSE(MultiScript::AddOne());
}

namespace {
// A pair whose two gates both do the same.
std::string gateAt(float z, const char* type, const std::string& value) {
    // The value is a string and goes into the JSON unquoted, so a test can write any number,
    // including one the loader refuses.
    auto gate = [&](const char* side) {
        return std::string(R"({"name": ")") + side +
               R"(", "components": [{"component": "MultiScript", "type": ")" + type + R"(", "value": )" +
               value + "}]}";
    };
    return R"({"template": "Prefabs/Track/GatePair", "name": "Pair", "position": [0, 0, )" +
           std::to_string(z) + R"(], "children": [)" + gate("Left") + ", " + gate("Right") + "]}";
}
}  // namespace

TEST(Gates, ValuesNoLevelNeedsFailTheLevelAtTheirPlace) {
    // The rows sit just outside the limits, at -1 and 10001, with the largest int as the extreme.
    // Division has its own lower limit of 1, because 0 is valid for the other types but not as a
    // divisor.
    const struct {
        const char* type;
        const char* value;
        const char* message;
    } rows[] = {
        {"Mul", "2147483647", "number out of range: 2147483647 is not within 0 to 10000"},
        {"Add", "10001", "number out of range: 10001 is not within 0 to 10000"},
        {"Sub", "-1", "number out of range: -1 is not within 0 to 10000"},
        {"Div", "0", "a division gate needs a value from 1 to 10000, not 0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.type) + " " + r.value);
        RunWorld w({run_test::level({run_test::ground(), gateAt(20.f, r.type, r.value)})});
        const std::string& failure = w.world->contentFailure();
        // The path counts from 0: the ground is child 0 of the level, the pair is child 1, and its
        // left gate is child 0. Both gates hold the bad value, and the first one is the one
        // reported.
        EXPECT_NE(failure.find("Levels/Level1.json at /children/1/children/0/components/0/value: "),
                  std::string::npos)
            << failure;
        EXPECT_NE(failure.find(r.message), std::string::npos) << failure;
    }
}

TEST(Gates, TheLargestValueFillsThePoolWithoutOverflow) {
    // A crowd of 20 through x10000 asks for about 200,000 members: the pool gives what it has left.
    RunWorld w({run_test::level({run_test::ground(), gateAt(20.f, "Mul", "10000")})});
    // 10000 is the highest value allowed, so the level must load without a failure.
    ASSERT_TRUE(w.world->contentFailure().empty()) << w.world->contentFailure();
    w.startRun();
    w.grow(20);
    ASSERT_EQ(w.crowdSize(), 20);
    ASSERT_TRUE(w.runTo(22.f));
    w.frames(2);
    // The leader is not part of the pool, hence the 1. All pool members must have joined, the 19
    // already running among them.
    EXPECT_EQ(w.crowdSize(), 1 + static_cast<int>(GameManager::pool->multiStickmans.size()));
    EXPECT_TRUE(w.running());
}
