/*
 * Runs the game world: it owns the objects, advances the clock and carries out creation, copying,
 * activation, destruction, scene changes, routines and scheduled calls. frame() calls the steps in
 * a fixed order, and script callbacks run inside them. Starts, destroys and scene loads that
 * callbacks ask for are queued and applied at set points, so the lists being walked stay usable.
 * Freed entries of objects_ and behaviours_ are first set to null and erased later by compact(),
 * which is why loops over them test for null. The free functions at the end pass on to the current
 * world.
 */
#include "engine/world.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/animation/animation_system.h"
#include "engine/canvas/canvas_system.h"
#include "engine/input_feed.h"
#include "engine/operations.h"
#include "engine/physics/physics_system.h"
#include "engine/render/render_system.h"
#include "engine/sdk/outside_services.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace platform {

namespace {
// The constructor sets this and the destructor puts the previous world back, so worlds may nest
// but must be destroyed in reverse order of construction.
World* g_current = nullptr;
const OperationArgument kNoArgument;

GameObject* rootOf(GameObject* g) {
    return g->transform()->root()->gameObject();
}
}  // namespace

// The world becomes the current one before anything else happens, so whatever runs while its
// systems are built already finds it through current().
World::World() {
    previous_ = g_current;
    g_current = this;
    input_feed::reset();
    sdk::dropPendingNotifications();  // what an earlier world's services posted is not this world's
    sdk::dropAdvertOnScreen();
    animation_ = std::make_unique<AnimationSystem>();
    canvas_ = std::make_unique<CanvasSystem>(*this);
    physics_ = std::make_unique<PhysicsSystem>(*this);
    render_ = std::make_unique<RenderSystem>(*this);
}

World::~World() {
    // Every live object goes, with OnDisable/OnDestroy, so scripts drop their static registrations.
    std::vector<GameObject*> roots;
    // Roots are collected before any callback runs, because a callback may add to objects_ and
    // upset this loop.
    for (auto& o : objects_)
        if (o && !o->transform()->parent()) roots.push_back(o.get());
    // Callbacks for all trees come before any memory is freed, so an OnDestroy can still look at
    // objects in another tree.
    for (GameObject* r : roots) notifyDestroy(r);
    // Coroutine frames go while the objects still exist, since locals in a frame may refer to
    // them.
    for (auto& t : tasks_)
        if (t && t->root) t->root.destroy();
    tasks_.clear();
    scheduled_.clear();
    std::vector<GameObject*> released;
    for (GameObject* r : roots) releaseTree(r, released);
    finishRelease(released);
    objects_.clear();
    behaviours_.clear();
    running_.clear();
    // After every object: components leaving tell their systems.
    render_.reset();
    physics_.reset();
    canvas_.reset();
    animation_.reset();
    g_current = previous_;
}

// Unlike current(), this does not create a world, so callers must handle null.
World* World::currentOrNull() {
    return g_current;
}
World& World::current() {
    if (!g_current) {
        log::error("engine: no world exists; creating one");
        // Its constructor sets g_current, so later calls return it through the last line. It is
        // made once and is not deleted.
        static World* fallback = new World();
        return *fallback;
    }
    return *g_current;
}

// ---- frame ------------------------------------------------------------------------------------------------
// The frame, top to bottom; scene_graph.h tells scripts the same order.
//  1. input is sampled (window, autoplay player or test, all through the input feed); while a
//     full-screen advert is up the game gets none
//  2. due scene changes apply (Awake, OnEnable of what they bring), then Start of everything not started
//  3. pointer events go to the canvas, so handlers see this frame's input; Start of what they made
//  4. fixed steps while scaled time covers the step (at most kMaxFixedStepsPerFrame): FixedUpdate,
//     physics, trigger enters
//  5. Update, in creation order
//  6. notifications of the outside services (adverts), then scheduled calls that are due, then
//     routines whose wait is over
//  7. animators advance (curves sampled, events fired), then particles
//  8. LateUpdate, in creation order
//  9. the canvas lays out what changed, then destroyed objects are released (OnDestroy runs then)
// The front end draws after this returns.
void World::frame(float unscaledDt) {
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
    if (!(unscaledDt >= 0.f)) unscaledDt = 0.f;
    FrameClock& c = clock_;
    // Raised before any step runs: routines compare it with the frame their wait began in to tell
    // a later frame from this one.
    ++c.frameCount;
    c.unscaledDeltaTime = unscaledDt;
    // An unscaled 0.02 at scale 0.5 gives 0.01. Scale 0 stops game time, while unscaledTime goes
    // on.
    c.deltaTime = unscaledDt * c.timeScale;
    c.unscaledTime += unscaledDt;
    c.time += c.deltaTime;

    // 1. input
    input_feed::sampleFrame(sdk::advertCoversScreen());
    // 2. scene changes, then starts
    applySceneChanges();
    startPending();
    // 3. pointer events
    canvas_->dispatchPointerEvents();
    startPending();
    // 4. fixed steps
    runFixedSteps();
    startPending();  // what fixed updates and trigger callbacks made starts before Update
    // 5. Update
    updateAll();
    // 6. outside services, scheduled calls, routines
    sdk::serviceStep(c.unscaledDeltaTime);
    runScheduled();
    runRoutines();
    // 7. animators, particles
    animation_->advance();
    render_->advanceParticles();
    // 8. LateUpdate
    lateUpdateAll();
    // 9. layout, release
    canvas_->layout();
    // Destroy only queues, so a destroyed object stays allocated through the steps above and is
    // freed here.
    releaseDestroyed();
    // Erasing moves entries, so it waits until no step is walking the lists.
    if (needCompact_) compact();
}

