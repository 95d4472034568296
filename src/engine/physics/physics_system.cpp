// The physics world of one platform::World, on Bullet.
//
// Every live collider is in one btDiscreteDynamicsWorld: static solids, planes and every trigger as
// their own collision objects, the solid colliders of a body as the parts of its shape. Bullet
// makes contacts only between solids; for pairs with a trigger its broadphase only proposes
// candidates, which get our exact overlap test when the pair is new or its two sides moved
// differently since the last pass (a pair that stood still or slid along together keeps its last
// answer). The pairs overlapping after each pass are kept in a small hash set, so an enter is an
// overlap that was not there after the previous pass.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "engine/physics/bullet_state.h"
#include "platform/log.h"

namespace platform {

using namespace physics_detail;

namespace {

std::atomic<std::uint64_t> g_bulletAllocations{0};
void* countedAlloc(size_t size) {
    g_bulletAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void countedFree(void* p) {
    std::free(p);
}
// Before any Bullet object exists: route Bullet's allocations through a counter.
const bool g_allocHook = [] {
    btAlignedAllocSetCustom(countedAlloc, countedFree);
    return true;
}();

constexpr btScalar kBodyFriction = 0.6f;
constexpr btScalar kStaticFriction = 1.f;
constexpr btScalar kRollingFriction = 0.02f;
constexpr btScalar kLinearSleep = 0.12f;   // m/s
constexpr btScalar kAngularSleep = 0.25f;  // rad/s
// A body below both for this long sleeps (Bullet's default is 2 s): a rag doll lying still stops
// costing steps soon after it came to rest.
constexpr btScalar kSleepAfter = 0.5f;  // s
constexpr int kSolverIterations = 10;   // Bullet's default, for steps where a body touches the world
constexpr int kFreeIterations = 4;      // the rest: joints and a rag doll's parts on each other
constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kMask = btBroadphaseProxy::AllFilter;

ObjInfo* infoOf(const btCollisionObject* o) {
    return o ? static_cast<ObjInfo*>(o->getUserPointer()) : nullptr;
}
ObjInfo* infoOf(const btBroadphaseProxy* p) {
    return p ? infoOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

bool samePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-12f) return false;
    const btMatrix3x3& m = a.getBasis();
    const btMatrix3x3& n = b.getBasis();
    for (int i = 0; i < 3; ++i)
        if ((m[i] - n[i]).length2() > 1e-12f) return false;
    return true;
}

// The shape's pose in the world: the object's rotation at its (scaled) center.
btTransform shapePose(const ColliderState& c) {
    const Transform* t = c.transform;
    return btTransform(toBt(t->rotation()), toBt(t->TransformPoint(c.collider->center())));
}

btTransform worldOf(const ColliderState& c) {
    if (c.query) return c.query->getWorldTransform();
    return c.body->body->getWorldTransform() * c.local;
}

btScalar volumeOf(const ScaledShape& s) {
    const btScalar pi = SIMD_PI;
    switch (s.kind) {
        case Prim::Box:
            return 8 * s.half.x() * s.half.y() * s.half.z();
        case Prim::Sphere:
            return 4.f / 3.f * pi * s.radius * s.radius * s.radius;
        case Prim::Capsule:
            return pi * s.radius * s.radius * (2 * s.halfSegment) +
                   4.f / 3.f * pi * s.radius * s.radius * s.radius;
        case Prim::Plane:
            return 0;
    }
    return 0;
}

btScalar smallestExtent(const ScaledShape& s) {
    switch (s.kind) {
        case Prim::Box:
            return s.half.minAxis() >= 0 ? s.half[s.half.minAxis()] : 0;
        case Prim::Sphere:
        case Prim::Capsule:
            return s.radius;
        case Prim::Plane:
            return BT_LARGE_FLOAT;
    }
    return 0;
}

// Contacts are only for solids; trigger pairs get our own exact test after the step.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

int depthOf(const Transform* t) {
    int d = 0;
    for (const Transform* p = t->parent(); p; p = p->parent()) ++d;
    return d;
}

// The registered body on an object, if any.
BodyState* bodyOn(const GameObject* g) {
    for (auto& c : g->components())
        if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && Access::state(*rb)) return Access::state(*rb);
    return nullptr;
}

bool live(Collider* c, std::uint32_t id) {
    if (!c) return false;
    ColliderState* s = Access::state(*c);
    return s && s->id == id && !c->destroyRequested() && !c->gameObject()->destroyRequested();
}

}  // namespace

// ---- broadphase filter ------------------------------------------------------------------------------------
bool PhysicsSystem::Impl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                              btBroadphaseProxy* p1) const {
    const ObjInfo* a = infoOf(p0);
    const ObjInfo* b = infoOf(p1);
    if (!a || !b) return false;
    if (a->body && a->body == b->body) return false;  // parts of one body
    if (a->object == b->object) return false;         // colliders of one object
    if (a->group != 0 && a->group == b->group) return false;
    if (a->trigger || b->trigger) return true;
    return a->dynamic || b->dynamic;  // solids touch only when something is simulated
}

