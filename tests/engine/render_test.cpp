/*
 * Checks meshes, materials, content loading, renderer lists, cameras, particles and scene settings
 * through their public calls and the values they report, with no image drawn. Tests that need
 * objects open a local World first, build objects with CreateGameObject and AddComponent, and move
 * time on by calling world.frame with steps of 1/60 s. The component lists, the screen size and
 * RenderSettings are reached without going through a World, so they are shared between tests. For
 * that reason the tests that change the screen size or RenderSettings set them at the start and
 * again at the end.
 */
#include "platform/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/draw_data.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "test_support.h"

using namespace platform;

namespace {
// A flat grid of n x n vertices in one sub-mesh.
std::shared_ptr<Mesh> grid(int n, IndexFormat format) {
    auto m = std::make_shared<Mesh>();
    // Set before the vertices, because setVertices refuses a count that the current index format
    // cannot address.
    m->setIndexFormat(format);
    std::vector<Vector3> v;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) v.emplace_back(static_cast<float>(x), 0.f, static_cast<float>(z));
    EXPECT_TRUE(m->setVertices(std::move(v)));
    std::vector<std::uint32_t> t;
    // The loops stop one short of the edge, as n vertices in a row span n - 1 cells. For n = 200
    // that is 199 x 199 cells with six indices each; n = 1 gives no triangles.
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x) {
            // Vertices lie row by row, so b is the vertex one row further in z than a. In a grid
            // of 200 the first cell has a = 0 and b = 200, giving triangles 0, 200, 201 and 0,
            // 201, 1.
            auto a = static_cast<std::uint32_t>(z * n + x), b = a + static_cast<std::uint32_t>(n);
            t.insert(t.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    EXPECT_TRUE(m->SetTriangles(std::move(t), 0));
    return m;
}

// A mesh with two sub-meshes: a triangle on vertices 0..2 and one on 3..5.
std::shared_ptr<Mesh> twoParts() {
    auto m = std::make_shared<Mesh>();
    // Vertices go in before triangles, since SetTriangles refuses indices past the vertices. The
    // second triangle sits five units along x, which lets a test tell the parts apart by position
    // alone.
    m->setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}});
    m->SetTriangles({0, 1, 2}, 0);
    m->SetTriangles({3, 4, 5}, 1);
    return m;
}

Matrix4x4 translation(Vector3 p) {
    return glm::translate(Matrix4x4(1.f), p);
}
}  // namespace

TEST(RenderMesh, CombineMergesPiecesUnderTheirMatrices) {
    auto cube = Mesh::Primitive(PrimitiveType::Cube);
    Mesh merged;
    // In the second matrix the right-hand factor acts first: the cube turns about its own centre
    // and is then moved to x = -2. In the opposite order the turn would swing it round the origin.
    merged.CombineMeshes({{cube, 0, translation({2, 0, 0})},
                          {cube, 0, translation({-2, 0, 0}) * glm::mat4_cast(math::Euler(0, 90, 0))}});
    EXPECT_EQ(merged.subMeshCount(), 1);
    EXPECT_EQ(merged.vertexCount(), 2 * cube->vertexCount());
    EXPECT_EQ(merged.GetTriangles(0).size(), 2 * cube->GetTriangles(0).size());
    // The cube reaches 0.5 from its centre, so the pieces cover x from -2.5 to -1.5 and from 1.5
    // to 2.5. A quarter turn leaves the cube's box unchanged.
    EXPECT_TRUE(math::Equal(merged.bounds().min(), Vector3(-2.5f, -0.5f, -0.5f)));
    EXPECT_TRUE(math::Equal(merged.bounds().max(), Vector3(2.5f, 0.5f, 0.5f)));
    // Normals turn with their piece: the rotated cube's +x face now faces -z.
    const auto& n = merged.normals();
    // An assertion rather than an expectation, because the loop below indexes n up to twice the
    // cube's vertex count.
    ASSERT_EQ(n.size(), static_cast<std::size_t>(merged.vertexCount()));
    // Pieces are laid one after the other in list order, so vertex i of the second cube is found
    // at second + i in the merged mesh.
    const std::size_t second = static_cast<std::size_t>(cube->vertexCount());
    for (std::size_t i = 0; i < second; ++i) {
        if (!math::Equal(cube->normals()[i], Vector3(1, 0, 0))) continue;
        EXPECT_TRUE(math::Equal(n[i], Vector3(1, 0, 0)));
        EXPECT_TRUE(math::Equal(n[second + i], Vector3(0, 0, -1)));
    }
}