// The first running behaviour made after `order`.
std::vector<Behaviour*>::iterator World::runningAfter(std::uint32_t order) {
    // A binary search, which relies on running_ staying sorted by order_. With orders 3, 7 and 9,
    // asking for 7 gives the one with 9, and so does asking for 8.
    return std::upper_bound(running_.begin(), running_.end(), order,
                            [](std::uint32_t o, const Behaviour* b) { return o < b->order_; });
}

void World::startRunning(Behaviour* b) {
    // The flag mirrors membership in running_, so a behaviour cannot be listed twice.
    if (b->running_) return;
    b->running_ = true;
    // Creation order is the order of registration: one started for the first time usually goes last.
    if (running_.empty() || running_.back()->order_ < b->order_)
        running_.push_back(b);
    else
        running_.insert(runningAfter(b->order_), b);
}

void World::stopRunning(Behaviour* b) {
    if (!b->running_) return;
    b->running_ = false;
    // If b is listed, it sits just before the first behaviour of higher order: with 3, 7 and 9,
    // stopping 7 finds 9 and steps back one.
    auto it = runningAfter(b->order_);
    if (it != running_.begin() && *(it - 1) == b) running_.erase(it - 1);
}

// Calls each running behaviour once, in creation order. One that a call switches on joins the pass
// if it comes later in creation order; one it switches off is skipped. Behaviours made during the
// pass have not started, so they join the next one.
template <class Call>
void World::walkRunning(Call call) {
    // An index, not an iterator, because a call may insert into running_ or erase from it.
    std::size_t i = 0;
    while (i < running_.size()) {
        Behaviour* b = running_[i];
        // Copied before the call, so the place can be found again without touching b. If the call
        // on 7 in 3, 7, 9 stops 3, the list becomes 7, 9; slot 1 no longer holds 7, and the search
        // by order continues at 9 without skipping or repeating one.
        const std::uint32_t order = b->order_;
        call(b);
        if (i < running_.size() && running_[i] == b)
            ++i;
        else  // the list changed under the call: go on after it by creation order
            i = static_cast<std::size_t>(runningAfter(order) - running_.begin());
    }
}

void World::updateAll() {
    walkRunning([](Behaviour* b) { b->Update(); });
}

void World::lateUpdateAll() {
    walkRunning([](Behaviour* b) { b->LateUpdate(); });
}

void World::runFixedSteps() {
    FrameClock& c = clock_;
    // A step of 0 would never use up the accumulator, and the fmod at the end would give NaN.
    if (c.fixedDeltaTime <= 0.f) return;
    c.fixedAccumulator += c.deltaTime;
    int steps = 0;
    // Each step swaps deltaTime for the fixed step, so code that asks for the delta inside
    // FixedUpdate or physics gets the step length. The frame's own value is put back afterwards
    // for Update and the rest.
    const float savedDelta = c.deltaTime;
    // The 1e-9 lets a step run when rounding left the accumulator a hair short. With a step of
    // 0.02 and a delta of 0.05, two steps run if the cap allows and 0.01 carries over to the next
    // frame. When the cap stops the loop, whole steps are dropped and only the remainder is kept.
    while (c.fixedAccumulator + 1e-9 >= c.fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
        c.fixedAccumulator -= c.fixedDeltaTime;
        c.fixedTime += c.fixedDeltaTime;
        c.inFixedStep = true;
        c.deltaTime = c.fixedDeltaTime;
        walkRunning([](Behaviour* b) { b->FixedUpdate(); });
        physics_->step();
        physics_->deliverTriggerEnters();
        c.inFixedStep = false;
        c.deltaTime = savedDelta;
        ++steps;
    }
    // A long frame drops the steps beyond the cap rather than spiralling.
    if (steps == kMaxFixedStepsPerFrame && c.fixedAccumulator >= c.fixedDeltaTime)
        c.fixedAccumulator = std::fmod(c.fixedAccumulator, c.fixedDeltaTime);
}

void World::startPending() {
    // Starts may create objects that need starting too; run until none are left.
    for (int guard = 0; guard < 64 && !pendingStart_.empty(); ++guard) {
        // Taken out of the member first: Start may queue more behaviours, which then land in a
        // fresh list for the next round. After 64 rounds the rest waits for the next call, so a
        // chain of objects creating objects cannot hang the frame.
        std::vector<Ref<Behaviour>> batch;
        batch.swap(pendingStart_);
        for (auto& r : batch) {
            Behaviour* b = r.get();
            // A behaviour switched off and on again before its Start is queued twice; started_
            // turns the second entry into a no-op.
            if (!b || b->started_ || !b->enableNotified_) continue;  // re-queued at its next OnEnable
            b->started_ = true;
            // It joins the list before Start is called, so a Start that disables its own behaviour
            // is taken out again by stopRunning.
            startRunning(b);
            b->Start();
        }
    }
}

