// A broadphase with one tree per kind of object (declared in bullet_state.h).
#include <algorithm>

#include "engine/physics/bullet_state.h"

namespace platform::physics_detail {

namespace {

// Which kinds can make a pair: contacts need something simulated, and triggers report anything but
// another trigger at rest. Triggers that stay where they were placed (a level's gates, coins and pads,
// however many overlap) never enter each other, and pairing them all would cost the square of their
// number in every step.
constexpr bool kMeets[CategoryBroadphase::CategoryCount][CategoryBroadphase::CategoryCount] = {
    // StaticSolid, Trigger, MovingTrigger, Kinematic, Dynamic, Inert
    {false, true, true, false, true, false},     // StaticSolid
    {true, false, true, true, true, false},      // Trigger
    {true, true, true, true, true, false},       // MovingTrigger
    {false, true, true, false, true, false},     // Kinematic
    {true, true, true, true, true, false},       // Dynamic
    {false, false, false, false, false, false},  // Inert
};

constexpr btScalar kMargin = 0.05f;    // bounds are kept this much larger than the shape
constexpr btScalar kPrediction = 2.f;  // and stretched ahead by this many steps of their last move
constexpr btScalar kTeleport = 2.f;    // a move this long is a jump, not a motion to extrapolate

const ObjInfo* infoOf(void* userPtr) {
    const auto* object = static_cast<const btCollisionObject*>(userPtr);
    return object ? static_cast<const ObjInfo*>(object->getUserPointer()) : nullptr;
}

int categoryOf(void* userPtr) {
    const ObjInfo* info = infoOf(userPtr);
    if (!info) return CategoryBroadphase::Dynamic;
    if (info->kind == ObjInfo::Kind::Query)
        return info->trigger ? CategoryBroadphase::Trigger : CategoryBroadphase::StaticSolid;
    if (info->empty) return CategoryBroadphase::Inert;
    return info->dynamic ? CategoryBroadphase::Dynamic : CategoryBroadphase::Kinematic;
}

int groupOf(void* userPtr) {
    const ObjInfo* info = infoOf(userPtr);
    return info ? info->group : 0;
}

// Whether a search of a leaf's tree meets leaf `a` before leaf `b`: it goes depth first, the second
// child before the first.
bool searchedBefore(const btDbvtNode* a, const btDbvtNode* b) {
    int da = 0, db = 0;
    for (const btDbvtNode* n = a; n->parent; n = n->parent) ++da;
    for (const btDbvtNode* n = b; n->parent; n = n->parent) ++db;
    for (; da > db; --da) a = a->parent;
    for (; db > da; --db) b = b->parent;
    while (a->parent != b->parent) {
        a = a->parent;
        b = b->parent;
    }
    return a == a->parent->childs[1];
}

}  // namespace

struct CategoryBroadphase::Proxy : btBroadphaseProxy {
    Proxy(const btVector3& mn, const btVector3& mx, void* user, int group, int mask)
        : btBroadphaseProxy(mn, mx, user, group, mask) {}
    btDbvtNode* leaf = nullptr;
    btDbvtNode* loose = nullptr;  // its leaf in loose_
    int category = Dynamic;
    int group = 0;
};

// Every two leaves whose volumes meet have their pair (unless the filter refused it), so a moved
// leaf only needs to add pairs with leaves its previous volume did not meet.
struct CategoryBroadphase::Collector : btDbvt::ICollide {
    Collector(Proxy* s, const btDbvtVolume* b, btHashedOverlappingPairCache& c)
        : self(s), before(b), cache(c) {}
    void Process(const btDbvtNode* leaf) override {
        auto* other = static_cast<Proxy*>(leaf->data);
        if (other == self || (before && Intersect(*before, leaf->volume))) return;
        ++met;
        cache.addOverlappingPair(self, other);
    }
    Proxy* self;
    const btDbvtVolume* before;
    btHashedOverlappingPairCache& cache;
    int met = 0;
};

CategoryBroadphase::CategoryBroadphase() {
    found_.reserve(64);
}

CategoryBroadphase::~CategoryBroadphase() = default;  // the world removes every object first

btBroadphaseProxy* CategoryBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int,
                                                   void* userPtr, int collisionFilterGroup,
                                                   int collisionFilterMask, btDispatcher*) {
    auto* p = new Proxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    p->m_uniqueId = ++nextId_;
    p->category = categoryOf(userPtr);
    p->group = groupOf(userPtr);
    btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    volume.Expand(btVector3(kMargin, kMargin, kMargin));
    p->leaf = trees_[p->category].insert(volume, p);
    changed_[p->category] = true;
    if (p->category == MovingTrigger) enterMoving(p);
    findPairs(p, nullptr);
    return p;
}

void CategoryBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto* p = static_cast<Proxy*>(proxy);
    if (p->category == MovingTrigger) leaveMoving(p);
    trees_[p->category].remove(p->leaf);
    changed_[p->category] = true;
    pairs_.removeOverlappingPairsContainingProxy(p, dispatcher);
    delete p;
}

void CategoryBroadphase::enterMoving(Proxy* p) {
    if (p->group == 0) {
        p->loose = loose_.insert(p->leaf->volume, p);
        looseChanged_ = true;
        return;
    }
    for (auto& [group, count] : movingGroups_)
        if (group == p->group) {
            if (count++ == 0) ++groupsMoving_;
            return;
        }
    movingGroups_.emplace_back(p->group, 1);
    ++groupsMoving_;
}

void CategoryBroadphase::leaveMoving(Proxy* p) {
    if (p->loose) {
        loose_.remove(p->loose);
        p->loose = nullptr;
        looseChanged_ = true;
        return;
    }
    for (auto& [group, count] : movingGroups_)
        if (group == p->group && --count == 0) --groupsMoving_;
}

void CategoryBroadphase::refilter(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto* p = static_cast<Proxy*>(proxy);
    const int group = groupOf(p->m_clientObject);
    if (p->category == MovingTrigger && group != p->group) {
        leaveMoving(p);
        p->group = group;
        enterMoving(p);
    }
    p->group = group;
    pairs_.removeOverlappingPairsContainingProxy(p, dispatcher);
    findPairs(p, nullptr);
}

void CategoryBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                 btDispatcher*) {
    auto* p = static_cast<Proxy*>(proxy);
    const btVector3 moved = aabbMin - p->m_aabbMin;
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    if (p->leaf->volume.Contain(volume)) return;
    volume.Expand(btVector3(kMargin, kMargin, kMargin));
    if (moved.length2() < kTeleport * kTeleport) volume.SignedExpand(moved * kPrediction);
    const btDbvtVolume before = p->leaf->volume;
    trees_[p->category].update(p->leaf, volume);
    changed_[p->category] = true;
    if (p->loose) {
        loose_.update(p->loose, volume);
        looseChanged_ = true;
    }
    findPairs(p, &before);
}

void CategoryBroadphase::findPairs(Proxy* p, const btDbvtVolume* before) {
    Collector collector(p, before, pairs_);
    // While the proxy's group is the only one moving, every moving trigger it may pair with is in
    // the loose tree.
    bool loose = false;
    if (p->group != 0 && groupsMoving_ == 1)
        for (const auto& [group, count] : movingGroups_) loose |= group == p->group && count > 0;
    for (int t = 0; t < CategoryCount; ++t) {
        if (!kMeets[p->category][t] || !trees_[t].m_root) continue;
        if (t == MovingTrigger && loose)
            searchLoose(collector);
        else
            trees_[t].collideTVNoStackAlloc(trees_[t].m_root, p->leaf->volume, stack_, collector);
    }
    candidates_ += collector.met;
}

// The pairs a search of the moving triggers' own tree would find, added in the order it would
// find them: the pair cache's order decides the order of the solver's contacts.
void CategoryBroadphase::searchLoose(Collector& collector) {
    if (!loose_.m_root) return;
    struct Gather : btDbvt::ICollide {
        explicit Gather(std::vector<const btDbvtNode*>& o) : out(o) {}
        void Process(const btDbvtNode* leaf) override {
            out.push_back(static_cast<Proxy*>(leaf->data)->leaf);
        }
        std::vector<const btDbvtNode*>& out;
    } gather(found_);
    found_.clear();
    loose_.collideTVNoStackAlloc(loose_.m_root, collector.self->leaf->volume, stack_, gather);
    std::sort(found_.begin(), found_.end(), searchedBefore);
    for (const btDbvtNode* leaf : found_) collector.Process(leaf);
}

