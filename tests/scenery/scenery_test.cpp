// Scenery movers and rendering helpers, each driven through the frames of a small world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/content.h"
#include "engine/world.h"
#include "meta/map_script.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/time.h"
#include "scenery/car_script.h"
#include "scenery/cloud_script.h"
#include "scenery/effects.h"
#include "scenery/ground_script.h"
#include "scenery/mesh_combiner.h"
#include "scenery/movers.h"
#include "scenery/prefab_spawner.h"
#include "scenery/render_utils.h"
#include "test_support.h"

using namespace platform;

namespace {
// Runs the ground, traffic, effects, spawners, movers and clouds through small worlds and checks
// where things stand after a known number of frames. Time advances by the length passed to
// world.frame, and steps of a quarter second are used where the sums have to come out exactly.
// Objects whose components read their fields on waking are created inactive, filled in and then
// activated. Random::InitState makes random choices repeatable. Statics such as
// GroundScript::rand, PrefabSpawner::p and CloudScript::scr belong to no single world, so what one
// case leaves there can be seen by the next.
constexpr float kFrame = 1.f / 60.f;

// Compares the length of the difference, so the tolerance covers the three axes together and not
// each one alone.
bool near(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    return glm::length(a - b) <= eps;
}

// The place is local to the parent, so under a moved or scaled parent it differs from the world
// position.
GameObject* object(const std::string& name, Transform* parent = nullptr, Vector3 at = Vector3(0.f)) {
    GameObject* g = CreateGameObject(name, parent);
    g->transform()->setLocalPosition(at);
    return g;
}
}  // namespace

TEST(Ground, BoundFromWidthAndRailsAlongTheTrack) {
    // The bound is half of the width less one unit: (10 - 1) / 2 = 4.5 and (16 - 1) / 2 = 7.5. A
    // ground one unit wide leaves no room to move, so its bound is 0.
    struct Case {
        float width, bound;
    } cases[] = {{10.f, 4.5f}, {1.f, 0.f}, {16.f, 7.5f}};
    for (const Case& c : cases) {
        World world;
        // The level's own offset makes local and world places differ. The ground's centre is at
        // world z 20 + 50 = 70 and its length is 100, so it runs from 20 to 120.
        GameObject* level = object("Level", nullptr, Vector3(0.f, 0.f, 20.f));
        // The rails wake with the ground, as a template copy's children do.
        GameObject* ground = object("Ground", level->transform(), Vector3(0.f, -0.5f, 50.f));
        ground->SetActive(false);
        ground->transform()->setLocalScale(Vector3(c.width, 1.f, 100.f));
        GameObject* right = object("RailR", ground->transform());
        GameObject* left = object("RailL", ground->transform());
        auto* g = ground->AddComponent<GroundScript>();
        g->r = right->transform();
        g->l = left->transform();
        ground->SetActive(true);
        EXPECT_FLOAT_EQ(GroundScript::rand, c.bound) << "width " << c.width;
        // At width 10 the edge is at x 5 and the rail at 5.5. The distance grows with the width,
        // as 0.55 is taken of the whole width.
        for (auto [rail, x] : {std::pair{right, 0.55f * c.width}, std::pair{left, -0.55f * c.width}}) {
            EXPECT_EQ(rail->transform()->parent(), level->transform()) << "beside the ground, not under it";
            EXPECT_TRUE(near(rail->transform()->position(), Vector3(x, -0.5f, 20.f + 100.f)))
                << "pivot at the track's far end, outside its edge";
            // While under the ground, a rail takes on the ground's width as its x scale. Once
            // beside it, the rail must be 1 thick at any width and still have the full length of
            // 100.
            EXPECT_TRUE(near(rail->transform()->localScale(), Vector3(1.f, 1.f, 100.f)));
        }
    }
}