TEST(RenderMesh, CombineKeepsOneSubMeshPerPieceAndTakesOnlyTheAskedSubMesh) {
    auto parts = twoParts();
    // Must exist before the combine call whose messages it has to catch.
    testing_support::LogCapture log;
    Mesh m;
    // The parts are asked for in swapped order, 1 then 0, so the result shows that sub-meshes
    // follow the list and not the source mesh. The third piece names a sub-mesh the source lacks
    // and the fourth has no mesh at all.
    m.CombineMeshes({{parts, 1, Matrix4x4(1.f)},
                     {parts, 0, translation({0, 10, 0})},
                     {parts, 7, Matrix4x4(1.f)},
                     {nullptr, 0, Matrix4x4(1.f)}},
                    /*mergeSubMeshes=*/false);
    EXPECT_EQ(m.subMeshCount(), 2) << "the two bad pieces are skipped";
    // Three vertices from each good piece make 6; copying the whole source for both would make 12.
    EXPECT_EQ(m.vertexCount(), 6) << "each piece brings only the vertices its sub-mesh uses";
    EXPECT_TRUE(log.contains("asks for sub-mesh 7"));
    EXPECT_TRUE(log.contains("has no mesh"));
    // Sub-mesh 0 of the result is the right-hand triangle, sub-mesh 1 the lifted left one.
    for (std::uint32_t i : m.GetTriangles(0)) EXPECT_GE(m.vertices()[i].x, 5.f);
    for (std::uint32_t i : m.GetTriangles(1)) EXPECT_GE(m.vertices()[i].y, 10.f);

    // Merging per material and then keeping each merge as its own sub-mesh.
    Mesh a, b, final;
    // Both intermediate meshes use 32-bit indices while final keeps its default, so the format
    // check below shows that the target does not inherit the width of its sources.
    a.setIndexFormat(IndexFormat::UInt32);
    a.CombineMeshes({{parts, 0, Matrix4x4(1.f)}, {Mesh::Primitive(PrimitiveType::Cube), 0, Matrix4x4(1.f)}});
    b.setIndexFormat(IndexFormat::UInt32);
    b.CombineMeshes({{parts, 1, Matrix4x4(1.f)}});
    // Pieces hold shared pointers, so the merged meshes are copied to the heap before they can
    // serve as sources.
    auto pa = std::make_shared<Mesh>(a), pb = std::make_shared<Mesh>(b);
    final.CombineMeshes({{pa, 0, Matrix4x4(1.f)}, {pb, 0, Matrix4x4(1.f)}}, false, false);
    EXPECT_EQ(final.subMeshCount(), 2);
    EXPECT_EQ(final.indexFormat(), IndexFormat::UInt16);
    // 3 indices come from the triangle and 36 from the cube: six faces of two triangles with three
    // indices each.
    EXPECT_EQ(final.GetTriangles(0).size(), 3u + 36u);
    EXPECT_EQ(final.GetTriangles(1).size(), 3u);
}