// ---- pair set ---------------------------------------------------------------------------------------------
namespace {
std::size_t slotOf(std::uint64_t key, std::size_t mask) {
    std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & mask;
}
}  // namespace

bool PhysicsSystem::Impl::PairSet::contains(std::uint64_t key) const {
    if (used_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
        if (slots_[i] == key) return true;
        if (slots_[i] == 0) return false;
    }
}

void PhysicsSystem::Impl::PairSet::insert(std::uint64_t key) {
    if ((used_.size() + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
        if (slots_[i] == key) return;
        if (slots_[i] == 0) {
            slots_[i] = key;
            used_.push_back(i);
            return;
        }
    }
}

void PhysicsSystem::Impl::PairSet::clear() {
    for (std::size_t i : used_) slots_[i] = 0;
    used_.clear();
}

void PhysicsSystem::Impl::PairSet::grow() {
    std::vector<std::uint64_t> old(std::max<std::size_t>(256, slots_.size() * 2), 0);
    old.swap(slots_);
    used_.clear();
    used_.reserve(slots_.size() / 2);
    for (std::uint64_t k : old)
        if (k) insert(k);
}

// ---- the world --------------------------------------------------------------------------------------------
void DynamicsWorld::solveConstraints(btContactSolverInfo& info) {
    bool touching = false;
    btDispatcher* d = getDispatcher();
    for (int i = 0, n = d->getNumManifolds(); i < n && !touching; ++i) {
        const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        touching = m->getNumContacts() > 0 &&
                   (m->getBody0()->isStaticOrKinematicObject() || m->getBody1()->isStaticOrKinematicObject());
    }
    info.m_numIterations = touching ? kSolverIterations : kFreeIterations;
    btDiscreteDynamicsWorld::solveConstraints(info);
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
    if (timeStep <= 0 || !bodies) return;
    const btScalar inverse = 1 / timeStep;
    for (const auto& b : *bodies) {
        if (!b->inWorld || !b->body->isKinematicObject()) continue;
        btRigidBody& body = *b->body;
        const btTransform& from = body.getInterpolationWorldTransform();
        const btTransform& to = body.getWorldTransform();
        const btVector3 linear = (to.getOrigin() - from.getOrigin()) * inverse;
        btVector3 angular(0, 0, 0);
        const btMatrix3x3& m = from.getBasis();
        const btMatrix3x3& n = to.getBasis();
        if (m[0] != n[0] || m[1] != n[1] || m[2] != n[2]) {
            btVector3 unused;
            btTransformUtil::calculateVelocity(from, to, timeStep, unused, angular);
        }
        body.setLinearVelocity(linear);
        body.setAngularVelocity(angular);
        body.setInterpolationLinearVelocity(linear);
        body.setInterpolationAngularVelocity(angular);
        body.setInterpolationWorldTransform(to);
    }
}

namespace {
// The game's solid contacts are few (a rag doll, a giant, a few props on the ground) and trigger
// pairs make no contact state, so Bullet's pools start at a fraction of their default 4096 each
// (about 4 MB per world). A moment that needs more takes it from the heap.
btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}
}  // namespace

PhysicsSystem::Impl::Impl(World& w)
    : world(w),
      config(poolSizes()),
      dispatcher(&config),
      dynamics(&dispatcher, &broadphase, &solver, &config) {
    (void)g_allocHook;
    // Several contact points per shape pair from the first touch, so flat faces land flat; a sphere
    // touches at one point only and looks for no others.
    config.setPlaneConvexMultipointIterations(3, 3);
    config.setConvexConvexMultipointIterations(3, 3);
    pointContact.m_numPerturbationIterations = 0;
    pointContact.m_minimumPointsPerturbationThreshold = 0;
    for (const int other : {BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}) {
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, other, &pointContact);
        dispatcher.registerCollisionCreateFunc(other, SPHERE_SHAPE_PROXYTYPE, &pointContact);
    }
    gDeactivationTime = kSleepAfter;
    dynamics.setGravity(toBt(gravity));
    dynamics.setForceUpdateAllAabbs(false);  // we update what moved
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.setNearCallback(&nearCallback);
    dynamics.bodies = &bodies;
    enters.reserve(256);
    scratch.reserve(64);
}

PhysicsSystem::Impl::~Impl() {
    for (auto& j : joints) {
        teardownJoint(*j);
        Access::state(*j->joint) = nullptr;
    }
    for (auto& b : bodies) {
        if (b->inWorld) dynamics.removeRigidBody(b->body.get());
        b->inWorld = false;
        Access::state(*b->rb) = nullptr;
    }
    for (auto& c : colliders) {
        if (c->query) dynamics.removeCollisionObject(c->query.get());
        Access::state(*c->collider) = nullptr;
    }
}

void PhysicsSystem::Impl::addCollider(Collider& c) {
    auto s = std::make_unique<ColliderState>();
    s->owner = this;
    s->collider = &c;
    s->transform = c.transform();
    s->id = nextId++;
    if (nextId == 0) nextId = 1;
    s->index = colliders.size();
    s->info.kind = ObjInfo::Kind::Query;
    s->info.object = c.gameObject();
    s->info.collider = s.get();
    s->info.group = c.pairGroup();
    // Room for the ancestors, so a member moving between parents mid-run does not allocate.
    s->chain.reserve(8);
    Access::state(c) = s.get();
    colliders.push_back(std::move(s));
}