int CategoryBroadphase::takeCandidates() {
    const int n = candidates_;
    candidates_ = 0;
    return n;
}

bool CategoryBroadphase::wake(btBroadphaseProxy* proxy) {
    auto* p = static_cast<Proxy*>(proxy);
    if (!p || p->category != Trigger) return false;
    const btDbvtVolume volume = p->leaf->volume;
    trees_[Trigger].remove(p->leaf);
    p->category = MovingTrigger;
    p->leaf = trees_[MovingTrigger].insert(volume, p);
    changed_[Trigger] = changed_[MovingTrigger] = true;
    enterMoving(p);
    findPairs(p, nullptr);
    return true;
}

bool CategoryBroadphase::resting(const btBroadphaseProxy* proxy) const {
    return proxy && static_cast<const Proxy*>(proxy)->category == Trigger;
}

void CategoryBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

void CategoryBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                                 btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                                 const btVector3& aabbMax) {
    struct Tester : btDbvt::ICollide {
        explicit Tester(btBroadphaseRayCallback& c) : callback(c) {}
        void Process(const btDbvtNode* leaf) override { callback.process(static_cast<Proxy*>(leaf->data)); }
        btBroadphaseRayCallback& callback;
    } tester(rayCallback);
    for (auto& tree : trees_)
        if (tree.m_root)
            tree.rayTestInternal(tree.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse,
                                 rayCallback.m_signs, rayCallback.m_lambda_max, aabbMin, aabbMax, rayStack_,
                                 tester);
}

void CategoryBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                                  btBroadphaseAabbCallback& callback) {
    struct Tester : btDbvt::ICollide {
        explicit Tester(btBroadphaseAabbCallback& c) : cb(c) {}
        void Process(const btDbvtNode* leaf) override { cb.process(static_cast<Proxy*>(leaf->data)); }
        btBroadphaseAabbCallback& cb;
    } tester(callback);
    const btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (auto& tree : trees_)
        if (tree.m_root) tree.collideTVNoStackAlloc(tree.m_root, volume, stack_, tester);
}

void CategoryBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // Backwards: a removal moves the last pair, already checked, into the freed place.
    btBroadphasePairArray& pairs = pairs_.getOverlappingPairArray();
    for (int i = pairs.size() - 1; i >= 0; --i) {
        auto* a = static_cast<Proxy*>(pairs[i].m_pProxy0);
        auto* b = static_cast<Proxy*>(pairs[i].m_pProxy1);
        if (!Intersect(a->leaf->volume, b->leaf->volume)) pairs_.removeOverlappingPair(a, b, dispatcher);
    }
    // A tree that did not change since the last pass is left alone: thousands of pieces at rest
    // cost nothing while they rest.
    const int share[CategoryCount] = {100, 50, 20, 20, 20, 100};
    for (int t = 0; t < CategoryCount; ++t) {
        if (!changed_[t]) continue;
        changed_[t] = false;
        trees_[t].optimizeIncremental(1 + trees_[t].m_leaves / share[t]);
    }
    if (looseChanged_) {
        looseChanged_ = false;
        loose_.optimizeIncremental(1 + loose_.m_leaves / share[MovingTrigger]);
    }
}

void CategoryBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    bool any = false;
    btDbvtVolume all;
    for (const auto& tree : trees_) {
        if (!tree.m_root) continue;
        if (!any)
            all = tree.m_root->volume;
        else
            Merge(all, tree.m_root->volume, all);
        any = true;
    }
    if (!any) {
        aabbMin = aabbMax = btVector3(0, 0, 0);
        return;
    }
    aabbMin = all.Mins();
    aabbMax = all.Maxs();
}

}  // namespace platform::physics_detail