TEST(RenderMesh, SixteenBitMeshesSwitchToThirtyTwoBitsWhenCombinedPastTheirLimit) {
    auto big = grid(200, IndexFormat::UInt32);  // 40000 vertices
    testing_support::LogCapture log;
    Mesh m;
    // The switch proves nothing unless the mesh starts out with 16-bit indices.
    ASSERT_EQ(m.indexFormat(), IndexFormat::UInt16);
    // One grid of 40000 vertices fits 16 bits, two together do not, so the format has to change
    // during the combine.
    m.CombineMeshes({{big, 0, Matrix4x4(1.f)}, {big, 0, translation({0, 1, 0})}});
    EXPECT_EQ(m.vertexCount(), 80000);
    EXPECT_EQ(m.indexFormat(), IndexFormat::UInt32);
    EXPECT_TRUE(log.contains("switched to 32-bit indices"));
    const auto& t = m.GetTriangles(0);
    // The far corner of the second grid is vertex 40000 + 39999 = 79999. Cut to 16 bits it would
    // read 79999 - 65536 = 14463, which is a valid vertex and would go unnoticed without this
    // check.
    EXPECT_EQ(*std::max_element(t.begin(), t.end()), 79999u) << "indices past 65535 are intact";

    Mesh small;
    // The source has 32-bit indices, yet the choice rests on the result's vertex count.
    small.CombineMeshes({{big, 0, Matrix4x4(1.f)}});
    EXPECT_EQ(small.indexFormat(), IndexFormat::UInt16) << "40000 vertices still fit 16 bits";

    // Direct edits refuse what 16 bits cannot hold, instead of wrapping.
    Mesh direct;
    // A refused call leaves the mesh as it was, still with no vertices, which is also why the
    // SetTriangles call on it further down must fail.
    EXPECT_FALSE(direct.setVertices(std::vector<Vector3>(70000, Vector3(0.f))));
    EXPECT_EQ(direct.vertexCount(), 0);
    // m holds 80000 vertices by now, so it cannot go back to the narrow format.
    EXPECT_FALSE(m.setIndexFormat(IndexFormat::UInt16));
    EXPECT_FALSE(direct.SetTriangles({0, 1, 2}, 0)) << "indices past the vertices are refused";
}

TEST(RenderMaterial, InstanceCopiesBelongToOneRenderer) {
    World world;
    auto shared = std::make_shared<Material>("Red");
    shared->color = {1, 0, 0, 1};
    GameObject* g1 = CreateGameObject("One");
    auto* r1 = g1->AddComponent<MeshRenderer>();
    auto* r2 = CreateGameObject("Two")->AddComponent<MeshRenderer>();
    r1->setSharedMaterial(shared);
    r2->setSharedMaterial(shared);

    // The first call to material() copies the shared asset and puts the copy in this renderer's
    // slot, so from here on sharedMaterial() on r1 returns the copy too.
    auto own = r1->material();
    // Stops the test here if no copy was made, as the colour written next would then land in the
    // shared asset.
    ASSERT_NE(own, shared);
    EXPECT_EQ(own->color, shared->color);
    own->color = {0, 1, 0, 1};
    EXPECT_EQ(shared->color, (Color{1, 0, 0, 1})) << "the shared asset is untouched";
    EXPECT_EQ(r2->sharedMaterial(), shared);
    EXPECT_EQ(r1->material(), own) << "later calls return the same copy";

    // A copy of the object shares the instance until it asks for its own.
    GameObject* copy = Instantiate(g1);
    // The cloned renderer points at the material r1 owns. Ownership goes with the renderer, not
    // the material, so material() on the clone has to copy again while r1 keeps its own.
    auto* rc = copy->GetComponent<MeshRenderer>();
    EXPECT_EQ(rc->sharedMaterial(), own);
    EXPECT_NE(rc->material(), own);
    EXPECT_EQ(r1->material(), own);

    // Assigning through setMaterial stores the given asset itself and drops the earlier copy; a
    // new copy is made at the next material() call.
    r1->setMaterial(shared);
    EXPECT_EQ(r1->sharedMaterial(), shared);
    EXPECT_NE(r1->material(), shared) << "asking again makes a fresh copy";

    // With no material assigned, material() must still return a usable white one instead of null.
    auto* bare = CreateGameObject("Bare")->AddComponent<MeshRenderer>();
    ASSERT_NE(bare->material(), nullptr);
    EXPECT_EQ(bare->material()->color, Color::white());
}