void PhysicsSystem::Impl::removeCollider(ColliderState& s) {
    teardownCollider(s);
    Access::state(*s.collider) = nullptr;
    const std::size_t i = s.index;
    if (i + 1 != colliders.size()) {
        colliders[i] = std::move(colliders.back());
        colliders[i]->index = i;
    }
    colliders.pop_back();
}

void PhysicsSystem::Impl::addBody(Rigidbody& rb) {
    auto b = std::make_unique<BodyState>();
    b->owner = this;
    b->rb = &rb;
    b->transform = rb.transform();
    b->index = bodies.size();
    b->info.kind = ObjInfo::Kind::Body;
    b->info.object = rb.gameObject();
    b->info.body = b.get();
    b->info.bodyState = b.get();
    Access::state(rb) = b.get();
    bodies.push_back(std::move(b));
    ownersDirty = true;  // it may take over colliders below it
}

void PhysicsSystem::Impl::removeBody(BodyState& b) {
    teardownJointsOf(b);
    if (b.inWorld) dynamics.removeRigidBody(b.body.get());
    b.inWorld = false;
    for (auto& c : colliders)
        if (c->body == &b) {
            teardownCollider(*c);
            c->body = nullptr;
            c->needsResolve = true;
        }
    Access::state(*b.rb) = nullptr;
    const std::size_t i = b.index;
    if (i + 1 != bodies.size()) {
        bodies[i] = std::move(bodies.back());
        bodies[i]->index = i;
    }
    bodies.pop_back();
}

void PhysicsSystem::Impl::addJoint(Joint& j) {
    auto s = std::make_unique<JointState>();
    s->owner = this;
    s->joint = &j;
    s->index = joints.size();
    Access::state(j) = s.get();
    joints.push_back(std::move(s));
    jointsDirty = true;
}

void PhysicsSystem::Impl::removeJoint(JointState& j) {
    teardownJoint(j);
    Access::state(*j.joint) = nullptr;
    const std::size_t i = j.index;
    if (i + 1 != joints.size()) {
        joints[i] = std::move(joints.back());
        joints[i]->index = i;
    }
    joints.pop_back();
}

// ---- colliders --------------------------------------------------------------------------------------------
void PhysicsSystem::Impl::regroup(ColliderState& c) {
    c.info.group = c.collider->pairGroup();
    // A part of a body pairs through its body's proxy; an unbuilt collider takes the group when built.
    if (c.query && c.query->getBroadphaseHandle())
        broadphase.refilter(c.query->getBroadphaseHandle(), &dispatcher);
}

void PhysicsSystem::Impl::resolveOwner(ColliderState& c) {
    c.needsResolve = false;
    c.chain.clear();
    for (const Transform* t = c.transform->parent(); t; t = t->parent()) c.chain.push_back(t);
    BodyState* owner = nullptr;
    if (!dynamic_cast<PlaneCollider*>(c.collider)) {
        for (Transform* t = c.transform; t && !owner; t = t->parent()) owner = bodyOn(t->gameObject());
    } else if (!c.warnedPlane && c.transform->gameObject()->GetComponentInParent<Rigidbody>()) {
        c.warnedPlane = true;
        log::warning("physics: the plane collider on \"" + c.collider->name() +
                     "\" stays static under a Rigidbody");
    }
    if (owner != c.body) {
        teardownCollider(c);
        c.body = owner;
    }
}

bool PhysicsSystem::Impl::chainChanged(ColliderState& c) {
    std::size_t i = 0;
    for (const Transform* t = c.transform->parent(); t; t = t->parent(), ++i)
        if (i >= c.chain.size() || c.chain[i] != t) return true;
    return i != c.chain.size();
}

void PhysicsSystem::Impl::teardownCollider(ColliderState& c) {
    if (c.query) {
        dynamics.removeCollisionObject(c.query.get());
        c.query.reset();
    }
    if (c.inCompound) {
        auto& parts = c.body->parts;
        parts.erase(std::remove(parts.begin(), parts.end(), &c), parts.end());
        c.body->retired.push_back(std::move(c.shape));  // the compound points at it until rebuilt
        c.body->dirty = true;
        c.inCompound = false;
        c.child = -1;
    }
    c.shape.reset();
    c.built = false;
}