TEST(Cars, DriveToTheEndAndStartOverAtMinusSix) {
    World world;
    GameObject* lane = object("Lane");
    GameObject* car = object("Car", lane->transform(), Vector3(1.5f, 0.25f, -2.f));
    auto* script = car->AddComponent<CarScript>();
    // At speed 4 a quarter-second frame moves the car 4 * 0.25 = 1 unit.
    script->Init(4.f);
    // Quarter seconds add up exactly: z runs -1, 0, ... 5, then reaches 6 on the eighth frame.
    for (int i = 1; i <= 7; ++i) {
        world.frame(0.25f);
        EXPECT_FLOAT_EQ(car->transform()->localPosition().z, -2.f + static_cast<float>(i)) << "frame " << i;
    }
    world.frame(0.25f);
    // The frame that reaches 6 already shows -6, so the end position is never seen; x and y keep
    // the lane's offsets.
    EXPECT_TRUE(near(car->transform()->localPosition(), Vector3(1.5f, 0.25f, -6.f)));
    world.frame(0.25f);
    EXPECT_FLOAT_EQ(car->transform()->localPosition().z, -5.f);
}

TEST(Cars, SpawnerStartsCarsAlongTheLaneAtSeededSpeeds) {
    // Builds a whole world for one seed and returns the speeds of its cars, so that two runs can
    // be compared as lists.
    auto speeds = [](std::uint64_t seed) {
        World world;
        Random::InitState(seed);
        GameObject* model = object("CarModel");
        model->transform()->setLocalScale(Vector3(2.f, 1.f, 4.f));
        // The model itself stays hidden, so the copies have to be switched on by the spawner; this
        // is checked for each car below.
        model->SetActive(false);
        GameObject* lane = object("Lane");
        lane->SetActive(false);
        // A plain child of this lane would be stretched to 4 * 50 = 200 units long, so the spawner
        // has to cancel the lane's scale on the cars.
        lane->transform()->setLocalScale(Vector3(1.f, 1.f, 50.f));
        auto* spawner = lane->AddComponent<CarSpawner>();
        spawner->prefCar = {model};
        spawner->count = 4;
        spawner->minSpeed = 10.f;
        spawner->maxSpeed = 20.f;
        lane->SetActive(true);
        world.frame(kFrame);
        std::vector<float> out;
        for (Transform* t : lane->transform()->children()) {
            auto* car = t->GetComponent<CarScript>();
            EXPECT_NE(car, nullptr);
            if (!car) continue;
            EXPECT_TRUE(t->gameObject()->activeInHierarchy());
            EXPECT_TRUE(near(t->lossyScale(), Vector3(2.f, 1.f, 4.f)))
                << "cars keep their shape on a stretched lane";
            // The field holds the distance for a fiftieth of a second, so the limits of 10 and 20
            // per second are 0.2 and 0.4 in it.
            const float perSecond = car->speed * 50.f;
            EXPECT_GE(perSecond, 10.f);
            EXPECT_LE(perSecond, 20.f);
            out.push_back(perSecond);
        }
        EXPECT_EQ(out.size(), 4u);
        return out;
    };
    EXPECT_EQ(speeds(7), speeds(7)) << "the same seed starts the same traffic";
    EXPECT_NE(speeds(7), speeds(8));
}