TEST(RenderContent, RenderersAndMaterialsLoadFromContent) {
    testing_support::ScratchContent content;
    content.write("Materials/Gate", R"({"color": "#00ff00", "shader": "Unlit", "enableInstancing": true})");
    // The key is spelled in a way the loader does not accept. Loading has to fail on it instead of
    // ignoring it and leaving the default colour.
    content.write("Materials/Bad", R"({"colour": [1, 0, 0]})");
    content.write("Prefabs/Gate", R"({"name": "Gate", "components": [
        {"type": "MeshRenderer", "primitive": "Cube", "materials": ["Materials/Gate", "Materials/Gate"]},
        {"type": "TextMesh", "text": "+10", "anchor": "MiddleCenter", "color": [1, 1, 1]},
        {"type": "ParticleSystem", "playOnAwake": false, "bursts": [{"time": 0, "count": 12}]}]})");
    // This prefab has no mistake of its own; the error must travel up from the material it refers
    // to.
    content.write("Prefabs/Broken",
                  R"({"components": [{"type": "MeshRenderer", "materials": ["Materials/Bad"]}]})");
    World world;
    // Load hands back a const template, and the components are examined on a live copy made by
    // Instantiate.
    const GameObject* t = resources::Load("Prefabs/Gate");
    ASSERT_NE(t, nullptr);
    GameObject* gate = Instantiate(t);
    auto* r = gate->GetComponent<MeshRenderer>();
    ASSERT_EQ(r->sharedMaterials.size(), 2u);
    EXPECT_EQ(r->sharedMaterials[0], r->sharedMaterials[1]) << "one asset, loaded once";
    EXPECT_EQ(r->sharedMaterials[0]->name, "Gate");
    EXPECT_EQ(r->sharedMaterials[0]->shader, ShaderKind::Unlit);
    EXPECT_TRUE(r->sharedMaterials[0]->enableInstancing);
    EXPECT_EQ(r->mesh(), Mesh::Primitive(PrimitiveType::Cube));
    EXPECT_EQ(gate->GetComponent<TextMesh>()->text, "+10");
    ASSERT_EQ(gate->GetComponent<ParticleSystem>()->bursts.size(), 1u);
    EXPECT_EQ(gate->GetComponent<ParticleSystem>()->bursts[0].count, 12);

    std::string error;
    EXPECT_EQ(resources::Load("Prefabs/Broken", &error), nullptr);
    // The message has to name the file at fault, the material and not the prefab, together with
    // the path of the key inside it.
    EXPECT_NE(error.find("Bad.json at /colour"), std::string::npos) << error;
}

TEST(RenderRegistry, ListsOnlyLiveComponents) {
    World world;
    GameObject* g = CreateGameObject("Thing");
    auto* r = g->AddComponent<MeshRenderer>();
    auto* l = g->AddComponent<Light>();
    // Compares plain addresses, so one lambda serves lists with different element types.
    auto count = [](const auto& list, const void* p) { return std::count(list.begin(), list.end(), p); };
    EXPECT_EQ(count(rendering::renderers(), r), 1);
    EXPECT_EQ(count(rendering::lights(), l), 1);
    r->setEnabled(false);
    EXPECT_EQ(count(rendering::renderers(), r), 0);
    r->setEnabled(true);
    g->SetActive(false);
    EXPECT_EQ(count(rendering::renderers(), r), 0);
    EXPECT_EQ(count(rendering::lights(), l), 0);
    g->SetActive(true);
    EXPECT_EQ(count(rendering::renderers(), r), 1);
    Destroy(g);
    // The lists are checked after a frame has run, which gives the destruction requested by
    // Destroy time to take effect.
    world.frame(1.f / 60.f);
    EXPECT_TRUE(rendering::renderers().empty());
    EXPECT_TRUE(rendering::lights().empty());
}