// ---- objects ----------------------------------------------------------------------------------------------
GameObject* World::createObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<GameObject>(std::move(name));
    GameObject* g = obj.get();
    g->sceneIndex_ = activeScene_;
    // objects_ holds pointers, so g stays valid when the vector grows.
    objects_.push_back(std::move(obj));
    if (parent) {
        g->transform_.parent_ = parent;
        parent->children_.push_back(&g->transform_);
        g->transform_.markDirty();
    }
    // Sets the live flag that registerComponent reads when components are added afterwards.
    activateTree(g);
    return g;
}

// Takes in a component added to an existing object. On a live object a behaviour wakes and is
// enabled at once; on an inactive one that waits until setLive brings the object to life.
void World::registerComponent(Component* c) {
    GameObject* g = c->gameObject();
    // Templates do not run, so their behaviours get no order number and no callbacks; copies are
    // numbered in copyTree.
    if (g->isTemplate()) return;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        // Numbered before Awake, so behaviours that Awake adds come later in the update order.
        b->order_ = nextOrder_++;
        behaviours_.push_back(b);
    }
    if (g->liveInHierarchy_) {
        if (auto* b = dynamic_cast<Behaviour*>(c)) {
            b->awoken_ = true;
            b->Awake();
        }
        // Checked after Awake, which may have disabled or destroyed the component.
        if (c->enabled_ && !c->destroyRequested_) componentLiveChanged(c, true);
    }
}

void World::markTemplate(GameObject* g) {
    // Differs from real build indexes, which start at 0, and from the -1 of objects kept across
    // scene loads.
    g->sceneIndex_ = -2;
}

// Copies a tree in two passes: first all objects and empty components, then the fields, so a
// reference may point forward or backward within the tree. The new objects go into owner, and
// created lists them with each parent before its children. No callbacks run here, and the caller
// must take over owner.
GameObject* World::cloneTree(const GameObject* original, int sceneIndex,
                             std::vector<std::unique_ptr<GameObject>>& owner,
                             std::vector<GameObject*>& created) {
    struct Remap final : RefRemap {
        std::unordered_map<const Object*, Object*> map_;
        // A pointer into the copied tree becomes its counterpart; null or a pointer to something
        // outside is returned unchanged, so the copy shares outside objects with the original.
        Object* map(Object* o) const override {
            auto it = map_.find(o);
            return it == map_.end() ? o : it->second;
        }
    } remap;
    struct Pair {
        const GameObject* src;
        GameObject* dst;
    };
    std::vector<Pair> pairs;
    // Build objects and empty components first, so references can be remapped to any of them.
    std::function<GameObject*(const GameObject*, Transform*)> build = [&](const GameObject* s,
                                                                          Transform* parent) -> GameObject* {
        auto obj = std::make_unique<GameObject>(s->name_);
        GameObject* d = obj.get();
        d->tag_ = s->tag_;
        d->layer_ = s->layer_;
        d->activeSelf_ = s->activeSelf_;
        d->sceneIndex_ = sceneIndex;
        d->transform_.localPosition_ = s->transform_.localPosition_;
        d->transform_.localRotation_ = s->transform_.localRotation_;
        d->transform_.localScale_ = s->transform_.localScale_;
        if (parent) {
            d->transform_.parent_ = parent;
            parent->children_.push_back(&d->transform_);
        }
        remap.map_[s] = d;
        // Transforms are entered under their own address as well, since a field may refer to a
        // transform rather than its object.
        remap.map_[&s->transform_] = &d->transform_;
        for (auto& sc : s->components_) {
            if (!sc->typeInfo_) {
                log::warning("engine: a component on \"" + s->name_ +
                             "\" has no registered type and is not copied");
                continue;
            }
            // Starts out with its type's initial values; only the enabled switch is copied now,
            // and the registered fields follow in the second pass.
            auto dc = sc->typeInfo_->create();
            dc->typeInfo_ = sc->typeInfo_;
            dc->gameObject_ = d;
            dc->enabled_ = sc->enabled_;
            remap.map_[sc.get()] = dc.get();
            d->components_.push_back(std::move(dc));
        }
        // This moves the pointer, not the object, so d and the addresses in the map stay valid.
        owner.push_back(std::move(obj));
        created.push_back(d);
        pairs.push_back({s, d});
        for (const Transform* ch : s->transform_.children_) build(ch->gameObject(), &d->transform_);
        return d;
    };
    GameObject* root = build(original, nullptr);
    for (auto& p : pairs) {
        // Counts copied components only, because unregistered ones were left out. With A, an
        // unregistered one and C in the source, the copy holds A and C, and C is matched with
        // index 1.
        std::size_t j = 0;
        for (auto& sc : p.src->components_) {
            if (!sc->typeInfo_) continue;
            Component* dc = p.dst->components_[j++].get();
            for (auto& f : sc->typeInfo_->fields) f.copy(*dc, *sc, remap);
        }
    }
    return root;
}

// Hands a copied tree to the world without waking it. Behaviours are numbered in the order of
// created, so a parent's update before its children's; callbacks wait for activateTree.
GameObject* World::copyTree(const GameObject* original) {
    std::vector<std::unique_ptr<GameObject>> owner;
    std::vector<GameObject*> created;
    GameObject* root = cloneTree(original, activeScene_, owner, created);
    for (auto& o : owner) objects_.push_back(std::move(o));
    for (GameObject* g : created)
        for (auto& c : g->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                b->order_ = nextOrder_++;
                behaviours_.push_back(b);
            }
    return root;
}

