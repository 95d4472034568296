#include "platform/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/physics_system.h"
#include "engine/world.h"
#include "platform/resources.h"
#include "test_support.h"

using namespace platform;

namespace {

void steps(World& world, int n) {
    for (int i = 0; i < n; ++i) world.frame(Time::fixedDeltaTime());
}

GameObject* object(const std::string& name, const Vector3& position, Transform* parent = nullptr) {
    GameObject* g = CreateGameObject(name, parent);
    g->transform()->setPosition(position);
    return g;
}

// Moves its object by a fixed velocity every physics step, as the crowd's scripts do.
struct Mover : Behaviour {
    Vector3 velocity{0.f};
    void FixedUpdate() override {
        transform()->setPosition(transform()->position() + velocity * Time::deltaTime());
    }
};

// Every OnTriggerEnter heard, by receiver.
struct Heard {
    std::string receiver, other, otherTag, otherBody;
};
std::vector<Heard> g_heard;

int heardBy(const std::string& receiver) {
    int n = 0;
    for (auto& h : g_heard) n += h.receiver == receiver;
    return n;
}

struct EnterLog : Behaviour {
    enum class Reaction { None, DisableCollider, DestroyObject, DeactivateObject };
    Reaction reaction = Reaction::None;
    void OnTriggerEnter(Collider* other) override {
        Rigidbody* rb = other->attachedRigidbody();
        g_heard.push_back({name(), other->name(), other->tag(), rb ? rb->name() : ""});
        switch (reaction) {
            case Reaction::None:
                break;
            case Reaction::DisableCollider:
                GetComponent<Collider>()->setEnabled(false);
                break;
            case Reaction::DestroyObject:
                Destroy(gameObject());
                break;
            case Reaction::DeactivateObject:
                gameObject()->SetActive(false);
                break;
        }
    }
};

GameObject* coinAt(const Vector3& p, EnterLog::Reaction reaction = EnterLog::Reaction::None) {
    GameObject* coin = object("Coin", p);
    coin->setTag("Coin");
    auto* box = coin->AddComponent<BoxCollider>();
    box->setIsTrigger(true);
    box->setSize({1.f, 1.f, 0.2f});
    coin->AddComponent<EnterLog>()->reaction = reaction;
    return coin;
}

// A crowd member: a kinematic capsule its scripts move.
GameObject* memberAt(const std::string& name, const Vector3& p, const Vector3& velocity) {
    GameObject* m = object(name, p);
    m->setTag("Stickman");
    m->AddComponent<Rigidbody>()->setIsKinematic(true);
    auto* capsule = m->AddComponent<CapsuleCollider>();
    capsule->setRadius(0.1f);
    capsule->setHeight(1.f);
    m->AddComponent<Mover>()->velocity = velocity;
    m->AddComponent<EnterLog>();
    return m;
}

// ---- triggers ---------------------------------------------------------------------------------------------
TEST(PhysicsTriggers, CrowdEnteringACoinIsReportedOncePerMember) {
    using R = EnterLog::Reaction;
    struct Case {
        R reaction;
        int coinHears;    // enters the coin hears
        int membersHear;  // members that hear the coin
    } cases[] = {
        {R::None, 5, 5},
        // The first call switches the coin off: no other member's overlap is reported in that step or later.
        {R::DisableCollider, 1, 1},
        {R::DestroyObject, 1, 1},
        {R::DeactivateObject, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reaction));
        g_heard.clear();
        World world;
        coinAt({0.f, 0.5f, 3.f}, c.reaction);
        for (int i = 0; i < 5; ++i)
            memberAt("Member" + std::to_string(i), {-0.4f + 0.2f * i, 0.5f, 0.f}, {0, 0, 6});
        steps(world, 60);  // 7.2 units: through the coin and out

        EXPECT_EQ(heardBy("Coin"), c.coinHears);
        int members = 0;
        for (auto& h : g_heard) {
            if (h.receiver == "Coin") {
                EXPECT_EQ(h.otherTag, "Stickman");
                EXPECT_EQ(h.otherBody, h.other);  // the member's own body is reachable from the callback
            } else {
                EXPECT_EQ(h.other, "Coin");
                ++members;
            }
        }
        EXPECT_EQ(members, c.membersHear);
    }
}

TEST(PhysicsTriggers, ReenteringAfterSeparatingIsReportedAgain) {
    World world;
    GameObject* gate = object("Gate", {0, 0, 0});
    gate->AddComponent<BoxCollider>();
    gate->AddComponent<EnterLog>();
    // A trigger without a body that a script moves: static, but pushed to the physics world when moved.
    GameObject* probe = object("Probe", {-3, 0, 0});
    auto* sphere = probe->AddComponent<SphereCollider>();
    sphere->setRadius(0.25f);
    sphere->setIsTrigger(true);
    probe->AddComponent<EnterLog>();
    g_heard.clear();
    const struct {
        float x;
        int enters;
    } path[] = {{-3.f, 0}, {0.f, 1}, {0.6f, 1}, {-0.7f, 1}, {-0.8f, 1}, {3.f, 1}, {0.7f, 2}, {0.7f, 2}};
    for (auto& p : path) {
        SCOPED_TRACE(p.x);
        probe->transform()->setPosition({p.x, 0, 0});
        steps(world, 3);
        EXPECT_EQ(heardBy("Probe"), p.enters);
        EXPECT_EQ(heardBy("Gate"), p.enters);
    }
}