// Members of a crowd come and go in any order: after every change the list holds each live
// renderer once and nothing else, whichever place the one that left had.
TEST(RenderRegistry, KeepsEveryLiveRendererOnceWhateverLeaves) {
    World world;
    std::vector<GameObject*> things;
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 6; ++i) {
        things.push_back(CreateGameObject("Thing"));
        renderers.push_back(things.back()->AddComponent<MeshRenderer>());
    }
    // Captures the renderers vector by reference, so it sees the later erase. The expected state
    // is worked out from the components themselves after each step, not written into the table.
    auto expectLive = [&](const char* step) {
        SCOPED_TRACE(step);
        const auto& list = rendering::renderers();
        std::size_t live = 0;
        for (MeshRenderer* r : renderers) {
            // A renderer counts as live when its own switch and its object's activity are both on;
            // either one alone is not enough.
            const bool on = r->enabled() && r->gameObject()->activeInHierarchy();
            live += on ? 1u : 0u;
            EXPECT_EQ(std::count(list.begin(), list.end(), r), on ? 1 : 0);
        }
        // With the live ones found once and the rest not at all, an equal size rules out entries
        // that belong to none of these renderers.
        EXPECT_EQ(list.size(), live);
    };
    expectLive("all made");
    const struct {
        const char* step;
        // Both ends are included: 1, 4 switches four renderers.
        std::size_t first, last;  // the renderers it switches
        bool on;
        bool object;  // the objects' activity rather than the renderers' own switch
    } steps[] = {
        {"the first leaves", 0, 0, false, false},    {"the last leaves", 5, 5, false, false},
        {"a middle one leaves", 2, 2, false, true},  {"it leaves again", 2, 2, false, false},
        {"the first comes back", 0, 0, true, false}, {"a middle one comes back", 2, 2, true, true},
        {"it comes back again", 2, 2, true, true},   {"the new last leaves", 0, 0, false, true},
        {"the rest leave", 1, 4, false, false},      {"they come back", 1, 5, true, false},
    };
    // The two switches add up over the rows. Renderer 2 loses its object's activity in the third
    // row and its own switch in the fourth, so reactivating the object does not list it; the last
    // row does, by enabling 1 to 5. Renderer 0 is then still out, because its object is inactive.
    for (const auto& s : steps) {
        for (std::size_t i = s.first; i <= s.last; ++i) {
            if (s.object)
                things[i]->SetActive(s.on);
            else
                renderers[i]->setEnabled(s.on);
        }
        expectLive(s.step);
    }
    Destroy(things[3]);
    world.frame(1.f / 60.f);
    // The renderer went away with its object, so its pointer must leave the vector before
    // expectLive would read through it.
    renderers.erase(renderers.begin() + 3);
    expectLive("one destroyed");
}

// More renderers than the list's index first has room for, leaving and coming back in a scattered
// order: the list holds exactly the live ones after each round.
TEST(RenderRegistry, ThousandsComeAndGoInAnyOrder) {
    World world;
    constexpr std::size_t kCount = 1500;
    std::vector<MeshRenderer*> renderers;
    for (std::size_t i = 0; i < kCount; ++i)
        renderers.push_back(CreateGameObject("Member")->AddComponent<MeshRenderer>());
    // Both sides are sorted by address because the order of the list is not part of what is
    // checked. A missing, extra or doubled entry still makes the vectors differ. Looking at
    // enabled() alone is enough, as no object here is deactivated.
    auto expectExactlyLive = [&](int round) {
        SCOPED_TRACE(round);
        std::vector<const Renderer*> listed(rendering::renderers().begin(), rendering::renderers().end());
        std::vector<const Renderer*> live;
        for (MeshRenderer* r : renderers)
            if (r->enabled()) live.push_back(r);
        std::sort(listed.begin(), listed.end());
        std::sort(live.begin(), live.end());
        EXPECT_EQ(listed, live);
    };
    expectExactlyLive(0);
    int round = 0;
    // Strides prime to the count scatter the order in which they leave and come back.
    for (std::size_t stride : {7u, 11u, 13u}) {
        // Flips 1000 of the 1500 renderers. As the stride shares no factor with 1500, no index
        // repeats within a round: stride 7 runs 0, 7, 14 up to 1498 and then goes on at 5. The
        // first round just disables; later ones start from the mixture left behind.
        for (std::size_t k = 0, i = 0; k < kCount * 2 / 3; ++k, i = (i + stride) % kCount)
            renderers[i]->setEnabled(!renderers[i]->enabled());
        expectExactlyLive(++round);
    }
}