// The parent and placement are set before the tree is activated, so Awake and OnEnable already see
// them. With pos or rot null, the copy keeps the local values of the original.
GameObject* World::instantiate(const GameObject* original, Transform* parent, const Vector3* pos,
                               const Quaternion* rot) {
    if (!original) {
        log::error("engine: Instantiate of a missing object");
        return nullptr;
    }
    GameObject* g = copyTree(original);
    if (parent) {
        g->transform_.parent_ = parent;
        parent->children_.push_back(&g->transform_);
        // A copy placed under an object that is kept across scene loads takes over its -1.
        g->sceneIndex_ = rootOf(parent->gameObject())->sceneIndex_;
    }
    g->transform_.markDirty();
    if (pos) g->transform_.setPosition(*pos);
    if (rot) g->transform_.setRotation(*rot);
    activateTree(g);
    return g;
}

void World::activateTree(GameObject* root) {
    // An inactive tree gets no callbacks now; its Awake comes when it is switched on.
    if (root->activeInHierarchy()) setLive(root, true);
}

// Brings the live flag of obj and its subtree in line with the hierarchy, in depth-first order.
void World::setLive(GameObject* obj, bool live) {
    // An object is live when its parent is live, its own switch is on and it is not a template.
    // Children are visited below even if nothing changes here.
    const bool want = live && obj->activeSelf_ && !obj->isTemplate();
    if (obj->liveInHierarchy_ != want) {
        // Set before the callbacks, so a nested call made by one of them compares against the new
        // state and does not repeat the work.
        obj->liveInHierarchy_ = want;
        if (!want) stopRoutinesOfObject(obj);
        // Copy: callbacks may add components.
        const std::size_t n = obj->components_.size();
        // Components that a callback adds lie beyond n and were already handled by
        // registerComponent. The second test covers a list that has become shorter.
        for (std::size_t i = 0; i < n && i < obj->components_.size(); ++i) {
            Component* c = obj->components_[i].get();
            if (want) {
                if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->awoken_) {
                    b->awoken_ = true;
                    b->Awake();
                    if (!obj->liveInHierarchy_) break;  // Awake deactivated its own object
                }
                if (c->enabled_ && !c->destroyRequested_) componentLiveChanged(c, true);
            } else {
                if (c->enabled_) componentLiveChanged(c, false);
            }
            if (obj->liveInHierarchy_ != want)
                return;  // a callback changed it again; that call finished the job
        }
    }
    // The children as they are now (callbacks may reparent), on the shared stack: nested calls push
    // their own children above this range and pop them before returning.
    const std::size_t base = liveScratch_.size();
    liveScratch_.insert(liveScratch_.end(), obj->transform_.children_.begin(),
                        obj->transform_.children_.end());
    const std::size_t end = liveScratch_.size();
    for (std::size_t i = base; i < end; ++i) {
        // Fetched by index each time, because nested calls may reallocate liveScratch_.
        Transform* ch = liveScratch_[i];
        // A child that a callback moved away is skipped, as it now depends on its new parent. The
        // object's present flag is passed on, not the one this call began with.
        if (ch->parent_ == &obj->transform_) setLive(ch->gameObject(), obj->liveInHierarchy_);
    }
    liveScratch_.resize(base);
}

// OnEnable and OnDisable are called only from here. enableNotified_ remembers which came last, so
// they alternate however often this is called with the same value. A first enable queues the
// behaviour for Start, and it begins updating only then.
void World::componentLiveChanged(Component* c, bool live) {
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        if (live && !b->enableNotified_) {
            b->enableNotified_ = true;
            // One that has started before rejoins the updates without a second Start. It does so
            // before OnEnable, which may switch it off again.
            if (b->started_) startRunning(b);
            b->OnEnable();
            if (!b->started_) pendingStart_.push_back(b);
        } else if (!live && b->enableNotified_) {
            b->enableNotified_ = false;
            // Out of the list before the callback, so a pass under way no longer reaches it.
            stopRunning(b);
            b->OnDisable();
        }
    } else {
        c->onLiveChanged(live);
    }
    animation_->componentLive(*c, live);
    canvas_->componentLive(*c, live);
    render_->componentLive(*c, live);
}

void World::setActive(GameObject* obj, bool on) {
    if (obj->activeSelf_ == on) return;
    obj->activeSelf_ = on;
    // On a template only the switch is stored, and copies made from it start with that value.
    if (obj->isTemplate()) return;
    Transform* p = obj->transform_.parent_;
    // A root counts as having a live parent. Switching on a child of an inactive object therefore
    // changes only its own switch, and it goes live together with the parent.
    const bool parentLive = p ? p->gameObject()->liveInHierarchy_ : true;
    setLive(obj, parentLive);
}

void World::componentEnabledChanged(Component* c) {
    GameObject* g = c->gameObject();
    // On an object that is not live the switch has no effect yet; setLive reads enabled_ when the
    // object comes to life.
    if (g->isTemplate() || !g->liveInHierarchy_) return;
    componentLiveChanged(c, c->enabled_);
}

