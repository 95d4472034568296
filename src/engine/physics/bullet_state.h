#pragma once
// The Bullet side of the physics world. Only the .cpp files of src/engine/physics include this.
#include <cstdint>
#include <memory>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include "engine/physics/physics_system.h"
#include "platform/physics.h"

static_assert(sizeof(btScalar) == sizeof(float), "the engine links Debian's single-precision Bullet");

namespace platform::physics_detail {

// Exact shape kinds, ordered for the pair tests (the lower kind comes first).
enum class Prim : std::uint8_t { Sphere, Capsule, Box, Plane };

// A collider's shape in its own space, before the object's scale.
struct ShapeDesc {
    Prim kind = Prim::Box;
    Vector3 size{1.f};  // box: full size
    float radius = 0.5f;
    float height = 2.f;  // capsule: full length
    int axis = 1;        // capsule: 0 x, 1 y, 2 z
};

// The scaled shape the exact overlap tests use, in the shape's own frame.
struct ScaledShape {
    Prim kind = Prim::Box;
    btVector3 half{0.5f, 0.5f, 0.5f};  // box half extents
    btScalar radius = 0.5f;            // sphere, capsule
    btScalar halfSegment = 0.f;        // capsule: half length of the core segment
    int axis = 1;
};

// Whether two shapes at the given world poses overlap (touching counts).
bool overlaps(const ScaledShape& a, const btTransform& ta, const ScaledShape& b, const btTransform& tb);

struct ColliderState;
struct BodyState;
struct JointState;

// How something moved since the last trigger pass. Pairs that only slid along together keep their
// last answer: a crowd moving as one does not retest its members against each other.
struct Motion {
    btVector3 shift{0, 0, 0};
    bool moved = true;     // its pose or shape changed
    bool reshaped = true;  // by more than a translation: turned, rebuilt or new
    void note(const btTransform& from, const btTransform& to) {
        shift += to.getOrigin() - from.getOrigin();
        moved = true;
        const btMatrix3x3& m = from.getBasis();
        const btMatrix3x3& n = to.getBasis();
        if (m[0] != n[0] || m[1] != n[1] || m[2] != n[2]) reshaped = true;
    }
    void force() { moved = reshaped = true; }
    void clear() {
        shift.setZero();
        moved = reshaped = false;
    }
};

// What a Bullet collision object's user pointer leads back to.
struct ObjInfo {
    enum class Kind : std::uint8_t { Query, Body };
    Kind kind = Kind::Query;
    bool trigger = false;  // a trigger's own object
    bool dynamic = false;  // a simulated (not kinematic) body
    bool empty = false;    // a body without solid parts
    int group = 0;         // pairs with nothing of the same nonzero group
    const GameObject* object = nullptr;
    const BodyState* body = nullptr;  // the body the object moves with (a body: itself)
    ColliderState* collider = nullptr;
    BodyState* bodyState = nullptr;
};

struct ColliderState {
    PhysicsSystem::Impl* owner = nullptr;
    Collider* collider = nullptr;
    Transform* transform = nullptr;
    std::uint32_t id = 0;
    std::size_t index = 0;  // in Impl::colliders
    ShapeDesc desc;
    Vector3 scale{1.f};
    ScaledShape scaled;
    std::unique_ptr<btCollisionShape> shape;
    BodyState* body = nullptr;                 // the body it moves with; null: static
    bool inCompound = false;                   // a solid part of body's compound shape
    int child = -1;                            // inCompound: index in the compound
    btTransform local;                         // inCompound: pose in the body's frame
    std::unique_ptr<btCollisionObject> query;  // static solids, planes and every trigger
    // A trigger that left its resting place in this step, and that place: its overlaps with the
    // triggers at rest are new pairs, judged against where it rested.
    bool woke = false;
    btTransform restPose;
    ObjInfo info;
    std::uint64_t version = 0;
    std::vector<const Transform*> chain;  // ancestors when the owner was last resolved
    bool needsResolve = true;             // find the owning body before building
    bool built = false;                   // Bullet objects match the current owner and shape
    Motion motion;
    bool warnedPlane = false;
};

struct BodyState {
    PhysicsSystem::Impl* owner = nullptr;
    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;
    std::size_t index = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderState*> parts;                       // in compound child order
    std::vector<std::unique_ptr<btCollisionShape>> retired;  // shapes the compound may still point at
    std::vector<JointState*> joints;
    btVector3 com{0, 0, 0};  // centre of mass in the transform's (unscaled) frame
    btVector3 inertia{1, 1, 1};
    ObjInfo info;
    std::uint64_t version = 0;
    int depth = 0;
    bool single = false;  // Bullet holds the one part's own shape rather than the compound
    bool dirty = true;    // the compound needs rebuilding
    bool inWorld = false;
    Motion motion;
    btTransform seen = btTransform::getIdentity();  // Bullet's pose when the motion was last noted
};

struct JointState {
    PhysicsSystem::Impl* owner = nullptr;
    Joint* joint = nullptr;
    std::size_t index = 0;
    BodyState* a = nullptr;
    BodyState* b = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    btTransform frameA, frameB;  // at rest, in the bodies' frames (before limit centring)
    bool dirty = true;
    bool warned = false;
};

// A broadphase that keeps one Bullet bounding-volume tree per kind of object and looks for pairs
// only between kinds that can interact. A running crowd is a dense cluster of moving triggers of one
// pair group: searching their tree would meet every neighbour on every move only to filter the pair
// out, so the moving triggers of no group are kept in a second tree, which a grouped one searches
// instead while its group is the only one moving.
class CategoryBroadphase final : public btBroadphaseInterface {
  public:
    // Solid colliders without a body; triggers that have not moved since they were made; triggers
    // that have; kinematic bodies; simulated bodies; bodies with no solid part, which touch nothing.
    enum Category { StaticSolid, Trigger, MovingTrigger, Kinematic, Dynamic, Inert, CategoryCount };