TEST(RenderCamera, ProjectsWithTheScreenShape) {
    World world;
    screen::setSize(720, 1280);
    GameObject* other = CreateGameObject("Other camera");
    // This camera is created first but has the greater depth, so a list kept in creation order
    // would put it in front and fail the check.
    other->AddComponent<Camera>()->depth = 5;
    GameObject* g = CreateGameObject("Main Camera");
    g->setTag("MainCamera");
    auto* cam = g->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    EXPECT_EQ(rendering::cameras().front(), cam) << "sorted by depth";
    EXPECT_FLOAT_EQ(cam->aspect(), 720.f / 1280.f);

    // Looking along +z: ahead is the screen centre, +x is to the right, +y up.
    Vector3 centre = cam->WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(centre.x, 360.f, 1e-3f);
    EXPECT_NEAR(centre.y, 640.f, 1e-3f);
    // The z of a screen point is the distance ahead of the camera in world units, which
    // ScreenToWorldPoint needs to find the way back.
    EXPECT_NEAR(centre.z, 10.f, 1e-4f);
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 10}).x, 360.f);
    EXPECT_GT(cam->WorldToScreenPoint({0, 1, 10}).y, 640.f);
    // The top edge of the view at 10 m is tan(30 deg) * 10 up.
    EXPECT_NEAR(cam->WorldToScreenPoint({0, std::tan(30.f * math::Deg2Rad) * 10.f, 10}).y, 1280.f, 0.05f);

    // Moves and tilts the camera so that the round trip depends on its full transform, not just on
    // the projection.
    g->transform()->SetPositionAndRotation({3, 4, -5}, math::Euler(20, 30, 0));
    for (Vector3 p : {Vector3(1, 2, 3), Vector3(-4, 0, 8), Vector3(3, 10, 20)}) {
        Vector3 s = cam->WorldToScreenPoint(p);
        EXPECT_TRUE(math::Equal(cam->ScreenToWorldPoint(s), p) ||
                    math::Distance(cam->ScreenToWorldPoint(s), p) < 1e-3f);
    }
    screen::setSize(1280, 720);
    // The aspect follows the new screen size without any call on the camera.
    EXPECT_FLOAT_EQ(cam->aspect(), 1280.f / 720.f);
    screen::setSize(720, 1280);
}