// Triggers a level places on one spot (a stack of gates, a careless edit) never enter each other and
// make no pairs, however many there are; once one of them moves, it meets the others, and an overlap it
// already had where it rested is no entry.
TEST(PhysicsTriggers, TriggersAtRestMeetOnlyOnceOneOfThemMoves) {
    World world;
    constexpr int kStack = 500;
    for (int i = 0; i < kStack; ++i) coinAt({0.f, 0.5f, 0.f});
    GameObject* probe = object("Probe", {0.2f, 0.5f, 0.f});
    probe->AddComponent<SphereCollider>()->setIsTrigger(true);
    probe->AddComponent<EnterLog>();
    g_heard.clear();
    steps(world, 3);
    EXPECT_EQ(world.physics().stats().triggerPairs, 0);
    EXPECT_TRUE(g_heard.empty());
    const struct {
        float x;
        int enters;  // the probe hears, and the stack hears in all
    } path[] = {{0.3f, 0}, {3.f, 0}, {0.f, kStack}, {0.1f, kStack}, {3.f, kStack}, {-0.1f, 2 * kStack}};
    for (auto& p : path) {
        SCOPED_TRACE(p.x);
        probe->transform()->setPosition({p.x, 0.5f, 0.f});
        steps(world, 3);
        EXPECT_EQ(heardBy("Probe"), p.enters);
        EXPECT_EQ(heardBy("Coin"), p.enters);
        EXPECT_LE(world.physics().stats().triggerPairs, kStack);  // the probe's pairs only
    }
}

// Trigger spheres, as a crowd's members are; `group` is their pair group.
GameObject* probeAt(const std::string& name, const Vector3& p, int group) {
    GameObject* g = object(name, p);
    auto* sphere = g->AddComponent<SphereCollider>();
    sphere->setRadius(0.5f);
    sphere->setIsTrigger(true);
    sphere->setPairGroup(group);
    g->AddComponent<EnterLog>();
    return g;
}

TEST(PhysicsTriggers, CollidersOfOneGroupNeverPairButMeetEverythingElse) {
    World world;
    GameObject* a = probeAt("A", {0, 0, 0}, 1);
    GameObject* b = probeAt("B", {0.3f, 20, 0}, 1);
    GameObject* c = probeAt("C", {-0.3f, 40, 0}, 2);  // another group
    steps(world, 1);
    // Scripts bring them together, as the crowd's formation brings its members.
    b->transform()->setPosition({0.3f, 0, 0});
    c->transform()->setPosition({-0.3f, 0, 0});
    g_heard.clear();
    steps(world, 2);
    // A and B overlap each other and C, but only the pairs across groups exist.
    EXPECT_EQ(world.physics().stats().triggerPairs, 2);
    EXPECT_EQ(heardBy("A"), 1);
    EXPECT_EQ(heardBy("B"), 1);
    EXPECT_EQ(heardBy("C"), 2);

    // Leaving the group while still overlapping: the pair starts fresh, an enter for both sides.
    g_heard.clear();
    Collider* ac = a->GetComponent<Collider>();
    ac->setPairGroup(0);
    steps(world, 1);
    EXPECT_EQ(world.physics().stats().triggerPairs, 3);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(heardBy("A"), 1);
    EXPECT_EQ(heardBy("B"), 1);

    // Joining C's group drops that pair; nothing is heard, and leaving again reports it anew.
    g_heard.clear();
    ac->setPairGroup(2);
    steps(world, 1);
    EXPECT_EQ(world.physics().stats().triggerPairs, 2);
    EXPECT_TRUE(g_heard.empty());
    ac->setPairGroup(0);
    steps(world, 1);
    EXPECT_EQ(heardBy("C"), 1);

    // A collider made live with a group already set (a pooled member switched back on) keeps it.
    g_heard.clear();
    ac->setPairGroup(1);
    a->SetActive(false);
    steps(world, 1);
    a->SetActive(true);
    steps(world, 1);
    EXPECT_EQ(heardBy("B"), 0);
    EXPECT_EQ(heardBy("A"), 1);  // C again, from across the groups
}

// A dense crowd of one group running along, 10 by 20 spheres that each overlap their neighbours.
std::vector<GameObject*> runningCrowd(int group, const Vector3& velocity) {
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 200; ++i) {
        GameObject* m =
            probeAt("Member" + std::to_string(i),
                    {0.6f * static_cast<float>(i % 10), 0, 0.6f * static_cast<float>(i / 10)}, group);
        m->AddComponent<Mover>()->velocity = velocity;
        crowd.push_back(m);
    }
    return crowd;
}