void PhysicsSystem::Impl::buildCollider(ColliderState& c) {
    teardownCollider(c);
    Access::describe(*c.collider, c.desc);
    c.scale = c.transform->lossyScale();
    const Vector3 s = glm::abs(c.scale);
    ScaledShape& sc = c.scaled;
    sc.kind = c.desc.kind;
    switch (c.desc.kind) {
        case Prim::Box: {
            const Vector3 h = glm::max(glm::abs(c.desc.size * s) * 0.5f, Vector3(1e-4f));
            sc.half = toBt(h);
            auto box = std::make_unique<btBoxShape>(sc.half);
            box->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
            c.shape = std::move(box);
            break;
        }
        case Prim::Sphere: {
            sc.radius = std::max(1e-4f, std::fabs(c.desc.radius) * std::max({s.x, s.y, s.z}));
            c.shape = std::make_unique<btSphereShape>(sc.radius);
            break;
        }
        case Prim::Capsule: {
            const int a = std::clamp(c.desc.axis, 0, 2);
            const float across = std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
            sc.axis = a;
            sc.radius = std::max(1e-4f, std::fabs(c.desc.radius) * across);
            const float length = std::max(std::fabs(c.desc.height) * s[a], 2.f * sc.radius);
            const float core = length - 2.f * sc.radius;
            sc.halfSegment = 0.5f * core;
            if (a == 0)
                c.shape = std::make_unique<btCapsuleShapeX>(sc.radius, core);
            else if (a == 1)
                c.shape = std::make_unique<btCapsuleShape>(sc.radius, core);
            else
                c.shape = std::make_unique<btCapsuleShapeZ>(sc.radius, core);
            break;
        }
        case Prim::Plane:
            c.shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
            break;
    }
    c.version = c.transform->version();
    const bool trigger = c.collider->isTrigger();
    if (c.body && !trigger) {
        c.body->parts.push_back(&c);
        c.body->dirty = true;
        c.inCompound = true;
    } else {
        c.query = std::make_unique<btCollisionObject>();
        c.query->setCollisionShape(c.shape.get());
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        c.query->setCollisionFlags(flags);
        c.query->setFriction(kStaticFriction);
        c.query->setWorldTransform(shapePose(c));
        c.info.trigger = trigger;
        c.info.body = c.body;
        c.query->setUserPointer(&c.info);
        dynamics.addCollisionObject(c.query.get(), kGroup, kMask);
        c.query->setActivationState(ISLAND_SLEEPING);  // Bullet leaves its bounds alone; we move it
    }
    c.built = true;
    c.motion.force();
}

// ---- bodies -----------------------------------------------------------------------------------------------
void PhysicsSystem::Impl::applyBodyMode(BodyState& b) {
    if (!b.body) return;
    btRigidBody& body = *b.body;
    const Rigidbody& rb = *b.rb;
    const bool wasIn = b.inWorld;
    if (wasIn) dynamics.removeRigidBody(&body);
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (rb.isKinematic()) {
        body.setMassProps(0, btVector3(0, 0, 0));  // sets the static flag, which we do not want
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.forceActivationState(DISABLE_DEACTIVATION);
        body.setInterpolationWorldTransform(body.getWorldTransform());
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        const btScalar mass = std::max(rb.mass(), 1e-4f);
        if (!b.parts.empty())
            body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.1f * mass);  // no solid parts: a small ball's inertia
        b.inertia = inertia;
        body.setCollisionFlags(flags);
        body.setMassProps(mass, inertia);
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0);
    }
    if (rb.useGravity()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(toBt(gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    body.updateInertiaTensor();
    b.info.dynamic = !rb.isKinematic();
    if (wasIn) dynamics.addRigidBody(&body, kGroup, kMask);
    b.motion.force();
}

void PhysicsSystem::Impl::rebuildBody(BodyState& b) {
    if (b.inWorld) dynamics.removeRigidBody(b.body.get());
    b.inWorld = false;
    teardownJointsOf(b);
    const btTransform frame(toBt(b.transform->rotation()), toBt(b.transform->position()));
    const btTransform inverse = frame.inverse();
    btVector3 com(0, 0, 0);
    btScalar volume = 0;
    btScalar extent = BT_LARGE_FLOAT;
    for (ColliderState* p : b.parts) {
        p->local = inverse * shapePose(*p);
        const btScalar v = std::max(volumeOf(p->scaled), btScalar(1e-9));
        com += p->local.getOrigin() * v;
        volume += v;
        extent = std::min(extent, smallestExtent(p->scaled));
    }
    if (volume > 0) com /= volume;
    b.com = com;
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
    for (std::size_t i = 0; i < b.parts.size(); ++i) {
        ColliderState* p = b.parts[i];
        p->local.setOrigin(p->local.getOrigin() - com);
        p->child = static_cast<int>(i);
        compound->addChildShape(p->local, p->shape.get());
    }
    // One part at the body's own frame: give Bullet the convex shape itself, which it can sweep
    // ahead of fast motion (it does not sweep compounds).
    btCollisionShape* shape = compound.get();
    b.single = b.parts.size() == 1 && samePose(b.parts[0]->local, btTransform::getIdentity());
    if (b.single) shape = b.parts[0]->shape.get();
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, shape, btVector3(0, 0, 0));
        ci.m_friction = kBodyFriction;
        ci.m_rollingFriction = kRollingFriction;
        ci.m_spinningFriction = kRollingFriction;
        ci.m_linearSleepingThreshold = kLinearSleep;
        ci.m_angularSleepingThreshold = kAngularSleep;
        b.body.reset(new btRigidBody(ci));
        b.body->setUserPointer(&b.info);
        b.body->setLinearVelocity(toBt(Access::storedVelocity(*b.rb)));
        b.body->setAngularVelocity(toBt(Access::storedAngularVelocity(*b.rb)));
    } else {
        b.body->setCollisionShape(shape);
    }
    b.compound = std::move(compound);
    b.retired.clear();
    b.info.empty = b.parts.empty();
    const btTransform pose = frame * btTransform(btQuaternion::getIdentity(), com);
    b.body->setCenterOfMassTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    if (b.single) {
        // A part moving more than half its own thickness in a step is swept, so it neither passes
        // through thin solids nor sinks deep into the ground before its contacts catch it.
        b.body->setCcdMotionThreshold(0.5f * extent);
        b.body->setCcdSweptSphereRadius(0.9f * extent);
    } else {
        b.body->setCcdMotionThreshold(0);
    }
    b.version = b.transform->version();
    applyBodyMode(b);
    dynamics.addRigidBody(b.body.get(), kGroup, kMask);
    b.inWorld = true;
    b.dirty = false;
    b.motion.force();
    b.seen = b.body->getWorldTransform();
    jointsDirty = true;
}