TEST(RenderParticles, BurstsAndEmissionGiveTheExpectedCounts) {
    struct Case {
        const char* what;
        std::vector<ParticleBurst> bursts;
        float rate, duration;
        bool looping;
        int maxParticles;
        float seconds;
        int expected;
    };
    // Expected counts follow from time. Ten particles at 0, 0.1 and 0.2 s make 30; a rate of 10
    // over 1.01 s makes 10; a one-second loop run for 2.5 s starts at 0, 1 and 2 s, so 3 x 5 = 15,
    // or 5 without looping.
    const Case cases[] = {
        {"one burst at the start", {{0.f, 30, 1, 0.01f}}, 0.f, 5.f, true, 1000, 1.f / 60.f, 30},
        {"a burst repeated three times", {{0.f, 10, 3, 0.1f}}, 0.f, 5.f, true, 1000, 0.5f, 30},
        {"a burst later in the cycle waits for its time", {{0.5f, 7, 1, 0.f}}, 0.f, 5.f, true, 1000, 0.4f, 0},
        {"a steady rate", {}, 10.f, 5.f, true, 1000, 1.01f, 10},
        {"bursts again each loop", {{0.f, 5, 1, 0.f}}, 0.f, 1.f, true, 1000, 2.5f, 15},
        {"a single shot does not loop", {{0.f, 5, 1, 0.f}}, 0.f, 1.f, false, 1000, 2.5f, 5},
        {"never more than the maximum", {{0.f, 50, 1, 0.f}}, 0.f, 5.f, true, 20, 0.1f, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        GameObject* g = CreateGameObject("Effect");
        // Kept inactive while the fields are filled in, otherwise the effect would start playing
        // with its default settings as soon as it is added.
        g->SetActive(false);
        auto* ps = g->AddComponent<ParticleSystem>();
        ps->bursts = c.bursts;
        ps->rateOverTime = c.rate;
        ps->duration = c.duration;
        ps->looping = c.looping;
        ps->maxParticles = c.maxParticles;
        // Far longer than the longest case of 2.5 s, so no particle dies and the count equals the
        // number born.
        ps->startLifetime = 100.f;
        g->SetActive(true);  // plays on awake
        EXPECT_TRUE(ps->isPlaying());
        // Rounds up to whole frames: 1.01 s is 60.6 and runs 61. The small amount taken off keeps
        // a product that lands just above a whole number from costing an extra frame.
        const int frames = static_cast<int>(std::ceil(c.seconds * 60.f - 1e-3f));
        for (int i = 0; i < frames; ++i) world.frame(1.f / 60.f);
        EXPECT_EQ(ps->particleCount(), c.expected);
    }
}

TEST(RenderParticles, PlayStopClearAndMotion) {
    World world;
    GameObject* g = CreateGameObject("Effect");
    g->transform()->setRotation(math::Euler(0, 90, 0));  // forward is +x
    auto* ps = g->AddComponent<ParticleSystem>();
    EXPECT_TRUE(ps->isPlaying());
    // The component began playing when it was added to an active object, so it is stopped and
    // emptied before its settings change.
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(ps->isPlaying());
    ps->playOnAwake = false;
    ps->rateOverTime = 0.f;
    ps->bursts = {{0.f, 4, 1, 0.f}};
    ps->startLifetime = 1.f;
    ps->startSpeed = 6.f;
    // Zero angle and radius send the particles from one point straight along forward, which makes
    // their position exact.
    ps->angle = 0.f;
    ps->radius = 0.f;
    ps->simulationSpace = ParticleSystemSimulationSpace::World;
    auto* child = CreateGameObject("Sparks", g->transform())->AddComponent<ParticleSystem>();
    child->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);

    ps->Play();
    EXPECT_TRUE(child->isPlaying()) << "Play reaches the effects below";
    world.frame(1.f / 60.f);  // born at the end of this frame's step
    // Half a second at speed 6 covers 3 units, and with a lifetime of 1 s all four particles are
    // still alive.
    for (int i = 0; i < 30; ++i) world.frame(1.f / 60.f);
    ASSERT_EQ(ps->particleCount(), 4);
    for (const Particle& p : ps->particles()) {
        // Particle positions are in the simulation space, so they are converted before being
        // compared with world values.
        Vector3 w = Vector3(ps->simulationToWorld() * Vector4(p.position, 1.f));
        EXPECT_NEAR(w.x, 6.f * 30.f / 60.f, 1e-3f);  // flew along the effect's forward
        EXPECT_NEAR(w.z, 0.f, 1e-3f);
    }

    ps->Stop(false);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying()) << "stopped effects play out their particles";
    // The particles have lived 0.5 s; 40 more frames bring them to about 1.17 s, past their
    // lifetime of 1 s.
    for (int i = 0; i < 40; ++i) world.frame(1.f / 60.f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());

    ps->Play(false);
    // Emit adds its particles at once, without waiting for a frame.
    ps->Emit(3);
    EXPECT_EQ(ps->particleCount(), 3);
    ps->Clear(false);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying());
    world.frame(1.f / 60.f);
    // No frame ran between Play and Clear, so the burst at time 0 was still due. The count is 4
    // and not 7 because the three emitted ones were cleared.
    EXPECT_EQ(ps->particleCount(), 4) << "the burst still fires after a clear";
    g->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0) << "a hidden effect leaves nothing behind";
    ParticleSystemRenderer* r = ps->renderer();
    EXPECT_NE(r, nullptr);
    EXPECT_EQ(r, g->GetComponent<ParticleSystemRenderer>()) << "one renderer, added on first use";
    EXPECT_EQ(ps->renderer(), r);
}

TEST(RenderSettingsTest, SceneEnvironmentAppliesWhenItGoesLive) {
    World world;
    // The settings are static, so fog left on by other code would break the check that it is off
    // before activation.
    platform::resetRenderSettings();
    GameObject* g = CreateGameObject("Environment");
    // The environment is filled in while inactive; its values reach RenderSettings when the object
    // is activated, not when the fields are written.
    g->SetActive(false);
    auto* env = g->AddComponent<RenderEnvironment>();
    env->fog = true;
    env->fogColor = {0.2f, 0.3f, 0.4f, 1.f};
    env->ambientLight = {0.5f, 0.5f, 0.5f, 1.f};
    EXPECT_FALSE(RenderSettings::fog);
    g->SetActive(true);
    EXPECT_TRUE(RenderSettings::fog);
    EXPECT_EQ(RenderSettings::fogColor, env->fogColor);
    EXPECT_EQ(RenderSettings::ambientMode, AmbientMode::Flat);
    // Clears the fog and ambient values so that they do not carry over into whatever runs next in
    // the process.
    platform::resetRenderSettings();
}