TEST(PhysicsTriggers, ACrowdOfOneGroupDoesNotSearchItselfAndMeetsEveryoneElse) {
    World world;
    const Vector3 run{0, 0, 9};
    std::vector<GameObject*> crowd = runningCrowd(1, run);
    steps(world, 3);
    for (int i = 0; i < 10; ++i) {
        steps(world, 1);
        EXPECT_EQ(world.physics().stats().candidates, 0);  // nothing but itself near
        EXPECT_EQ(world.physics().stats().triggerPairs, 0);
    }
    // Strangers dropped into the crowd, running with it: one of no group, then one of another group,
    // which the crowd must meet while two groups move.
    const struct {
        const char* name;
        int group;
        int beside;  // the member it lands beside, far from the other stranger
    } strangers[] = {{"Loner", 0, 43}, {"Rival", 2, 156}};
    for (const auto& s : strangers) {
        SCOPED_TRACE(s.name);
        g_heard.clear();
        const Vector3 at = crowd[s.beside]->transform()->position() + Vector3(0.3f, 0, 0.3f);
        GameObject* g = probeAt(s.name, at, s.group);
        g->AddComponent<Mover>()->velocity = run;
        steps(world, 2);
        int near = 0;
        for (GameObject* m : crowd)
            near +=
                math::Magnitude(m->transform()->position() - at - run * 2.f * Time::fixedDeltaTime()) <= 1.f;
        EXPECT_GT(near, 4);
        EXPECT_EQ(heardBy(s.name), near);
        EXPECT_EQ(static_cast<int>(g_heard.size()), 2 * near);
    }
}

// Contacts are solved in the broadphase's order, so a crowd's cheaper search must leave its pairs in
// the order a search of every moving trigger would. A straggler of a second group, far away, makes
// the crowd search every moving trigger; one of the crowd's own group lets it search without itself.
TEST(PhysicsTriggers, TheCrowdsPairsComeInTheSameOrderHoweverItSearches) {
    std::vector<std::vector<std::pair<std::string, std::string>>> orders;
    for (const int stragglerGroup : {2, 1}) {
        SCOPED_TRACE(stragglerGroup);
        World world;
        // Moving triggers of no group scattered over the crowd's way, each moved once.
        std::vector<GameObject*> field;
        for (int i = 0; i < 120; ++i) {
            const float x = static_cast<float>((i * 37) % 60) * 0.1f,
                        z = 20.f + static_cast<float>((i * 53) % 97) * 0.3f;
            field.push_back(probeAt("Field" + std::to_string(i), {x, 0, z - 0.1f}, 0));
        }
        probeAt("Straggler", {500, 0, 0}, stragglerGroup)->AddComponent<Mover>()->velocity = {0, 0, 1};
        runningCrowd(1, {0, 0, 9});
        steps(world, 1);
        for (std::size_t i = 0; i < field.size(); ++i)
            field[i]->transform()->setPosition(field[i]->transform()->position() + Vector3(0, 0, 0.1f));
        std::vector<std::pair<std::string, std::string>> order;
        for (int s = 0; s < 60; ++s) {
            steps(world, 1);
            for (const auto& [a, b] : world.physics().broadphasePairs())
                order.emplace_back(a->name(), b->name());
        }
        EXPECT_GT(order.size(), 1000u);
        orders.push_back(std::move(order));
    }
    EXPECT_TRUE(orders[0] == orders[1]);
}