// ---- joints -----------------------------------------------------------------------------------------------
void PhysicsSystem::Impl::teardownJoint(JointState& j) {
    if (j.constraint) {
        dynamics.removeConstraint(j.constraint.get());
        j.constraint.reset();
    }
    for (BodyState* b : {j.a, j.b})
        if (b) b->joints.erase(std::remove(b->joints.begin(), b->joints.end(), &j), b->joints.end());
    j.a = j.b = nullptr;
    j.dirty = true;
    jointsDirty = true;
}

void PhysicsSystem::Impl::teardownJointsOf(BodyState& b) {
    while (!b.joints.empty()) teardownJoint(*b.joints.back());
}

namespace {
// A right-handed basis whose first column is `x` and whose third is as close to `z` as possible.
btMatrix3x3 basisXZ(btVector3 x, btVector3 z) {
    x.normalize();
    z -= x * x.dot(z);
    if (z.length2() < 1e-8f) {
        btVector3 p, q;
        btPlaneSpace1(x, p, q);
        z = p;
    }
    z.normalize();
    const btVector3 y = z.cross(x);
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}
btVector3 safeAxis(const Vector3& v, const Vector3& fallback) {
    const Vector3 n = math::Normalized(v);
    return toBt(math::SqrMagnitude(n) > 0.5f ? n : fallback);
}
}  // namespace

bool PhysicsSystem::Impl::buildJoint(JointState& j) {
    Joint& jt = *j.joint;
    if (!jt.GetComponent<Rigidbody>()) {
        if (!j.warned)
            log::warning("physics: the joint on \"" + jt.name() + "\" needs a Rigidbody on its object");
        j.warned = true;
        return false;
    }
    BodyState* a = bodyOn(jt.gameObject());
    if (!a || !a->inWorld || a->dirty) return false;
    Rigidbody* other = jt.connectedBody();
    BodyState* b = other ? Access::state(*other) : nullptr;
    if (other && (!b || !b->inWorld || b->dirty)) return false;
    if (b == a) {
        if (!j.warned)
            log::warning("physics: the joint on \"" + jt.name() + "\" is connected to its own body");
        j.warned = true;
        return false;
    }
    const Transform* t = jt.transform();
    const btVector3 pivot = toBt(t->TransformPoint(jt.anchor()));
    const btVector3 axis = safeAxis(t->TransformDirection(jt.axis()), Vector3(1, 0, 0));
    btMatrix3x3 basis;
    auto* character = dynamic_cast<CharacterJoint*>(&jt);
    if (character) {
        // Twist about x, swing1 about z (the swing axis), swing2 about y.
        basis = basisXZ(axis, safeAxis(t->TransformDirection(character->swingAxis()), Vector3(0, 1, 0)));
    } else {
        // The hinge turns about z.
        btVector3 p, q;
        btPlaneSpace1(axis, p, q);
        basis = btMatrix3x3(p.x(), q.x(), axis.x(), p.y(), q.y(), axis.y(), p.z(), q.z(), axis.z());
    }
    const btTransform frame(basis, pivot);
    btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
    j.frameA = a->body->getWorldTransform().inverse() * frame;
    j.frameB = (b ? b->body->getWorldTransform().inverse() : btTransform::getIdentity()) * frame;
    if (character)
        j.constraint.reset(new btConeTwistConstraint(*a->body, bodyB, j.frameA, j.frameB));
    else
        j.constraint.reset(new btHingeConstraint(*a->body, bodyB, j.frameA, j.frameB, false));
    applyJointLimits(j);
    dynamics.addConstraint(j.constraint.get(), !jt.enableCollision());
    j.a = a;
    j.b = b;
    a->joints.push_back(&j);
    if (b) b->joints.push_back(&j);
    j.dirty = false;
    return true;
}