TEST(RandomPS, PlaysItsCountOfEffectsPerInterval) {
    // A count of 0 lets the interval pass without starting an effect, and the expected set is then
    // empty.
    for (unsigned count : {0u, 3u}) {
        World world;
        GameObject* holder = object("Fireworks");
        holder->SetActive(false);
        auto* r = holder->AddComponent<RandomPS>();
        std::vector<ParticleSystem*> effects;
        for (int i = 0; i < 8; ++i) {
            auto* ps =
                object("Burst" + std::to_string(i), holder->transform())->AddComponent<ParticleSystem>();
            // An effect that started on waking would look like one that was picked.
            ps->playOnAwake = false;
            // Looping keeps a picked effect playing, so isPlaying() can't turn false again before
            // the check.
            ps->looping = true;
            effects.push_back(ps);
            r->ps.push_back(ps);
        }
        r->speed = 0.5f;
        r->c = count;
        holder->SetActive(true);
        // Seeded after the objects have woken, so draws made while waking don't shift the sequence
        // that is repeated below.
        Random::InitState(42);
        world.frame(0.25f);
        for (ParticleSystem* ps : effects) EXPECT_FALSE(ps->isPlaying()) << "nothing before the interval";
        world.frame(0.25f);
        // The effects it picks are the next draws of the random source.
        Random::InitState(42);
        std::set<int> expected;
        // The upper bound is exclusive, which gives indices 0 to 7. The same index may come up
        // twice, so the picks are compared as sets and fewer than three effects may be playing.
        for (unsigned i = 0; i < count; ++i) expected.insert(Random::Range(0, 8));
        std::set<int> playing;
        for (int i = 0; i < 8; ++i)
            if (effects[static_cast<std::size_t>(i)]->isPlaying()) playing.insert(i);
        EXPECT_EQ(playing, expected) << "count " << count;
        // Two quarter seconds make up the interval of 0.5, and the timer must start again from
        // zero.
        EXPECT_FLOAT_EQ(r->t, 0.f);
    }
}

TEST(PrefabSpawner, SharedTemplatesLoadOnceAndEachSpawnerPlacesACopy) {
    testing_support::ScratchContent content;
    content.write("Prefabs/Scenery/Mill",
                  R"({"name": "Mill", "components": [{"type": "NewRotation", "speed": 30}]})");
    content::clearCache();
    // The cache is static, so entries from earlier cases would spoil the count of one below.
    PrefabSpawner::p.clear();
    World world;
    GameObject* section = object("Section");
    std::vector<GameObject*> spawners;
    for (float z : {10.f, 40.f}) {
        GameObject* s = object("Spawn", section->transform(), Vector3(-20.f, 0.f, z));
        s->transform()->setLocalRotation(math::Euler(0.f, 90.f, 0.f));
        s->AddComponent<PrefabSpawner>()->resName = "Scenery/Mill";
        spawners.push_back(s);
    }
    world.frame(kFrame);
    ASSERT_EQ(PrefabSpawner::p.size(), 1u) << "one cache entry for both spawners";
    EXPECT_EQ(PrefabSpawner::p[0].n, "Scenery/Mill");
    std::vector<Transform*> mills;
    // The copies are looked for beside the spawners and not under them; as a child, a copy would
    // vanish when its spawner hides itself.
    for (Transform* t : section->transform()->children())
        if (t->gameObject()->name() == "Mill") mills.push_back(t);
    ASSERT_EQ(mills.size(), 2u);
    // Pairing by index relies on the copies being placed in the order of their spawners.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(near(mills[i]->position(), spawners[i]->transform()->position()));
        EXPECT_FALSE(spawners[i]->activeSelf()) << "the spawner hides itself";
        EXPECT_NE(mills[i]->GetComponent<NewRotation>(), nullptr);
    }
    // Reloaded resources refresh the entry instead of leaving it pointing at a released template.
    content::clearCache();
    GameObject* late = object("Spawn", section->transform(), Vector3(0.f, 0.f, 70.f));
    late->AddComponent<PrefabSpawner>()->resName = "Scenery/Mill";
    world.frame(kFrame);
    EXPECT_EQ(PrefabSpawner::p.size(), 1u);
    // Three spawners and three mills: a spawner is switched off after its work but stays in the
    // section.
    EXPECT_EQ(section->transform()->childCount(), 6);
    PrefabSpawner::p.clear();
}