// Scripts that meet several triggers in one step (a crowd reaching a row of gates and coins) must
// hear them in an order that does not hang on which other pairs the broadphase keeps.
TEST(PhysicsTriggers, EntersOfOneStepComeInTheOrderTheirCollidersCameToLife) {
    const struct {
        const char* what;
        int fillerGroup;  // probes that overlap each other: 0 pairs them all, a group pairs none
    } cases[] = {{"filler pairs", 0}, {"no filler pairs", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        GameObject* mover = probeAt("Mover", {0, 0, -10}, 0);
        std::vector<std::string> expected;
        for (int i = 0; i < 16; ++i) {
            // Fillers between the coins, apart from the row the mover enters.
            probeAt("Filler" + std::to_string(i), {30.f + 0.2f * static_cast<float>(i % 4), 0, 0},
                    c.fillerGroup);
            // Coins scattered over the spot the mover jumps to, out of their creation order.
            const float x = 0.05f * static_cast<float>((i * 7) % 16);
            expected.push_back("Coin" + std::to_string(i));
            coinAt({x, 0, 0})->setName(expected.back());
        }
        steps(world, 2);
        g_heard.clear();
        mover->transform()->setPosition({0.4f, 0, 0});
        steps(world, 1);
        std::vector<std::string> order;
        for (auto& h : g_heard)
            if (h.receiver == "Mover") order.push_back(h.other);
        EXPECT_EQ(order, expected);
        // Each pair is heard by its older side first.
        ASSERT_EQ(g_heard.size(), 2 * expected.size());
        for (std::size_t k = 0; k < g_heard.size(); k += 2) {
            EXPECT_EQ(g_heard[k].receiver, "Mover");
            EXPECT_EQ(g_heard[k + 1].other, "Mover");
        }
    }
}

TEST(PhysicsTriggers, DisabledCollidersInactiveObjectsAndBehavioursTakeNoPart) {
    struct Case {
        const char* what;
        std::function<void(GameObject* coin, int step)> act;  // before each step
        int coinHears, memberHears;
    } cases[] = {
        {"collider disabled",
         [](GameObject* coin, int) { coin->GetComponent<Collider>()->setEnabled(false); }, 0, 0},
        {"object inactive", [](GameObject* coin, int) { coin->SetActive(false); }, 0, 0},
        // Only the behaviour is off: the member still hears the coin.
        {"behaviour disabled",
         [](GameObject* coin, int) { coin->GetComponent<EnterLog>()->setEnabled(false); }, 0, 1},
        // Switched on while the member is inside it: that counts as entering.
        {"collider enabled inside",
         [](GameObject* coin, int step) { coin->GetComponent<Collider>()->setEnabled(step >= 30); }, 1, 1},
        {"object activated inside", [](GameObject* coin, int step) { coin->SetActive(step >= 30); }, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_heard.clear();
        World world;
        GameObject* coin = coinAt({0.f, 0.5f, 3.f});
        coin->GetComponent<BoxCollider>()->setSize(
            {1, 1, 2});  // the member is inside from about step 19 to 41
        memberAt("Member", {0, 0.5f, 0}, {0, 0, 5});
        for (int i = 0; i < 60; ++i) {
            c.act(coin, i);
            steps(world, 1);
        }
        EXPECT_EQ(heardBy("Coin"), c.coinHears);
        EXPECT_EQ(heardBy("Member"), c.memberHears);
    }
}

TEST(PhysicsTriggers, BodyPartsOnChildObjectsEnterStaticTriggers) {
    // A falling body whose collider sits on a child object, through a thin trigger lying on the ground.
    g_heard.clear();
    World world;
    object("Ground", {0, 0, 0})->AddComponent<PlaneCollider>();
    GameObject* segment = object("Segment", {0, 0.1f, 0});  // clear of the ground, which it would report too
    auto* slab = segment->AddComponent<BoxCollider>();
    slab->setSize({4, 0.1f, 4});
    slab->setIsTrigger(true);
    segment->AddComponent<EnterLog>();
    GameObject* boy = object("Boy", {0, 2, 0});
    boy->AddComponent<Rigidbody>();
    GameObject* hips = object("Hips", {0.5f, 2, 0}, boy->transform());
    hips->setTag("Boy");
    hips->AddComponent<BoxCollider>()->setSize({0.5f, 0.5f, 0.5f});
    steps(world, 150);

    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].receiver, "Segment");
    EXPECT_EQ(g_heard[0].other, "Hips");
    EXPECT_EQ(g_heard[0].otherTag, "Boy");
    EXPECT_EQ(g_heard[0].otherBody, "Boy");
    // The body's centre of mass is its part's centre, so it lands flat and its root keeps the offset.
    EXPECT_NEAR(boy->transform()->position().y, 0.25f, 0.02f);
    EXPECT_NEAR(boy->transform()->position().x, 0.f, 0.01f);
    EXPECT_NEAR(math::Distance(hips->transform()->position(), boy->transform()->position()), 0.5f, 1e-4f);
    EXPECT_LT(math::Angle(boy->transform()->rotation(), math::Identity()), 1.f);
}

// ---- bodies -----------------------------------------------------------------------------------------------
TEST(PhysicsBodies, DynamicPosesAreWrittenBackAndScriptMovesAreSeen) {
    World world;
    object("Ground", {0, 0, 0})->AddComponent<PlaneCollider>();
    GameObject* ball = object("Ball", {0, 5, 0});
    auto* rb = ball->AddComponent<Rigidbody>();
    ball->AddComponent<SphereCollider>();  // radius 0.5
    GameObject* spinner = object("Spinner", {5, 5, 0});
    auto* spin = spinner->AddComponent<Rigidbody>();
    spin->setUseGravity(false);
    spin->setAngularDrag(0.f);
    spinner->AddComponent<BoxCollider>();
    spin->setAngularVelocity({0, math::Deg2Rad * 180.f, 0});

    const float dt = Time::fixedDeltaTime();
    steps(world, 30);
    // Gravity integrated step by step: y = 5 - g dt^2 n (n + 1) / 2.
    EXPECT_NEAR(ball->transform()->position().y, 5.f - 9.81f * dt * dt * 30 * 31 / 2, 0.01f);
    EXPECT_NEAR(rb->velocity().y, -9.81f * dt * 30, 0.01f);
    EXPECT_NEAR(math::Angle(spinner->transform()->rotation(), math::Euler(0, 180.f * dt * 30, 0)), 0.f, 0.5f);

    steps(world, 120);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.02f);
    EXPECT_LT(rb->speed(), 0.05f);

    // A script puts the body somewhere else: it carries on from there.
    ball->transform()->setPosition({10, 3, 0});
    steps(world, 1);
    EXPECT_NEAR(ball->transform()->position().x, 10.f, 1e-4f);
    EXPECT_LT(ball->transform()->position().y, 3.f);
    EXPECT_GT(ball->transform()->position().y, 2.9f);
}