// To be called once parent_ holds the new parent, as both the scene index and the live state are
// taken from it. An object moved to the top keeps its scene index and counts as under a live
// parent.
void World::parentChanged(GameObject* obj, bool wasLive) {
    (void)wasLive;
    if (obj->isTemplate()) return;
    Transform* p = obj->transform_.parent_;
    if (p) obj->sceneIndex_ = rootOf(p->gameObject())->sceneIndex_;
    setLive(obj, p ? p->gameObject()->liveInHierarchy_ : true);
}

void World::markDontDestroyOnLoad(GameObject* obj) {
    // The whole tree is kept, not just obj: unloadScene picks roots and skips those with -1.
    GameObject* root = rootOf(obj);
    root->dontDestroyOnLoad_ = true;
    root->sceneIndex_ = -1;
}

// ---- destroy ----------------------------------------------------------------------------------------------
void World::destroy(GameObject* obj, float delay) {
    if (!obj || obj->isTemplate()) {
        if (obj) log::error("engine: a template cannot be destroyed");
        return;
    }
    if (delay > 0.f) {
        // The delay runs in game time, so it stands still while the time scale is 0.
        delayedDestroy_.push_back({obj, clock_.time + delay});
        return;
    }
    if (obj->destroyRequested_) return;
    // The whole subtree is marked, so a later destroy of a child returns at the test above. A
    // child destroyed before its parent is queued as well, and releaseDestroyed sorts that out.
    std::function<void(GameObject*)> mark = [&](GameObject* g) {
        g->destroyRequested_ = true;
        for (Transform* ch : g->transform_.children_) mark(ch->gameObject());
    };
    mark(obj);
    pendingDestroy_.push_back(obj);
}

void World::destroy(Component* c) {
    if (!c || c->destroyRequested_) return;
    // The component stays attached until releaseDestroyed. The flag keeps it from being queued
    // twice and from being enabled again if its object goes live in between.
    c->destroyRequested_ = true;
    pendingComponentDestroy_.push_back(c);
}

void World::notifyDestroy(GameObject* obj) {
    // OnDisable for what was enabled, then OnDestroy for what woke, depth first.
    if (obj->liveInHierarchy_) {
        // Cleared before the callbacks, so code they run sees the object as inactive already and a
        // nested setLive does not disable it a second time.
        obj->liveInHierarchy_ = false;
        for (auto& c : obj->components_)
            if (c->enabled_) componentLiveChanged(c.get(), false);
    }
    stopRoutinesOfObject(obj);
    for (auto& c : obj->components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->awoken_) {
            // Cleared first, so OnDestroy runs at most once for each Awake.
            b->awoken_ = false;
            b->OnDestroy();
        }
    // A copy, because callbacks may change the list of children.
    std::vector<Transform*> kids = obj->transform_.children_;
    for (Transform* ch : kids) notifyDestroy(ch->gameObject());
}

// Takes a tree apart for freeing: each transform leaves its parent's list, so no pointer to it
// stays there, and children land in out before their parent. The list of children is copied
// because each nested call erases its own entry from it.
void World::releaseTree(GameObject* obj, std::vector<GameObject*>& out) {
    std::vector<Transform*> kids = obj->transform_.children_;
    for (Transform* ch : kids) releaseTree(ch->gameObject(), out);
    if (Transform* p = obj->transform_.parent_) {
        auto& v = p->children_;
        v.erase(std::remove(v.begin(), v.end(), &obj->transform_), v.end());
        obj->transform_.parent_ = nullptr;
    }
    out.push_back(obj);
}

// Frees released objects: their behaviours leave the update list and their calls are dropped.
void World::finishRelease(std::vector<GameObject*>& released) {
    if (released.empty()) return;
    // Objects and components share one set, so the lists below need a single pass each, however
    // many are released.
    std::unordered_set<const Object*> gone;
    for (GameObject* g : released) {
        gone.insert(g);
        for (auto& c : g->components_) {
            gone.insert(c.get());
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) stopRunning(b);
        }
    }
    for (auto& b : behaviours_)
        if (b && gone.count(b)) b = nullptr;
    // Owners are looked up through their handles, so this has to come before the objects are freed
    // below.
    for (auto& c : scheduled_)
        if (gone.count(detail::resolveHandle(c.owner))) c.cancelled = true;
    for (auto& c : dueCalls_)
        if (gone.count(detail::resolveHandle(c.owner))) c.cancelled = true;
    for (auto& o : objects_)
        if (o && gone.count(o.get())) o.reset();
    released.clear();
    needCompact_ = true;
}