void PhysicsSystem::Impl::applyJointLimits(JointState& j) {
    if (!j.constraint) return;
    constexpr btScalar toRad = SIMD_RADS_PER_DEG;
    if (auto* character = dynamic_cast<CharacterJoint*>(j.joint)) {
        // Bullet's twist range is symmetric: turn our frame so the range's middle is its zero.
        const float low = std::min(character->lowTwistLimit(), character->highTwistLimit());
        const float high = std::max(character->lowTwistLimit(), character->highTwistLimit());
        const btTransform centre(btQuaternion(btVector3(1, 0, 0), -0.5f * (low + high) * toRad));
        auto* c = static_cast<btConeTwistConstraint*>(j.constraint.get());
        c->setFrames(j.frameA * centre, j.frameB);
        c->setLimit(std::fabs(character->swing1Limit()) * toRad, std::fabs(character->swing2Limit()) * toRad,
                    0.5f * (high - low) * toRad);
    } else if (auto* hinge = dynamic_cast<HingeJoint*>(j.joint)) {
        auto* c = static_cast<btHingeConstraint*>(j.constraint.get());
        if (hinge->useLimits())
            c->setLimit(hinge->limits().min * toRad, hinge->limits().max * toRad);
        else
            c->setLimit(1, -1);  // a range below zero frees the hinge
    }
    j.constraint->enableFeedback(false);
    if (j.a && j.a->body) j.a->body->activate(true);
}

// ---- the step ---------------------------------------------------------------------------------------------
void PhysicsSystem::Impl::sync() {
    if (ownersDirty) {
        ownersDirty = false;
        for (auto& c : colliders) c->needsResolve = true;
    }
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        ColliderState& c = *colliders[i];
        if (c.needsResolve) resolveOwner(c);
        const std::uint64_t v = c.transform->version();
        if (c.built && v != c.version) {
            c.version = v;
            if (chainChanged(c)) resolveOwner(c);
            if (c.built && c.transform->lossyScale() != c.scale) teardownCollider(c);
            if (c.built && c.query) {
                const btTransform pose = shapePose(c);
                if (!samePose(pose, c.query->getWorldTransform())) moveQuery(c, pose);
            } else if (c.built && c.inCompound && c.transform != c.body->transform && !c.body->dirty) {
                // A part on a child object: keep its place in the body if a script moved it.
                const btTransform frame(toBt(c.body->transform->rotation()),
                                        toBt(c.body->transform->position()));
                btTransform local = frame.inverse() * shapePose(c);
                local.setOrigin(local.getOrigin() - c.body->com);
                if (!samePose(local, c.local)) {
                    c.local = local;
                    c.motion.force();
                    if (c.body->single) {
                        c.body->dirty = true;  // no longer at the body's frame: back to a compound
                    } else {
                        c.body->compound->updateChildTransform(c.child, local, true);
                        dynamics.updateSingleAabb(c.body->body.get());
                        c.body->body->activate(true);
                    }
                }
            }
        }
        if (!c.built) buildCollider(c);
    }
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        if (b.dirty) {
            rebuildBody(b);
            continue;
        }
        const std::uint64_t v = b.transform->version();
        if (v == b.version) continue;
        b.version = v;
        const btTransform frame(toBt(b.transform->rotation()), toBt(b.transform->position()));
        const btTransform pose = frame * btTransform(btQuaternion::getIdentity(), b.com);
        if (samePose(pose, b.body->getWorldTransform())) continue;
        if (b.rb->isKinematic()) {
            // Bullet derives the kinematic velocity from the last pose at the next step.
            b.body->setWorldTransform(pose);
        } else {
            b.body->setCenterOfMassTransform(pose);
            b.body->setInterpolationWorldTransform(pose);
            b.body->activate(true);
            dynamics.updateSingleAabb(b.body.get());
        }
        b.motion.note(b.seen, pose);
        b.seen = pose;
    }
    if (jointsDirty) {
        jointsDirty = false;
        for (auto& j : joints)
            if (j->dirty && !buildJoint(*j)) jointsDirty = true;
    }
}

void PhysicsSystem::Impl::step(float dt) {
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        Rigidbody& rb = *b.rb;
        Vector3& force = Access::pendingForce(rb);
        Vector3& deltaV = Access::pendingVelocityChange(rb);
        if (!b.inWorld || rb.isKinematic()) {
            force = deltaV = Vector3(0.f);
            continue;
        }
        btRigidBody& body = *b.body;
        if (deltaV != Vector3(0.f)) {
            body.setLinearVelocity(body.getLinearVelocity() + toBt(deltaV));
            body.activate(true);
            deltaV = Vector3(0.f);
        }
        if (force != Vector3(0.f)) {
            body.applyCentralForce(toBt(force));
            body.activate(true);
            force = Vector3(0.f);
        }
        if (body.isActive()) {
            if (rb.drag() > 0) body.setLinearVelocity(body.getLinearVelocity() / (1.f + rb.drag() * dt));
            if (rb.angularDrag() > 0)
                body.setAngularVelocity(body.getAngularVelocity() / (1.f + rb.angularDrag() * dt));
        }
    }
    dynamics.stepSimulation(dt, 0);
}