// A body that has come to rest sleeps half a second later and costs no more steps; a push wakes it.
TEST(PhysicsBodies, ABodyAtRestSleepsSoonAndAPushWakesIt) {
    World world;
    object("Ground", {0, -0.5f, 0})->AddComponent<BoxCollider>()->setSize({10, 1, 10});
    GameObject* crate = object("Crate", {0, 1.5f, 0});
    auto* rb = crate->AddComponent<Rigidbody>();
    crate->AddComponent<BoxCollider>();
    int landed = -1, slept = -1;
    for (int i = 0; i < 300 && slept < 0; ++i) {
        steps(world, 1);
        if (landed < 0 && crate->transform()->position().y < 0.55f && rb->speed() < 0.12f) landed = i;
        if (rb->IsSleeping()) slept = i;
    }
    ASSERT_GE(landed, 0) << "the crate never landed";
    ASSERT_GE(slept, 0) << "the crate never slept";
    EXPECT_LE((slept - landed) * Time::fixedDeltaTime(), 0.75f);
    rb->AddForce({0, 0, 300});
    steps(world, 10);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_GT(crate->transform()->position().z, 0.05f);
}

TEST(PhysicsBodies, KinematicBodiesMovedByScriptsPushDynamicOnes) {
    World world;
    object("Ground", {0, 0, 0})->AddComponent<PlaneCollider>();
    GameObject* ball = object("Ball", {0, 0.3f, 0});
    auto* ballBody = ball->AddComponent<Rigidbody>();
    ball->AddComponent<SphereCollider>()->setRadius(0.3f);
    GameObject* paddle = object("Paddle", {-2, 0.3f, 0});
    auto* paddleBody = paddle->AddComponent<Rigidbody>();
    paddleBody->setIsKinematic(true);
    paddle->AddComponent<BoxCollider>()->setSize({0.2f, 0.6f, 1});
    paddle->AddComponent<Mover>()->velocity = {3, 0, 0};

    steps(world, 2);
    // The step saw the script's new pose: the kinematic body's velocity is how fast it moved.
    EXPECT_NEAR(paddleBody->velocity().x, 3.f, 1e-3f);
    EXPECT_NEAR(paddle->transform()->position().x, -2.f + 3.f * 2 * Time::fixedDeltaTime(), 1e-4f);
    EXPECT_NEAR(ball->transform()->position().x, 0.f, 1e-4f);

    steps(world, 60);  // the paddle reaches the ball after about 0.6 s
    EXPECT_GT(ball->transform()->position().x, 0.5f);
    EXPECT_GT(ballBody->velocity().x, 1.f);
    EXPECT_GT(ball->transform()->position().x, paddle->transform()->position().x);
}

TEST(PhysicsBodies, ExplosionForceFallsOffLinearlyToTheRadius) {
    World world;
    const Vector3 centre{1, 1, 1};
    struct Case {
        Vector3 offset;
        float upwards;
    } cases[] = {{{1, 0, 0}, 0},  {{0, 0, 2.5f}, 0}, {{-4, 0, 0}, 0},
                 {{0, 0, -5}, 0}, {{3, 4, 4}, 0},    {{2, 0, 0}, 1}};
    std::vector<Rigidbody*> bodies;
    for (const Case& c : cases) {
        GameObject* g = object("Piece", centre + c.offset);
        auto* rb = g->AddComponent<Rigidbody>();
        rb->setUseGravity(false);
        rb->setMass(2.f);
        g->AddComponent<SphereCollider>()->setRadius(0.1f);
        bodies.push_back(rb);
    }
    steps(world, 1);
    for (std::size_t i = 0; i < bodies.size(); ++i)
        bodies[i]->AddExplosionForce(100.f, centre, 5.f, cases[i].upwards);
    steps(world, 1);

    const float dt = Time::fixedDeltaTime();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const Vector3 v = bodies[i]->velocity();
        const float d = math::Magnitude(c.offset);
        const float expected =
            d < 5.f ? 100.f * (1.f - d / 5.f) * dt / 2.f : 0.f;  // force over one step, mass 2
        EXPECT_NEAR(math::Magnitude(v), expected, 1e-4f);
        if (expected == 0.f) continue;
        if (c.upwards == 0.f) {
            EXPECT_GT(math::Dot(math::Normalized(v), math::Normalized(c.offset)), 0.9999f);
        } else {
            EXPECT_GT(v.y, 0.1f * math::Magnitude(v));  // the lowered centre lifts it
            EXPECT_GT(v.x, 0.f);
        }
    }
}