TEST(Movers, SpaceMoveIsBackAtItsStartEveryNineSeconds) {
    World world;
    GameObject* ship = object("Ship", nullptr, Vector3(1.f, 2.f, 3.f));
    ship->transform()->setRotation(math::Euler(0.f, 90.f, 0.f));  // forward is +x
    ship->AddComponent<SpaceMove>();
    for (int frame = 1; frame <= 72; ++frame) {
        world.frame(0.25f);
        // A frame covers 25 units, so after 35 frames, 8.75 s, the ship has gone 875 along its
        // forward axis without a return.
        if (frame == 35) {
            EXPECT_NEAR(ship->transform()->position().x, 1.f + 35 * 25.f, 1e-2f);
        }
        // Frame 36 completes the 9 s. The ship goes back to x 1 and still makes that frame's step,
        // so it is seen at 26 and not at 1; frame 72 ends the second round in the same way.
        if (frame == 36 || frame == 72) {
            EXPECT_TRUE(near(ship->transform()->position(), Vector3(1.f + 25.f, 2.f, 3.f), 1e-2f)) << frame;
        }
    }
}

TEST(Movers, MoveUpRisesIntoPlaceIn17FramesAndMoveToFinishesOnce) {
    World world;
    GameObject* panel = object("Panel");
    panel->SetActive(false);
    auto* up = panel->AddComponent<MoveUp>();
    panel->SetActive(true);
    // Read before any frame has run, so the panel must drop to its low start as it is enabled and
    // can't flash in its final place.
    EXPECT_TRUE(near(panel->transform()->localPosition(), Vector3(0.f, -900.f, 0.f)));
    int frames = 0;
    // The cap of 100 turns a panel that never arrives into a failed count instead of an endless
    // loop.
    while (up->move && frames < 100) {
        world.frame(kFrame);
        ++frames;
    }
    EXPECT_EQ(frames, 17);
    EXPECT_TRUE(near(panel->transform()->localPosition(), Vector3(0.f)));
    // Enabled again, it comes up again.
    panel->SetActive(false);
    // The climb starts from being enabled, not from being created, so a panel that is shown again
    // must be moving again.
    panel->SetActive(true);
    EXPECT_TRUE(up->move);

    GameObject* gate = object("Gate", nullptr, Vector3(0.f, 0.f, 5.f));
    auto* to = gate->AddComponent<MoveTo>();
    to->b = Vector3(0.f, 3.f, 5.f);
    world.frame(kFrame);
    EXPECT_TRUE(near(gate->transform()->localPosition(), Vector3(0.f, 0.f, 5.f))) << "still until Move()";
    to->Move();
    world.frame(kFrame);
    // One frame must bring the gate part of the way, which sets the first move apart from the
    // instant second one.
    const float first = gate->transform()->localPosition().y;
    EXPECT_GT(first, 0.f);
    EXPECT_LT(first, 3.f);
    for (int i = 0; i < 200 && to->move; ++i) world.frame(kFrame);
    EXPECT_TRUE(near(gate->transform()->localPosition(), Vector3(0.f, 3.f, 5.f)));
    // The gate is taken away from its target first; otherwise the second Move() would have nothing
    // to show.
    gate->transform()->setLocalPosition(Vector3(0.f));
    to->Move();
    world.frame(kFrame);
    EXPECT_TRUE(near(gate->transform()->localPosition(), Vector3(0.f, 3.f, 5.f)))
        << "a second move lands at once";
    EXPECT_FALSE(to->move);
}