void PhysicsSystem::Impl::writeBack() {
    scratch.clear();
    for (auto& bp : bodies)
        if (bp->inWorld && !bp->rb->isKinematic()) {
            bp->depth = depthOf(bp->transform);
            scratch.push_back(bp.get());
        }
    // Parents first, so a child body's pose lands on its parent's new pose.
    std::sort(scratch.begin(), scratch.end(), [](const BodyState* x, const BodyState* y) {
        return x->depth != y->depth ? x->depth < y->depth : x->index < y->index;
    });
    for (BodyState* b : scratch) {
        const btTransform& bt = b->body->getWorldTransform();
        if (!samePose(bt, b->seen)) {
            b->motion.note(b->seen, bt);
            b->seen = bt;
        }
        const Vector3 p = toGlm(bt(-b->com));
        const Quaternion q = glm::normalize(toGlm(bt.getRotation()));
        Transform* t = b->transform;
        if (!math::Equal(p, t->position()) || !math::Equal(q, t->rotation())) t->SetPositionAndRotation(p, q);
    }
    for (BodyState* b : scratch) {
        b->version = b->transform->version();
        if (!b->motion.moved) continue;
        dynamics.updateSingleAabb(b->body.get());
        for (ColliderState* part : b->parts) part->version = part->transform->version();
    }
    // Triggers riding on a simulated body follow its new pose.
    for (auto& cp : colliders) {
        ColliderState& c = *cp;
        if (!c.query || !c.body || !c.body->motion.moved || !c.body->info.dynamic) continue;
        c.version = c.transform->version();
        const btTransform pose = shapePose(c);
        if (samePose(pose, c.query->getWorldTransform())) continue;
        moveQuery(c, pose);
    }
}

void PhysicsSystem::Impl::moveQuery(ColliderState& c, const btTransform& pose) {
    if (broadphase.wake(c.query->getBroadphaseHandle())) {
        c.woke = true;
        c.restPose = c.query->getWorldTransform();
    }
    c.motion.note(c.query->getWorldTransform(), pose);
    c.query->setWorldTransform(pose);
    dynamics.updateSingleAabb(c.query.get());
}

// ---- triggers ---------------------------------------------------------------------------------------------
namespace {
// A part of a body moves with its body; a change of its own place in the body always counts.
const Motion& motionOf(const ColliderState& c, bool& ownChange) {
    ownChange = c.inCompound && c.motion.moved;
    return c.inCompound ? c.body->motion : c.motion;
}
// Within this distance two shifts count as one motion: positions far along the track carry that
// much rounding in a single step.
constexpr btScalar kSameShift2 = 1e-8f;
}  // namespace

bool PhysicsSystem::Impl::restingOrWoke(const ColliderState& c) const {
    return c.woke || (c.query && broadphase.resting(c.query->getBroadphaseHandle()));
}

void PhysicsSystem::Impl::considerPair(ColliderState& a, ColliderState& b, bool fresh) {
    const std::uint32_t lo = std::min(a.id, b.id), hi = std::max(a.id, b.id);
    const std::uint64_t key = (static_cast<std::uint64_t>(lo) << 32) | hi;
    bool ownA, ownB;
    const Motion& ma = motionOf(a, ownA);
    const Motion& mb = motionOf(b, ownB);
    const bool moved = ownA || ownB || ma.moved || mb.moved;
    const bool rigid =
        !ownA && !ownB && !ma.reshaped && !mb.reshaped && (ma.shift - mb.shift).length2() <= kSameShift2;
    bool was = overlapping[current].contains(key);
    // Two triggers at rest have no pair: when one of them moves, whether they overlapped is judged
    // where it rested, so a pair that already overlapped is no new entry.
    if (fresh && (a.woke || b.woke) && restingOrWoke(a) && restingOrWoke(b))
        was =
            overlaps(a.scaled, a.woke ? a.restPose : worldOf(a), b.scaled, b.woke ? b.restPose : worldOf(b));
    bool now = was;
    if (fresh || (moved && !rigid)) {
        ++stats.overlapTests;
        now = overlaps(a.scaled, worldOf(a), b.scaled, worldOf(b));
    }
    if (!now) return;
    overlapping[current ^ 1].insert(key);
    if (was) return;
    if (a.id < b.id)
        enters.push_back({a.collider, b.collider, a.id, b.id});
    else
        enters.push_back({b.collider, a.collider, b.id, a.id});
}

void PhysicsSystem::Impl::findTriggerEnters() {
    overlapping[current ^ 1].clear();
    enters.clear();
    stats.triggerPairs = 0;
    stats.overlapTests = 0;
    stats.candidates = broadphase.takeCandidates();
    btBroadphasePairArray& pairs = dynamics.getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphasePair& p = pairs[i];
        ObjInfo* a = infoOf(p.m_pProxy0);
        ObjInfo* b = infoOf(p.m_pProxy1);
        if (!a || !b || !(a->trigger || b->trigger)) continue;
        ++stats.triggerPairs;
        // Bullet zeroes this on a new pair and never touches it for trigger pairs (they get no contacts).
        const bool fresh = p.m_internalTmpValue == 0;
        p.m_internalTmpValue = 1;
        if (a->kind == ObjInfo::Kind::Body) {
            for (ColliderState* part : a->bodyState->parts) considerPair(*part, *b->collider, fresh);
        } else if (b->kind == ObjInfo::Kind::Body) {
            for (ColliderState* part : b->bodyState->parts) considerPair(*a->collider, *part, fresh);
        } else {
            considerPair(*a->collider, *b->collider, fresh);
        }
    }
    // In the order the colliders came to life, older side first: Bullet's pair array is ordered by
    // how its hash table grew, which any pair that comes or goes (a filtered group, a moved proxy)
    // reshuffles, and scripts that meet several triggers in one step must see them the same way.
    std::sort(enters.begin(), enters.end(),
              [](const Enter& x, const Enter& y) { return x.idA != y.idA ? x.idA < y.idA : x.idB < y.idB; });
    current ^= 1;
    stats.overlapping = static_cast<int>(overlapping[current].size());
    for (auto& c : colliders) {
        c->motion.clear();
        c->woke = false;
    }
    for (auto& b : bodies) b->motion.clear();
}