// ---- joints -----------------------------------------------------------------------------------------------
struct RagdollPart {
    GameObject* object;
    Rigidbody* body;
};

RagdollPart part(const std::string& name, Transform* parent, const Vector3& position, float mass) {
    GameObject* g = object(name, position, parent);
    g->setTag("Boy");
    auto* rb = g->AddComponent<Rigidbody>();
    rb->setMass(mass);
    return {g, rb};
}

CapsuleCollider* capsule(GameObject* g, float radius, float height, CapsuleCollider::Direction d) {
    auto* c = g->AddComponent<CapsuleCollider>();
    c->setRadius(radius);
    c->setHeight(height);
    c->setDirection(d);
    return c;
}

CharacterJoint* socket(RagdollPart child, RagdollPart parent, const Vector3& anchor, const Vector3& axis) {
    auto* j = child.object->AddComponent<CharacterJoint>();
    j->setConnectedBody(parent.body);
    j->setAnchor(anchor);
    j->setAxis(axis);
    j->setTwistLimits(-20.f, 30.f);
    j->setSwingLimits(40.f, 30.f);
    return j;
}

TEST(PhysicsJoints, LaunchedRagdollComesToRestInOnePiece) {
    World world;
    Time::setFixedDeltaTime(1.f / 60.f);
    object("Ground", {0, 0, 0})->AddComponent<PlaneCollider>();
    using D = CapsuleCollider::Direction;
    Transform* root = object("Boy", {0, 0, 0})->transform();
    const float lift = 1.f;
    RagdollPart hips = part("Hips", root, {0, 1.0f + lift, 0}, 3);
    hips.object->AddComponent<BoxCollider>()->setSize({0.3f, 0.2f, 0.2f});
    RagdollPart spine = part("Spine", hips.object->transform(), {0, 1.3f + lift, 0}, 3);
    spine.object->AddComponent<BoxCollider>()->setSize({0.3f, 0.35f, 0.18f});
    RagdollPart head = part("Head", spine.object->transform(), {0, 1.62f + lift, 0}, 1);
    head.object->AddComponent<SphereCollider>()->setRadius(0.11f);
    std::vector<Joint*> joints;
    joints.push_back(socket(spine, hips, {0, -0.175f, 0}, {0, 1, 0}));
    joints.push_back(socket(head, spine, {0, -0.13f, 0}, {0, 1, 0}));
    for (float side : {-1.f, 1.f}) {
        const std::string s = side < 0 ? "L" : "R";
        RagdollPart arm = part("Arm" + s, spine.object->transform(), {0.32f * side, 1.42f + lift, 0}, 1);
        capsule(arm.object, 0.05f, 0.3f, D::X);
        joints.push_back(socket(arm, spine, {-0.15f * side, 0, 0}, {side, 0, 0}));
        RagdollPart thigh = part("Thigh" + s, hips.object->transform(), {0.09f * side, 0.67f + lift, 0}, 2);
        capsule(thigh.object, 0.07f, 0.42f, D::Y);
        joints.push_back(socket(thigh, hips, {0, 0.21f, 0}, {0, -1, 0}));
        RagdollPart shin = part("Shin" + s, thigh.object->transform(), {0.09f * side, 0.23f + lift, 0}, 1.5f);
        capsule(shin.object, 0.06f, 0.4f, D::Y);
        auto* knee = shin.object->AddComponent<HingeJoint>();
        knee->setConnectedBody(thigh.body);
        knee->setAnchor({0, 0.22f, 0});
        knee->setAxis({1, 0, 0});
        knee->setUseLimits(true);
        knee->setLimits({0.f, 120.f});
        joints.push_back(knee);
    }
    const std::vector<Rigidbody*> bodies = root->gameObject()->GetComponentsInChildren<Rigidbody>();
    // Standing: every part kinematic, held where it is.
    for (Rigidbody* rb : bodies) rb->setIsKinematic(true);
    steps(world, 10);
    EXPECT_EQ(PhysicsSystem::current().stats().joints, 8);
    EXPECT_FLOAT_EQ(hips.object->transform()->position().y, 1.f + lift);
    // Each joint's anchor, as a point fixed on the connected body.
    std::vector<Vector3> onConnected;
    for (Joint* j : joints)
        onConnected.push_back(j->connectedBody()->transform()->InverseTransformPoint(
            j->transform()->TransformPoint(j->anchor())));

    // The final blow: every part goes limp and leaves with the same launch velocity.
    for (Rigidbody* rb : bodies) {
        rb->setIsKinematic(false);
        rb->setVelocity({0, 12.5f, 21.f});
    }
    // How far apart each joint's two ends are, as the parts' transforms show them.
    auto worstGap = [&] {
        float worst = 0;
        for (std::size_t k = 0; k < joints.size(); ++k) {
            const Vector3 a = joints[k]->transform()->TransformPoint(joints[k]->anchor());
            const Vector3 b = joints[k]->connectedBody()->transform()->TransformPoint(onConnected[k]);
            worst = std::max(worst, math::Distance(a, b));
        }
        return worst;
    };
    int restedAt = -1;
    float highest = 0, gapInFlight = 0;
    for (int i = 0; i < 900 && restedAt < 0; ++i) {
        steps(world, 1);
        highest = std::max(highest, hips.object->transform()->position().y);
        if (i < 60) gapInFlight = std::max(gapInFlight, worstGap());
        if (i > 30 && hips.body->speed() < 0.2f) restedAt = i;
    }
    ASSERT_GE(restedAt, 0) << "the hips never came to rest";
    const Vector3 restingAt = hips.object->transform()->position();
    steps(world, 60);
    EXPECT_LT(math::Distance(hips.object->transform()->position(), restingAt), 0.05f) << "still creeping";
    EXPECT_GT(highest, 6.f);                                  // it really flew
    EXPECT_GT(hips.object->transform()->position().z, 10.f);  // and forward
    for (Rigidbody* rb : bodies)
        EXPECT_GT(rb->transform()->position().y, 0.f) << rb->name();  // none sank through
    // Every part's transform shows its body's pose after each step, parts below other parts too.
    EXPECT_LT(gapInFlight, 0.02f);
    EXPECT_LT(worstGap(), 0.05f) << "a joint came apart";
}