void World::releaseDestroyed() {
    // Delayed destroys that fell due.
    if (!delayedDestroy_.empty()) {
        // Due entries are replaced by the last one and the index stays put, so the entry moved in
        // is looked at next.
        for (std::size_t i = 0; i < delayedDestroy_.size();) {
            if (delayedDestroy_[i].due <= clock_.time) {
                if (GameObject* g = delayedDestroy_[i].obj.get()) destroy(g, 0.f);
                delayedDestroy_[i] = delayedDestroy_.back();
                delayedDestroy_.pop_back();
            } else {
                ++i;
            }
        }
    }
    // OnDisable and OnDestroy may destroy more, which the next round takes. After 16 rounds the
    // rest waits for the next frame.
    for (int guard = 0; guard < 16 && (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty());
         ++guard) {
        std::vector<Ref<Component>> comps;
        comps.swap(pendingComponentDestroy_);
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c) continue;
            GameObject* g = c->gameObject();
            // From here on the order matters: OnDisable comes first, then routines and scheduled
            // calls stop, then OnDestroy runs, and only then is the component freed.
            if (g->liveInHierarchy_ && c->enabled_) componentLiveChanged(c, false);
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                stopRoutines(b);
                cancelScheduled(b->handle(), 0, true);
                if (b->awoken_) {
                    b->awoken_ = false;
                    b->OnDestroy();
                }
                stopRunning(b);
                // The entry must be cleared before the component is freed below, or behaviours_
                // would keep a dangling pointer.
                auto it = std::find(behaviours_.begin(), behaviours_.end(), b);
                if (it != behaviours_.end()) *it = nullptr;
                needCompact_ = true;
            }
            auto& v = g->components_;
            // components_ owns the component, so this frees it; c and b must not be used after
            // this.
            v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
        }
        std::vector<Ref<GameObject>> objs;
        objs.swap(pendingDestroy_);
        std::vector<GameObject*> roots;
        for (auto& r : objs)
            if (GameObject* g = r.get()) {
                // Skip objects whose ancestor is also going: the ancestor takes them along.
                bool covered = false;
                for (Transform* p = g->transform_.parent_; p; p = p->parent_)
                    for (auto& r2 : objs)
                        if (r2.get() == p->gameObject()) covered = true;
                // Also drops an object that was queued twice.
                if (!covered && std::find(roots.begin(), roots.end(), g) == roots.end()) roots.push_back(g);
            }
        // All callbacks of a round run before any of its objects is freed, so they can still reach
        // one another.
        for (GameObject* g : roots) notifyDestroy(g);
        std::vector<GameObject*> released;
        for (GameObject* g : roots) releaseTree(g, released);
        finishRelease(released);
    }
}

// Shifts the entries of both vectors, so it must not run while something walks them by index.
void World::compact() {
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr), behaviours_.end());
    needCompact_ = false;
}

// ---- scenes -----------------------------------------------------------------------------------------------
void World::requestSceneLoad(int buildIndex, std::shared_ptr<scenes::AsyncLoad> op, bool async) {
    // A refused request leaves op untouched and queues nothing. Accepted ones wait for
    // applySceneChanges, so the scene does not change under the caller.
    if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneList_.size())) {
        log::error("engine: there is no scene with build index " + std::to_string(buildIndex));
        return;
    }
    if (op) {
        op->progress = 0.f;
        op->isDone = false;
    }
    pendingLoads_.push_back({buildIndex, std::move(op), async});
}

int World::addSceneUnloadedListener(std::function<void(int)> fn) {
    unloadListeners_.push_back({nextListenerId_, std::move(fn)});
    return nextListenerId_++;
}
void World::removeSceneUnloadedListener(int id) {
    unloadListeners_.erase(std::remove_if(unloadListeners_.begin(), unloadListeners_.end(),
                                          [id](auto& p) { return p.first == id; }),
                           unloadListeners_.end());
}

// Removes every root that is not kept across loads, whatever scene index it carries, so objects
// made during play go too. The listeners are called last, over a copy of their list, so one of
// them may unregister itself.
void World::unloadScene(int buildIndex) {
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (o && !o->transform_.parent_ && o->sceneIndex_ != -1) roots.push_back(o.get());
    for (GameObject* r : roots) notifyDestroy(r);
    std::vector<GameObject*> released;
    for (GameObject* r : roots) releaseTree(r, released);
    finishRelease(released);
    compact();
    // Objects destroyed earlier in the frame went with the scene; drop their requests.
    for (auto& l : std::vector(unloadListeners_)) l.second(buildIndex);
}

