// The mesh combiner, the instancing switch, an island's sky, the test stripper and the renamer.
#include "scenery/render_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/setup.h"
#include "engine/world.h"
#include "meta/map_script.h"
#include "platform/render.h"
#include "scenery/mesh_combiner.h"
#include "test_support.h"

using namespace platform;

namespace {
// Drives the mesh merge and four small scene helpers through short-lived worlds and checks what
// they leave on renderers, materials, render settings and names. An object is mostly built
// inactive, given its component, fields and children, and then activated, so that the component
// wakes with its set-up complete; a frame follows where the work may need one. Some of the state
// is global: the graphics switches, RenderSettings and the MapScript statics outlive a world, so
// the cases that change them put them back at the end.
constexpr float kFrame = 1.f / 60.f;

// Materials are compared by pointer in these cases, so two calls with the same name still give two
// different materials.
std::shared_ptr<Material> material(const std::string& name) {
    return std::make_shared<Material>(name);
}

// The place is local to the parent. An empty material list leaves the piece without a
// MeshRenderer, which is how a case makes a piece the merge has to pass over.
GameObject* piece(const std::string& name, Transform* parent, std::shared_ptr<Mesh> mesh,
                  std::vector<std::shared_ptr<Material>> mats, Vector3 at) {
    GameObject* g = CreateGameObject(name, parent);
    g->transform()->setLocalPosition(at);
    g->AddComponent<MeshFilter>()->setSharedMesh(std::move(mesh));
    if (!mats.empty()) g->AddComponent<MeshRenderer>()->setMaterials(std::move(mats));
    return g;
}

// A mesh with two sub-meshes: a triangle on vertices 0..2 and one on 3..5.
std::shared_ptr<Mesh> twoParts() {
    auto m = std::make_shared<Mesh>();
    // The triangles share no vertices, so the merge can give each one to a different material
    // without splitting a corner.
    m->setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}});
    m->SetTriangles({0, 1, 2}, 0);
    m->SetTriangles({3, 4, 5}, 1);
    return m;
}
}  // namespace

TEST(MeshCombiner, OneSubMeshPerMaterialInFirstSeenOrderAndTheSourcesHidden) {
    World world;
    testing_support::LogCapture log;
    auto a = material("A"), b = material("B"), c = material("C");
    auto cube = Mesh::Primitive(PrimitiveType::Cube);
    GameObject* section = CreateGameObject("Decor");
    section->SetActive(false);
    auto* holder = section->AddComponent<MeshFilter>();
    // Here the section brings its own renderer and the merge has to use it; the next case leaves
    // it out.
    section->AddComponent<MeshRenderer>();
    section->AddComponent<MeshCombiner>()->myMeshFilter = holder;
    GameObject* c1 = piece("Cube1", section->transform(), cube, {a}, {10, 0, 0});
    GameObject* c2 = piece("Cube2", section->transform(), cube, {a}, {-10, 0, 0});
    // Its first sub-mesh uses the cubes' material and its second brings a new one, so one piece
    // has to be split over two merged sub-meshes.
    GameObject* two = piece("Sphere", section->transform(), twoParts(), {a, b}, {0, 0, 20});
    piece("Lonely", section->transform(), cube, {}, {0, 50, 0});                   // no renderer
    piece("Off", section->transform(), cube, {c}, {0, -50, 0})->SetActive(false);  // inactive
    section->SetActive(true);
    world.frame(kFrame);

    const std::shared_ptr<Mesh> merged = holder->sharedMesh();
    ASSERT_NE(merged, nullptr);
    auto* out = section->GetComponent<MeshRenderer>();
    // A is seen first on Cube1 and B later on Sphere's second slot. The order matters because
    // sub-mesh i is drawn with material i.
    EXPECT_EQ(out->sharedMaterials, (std::vector<std::shared_ptr<Material>>{a, b})) << "C is inactive";
    ASSERT_EQ(merged->subMeshCount(), 2);
    EXPECT_EQ(merged->indexFormat(), IndexFormat::UInt16);
    // Sub-mesh 0: both cubes and the first part; sub-mesh 1: the second part.
    EXPECT_EQ(merged->vertexCount(), 2 * cube->vertexCount() + 6);
    // Three index entries are the one triangle of Sphere's first part, added to those of the two
    // cubes that share its material.
    EXPECT_EQ(merged->GetTriangles(0).size(), 2 * cube->GetTriangles(0).size() + 3);
    EXPECT_EQ(merged->GetTriangles(1).size(), 3u);
    // World coordinates: nothing of "Lonely" (y 50) or "Off" (y -50) is in it.
    EXPECT_TRUE(math::Equal(merged->bounds().min(), Vector3(-10.5f, -0.5f, -0.5f)));
    // The cubes give the x extent, 10 + 0.5. The triangles give the rest: their top corners are at
    // y 1, and their piece stands at z 20.
    EXPECT_TRUE(math::Equal(merged->bounds().max(), Vector3(10.5f, 1.f, 20.f)));
    EXPECT_TRUE(log.contains("Final mesh has 2 materials."));
    EXPECT_TRUE(log.contains("Lonely has no MeshRenderer"));
    // A source left enabled would be drawn twice, once by itself and once in the merge. The
    // section's own renderer must stay on, since it draws the result.
    for (GameObject* g : {c1, c2, two})
        EXPECT_FALSE(g->GetComponent<MeshRenderer>()->enabled()) << g->name() << " is drawn by the merge now";
    EXPECT_TRUE(out->enabled());
}