TEST(PhysicsJoints, HingeLimitsHoldTheAngle) {
    struct Case {
        bool useLimits;
        JointLimits limits;
        float restAngle;  // gravity pulls the bar's free end down: towards negative angles about +z
    } cases[] = {{true, {-30.f, 0.f}, -30.f}, {true, {0.f, 45.f}, 0.f}, {false, {}, -90.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restAngle);
        World world;
        GameObject* bar = object("Bar", {0.5f, 0, 0});
        auto* rb = bar->AddComponent<Rigidbody>();
        rb->setAngularDrag(3.f);
        rb->setDrag(3.f);
        bar->AddComponent<BoxCollider>()->setSize({1, 0.1f, 0.1f});
        auto* hinge = bar->AddComponent<HingeJoint>();  // to the world, at the bar's left end
        hinge->setAnchor({-0.5f, 0, 0});
        hinge->setAxis({0, 0, 1});
        hinge->setUseLimits(c.useLimits);
        hinge->setLimits(c.limits);
        steps(world, 300);
        EXPECT_NEAR(hinge->angle(), c.restAngle, 3.f);
        const float a = c.restAngle * math::Deg2Rad;
        EXPECT_NEAR(bar->transform()->position().x, 0.5f * std::cos(a), 0.03f);
        EXPECT_NEAR(bar->transform()->position().y, 0.5f * std::sin(a), 0.03f);
    }
}

// ---- content, queries, steady state -----------------------------------------------------------------------
TEST(PhysicsContent, ComponentsComeFromContentAndCopiesKeepTheirOwnReferences) {
    testing_support::ScratchContent content;
    content.write("Prefabs/Wall", R"({"name": "Wall",
      "components": [{"type": "Rigidbody", "mass": 2.5, "isKinematic": true, "drag": 0.5, "useGravity": false}],
      "children": [
        {"name": "Brick", "position": [0, 1, 0], "components": [
          {"type": "BoxCollider", "size": [1, 0.5, 0.25], "center": [0, 0.25, 0], "isTrigger": true}]},
        {"name": "Pole", "components": [
          {"type": "CapsuleCollider", "radius": 0.2, "height": 1.5, "direction": "z"},
          {"type": "Rigidbody", "angularDrag": 1},
          {"type": "HingeJoint", "connectedBody": ".", "anchor": [0, 0, -0.75], "axis": [1, 0, 0],
           "useLimits": true, "limits": {"min": -10, "max": 20}}]},
        {"name": "Ball", "position": [0, 0, 1], "components": [
          {"type": "SphereCollider", "radius": 0.3, "enabled": false},
          {"type": "Rigidbody"},
          {"type": "CharacterJoint", "connectedBody": "Pole", "swingAxis": [0, 0, 1], "lowTwistLimit": -5,
           "highTwistLimit": 15, "swing1Limit": 25, "swing2Limit": 35}]}]})");
    World world;
    const GameObject* wall = resources::Load("Prefabs/Wall");
    ASSERT_NE(wall, nullptr);
    GameObject* a = Instantiate(wall);
    GameObject* b = Instantiate(wall, Vector3(10, 0, 0), math::Identity());
    steps(world, 1);
    for (GameObject* copy : {a, b}) {
        auto* rb = copy->GetComponent<Rigidbody>();
        EXPECT_FLOAT_EQ(rb->mass(), 2.5f);
        EXPECT_TRUE(rb->isKinematic());
        EXPECT_FALSE(rb->useGravity());
        EXPECT_FLOAT_EQ(rb->drag(), 0.5f);
        auto* brick = copy->transform()->Find("Brick")->GetComponent<BoxCollider>();
        EXPECT_TRUE(brick->isTrigger());
        EXPECT_EQ(brick->size(), Vector3(1, 0.5f, 0.25f));
        EXPECT_EQ(brick->center(), Vector3(0, 0.25f, 0));
        EXPECT_EQ(brick->attachedRigidbody(), rb);
        GameObject* pole = copy->transform()->Find("Pole")->gameObject();
        EXPECT_EQ(pole->GetComponent<CapsuleCollider>()->direction(), CapsuleCollider::Direction::Z);
        EXPECT_FLOAT_EQ(pole->GetComponent<CapsuleCollider>()->height(), 1.5f);
        auto* hinge = pole->GetComponent<HingeJoint>();
        EXPECT_EQ(hinge->connectedBody(), rb);  // the copy's own root, not the template's
        EXPECT_TRUE(hinge->useLimits());
        EXPECT_FLOAT_EQ(hinge->limits().max, 20.f);
        GameObject* ball = copy->transform()->Find("Ball")->gameObject();
        EXPECT_FALSE(ball->GetComponent<SphereCollider>()->enabled());
        auto* joint = ball->GetComponent<CharacterJoint>();
        EXPECT_EQ(joint->connectedBody(), pole->GetComponent<Rigidbody>());
        EXPECT_FLOAT_EQ(joint->highTwistLimit(), 15.f);
        EXPECT_FLOAT_EQ(joint->swing2Limit(), 35.f);
        EXPECT_EQ(joint->swingAxis(), Vector3(0, 0, 1));
    }
    const auto stats = PhysicsSystem::current().stats();
    EXPECT_EQ(stats.joints, 4);
    EXPECT_EQ(stats.bodies, 6);
    EXPECT_EQ(stats.colliders, 4);  // the balls' colliders are disabled
}