    CategoryBroadphase();
    ~CategoryBroadphase() override;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    // Drops the proxy's pairs and finds them again through the filter (its group changed).
    void refilter(btBroadphaseProxy* proxy, btDispatcher* dispatcher);
    // Drops pairs whose (enlarged) bounds no longer meet and keeps the trees balanced; new pairs
    // are found as soon as a proxy is created or its bounds move.
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    // A trigger at rest is about to move: from now on it meets the other triggers at rest too. False
    // when it was no trigger at rest.
    bool wake(btBroadphaseProxy* proxy);
    bool resting(const btBroadphaseProxy* proxy) const;
    btOverlappingPairCache* getOverlappingPairCache() override { return &pairs_; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &pairs_; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}
    // Leaves the pair searches met since the last call, pairs the filter refused included.
    int takeCandidates();

  private:
    struct Proxy;
    struct Collector;
    void findPairs(Proxy* p, const btDbvtVolume* before);
    void searchLoose(Collector& collector);
    // A moving trigger joins or leaves the moving triggers of its group.
    void enterMoving(Proxy* p);
    void leaveMoving(Proxy* p);

    btDbvt trees_[CategoryCount];
    bool changed_[CategoryCount] = {};  // since the last rebalancing
    // The moving triggers of no group again, with the same leaf volumes as in trees_[MovingTrigger].
    btDbvt loose_;
    bool looseChanged_ = false;
    // How many moving triggers each nonzero group has, and how many groups have any.
    std::vector<std::pair<int, int>> movingGroups_;
    int groupsMoving_ = 0;
    std::vector<const btDbvtNode*> found_;  // a loose search's leaves, reordered before pairing
    int candidates_ = 0;
    btHashedOverlappingPairCache pairs_;
    btNodeStack stack_;
    btAlignedObjectArray<const btDbvtNode*> rayStack_;
    int nextId_ = 0;
};

// Bullet's world, deriving kinematic velocities from our list of kinematic bodies only, and
// cheaply for the common case of a body that moved without turning.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    const std::vector<std::unique_ptr<BodyState>>* bodies = nullptr;

  protected:
    void saveKinematicState(btScalar timeStep) override;
    // Fewer solver iterations in a step where no simulated body touches the world: then only joints
    // and a rag doll's own parts need solving (it flies freely), and they hold well with fewer.
    void solveConstraints(btContactSolverInfo& info) override;
};

// The engine's way into the components' private parts.
struct Access {
    static ColliderState*& state(Collider& c) { return c.state_; }
    static BodyState*& state(Rigidbody& r) { return r.state_; }
    static JointState*& state(Joint& j) { return j.state_; }
    static void describe(const Collider& c, ShapeDesc& d) { c.describe(d); }
    static Vector3& pendingForce(Rigidbody& r) { return r.pendingForce_; }
    static Vector3& pendingVelocityChange(Rigidbody& r) { return r.pendingVelocityChange_; }
    static Vector3 storedVelocity(const Rigidbody& r) { return r.velocity_; }
    static Vector3 storedAngularVelocity(const Rigidbody& r) { return r.angularVelocity_; }

