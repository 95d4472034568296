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
GatePair makePair(MultiScript::Type type, int value) {
    auto make = [](const char* name, MultiScript::Type t, int v) {
        platform::GameObject* g = platform::CreateGameObject(name);
        g->transform()->setPosition({0.f, 1.f, 200.f});
        g->AddComponent<platform::BoxCollider>()->setIsTrigger(true);
        auto* m = g->AddComponent<MultiScript>();
        m->type = t;
        m->value = v;
        return m;
    };
    MultiScript* a = make("Gate", type, value);
    MultiScript* b = make("Partner", MultiScript::Type::Add, 10);
    a->other = b;
    b->other = a;
    return {a, b};
}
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
        pair.gate->Touch();
        EXPECT_EQ(w.crowdSize(), r.after)
            << r.crowd << " through " << static_cast<int>(r.type) << " " << r.value;
        EXPECT_EQ(!w.running(), r.lost);
        EXPECT_EQ(levelFinishes(w), r.lost ? 1 : 0) << "the level ends once, or not at all";
        // Either way the pair is used up: the gate is gone, the partner inert.
        EXPECT_FALSE(pair.gate->gameObject()->activeSelf());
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
        m->txt = text;
        m->mr = panel;
        m->matGood = good;
        m->matBad = bad;
        m->type = r.type;
        m->value = r.value;
        w.frames(1);
        EXPECT_EQ(text->text, r.label);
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
    EXPECT_EQ(w.crowdSize(), 8);
}

TEST(Gates, AMemberTakenByAGateIsFreeAtOnceAndTheCursorRunsOn) {
    RunWorld w({run_test::level({run_test::ground()})});
    w.startRun();
    w.grow(3);
    MultiScript::RemoveOne();  // the leader, first in the list
    MultiScript::RemoveOne();  // a gate member
    StickmanScript* removed = nullptr;
    for (auto& m : GameManager::pool->multiStickmans)
        if (!m->alive) removed = m.get();
    ASSERT_NE(removed, nullptr);
    EXPECT_TRUE(MultiScript::IsFree(*removed));
    const int before = MultiScript::index;
    ASSERT_TRUE(MultiScript::AddOne());
    EXPECT_GT(MultiScript::index, before);
}

TEST(Gates, AnExhaustedPoolStopsTheAdditionInsteadOfHanging) {
    RunWorld w({run_test::level({run_test::ground()})}, "", R"(, "maxMulti": 5)");
    w.startRun();
    ASSERT_EQ(GameManager::pool->multiStickmans.size(), 5u);
    GatePair pair = makePair(MultiScript::Type::Mul, 10);
    w.frames(1);
    pair.gate->Touch();
    EXPECT_EQ(w.crowdSize(), 6);  // the leader and the five there are
    EXPECT_FALSE(MultiScript::AddOne());
}