TEST(PhysicsQueries, RaycastFindsTheNearestColliderAndItsBody) {
    World world;
    object("Solid", {0, 0, 0})->AddComponent<BoxCollider>();
    auto* zone = object("Zone", {0, 2, 0})->AddComponent<BoxCollider>();
    zone->setIsTrigger(true);
    GameObject* ball = object("Ball", {3, 0, 0});
    ball->AddComponent<Rigidbody>()->setUseGravity(false);
    object("Shell", {3, 0, 0}, ball->transform())->AddComponent<SphereCollider>();
    struct Case {
        Vector3 from;
        float reach;
        bool triggers;
        const char* hit;  // null: a miss
        float distance;
        const char* body;
    } cases[] = {
        {{0, 5, 0}, 100, true, "Zone", 2.5f, ""},      {{0, 5, 0}, 100, false, "Solid", 4.5f, ""},
        {{0, 5, 0}, 3, false, nullptr, 0, ""},         {{10, 5, 0}, 100, true, nullptr, 0, ""},
        {{3, 5, 0}, 100, true, "Shell", 4.5f, "Ball"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit ? c.hit : "miss");
        RaycastHit hit;
        const bool got = Physics::Raycast(c.from, {0, -2, 0}, hit, c.reach, c.triggers);  // before any step
        ASSERT_EQ(got, c.hit != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider->name(), c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 0.01f);
        EXPECT_NEAR(hit.point.y, c.from.y - c.distance, 0.01f);
        EXPECT_NEAR(hit.normal.y, 1.f, 1e-3f);
        EXPECT_EQ(hit.rigidbody() ? hit.rigidbody()->name() : "", c.body);
    }
}

TEST(PhysicsSteadyState, RepeatingStepsMakeNoBulletAllocations) {
    World world;
    object("Ground", {0, 0, 0})->AddComponent<PlaneCollider>();
    object("Crate", {4, 0.5f, 0})
        ->AddComponent<Rigidbody>()
        ->gameObject()
        ->AddComponent<BoxCollider>();  // at rest
    for (int i = 0; i < 20; ++i) coinAt({(i % 4) * 1.f - 1.5f, 0.5f, 2.f * (i / 4)});
    std::vector<GameObject*> crowd;
    // One member in the middle of each lane of coins, in three rows.
    auto start = [](std::size_t i) {
        return Vector3((i % 4) * 1.f - 1.5f, 0.5f, -1.f - static_cast<float>(i / 4));
    };
    for (std::size_t i = 0; i < 10; ++i) crowd.push_back(memberAt("M", start(i), {0, 0, 10}));
    auto lap = [&] {
        steps(world, 80);
        for (std::size_t i = 0; i < crowd.size(); ++i) crowd[i]->transform()->setPosition(start(i));
    };
    lap();
    lap();
    const std::uint64_t before = PhysicsSystem::bulletAllocations();
    g_heard.clear();
    lap();
    lap();
    EXPECT_EQ(PhysicsSystem::bulletAllocations(), before);
    EXPECT_EQ(heardBy("Coin"), 2 * 10 * 5);  // each member passes through the 5 coins in its lane, every lap
}

}  // namespace