TEST(MeshCombiner, MergesIntoAHolderAwayFromTheOrigin) {
    World world;
    GameObject* section = CreateGameObject("Decor");
    // The cube stands at world (3, 0, 100), but the mesh has to store (3, 0, 0), because the
    // holder's transform adds the 100 when it is drawn. World coordinates in the mesh would show
    // the cube at z 200.
    section->transform()->setPosition({0, 0, 100});
    section->SetActive(false);
    auto* holder = section->AddComponent<MeshFilter>();
    section->AddComponent<MeshCombiner>()->myMeshFilter = holder;
    piece("Cube", section->transform(), Mesh::Primitive(PrimitiveType::Cube), {material("A")}, {3, 0, 0});
    section->SetActive(true);
    world.frame(kFrame);
    ASSERT_NE(section->GetComponent<MeshRenderer>(), nullptr) << "a renderer is added to draw the merge";
    // Drawn through the holder, so the cube stays where it stood.
    EXPECT_TRUE(math::Equal(holder->sharedMesh()->bounds().center, Vector3(3, 0, 0)));
}

TEST(MeshCombiner, MergesNothingWhenNoFrameIsDrawn) {
    World world;
    // Switched off before the section wakes and back on after the frame, so the merge can't find
    // it on at either moment.
    graphics::setFramesDrawn(false);
    GameObject* section = CreateGameObject("Decor");
    section->SetActive(false);
    auto* holder = section->AddComponent<MeshFilter>();
    section->AddComponent<MeshCombiner>()->myMeshFilter = holder;
    GameObject* cube =
        piece("Cube", section->transform(), Mesh::Primitive(PrimitiveType::Cube), {material("A")}, {3, 0, 0});
    section->SetActive(true);
    world.frame(kFrame);
    // The switch is global, so it is restored before the checks; a failing check then can't leave
    // later cases without merges.
    graphics::setFramesDrawn(true);
    EXPECT_EQ(holder->sharedMesh(), nullptr);
    EXPECT_TRUE(cube->GetComponent<MeshRenderer>()->enabled()) << "the piece is left as it was";
}

TEST(MeshCombiner, PiecesWhoseMaterialsInstanceStayAsTheyAre) {
    World world;
    auto shared = material("Shared"), single = material("Single");
    // Set before the section is activated, because the merge decides by this flag which pieces to
    // leave alone.
    shared->enableInstancing = true;
    GameObject* section = CreateGameObject("Decor");
    section->SetActive(false);
    auto* holder = section->AddComponent<MeshFilter>();
    section->AddComponent<MeshCombiner>()->myMeshFilter = holder;
    auto cube = Mesh::Primitive(PrimitiveType::Cube);
    GameObject* a = piece("A", section->transform(), cube, {shared}, {3, 0, 0});
    GameObject* b = piece("B", section->transform(), cube, {shared}, {-3, 0, 0});
    section->SetActive(true);
    world.frame(kFrame);
    EXPECT_EQ(holder->sharedMesh(), nullptr) << "instanced pieces are drawn together already";
    for (GameObject* g : {a, b}) EXPECT_TRUE(g->GetComponent<MeshRenderer>()->enabled()) << g->name();

    // Mixed: only the piece drawn on its own joins the merge.
    GameObject* c = piece("C", section->transform(), cube, {single}, {0, 0, 9});
    // The section woke before C was added, so the merge is started by hand for the new piece.
    section->GetComponent<MeshCombiner>()->AdvancedMerge();
    ASSERT_NE(holder->sharedMesh(), nullptr);
    // One cube's worth of vertices proves that A and B were left out; merging all three pieces
    // would give three times as many.
    EXPECT_EQ(holder->sharedMesh()->vertexCount(), cube->vertexCount());
    EXPECT_FALSE(c->GetComponent<MeshRenderer>()->enabled());
    EXPECT_TRUE(a->GetComponent<MeshRenderer>()->enabled());
}

TEST(MaterialGPU, InstancingFollowsTheDevice) {
    for (bool device : {true, false}) {
        World world;
        graphics::setSupportsInstancing(device);
        auto a = material("A"), b = material("B");
        // B starts with the opposite of what the device supports, so the check below can't pass if
        // the component does nothing. It covers switching on as well as switching off.
        b->enableInstancing = !device;
        GameObject* g = CreateGameObject("Instancing");
        g->SetActive(false);
        // The empty entry must be stepped over without stopping the work on the others.
        g->AddComponent<MaterialGPU>()->m = {a, b, nullptr};
        g->SetActive(true);
        EXPECT_EQ(a->enableInstancing, device);
        EXPECT_EQ(b->enableInstancing, device);
    }
    graphics::setSupportsInstancing(true);
}