TEST(Movers, HalosChaseEachOther) {
    World world;
    GameObject* ring = object("Ring");
    ring->SetActive(false);
    auto* halo = ring->AddComponent<HaloMove>();
    std::vector<MeshRenderer*> lights;
    for (int i = 0; i < 3; ++i) {
        auto* r = object("Halo", ring->transform())->AddComponent<MeshRenderer>();
        // The lights start off, so each "1" read later was switched on by the component.
        r->setEnabled(false);
        lights.push_back(r);
        halo->halos.push_back(r);
    }
    halo->speed = 0.25f;
    halo->stay = 0.75f;
    ring->SetActive(true);
    auto on = [&] {
        // One character per light in ring order, which makes a wrong pattern readable in the
        // failure message.
        std::string s;
        for (MeshRenderer* r : lights) s += r->enabled() ? '1' : '0';
        return s;
    };
    // One switched on per quarter second, each on for three quarters (its first counts).
    const char* expected[] = {"100", "110", "011", "101", "110"};
    // The first light is on in frames 1 and 2 and goes off in frame 3, when its three quarters are
    // used up, just as the third comes on: "011". In frame 4 the round starts again with the first
    // light while the second goes off, giving "101".
    for (const char* e : expected) {
        world.frame(0.25f);
        EXPECT_EQ(on(), e);
    }
}

TEST(Clouds, RingOfFortyWithAClearMiddleAndOneLayerPerProcess) {
    World world;
    Random::InitState(3);
    GameObject* model = object("Cloud");
    // A child is needed to show that the layer is set below the cloud's top object as well.
    object("Puff", model->transform());
    model->SetActive(false);
    GameObject* ring = object("Clouds", nullptr, Vector3(0.f, 0.f, 100.f));
    ring->SetActive(false);
    auto* clouds = ring->AddComponent<CloudScript>();
    clouds->prefCloud = {model};
    ring->SetActive(true);
    ASSERT_EQ(CloudScript::scr.get(), clouds);
    ASSERT_EQ(ring->transform()->childCount(), 40);
    int hidden = 0;
    for (Transform* t : ring->transform()->children()) {
        // Taken relative to the ring's centre, which stands at z 100, because the limits below are
        // distances from that centre.
        const Vector3 p = t->position() - Vector3(0.f, 0.f, 100.f);
        EXPECT_GE(p.y, 5.f);
        EXPECT_LE(p.y, 20.f);
        EXPECT_LE(std::hypot(p.x, p.z), 400.f + 1e-2f);
        // The clear middle is a diamond, not a circle. A cloud at (100, 30) has the sum 130 and is
        // hidden, while one at (90, 90) has 180 and is shown, although it is less than 133 from
        // the centre.
        const bool middle = std::abs(p.x) + std::abs(p.z) <= 400.f / 3.f;
        EXPECT_EQ(t->gameObject()->activeSelf(), !middle);
        hidden += middle;
        const Vector3 s = t->localScale();
        // The width follows the height, so a height of 0.08 to 0.1 gives a width of 0.1 to 0.125.
        EXPECT_NEAR(s.x, 1.25f * s.y, 1e-4f);
        EXPECT_GE(s.y, 0.08f - 1e-5f);
        EXPECT_LE(s.y, 0.1f + 1e-5f);
        EXPECT_EQ(t->gameObject()->layer(), 8);
        EXPECT_EQ(t->GetChild(0)->gameObject()->layer(), 8);
    }
    // Hidden clouds still count among the 40 children, so this makes sure that at least one can be
    // seen.
    EXPECT_LT(hidden, 40);
    const float before = ring->transform()->eulerAngles().y;
    world.frame(0.5f);
    EXPECT_NEAR(ring->transform()->eulerAngles().y - before, 1.f, 1e-3f) << "2 degrees a second";
    // A second layer brought by a later scene switches itself off and spawns nothing.
    GameObject* other = object("Clouds2");
    other->SetActive(false);
    auto* second = other->AddComponent<CloudScript>();
    second->prefCloud = {model};
    // The first layer is still alive, so the handle must keep pointing to it and the newcomer must
    // give way.
    other->SetActive(true);
    EXPECT_FALSE(second->enabled());
    EXPECT_EQ(other->transform()->childCount(), 0);
    EXPECT_EQ(CloudScript::scr.get(), clouds);
    Destroy(ring);
    // Destruction gets a frame to take effect before the handle is read.
    world.frame(kFrame);
    EXPECT_FALSE(CloudScript::scr) << "no handle to a destroyed layer";
}
