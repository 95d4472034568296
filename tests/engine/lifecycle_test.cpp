/*
 * Drives a World through scene loads, activation changes, copies, destruction and frames, and
 * checks which behaviour callbacks run and in what order. Recorder components append their
 * callbacks to one shared log, and a test empties it with take() after each step, so every
 * expected list covers just what happened since the previous take(). Content comes either from
 * JSON written by the test or from objects created in code. Much of what is checked depends on
 * timing: some effects happen inside the call itself, others wait for the next World::frame.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/world.h"
#include "platform/resources.h"
#include "test_support.h"

using namespace platform;

namespace {
// Shared by all recorders, whichever object or world they belong to, so the order of entries is
// the order of calls across objects.
std::vector<std::string> g_events;

// Records every lifecycle call as "<label>.<Call>".
struct Recorder : Behaviour {
    std::string label;
    void Awake() override { g_events.push_back(label + ".Awake"); }
    void OnEnable() override { g_events.push_back(label + ".OnEnable"); }
    void Start() override { g_events.push_back(label + ".Start"); }
    // Fixed steps are counted and not logged, which keeps them out of the lists the tests compare
    // in full.
    void FixedUpdate() override { ++fixedUpdates; }
    void Update() override {
        ++updates;
        // Logged on request, since a line per frame from each recorder would swamp the tests that
        // look at enabling and destruction. The count above goes up either way.
        if (logUpdates) g_events.push_back(label + ".Update");
    }
    void LateUpdate() override {
        if (logUpdates) g_events.push_back(label + ".LateUpdate");
    }
    void OnDisable() override { g_events.push_back(label + ".OnDisable"); }
    void OnDestroy() override { g_events.push_back(label + ".OnDestroy"); }
    int updates = 0, fixedUpdates = 0;
    bool logUpdates = false;
    bool survive = false;
};
// Registration ties the JSON names to the members, so content can set them and Instantiate copies
// them. The two counters are not registered and start from zero in a copy.
BRAVADA_COMPONENT(Recorder, field("label", &Recorder::label), field("logUpdates", &Recorder::logUpdates),
                  field("survive", &Recorder::survive));

// Marks its object to survive scene loads when it wakes, as the game's persistent roots do.
struct Survivor : Behaviour {
    void Awake() override { DontDestroyOnLoad(gameObject()); }
};
BRAVADA_COMPONENT(Survivor);

// Holds references to check remapping on copy.
struct Linker : Behaviour {
    Ref<GameObject> target;
    Ref<Recorder> recorder;
    Ref<Transform> outside;
    std::vector<Ref<GameObject>> list;
    // Left out of the registration below on purpose: a copy must show the default 0 here, whatever
    // the source held.
    int notCopied = 0;
};
BRAVADA_COMPONENT(Linker, field("target", &Linker::target), field("recorder", &Linker::recorder),
                  field("outside", &Linker::outside), field("list", &Linker::list));

// Reads what another component of the same copy registered in its Awake.
struct Spawner : Behaviour {
    // Static, so it outlasts any one world. OnDestroy has to take entries out again, or a later
    // count would include spawners of an earlier test.
    static inline std::vector<Ref<Spawner>> live;
    void Awake() override { live.push_back(this); }
    void OnDestroy() override {
        // Drops this spawner and also any entry whose object has already gone, since a Ref to a
        // destroyed target reads empty.
        std::erase_if(live, [this](const Ref<Spawner>& r) { return r.get() == this || !r; });
    }
};
BRAVADA_COMPONENT(Spawner);

// Writes its marker before adding the component, so the log shows whether Awake ran at that point.
// The label is set after AddComponent returns: on an active object Awake has already run by then
// and logs with an empty label. Tests that check the Awake entry make the object inactive first.
Recorder* addRecorder(GameObject* g, const std::string& label) {
    g_events.push_back("#create " + label);
    auto* r = g->AddComponent<Recorder>();
    r->label = label;
    return r;
}

class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override { g_events.clear(); }
    // Hands over the log and leaves it empty in one step, so the next call returns later events
    // alone.
    std::vector<std::string> take() { return std::exchange(g_events, {}); }
};

const float kFrame = 1.f / 60.f;
}  // namespace

TEST_F(Lifecycle, SceneLoadRunsCallbacksInOrderAndSurvivorsKeepRunning) {
    testing_support::ScratchContent content;
    // "a2" is nested under "a1", so the expected lists also show that a parent is called before
    // its child.
    content.write("Scenes/A", R"({"objects": [
        {"name": "keep", "components": [{"type": "Survivor"}, {"type": "Recorder", "label": "keep"}]},
        {"name": "a1", "components": [{"type": "Recorder", "label": "a1"}],
         "children": [{"name": "a2", "components": [{"type": "Recorder", "label": "a2"}]}]}
    ]})");
    content.write("Scenes/B", R"({"objects": [
        {"name": "b1", "components": [{"type": "Recorder", "label": "b1", "logUpdates": true}]}
    ]})");
    // Declared after the scratch content, and so destroyed before it.
    World world;
    world.setSceneList({"Scenes/A", "Scenes/B"});
    ASSERT_TRUE(world.loadSceneNow(0));
    // Every object of the scene exists before the first Awake; each script's OnEnable follows its Awake.
    EXPECT_EQ(take(), (std::vector<std::string>{"keep.Awake", "keep.OnEnable", "a1.Awake", "a1.OnEnable",
                                                "a2.Awake", "a2.OnEnable"}));
    // Loading ran Awake and OnEnable at once; Start waits for the first frame.
    world.frame(kFrame);
    EXPECT_EQ(take(), (std::vector<std::string>{"keep.Start", "a1.Start", "a2.Start"}));

    scenes::LoadScene(1);
    EXPECT_EQ(take(), std::vector<std::string>{});  // nothing happens until the next frame begins
    // One frame carries out the whole change: the old scene is torn down, the new one wakes, and
    // "b1" gets Start, Update and LateUpdate as well. "keep" is missing from the list because it
    // neither goes away nor starts again.
    world.frame(kFrame);
    // Old scene objects are all gone (OnDisable, OnDestroy) before the new scene's first Awake.
    EXPECT_EQ(take(), (std::vector<std::string>{"a1.OnDisable", "a1.OnDestroy", "a2.OnDisable",
                                                "a2.OnDestroy", "b1.Awake", "b1.OnEnable", "b1.Start",
                                                "b1.Update", "b1.LateUpdate"}));
    EXPECT_EQ(scenes::activeSceneIndex(), 1);
    GameObject* keep = FindGameObject("keep");
    ASSERT_NE(keep, nullptr);
    // Compared as a difference, so the check does not depend on how many frames ran before.
    const int before = keep->GetComponent<Recorder>()->updates;
    world.frame(kFrame);
    EXPECT_EQ(keep->GetComponent<Recorder>()->updates, before + 1);  // still running, no second Start
    EXPECT_EQ(FindGameObject("a1"), nullptr);
}

TEST_F(Lifecycle, ActivationChangesFireEnableAndDisableOnce) {
    World world;
    GameObject* parent = CreateGameObject("parent");
    GameObject* child = CreateGameObject("child", parent->transform());
    child->SetActive(false);
    addRecorder(child, "c");
    EXPECT_EQ(take(), (std::vector<std::string>{"#create c"}));  // inactive: no Awake yet

    child->SetActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    parent->SetActive(false);
    parent->SetActive(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.OnDisable"}));
    // This clears the child's own flag while the parent is off. Nothing fires now, but it is why
    // switching the parent back on leaves the child inactive.
    child->SetActive(false);  // already inactive in the hierarchy: nothing to tell
    parent->SetActive(true);
    EXPECT_EQ(take(), std::vector<std::string>{});
    child->SetActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.OnEnable"}));  // Awake only once

    Recorder* r = child->GetComponent<Recorder>();
    // Three calls give two events, because setting the value it already has changes nothing.
    r->setEnabled(false);
    r->setEnabled(false);
    r->setEnabled(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.OnDisable", "c.OnEnable"}));

    // A disabled script wakes with its object but starts only once enabled.
    GameObject* other = CreateGameObject("other");
    other->SetActive(false);
    Recorder* d = addRecorder(other, "d");
    d->setEnabled(false);
    other->SetActive(true);
    // The first frame of this world, so "c" gets its Start here too, while "d" is awake but
    // disabled and gets neither Start nor Update.
    world.frame(kFrame);
    EXPECT_EQ(take(), (std::vector<std::string>{"#create d", "d.Awake", "c.Start"}));
    EXPECT_EQ(d->updates, 0);
    d->setEnabled(true);
    world.frame(kFrame);
    // OnEnable came from setEnabled itself and Start from the frame, which then went on to the
    // first Update.
    EXPECT_EQ(take(), (std::vector<std::string>{"d.OnEnable", "d.Start"}));
    EXPECT_EQ(d->updates, 1);
}

TEST_F(Lifecycle, ObjectsCreatedDuringUpdateStartNextFrame) {
    // Added by type and never named in content, so it needs no registration.
    struct Maker : Behaviour {
        Recorder* made = nullptr;
        void Update() override {
            // Keeps it to one object, as Update runs again in the second frame.
            if (made) return;
            GameObject* g = CreateGameObject("late");
            g->SetActive(false);  // so the label is set before Awake
            made = addRecorder(g, "late");
            g->SetActive(true);
        }
    };
    World world;
    auto* m = CreateGameObject("m")->AddComponent<Maker>();
    world.frame(kFrame);
    ASSERT_NE(m->made, nullptr);
    // The new object woke inside Maker's Update, but the pass under way gives it neither Start nor
    // Update.
    EXPECT_EQ(m->made->updates, 0);
    EXPECT_EQ(take(), (std::vector<std::string>{"#create late", "late.Awake", "late.OnEnable"}));
    world.frame(kFrame);
    EXPECT_EQ(take(), (std::vector<std::string>{"late.Start"}));
    EXPECT_EQ(m->made->updates, 1);
}

TEST_F(Lifecycle, InstantiateCopiesDeeplyAndRemapsInternalReferences) {
    testing_support::ScratchContent content;
    // Paths are looked up from the object holding the component: "." is that object and
    // "Body/Head" a descendant. A leading "@" names another template. The member's type decides
    // what is stored, so "Body" gives a Recorder in one field and a GameObject in the list.
    content.write("Prefabs/Thing", R"({"name": "Thing", "components": [
            {"type": "Linker", "target": "Body/Head", "recorder": "Body", "outside": "@Prefabs/Other",
             "list": [".", "Body", null]},
            {"type": "Spawner"}],
        "children": [{"name": "Body", "position": [0, 1, 0],
                      "components": [{"type": "Recorder", "label": "body"}],
                      "children": [{"name": "Head", "active": false}]}]})");
    content.write("Prefabs/Other", R"({"name": "Other"})");
    World world;
    // Loading a template runs no callbacks: the log and Spawner::live below hold entries from the
    // copy alone.
    const GameObject* tpl = resources::Load("Prefabs/Thing");
    ASSERT_NE(tpl, nullptr);
    const GameObject* other = resources::Load("Prefabs/Other");

    GameObject* parent = CreateGameObject("parent");
    parent->transform()->setPosition({10, 0, 0});
    // The position is in world space even with a parent. The parent stands at x = 10, yet Body, at
    // (0, 1, 0) within the copy, ends at (0, 1, 5); a local reading would give x = 10.
    GameObject* a = Instantiate(tpl, Vector3(0, 0, 5), math::Identity(), parent->transform());
    // Awake of the copy ran inside Instantiate.
    EXPECT_EQ(take(), (std::vector<std::string>{"body.Awake", "body.OnEnable"}));
    ASSERT_EQ(Spawner::live.size(), 1u);
    EXPECT_EQ(Spawner::live[0]->gameObject(), a);

    auto* link = a->GetComponent<Linker>();
    ASSERT_NE(link, nullptr);
    Transform* body = a->transform()->Find("Body");
    ASSERT_NE(body, nullptr);
    // Head is inactive, and Find reaches it all the same.
    EXPECT_EQ(link->target.get(), body->Find("Head")->gameObject());
    EXPECT_EQ(link->recorder.get(), body->gameObject()->GetComponent<Recorder>());
    EXPECT_EQ(link->outside.get(), other->transform());  // outside the copy: unchanged
    ASSERT_EQ(link->list.size(), 3u);
    EXPECT_EQ(link->list[0].get(), a);
    EXPECT_EQ(link->list[2].get(), nullptr);
    EXPECT_FALSE(link->target->activeSelf());
    EXPECT_TRUE(math::Equal(body->position(), Vector3(0, 1, 5)));

    // Copying a live copy remaps into the second copy, not back into the first.
    link->notCopied = 7;
    // The source sits under "parent", but a copy made without a parent argument becomes a root.
    GameObject* b = Instantiate(a);
    auto* link2 = b->GetComponent<Linker>();
    EXPECT_EQ(link2->target->transform()->root(), b->transform());
    EXPECT_EQ(link2->notCopied, 0);  // only registered fields are copied
    EXPECT_EQ(b->transform()->parent(), nullptr);
    EXPECT_EQ(Spawner::live.size(), 2u);
}

TEST_F(Lifecycle, DestroyIsDeferredAndWeakReferencesReadEmpty) {
    World world;
    GameObject* root = CreateGameObject("root");
    GameObject* child = CreateGameObject("child", root->transform());
    Recorder* r = addRecorder(child, "child");
    Ref<GameObject> refRoot = root;
    Ref<Recorder> refRec = r;
    world.frame(kFrame);
    // Discards the events of waking and starting, so the next list holds the destruction alone.
    take();

    struct Killer : Behaviour {
        GameObject* victim = nullptr;
        bool sawAliveAfterDestroy = false;
        void Update() override {
            if (!victim) return;
            Destroy(victim);
            // Looks the object up straight after Destroy, inside the same Update, to show that the
            // call only marks it.
            sawAliveAfterDestroy = FindGameObject("root") != nullptr;
            victim = nullptr;
        }
    };
    auto* k = CreateGameObject("killer")->AddComponent<Killer>();
    world.frame(kFrame);  // start the killer
    k->victim = root;
    // The removal happens before this frame returns, and it takes the child along with the root,
    // so both references read empty without being reset.
    world.frame(kFrame);
    EXPECT_TRUE(k->sawAliveAfterDestroy);  // still there for the rest of the frame
    EXPECT_EQ(take(), (std::vector<std::string>{"child.OnDisable", "child.OnDestroy"}));
    EXPECT_FALSE(refRoot);
    EXPECT_FALSE(refRec);
    EXPECT_EQ(refRec.get(), nullptr);
    EXPECT_EQ(FindGameObject("child"), nullptr);

    // Destroying a component alone leaves its object.
    GameObject* g = CreateGameObject("g");
    Recorder* r2 = addRecorder(g, "r2");
    Ref<Recorder> ref2 = r2;
    Destroy(r2);
    world.frame(kFrame);
    EXPECT_FALSE(ref2);
    EXPECT_EQ(g->GetComponent<Recorder>(), nullptr);

    // A delayed destroy counts game seconds.
    GameObject* later = CreateGameObject("later");
    Ref<GameObject> refLater = later;
    Destroy(later, 0.1f);
    // At 1/60 s a frame, five frames make about 0.083 s and seven about 0.117 s. Checking on
    // either side of 0.1 s avoids the sixth frame, where rounding would decide.
    for (int i = 0; i < 5; ++i) world.frame(kFrame);
    EXPECT_TRUE(refLater);
    for (int i = 0; i < 2; ++i) world.frame(kFrame);
    EXPECT_FALSE(refLater);
}

TEST_F(Lifecycle, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    testing_support::ScratchContent content;
    content.write("Scenes/L", R"({"objects": [{"name": "loader"}]})");
    content.write("Scenes/G", R"({"objects": [{"name": "game"}]})");
    World world;
    world.setSceneList({"Scenes/L", "Scenes/G"});
    ASSERT_TRUE(world.loadSceneNow(0));
    auto op = scenes::LoadSceneAsync(1);
    // Must be cleared before the first frame, or the load could run through to activation.
    op->allowSceneActivation = false;
    float last = 0.f;
    // Far more frames than the load needs, so progress has settled at its ceiling; on the way it
    // may pause but never fall.
    for (int i = 0; i < 30; ++i) {
        world.frame(kFrame);
        EXPECT_GE(op->progress, last);
        last = op->progress;
    }
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_NE(FindGameObject("loader"), nullptr);
    op->allowSceneActivation = true;
    // With permission given, a single frame swaps the scenes and completes the operation.
    world.frame(kFrame);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.f);
    EXPECT_EQ(FindGameObject("loader"), nullptr);
    EXPECT_NE(FindGameObject("game"), nullptr);
    EXPECT_EQ(scenes::activeSceneIndex(), 1);
}

TEST_F(Lifecycle, FixedStepsFollowScaledTimeAndAreCapped) {
    World world;
    Recorder* r = addRecorder(CreateGameObject("r"), "r");
    // A frame of no length gets the recorder started without adding any time towards fixed steps.
    world.frame(0.f);
    Time::setFixedDeltaTime(0.02f);
    world.frame(0.1f);  // five steps of 0.02
    EXPECT_EQ(r->fixedUpdates, 5);
    // Scaled time stands still: 0.1 s times 0 adds nothing, so the count stays at 5.
    Time::setTimeScale(0.f);
    world.frame(0.1f);
    EXPECT_EQ(r->fixedUpdates, 5);
    Time::setTimeScale(1.f);
    // A full second would ask for 1 / 0.02 = 50 steps. The cap allows 8, which makes 5 + 0 + 8 =
    // 13.
    world.frame(1.f);  // capped at 8
    EXPECT_EQ(r->fixedUpdates, 13);
}

TEST_F(Lifecycle, SceneReferencesBetweenRootsPointIntoTheLoadedScene) {
    testing_support::ScratchContent content;
    // "a" has no child "b", so its paths lead to a sibling root, and one listed after it. Such
    // references can be resolved only once the whole scene is built.
    content.write("Scenes/S", R"({"objects": [
        {"name": "a", "components": [{"type": "Linker", "target": "b/c", "recorder": "b"}]},
        {"name": "b", "components": [{"type": "Recorder", "label": "b"}], "children": [{"name": "c"}]}]})");
    World world;
    world.setSceneList({"Scenes/S"});
    ASSERT_TRUE(world.loadSceneNow(0));
    GameObject* a = FindGameObject("a");
    GameObject* b = FindGameObject("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->transform()->parent(), nullptr);
    EXPECT_EQ(a->GetComponent<Linker>()->target.get(), b->transform()->Find("c")->gameObject());
    EXPECT_EQ(a->GetComponent<Linker>()->recorder.get(), b->GetComponent<Recorder>());
    EXPECT_EQ(world.objects().size(), 3u);  // no holder object left behind
}

TEST_F(Lifecycle, APassCallsWhatIsSwitchedOnWhenItGetsThereAndOnlyOnce) {
    // Five behaviours in creation order; the middle one switches others (or itself) during its
    // Update. Those that come later in creation order follow the switch in the same pass.
    struct Flip {
        // Index into Switcher::all, which is also the creation order and the label.
        int who;
        bool on;
    };
    // Derives from Recorder so that it logs its own Update like the other four, before it switches
    // anything.
    struct Switcher : Recorder {
        std::vector<Recorder*> all;
        std::vector<Flip> flips;
        void Update() override {
            Recorder::Update();
            // Takes the list out before applying it, so the flips happen in one frame and the
            // following frame runs undisturbed.
            for (const Flip& f : std::exchange(flips, {}))
                all[static_cast<std::size_t>(f.who)]->setEnabled(f.on);
        }
    };
    struct Case {
        const char* name;
        std::vector<int> offBefore;
        std::vector<Flip> flips;
        std::vector<std::string> updated;  // this frame, in order
    };
    // In the last case 1 and 4 begin off. 0 has had its turn when 2 switches it off, so it still
    // counts; 4 comes on ahead of the pass and is called; 3 goes off before its turn; 1 comes on
    // behind the pass and waits. That leaves 0, 2, 4.
    const Case cases[] = {
        {"a later one switched off", {}, {{3, false}}, {"0", "1", "2", "4"}},
        {"a later one switched on", {4}, {{4, true}}, {"0", "1", "2", "3", "4"}},
        {"an earlier one switched on waits", {0}, {{0, true}}, {"1", "2", "3", "4"}},
        {"itself off and on again", {}, {{2, false}, {2, true}}, {"0", "1", "2", "3", "4"}},
        {"an earlier one off and on again", {}, {{1, false}, {1, true}}, {"0", "1", "2", "3", "4"}},
        {"a later one off and on again", {}, {{3, false}, {3, true}}, {"0", "1", "2", "3", "4"}},
        {"all of them shuffled", {1, 4}, {{0, false}, {4, true}, {3, false}, {1, true}}, {"0", "2", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so no behaviour from the previous one joins the pass.
        World world;
        std::vector<Recorder*> all;
        Switcher* sw = nullptr;
        for (int i = 0; i < 5; ++i) {
            GameObject* g = CreateGameObject(std::to_string(i));
            Recorder* r = i == 2 ? (sw = g->AddComponent<Switcher>()) : g->AddComponent<Recorder>();
            r->label = std::to_string(i);
            r->logUpdates = true;
            all.push_back(r);
        }
        sw->all = all;
        world.frame(kFrame);  // every one starts
        for (int i : c.offBefore) all[static_cast<std::size_t>(i)]->setEnabled(false);
        // Set after the starting frame, so the switching falls in the frame being measured.
        sw->flips = c.flips;
        // Drops the starting frame and the OnDisable entries made by offBefore.
        take();
        world.frame(kFrame);
        std::vector<std::string> updated;
        // The suffix includes the dot, so ".LateUpdate" does not match; the 7 characters cut off
        // are ".Update", leaving the label.
        for (const std::string& e : take())
            if (e.ends_with(".Update")) updated.push_back(e.substr(0, e.size() - 7));
        EXPECT_EQ(updated, c.updated);
        // The next frame calls whatever is on, in creation order.
        world.frame(kFrame);
        std::vector<std::string> next, want;
        for (const std::string& e : take())
            if (e.ends_with(".Update")) next.push_back(e.substr(0, e.size() - 7));
        // Built from the enabled flags as the flips left them. The last case ends with 0 and 3
        // off, so 1, 2, 4 are expected.
        for (Recorder* r : all)
            if (r->enabled()) want.push_back(r->label);
        EXPECT_EQ(next, want);
    }
}