bool World::loadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneList_.size())) {
        log::error("engine: there is no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    std::string error;
    // Loaded before the old scene is touched, so a failure leaves the current scene running.
    const GameObject* scene = resources::Load(sceneList_[static_cast<std::size_t>(buildIndex)], &error);
    if (!scene) {
        log::error("engine: scene " + std::to_string(buildIndex) + " cannot be loaded: " + error);
        failContent(error);
        return false;
    }
    // Negative means no scene is active yet, so there is nothing to unload.
    if (activeScene_ >= 0) unloadScene(activeScene_);
    // Has to be set before copyTree, which stamps this index on every object it makes.
    activeScene_ = buildIndex;
    // The scene file's top object holds the roots; every root exists before any Awake runs.
    // Copied as one tree so references between roots point into the new scene, then the holder
    // is dropped.
    GameObject* holder = copyTree(scene);
    std::vector<GameObject*> roots;
    for (Transform* t : holder->transform_.children_) {
        t->parent_ = nullptr;
        t->markDirty();
        roots.push_back(t->gameObject());
    }
    // The roots have been cut loose above; emptying the list removes the last link before the
    // holder is freed.
    holder->transform_.children_.clear();
    for (auto& o : objects_)
        if (o.get() == holder) o.reset();
    compact();
    log::info("engine: scene " + std::to_string(buildIndex) + " (" +
              sceneList_[static_cast<std::size_t>(buildIndex)] + ") loaded");
    for (GameObject* g : roots) activateTree(g);
    return true;
}

// An asynchronous load is spread over frames: the first reads the content and reports 0.45, the
// second reports 0.9, and from the third on it activates as soon as allowSceneActivation is set.
// Requests are served strictly in order, so one that is waiting holds back those behind it.
void World::applySceneChanges() {
    while (!pendingLoads_.empty()) {
        PendingLoad& p = pendingLoads_.front();
        if (p.async && p.op) {
            if (!p.prepared) {
                // Reading the content is the background part; activation waits for permission.
                std::string error;
                if (!resources::Load(sceneList_[static_cast<std::size_t>(p.buildIndex)], &error)) {
                    log::error("engine: scene " + std::to_string(p.buildIndex) +
                               " cannot be loaded: " + error);
                    failContent(error);
                    pendingLoads_.pop_front();
                    continue;
                }
                p.prepared = true;
                p.op->progress = 0.45f;
                return;
            }
            if (p.op->progress < 0.9f) {
                p.op->progress = 0.9f;
                return;
            }
            if (!p.op->allowSceneActivation) return;
        }
        // Taken off the queue before loading, because an Awake in the new scene may request
        // another load.
        PendingLoad done = std::move(p);
        pendingLoads_.pop_front();
        loadSceneNow(done.buildIndex);
        if (done.op) {
            done.op->progress = 1.f;
            done.op->isDone = true;
        }
        return;  // at most one scene change a frame
    }
}

// ---- routines ---------------------------------------------------------------------------------------------
void World::startRoutine(Behaviour* owner, Routine routine) {
    if (!routine.valid()) return;
    if (!owner->gameObject()->liveInHierarchy_) {
        log::warning("engine: a routine cannot start on the inactive object \"" + owner->name() + "\"");
        return;
    }
    auto task = std::make_unique<detail::RoutineTask>();
    // The task now owns the coroutine frame, which is destroyed by runRoutines or by the world's
    // destructor.
    task->root = routine.release();
    // root is the outermost frame, the one to destroy; leaf is the innermost, the one to resume,
    // and moves as routines await each other.
    task->leaf = task->root;
    task->root.promise().task = task.get();
    // The owner is kept as index and generation, so no pointer can dangle and a reused index does
    // not match.
    task->ownerIndex = owner->handle().index;
    task->ownerGeneration = owner->handle().generation;
    detail::RoutineTask* t = task.get();
    tasks_.push_back(std::move(task));
    // Runs at once, inside the caller, up to the first wait. t still points to the task if the
    // routine starts others and tasks_ grows.
    resumeTask(*t);
}

void World::resumeTask(detail::RoutineTask& t) {
    t.running = true;
    // A routine that awaits another, or finishes back into the one that awaited it, hands over
    // through WaitKind::Child: the next one runs here, in the same frame.
    do {
        // Cleared so that only a wait set during this resume counts. If A awaits B, the await
        // makes B the leaf and sets Child, and the loop resumes B; when B ends, A becomes the leaf
        // with Child again and goes on.
        t.wait = detail::WaitKind::None;
        t.leaf.resume();
    } while (t.wait == detail::WaitKind::Child && !t.finished);
    t.running = false;
}

void World::stopRoutines(Behaviour* owner) {
    // Only marks the tasks: the routine may be the very one making this call, so its frame is
    // destroyed later, in runRoutines. One that stops itself runs on to its next wait.
    const Handle h = owner->handle();
    for (auto& t : tasks_)
        if (t && t->ownerIndex == h.index && t->ownerGeneration == h.generation) t->stopped = true;
}

void World::stopRoutinesOfObject(GameObject* obj) {
    for (auto& c : obj->components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) stopRoutines(b);
}

void World::runRoutines() {
    // Routines started during this pass have already run to their first wait and are not looked at
    // until the next frame.
    const std::size_t n = tasks_.size();
    for (std::size_t i = 0; i < n; ++i) {
        detail::RoutineTask* t = tasks_[i].get();
        if (!t || t->stopped || t->finished) continue;
        bool ready = false;
        // A wait lasts at least until the next frame, even one of 0 seconds.
        const bool laterFrame = clock_.frameCount > t->frame;
        switch (t->wait) {
            case detail::WaitKind::Frame:
                ready = laterFrame;
                break;
            case detail::WaitKind::GameSeconds:
                ready = laterFrame && clock_.time + 1e-9 >= t->until;
                break;
            case detail::WaitKind::RealSeconds:
                ready = laterFrame && clock_.unscaledTime + 1e-9 >= t->until;
                break;
            case detail::WaitKind::Condition:
                // The condition is not called in the frame the wait began, because laterFrame is
                // tested first.
                ready = laterFrame && t->condition() == t->conditionValue;
                break;
            default:
                break;
        }
        if (ready) resumeTask(*t);
    }
    // Drop finished and stopped routines (their frames go with them).
    bool any = false;
    for (auto& t : tasks_)
        if (t->finished || t->stopped) {
            if (t->root) t->root.destroy();
            t.reset();
            any = true;
        }
    if (any) tasks_.erase(std::remove(tasks_.begin(), tasks_.end(), nullptr), tasks_.end());
}

// ---- scheduled calls --------------------------------------------------------------------------------------
void World::schedule(ScheduledCall call) {
    // A call scheduled from within a scheduled call runs in the next frame at the earliest, as
    // this frame's batch is already gathered.
    scheduled_.push_back(call);
}

void World::cancelScheduled(Handle owner, std::uint64_t key, bool all) {
    // Entries are marked, not erased, because this may be called while runScheduled walks its
    // batch. With all set, the key is ignored.
    for (auto& c : scheduled_)
        if (c.owner == owner && (all || c.key == key)) c.cancelled = true;
    // The batch holds copies, so a call due this frame but not yet made has to be marked here too.
    for (auto& c : dueCalls_)
        if (c.owner == owner && (all || c.key == key)) c.cancelled = true;
}

// A call that does not repeat has left scheduled_ by the time it is made, so asking from inside it
// gives false; a repeating one gives true.
bool World::isScheduled(Handle owner, std::uint64_t key, bool any) const {
    for (auto& c : scheduled_)
        if (!c.cancelled && c.owner == owner && (any || c.key == key)) return true;
    return false;
}

void World::runScheduled() {
    if (scheduled_.empty()) return;
    dueCalls_.clear();
    // Due calls are gathered first and made afterwards, so they may schedule or cancel without
    // disturbing this loop.
    for (std::size_t i = 0; i < scheduled_.size();) {
        ScheduledCall& c = scheduled_[i];
        if (c.cancelled) {
            scheduled_[i] = scheduled_.back();
            scheduled_.pop_back();
        } else if (c.due <= clock_.time + 1e-9) {
            dueCalls_.push_back(c);
            if (c.rate > 0.f) {
                // Counted from the due time, not from now, so the rhythm does not drift. At most
                // one call is made a frame: with a rate of 0.1 and due at 1.0, a frame at 1.25
                // calls once and leaves 1.1, which is due in the next frame.
                c.due += c.rate;
                ++i;
            } else {
                scheduled_[i] = scheduled_.back();
                scheduled_.pop_back();
            }
        } else {
            ++i;
        }
    }
    // Removal by swapping has shuffled the calls. Those with the same due time come in no
    // particular order.
    std::sort(dueCalls_.begin(), dueCalls_.end(), [](auto& a, auto& b) { return a.due < b.due; });
    for (std::size_t i = 0; i < dueCalls_.size(); ++i) {
        ScheduledCall c = dueCalls_[i];
        // Read only now, so an earlier call of the same batch can still cancel this one.
        if (c.cancelled) continue;
        auto* b = static_cast<Behaviour*>(detail::resolveHandle(c.owner));
        if (!b) continue;
        if (c.op)
            operations::call(*b, *c.op, kNoArgument, "engine: a scheduled call");
        else
            c.fn(b, c.storage);
    }
    dueCalls_.clear();
}

// ---- platform operations ----------------------------------------------------------------------------------
namespace detail {
// The type and the last flag are not used, so out receives the components of every type.
void collectAll(const std::type_info&, bool includeInactive, std::vector<Component*>& out, bool) {
    World* w = World::currentOrNull();
    if (!w) return;
    for (auto& o : w->objects())
        if (o && (includeInactive || o->activeInHierarchy()))
            for (auto& c : o->components()) out.push_back(c.get());
}
}  // namespace detail

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    return World::current().instantiate(original, parent, nullptr, nullptr);
}
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return World::current().instantiate(original, parent, &position, &rotation);
}
void Destroy(GameObject* obj, float delay) {
    World::current().destroy(obj, delay);
}
// Transforms are refused because each is a member of its object and cannot be freed on its own.
void Destroy(Component* c) {
    if (!c) return;
    if (auto* t = dynamic_cast<Transform*>(c)) {
        log::error("engine: a transform cannot be destroyed; destroy its object (\"" + t->name() + "\")");
        return;
    }
    World::current().destroy(c);
}
// Null and templates are ignored without a message.
void DontDestroyOnLoad(GameObject* obj) {
    if (obj && !obj->isTemplate()) World::current().markDontDestroyOnLoad(obj);
}
GameObject* CreateGameObject(std::string name, Transform* parent) {
    return World::current().createObject(std::move(name), parent);
}
// Searches all objects in turn and returns the first active match; inactive ones are not found.
GameObject* FindGameObject(std::string_view name) {
    for (auto& o : World::current().objects())
        if (o && o->name() == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}
GameObject* FindWithTag(std::string_view tag) {
    for (auto& o : World::current().objects())
        if (o && o->tag() == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

namespace scenes {
int activeSceneIndex() {
    return World::current().activeSceneIndex();
}
int sceneCount() {
    return static_cast<int>(World::current().sceneList().size());
}
void LoadScene(int buildIndex) {
    World::current().requestSceneLoad(buildIndex, nullptr, false);
}
// The result is shared with the queued request, and the world updates its progress through it. It
// is returned even when the index was refused.
std::shared_ptr<AsyncLoad> LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncLoad>();
    World::current().requestSceneLoad(buildIndex, op, true);
    return op;
}
int addSceneUnloadedListener(std::function<void(int)> fn) {
    return World::current().addSceneUnloadedListener(std::move(fn));
}
void removeSceneUnloadedListener(int id) {
    // Does not create a world, so a listener can be removed after the last world is gone.
    if (World* w = World::currentOrNull()) w->removeSceneUnloadedListener(id);
}
}  // namespace scenes

}  // namespace platform