    // Serialised fields.
    static constexpr auto isTrigger = &Collider::isTrigger_;
    static constexpr auto center = &Collider::center_;
    static constexpr auto boxSize = &BoxCollider::size_;
    static constexpr auto sphereRadius = &SphereCollider::radius_;
    static constexpr auto capsuleRadius = &CapsuleCollider::radius_;
    static constexpr auto capsuleHeight = &CapsuleCollider::height_;
    static constexpr auto capsuleDirection = &CapsuleCollider::direction_;
    static constexpr auto mass = &Rigidbody::mass_;
    static constexpr auto drag = &Rigidbody::drag_;
    static constexpr auto angularDrag = &Rigidbody::angularDrag_;
    static constexpr auto useGravity = &Rigidbody::useGravity_;
    static constexpr auto isKinematic = &Rigidbody::isKinematic_;
    static constexpr auto connectedBody = &Joint::connectedBody_;
    static constexpr auto anchor = &Joint::anchor_;
    static constexpr auto axis = &Joint::axis_;
    static constexpr auto enableCollision = &Joint::enableCollision_;
    static constexpr auto swingAxis = &CharacterJoint::swingAxis_;
    static constexpr auto lowTwistLimit = &CharacterJoint::lowTwistLimit_;
    static constexpr auto highTwistLimit = &CharacterJoint::highTwistLimit_;
    static constexpr auto swing1Limit = &CharacterJoint::swing1Limit_;
    static constexpr auto swing2Limit = &CharacterJoint::swing2Limit_;
    static constexpr auto useLimits = &HingeJoint::useLimits_;
    static constexpr auto limits = &HingeJoint::limits_;
};

inline btVector3 toBt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vector3 toGlm(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
inline btQuaternion toBt(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternion toGlm(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

}  // namespace platform::physics_detail

namespace platform {

struct PhysicsSystem::Impl {
    explicit Impl(World& w);
    ~Impl();

    // Registration, from the components' liveness.
    void addCollider(Collider& c);
    void removeCollider(physics_detail::ColliderState& s);
    void addBody(Rigidbody& rb);
    void removeBody(physics_detail::BodyState& b);
    void addJoint(Joint& j);
    void removeJoint(physics_detail::JointState& j);
    // A body's kinematic flag, mass or gravity changed.
    void applyBodyMode(physics_detail::BodyState& b);
    // A collider's pair group changed.
    void regroup(physics_detail::ColliderState& c);

    // Brings Bullet in line with the scene: structure, then poses scripts changed.
    void sync();
    void step(float dt);
    void writeBack();
    void findTriggerEnters();
    void deliverTriggerEnters();

    World& world;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    // Contacts of a sphere: it touches at one point, so it does not search for the others a flat
    // face needs.
    btGjkEpaPenetrationDepthSolver depthSolver;
    btConvexConvexAlgorithm::CreateFunc pointContact{&depthSolver};
    physics_detail::CategoryBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    physics_detail::DynamicsWorld dynamics;
    struct PairFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } filter;

    std::vector<std::unique_ptr<physics_detail::ColliderState>> colliders;
    std::vector<std::unique_ptr<physics_detail::BodyState>> bodies;
    std::vector<std::unique_ptr<physics_detail::JointState>> joints;
    std::uint32_t nextId = 1;
    bool ownersDirty = false;
    bool jointsDirty = false;
    Vector3 gravity{0.f, -9.81f, 0.f};

    // Trigger pairs overlapping after the previous and the current pass (keys of collider ids).
    class PairSet {
      public:
        bool contains(std::uint64_t key) const;
        void insert(std::uint64_t key);
        void clear();
        std::size_t size() const { return used_.size(); }

      private:
        void grow();
        std::vector<std::uint64_t> slots_;
        // The slots in use, so a clear after a crowded moment zeroes only those, not the whole table.
        std::vector<std::size_t> used_;
    };
    PairSet overlapping[2];
    int current = 0;
    struct Enter {
        Ref<Collider> a, b;
        std::uint32_t idA = 0, idB = 0;
    };
    std::vector<Enter> enters;
    std::vector<physics_detail::BodyState*> scratch;
    Stats stats;

    void resolveOwner(physics_detail::ColliderState& c);
    bool chainChanged(physics_detail::ColliderState& c);
    void buildCollider(physics_detail::ColliderState& c);
    void teardownCollider(physics_detail::ColliderState& c);
    void rebuildBody(physics_detail::BodyState& b);
    void teardownJointsOf(physics_detail::BodyState& b);
    void teardownJoint(physics_detail::JointState& j);
    bool buildJoint(physics_detail::JointState& j);
    void applyJointLimits(physics_detail::JointState& j);
    void considerPair(physics_detail::ColliderState& a, physics_detail::ColliderState& b, bool fresh);
    bool restingOrWoke(const physics_detail::ColliderState& c) const;
    // A static collider or trigger follows its object to `pose`.
    void moveQuery(physics_detail::ColliderState& c, const btTransform& pose);
};

}  // namespace platform