namespace {
// OnTriggerEnter for the live behaviours on the receiver's object, while the receiver stays live.
void sendEnter(Collider& receiver, std::uint32_t id, Collider& other) {
    GameObject* g = receiver.gameObject();
    for (std::size_t k = 0; k < g->components().size(); ++k) {
        if (!live(&receiver, id)) return;
        auto* b = dynamic_cast<Behaviour*>(g->components()[k].get());
        if (b && b->isActiveAndEnabled() && !b->destroyRequested()) b->OnTriggerEnter(&other);
    }
}
}  // namespace

void PhysicsSystem::Impl::deliverTriggerEnters() {
    // An overlap is reported to both sides. A collider that stops being live during the callbacks
    // (disabled, deactivated, destroyed) hears nothing more, and its overlaps not yet reported are
    // dropped for both sides.
    for (std::size_t i = 0; i < enters.size(); ++i) {
        const Enter e = enters[i];
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!live(a, e.idA) || !live(b, e.idB)) continue;
        sendEnter(*a, e.idA, *b);
        if (live(b, e.idB)) sendEnter(*b, e.idB, *a);
    }
    enters.clear();
}

// ---- PhysicsSystem ----------------------------------------------------------------------------------------
PhysicsSystem::PhysicsSystem(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::current() {
    return World::current().physics();
}

void PhysicsSystem::step() {
    impl_->sync();
    impl_->step(impl_->world.clock().fixedDeltaTime);
    impl_->writeBack();
    impl_->findTriggerEnters();
}

void PhysicsSystem::deliverTriggerEnters() {
    impl_->deliverTriggerEnters();
}

Vector3 PhysicsSystem::gravity() const {
    return impl_->gravity;
}

void PhysicsSystem::setGravity(const Vector3& g) {
    impl_->gravity = g;
    impl_->dynamics.setGravity(toBt(g));
    for (auto& b : impl_->bodies)
        if (b->body && !b->rb->isKinematic() && b->rb->useGravity()) b->body->activate(true);
}

namespace {
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, bool triggers)
        : ClosestRayResultCallback(from, to), hitTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjInfo* i = infoOf(proxy);
        return i && (hitTriggers || !i->trigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    bool hitTriggers;
    int child = -1;
};
}  // namespace

bool PhysicsSystem::raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                            bool hitTriggers, RaycastHit* hit) {
    const float len = math::Magnitude(direction);
    if (!(len > 1e-6f) || !(maxDistance > 0.f)) return false;
    impl_->sync();
    impl_->dynamics.updateAabbs();  // kinematic bodies scripts moved since the last step
    const float reach = std::min(maxDistance, 1e5f);
    const btVector3 from = toBt(origin), to = toBt(origin + direction / len * reach);
    RayCallback cb(from, to, hitTriggers);
    impl_->dynamics.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    const ObjInfo* info = infoOf(cb.m_collisionObject);
    ColliderState* c = nullptr;
    if (info->kind == ObjInfo::Kind::Query)
        c = info->collider;
    else if (info->bodyState->single)
        c = info->bodyState->parts[0];
    else if (cb.child >= 0 && cb.child < static_cast<int>(info->bodyState->parts.size()))
        c = info->bodyState->parts[cb.child];
    if (!c) return false;
    if (hit) {
        hit->collider = c->collider;
        hit->point = toGlm(cb.m_hitPointWorld);
        hit->normal = math::Normalized(toGlm(cb.m_hitNormalWorld));
        hit->distance = cb.m_closestHitFraction * reach;
    }
    return true;
}

PhysicsSystem::Stats PhysicsSystem::stats() const {
    Stats s = impl_->stats;
    s.colliders = static_cast<int>(impl_->colliders.size());
    s.bodies = static_cast<int>(impl_->bodies.size());
    s.joints = 0;
    for (auto& j : impl_->joints)
        if (j->constraint) ++s.joints;
    return s;
}

std::vector<std::pair<const GameObject*, const GameObject*>> PhysicsSystem::broadphasePairs() const {
    std::vector<std::pair<const GameObject*, const GameObject*>> out;
    const btBroadphasePairArray& pairs = impl_->dynamics.getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        const ObjInfo* a = infoOf(pairs[i].m_pProxy0);
        const ObjInfo* b = infoOf(pairs[i].m_pProxy1);
        out.emplace_back(a ? a->object : nullptr, b ? b->object : nullptr);
    }
    return out;
}

std::uint64_t PhysicsSystem::bulletAllocations() {
    return g_bulletAllocations.load(std::memory_order_relaxed);
}

}  // namespace platform