TEST(SkyboxScript, AnIslandsLevelGetsItsSkyAndFogNormalLevelsKeepTheirOwn) {
    auto sky = material("IslandSky"), own = material("OwnSky");
    // The sky changes when an island level is active and its name is found in the map list; the
    // first and third cases each miss one of the two conditions.
    struct Case {
        bool levelActiv;
        const char* current;
        bool changed;
    } cases[] = {{false, "Pirate", false}, {true, "Pirate", true}, {true, "Nobody", false}};
    for (const Case& c : cases) {
        World world;
        // The case before may have switched fog on, so each one starts from reset settings and
        // then puts its own sky in place.
        platform::resetRenderSettings();
        RenderSettings::skybox = own;
        GameObject* mapObject = CreateGameObject("Map");
        auto* map = mapObject->AddComponent<MapScript>();
        MapScript::scr = map;
        // A different island comes first, so taking the first entry instead of looking up the name
        // would give the wrong sky.
        map->map.push_back({"Ninja", 0, material("Other"), false, Color::black(), {}, {}});
        map->map.push_back({"Pirate", 0, sky, true, Color(1.f, 0.5f, 0.f), {}, {}});
        MapScript::levelActiv = c.levelActiv;
        // The current map carries the sky and fog even when its name is "Nobody". That case must
        // still change nothing, which shows that the entry has to be found in the list by name.
        MapScript::currentMap = MapScript::Map{c.current, 0, sky, true, Color(1.f, 0.5f, 0.f), {}, {}};
        CreateGameObject("Sky")->AddComponent<SkyboxScript>();
        world.frame(kFrame);
        EXPECT_EQ(RenderSettings::skybox, c.changed ? sky : own) << c.current;
        EXPECT_EQ(RenderSettings::fog, c.changed);
        if (c.changed) {
            EXPECT_EQ(RenderSettings::fogColor, Color(1.f, 0.5f, 0.f));
        }
    }
    // These statics would otherwise carry the island and a handle to this case's map object into
    // later cases.
    MapScript::levelActiv = false;
    MapScript::scr.reset();
    MapScript::currentMap.reset();
    platform::resetRenderSettings();
}

TEST(LagTest, StripsItsObjectsOnlyWhenTesting) {
    for (bool test : {false, true}) {
        World world;
        GameObject* heavy = CreateGameObject("Heavy");
        GameObject* also = CreateGameObject("AlsoHeavy");
        GameObject* g = CreateGameObject("LagTest");
        g->SetActive(false);
        auto* lag = g->AddComponent<LagTest>();
        lag->test = test;
        // The list ends in an empty entry, which has to be harmless in both passes.
        lag->objs = {heavy, also, nullptr};
        g->SetActive(true);
        world.frame(kFrame);
        // The second frame leaves room for removal that takes effect after the frame that asked
        // for it.
        world.frame(kFrame);
        EXPECT_EQ(FindGameObject("Heavy") == nullptr, test);
        EXPECT_EQ(FindGameObject("AlsoHeavy") == nullptr, test);
    }
}

TEST(StringReplace, RenamesItselfAndActiveDescendants) {
    World world;
    testing_support::LogCapture log;
    // The text occurs twice in the root's name, and both occurrences must go. No replacement is
    // set, so they are simply cut out.
    GameObject* root = CreateGameObject("TreeCopyCopy");
    root->SetActive(false);
    GameObject* rock = CreateGameObject("Rock", root->transform());
    // Its parent has nothing to rename, so the walk must go on below an object whose own name
    // stays the same. The brackets remain, giving "Bush ()".
    GameObject* inner = CreateGameObject("BushCopy (Copy)", rock->transform());
    GameObject* hidden = CreateGameObject("LampCopy", root->transform());
    hidden->SetActive(false);
    auto* s = root->AddComponent<StringReplace>();
    s->from = "Copy";
    root->SetActive(true);
    world.frame(kFrame);
    EXPECT_EQ(root->name(), "Tree");
    EXPECT_EQ(rock->name(), "Rock");
    EXPECT_EQ(inner->name(), "Bush ()");
    EXPECT_EQ(hidden->name(), "LampCopy") << "inactive objects keep their names";

    GameObject* other = CreateGameObject("KeepCopy");
    other->SetActive(false);
    // An empty search text matches nowhere useful, so the name must stay whole and the log must
    // say why.
    other->AddComponent<StringReplace>();  // from left empty
    other->SetActive(true);
    world.frame(kFrame);
    EXPECT_EQ(other->name(), "KeepCopy");
    EXPECT_TRUE(log.contains("nothing to replace"));
}
