// The physics components: their values, what changing them tells the physics world, and their
// registration for content and copies.
#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_state.h"
#include "platform/log.h"
#include "platform/time.h"

namespace platform {

using physics_detail::Access;
using physics_detail::Prim;

namespace {
// Used for joining only. Leaving goes through state_->owner, the world that was joined, even if
// another one is current by then.
PhysicsSystem::Impl& implOfCurrent() {
    return PhysicsSystem::current().impl();
}
}  // namespace

// ---- colliders --------------------------------------------------------------------------------------------
Collider::~Collider() {
    // The world holds a raw pointer to this collider, so it must let go first. state_ is already
    // null if the collider was removed earlier or the world was destroyed before it.
    if (state_) state_->owner->removeCollider(*state_);
}

// state_ doubles as the registered flag, so a repeated notice does nothing. addCollider only
// records the collider; its shape is built in the next sync.
void Collider::onLiveChanged(bool live) {
    if (live && !state_)
        implOfCurrent().addCollider(*this);
    else if (!live && state_)
        state_->owner->removeCollider(*state_);
}

void Collider::shapeChanged() {
    // Only marks the shape, so several setters in a row cost one rebuild. The old shape stays in
    // use until buildCollider replaces it.
    if (state_) state_->built = false;  // rebuilt at the next step or query
}

void Collider::setIsTrigger(bool on) {
    if (on == isTrigger_) return;
    isTrigger_ = on;
    // A trigger has its own collision object while a body's solid collider is part of the body's
    // shape, so switching needs a full rebuild, not a flag change.
    shapeChanged();
}

void Collider::setCenter(const Vector3& c) {
    center_ = c;
    shapeChanged();
}

// Colliders sharing a non-zero group do not pair; group 0 excludes nothing. Only the pair filter
// depends on this, so the shape is kept.
void Collider::setPairGroup(int group) {
    if (group == pairGroup_) return;
    pairGroup_ = group;
    if (state_) state_->owner->regroup(*state_);
}

// Finds the nearest enabled body, starting at the collider's own object and going up. It reads the
// hierarchy rather than state_, so it also answers before the first step. Planes stay static under
// a body and therefore have none.
Rigidbody* Collider::attachedRigidbody() const {
    if (dynamic_cast<const PlaneCollider*>(this)) return nullptr;
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->enabled()) return rb;
    return nullptr;
}

// Stored as given; buildCollider drops signs and keeps a minimum thickness. At scale 1, a size of
// (2, 0, -1) becomes half extents (1, 0.0001, 0.5).
void BoxCollider::setSize(const Vector3& s) {
    size_ = s;
    shapeChanged();
}
// Sets only what buildCollider reads for this kind; the other fields of out keep their previous
// contents.
void BoxCollider::describe(physics_detail::ShapeDesc& out) const {
    out.kind = Prim::Box;
    out.size = size_;
}

// Under uneven scale the sphere stays round and takes the largest axis: radius 0.5 at scale (1, 3,
// 2) becomes 1.5.
void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}
void SphereCollider::describe(physics_detail::ShapeDesc& out) const {
    out.kind = Prim::Sphere;
    out.radius = radius_;
}

void CapsuleCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}
// The height includes both caps. At scale 1 and radius 0.5, height 2 leaves a core of 1, while
// height 0.8 is raised to the diameter and gives a plain sphere.
void CapsuleCollider::setHeight(float h) {
    height_ = h;
    shapeChanged();
}
void CapsuleCollider::setDirection(Direction d) {
    direction_ = d;
    shapeChanged();
}
void CapsuleCollider::describe(physics_detail::ShapeDesc& out) const {
    out.kind = Prim::Capsule;
    out.radius = radius_;
    out.height = height_;
    // The enumerator's value is used directly as an axis index, so the order of the enumerators
    // matters.
    out.axis = static_cast<int>(direction_);
}

void PlaneCollider::describe(physics_detail::ShapeDesc& out) const {
    out.kind = Prim::Plane;
}

// ---- rigid bodies -----------------------------------------------------------------------------------------
Rigidbody::~Rigidbody() {
    // removeBody also takes down the joints on this body and releases its colliders to look for
    // another owner.
    if (state_) state_->owner->removeBody(*state_);
}

void Rigidbody::onLiveChanged(bool live) {
    if (live && !state_) {
        // Two bodies would fight over one transform: the first one live wins.
        for (auto& c : gameObject()->components())
            if (auto* other = dynamic_cast<Rigidbody*>(c.get()); other && other != this && other->state_) {
                // The ignored body keeps a null state_, so its setters only store values and
                // nothing moves it.
                log::error("physics: \"" + name() + "\" has a second Rigidbody; it is ignored");
                return;
            }
        implOfCurrent().addBody(*this);
    } else if (!live && state_) {
        state_->owner->removeBody(*state_);
    }
}

void Rigidbody::setMass(float m) {
    // Written as a negated comparison so that NaN is refused as well. AddForce divides by the mass
    // for impulses.
    if (!(m > 0.f)) {
        log::warning("physics: the mass of \"" + name() + "\" must be positive");
        return;
    }
    mass_ = m;
    // The inertia depends on the mass, so Bullet's mass properties are computed again.
    if (state_) state_->owner->applyBodyMode(*state_);
}

// Nothing is pushed to Bullet: each step reads the drag and divides the velocity by 1 + drag * dt.
// Drag 1 at dt 0.02 turns 10 m/s into about 9.8. A negative value would speed the body up.
void Rigidbody::setDrag(float d) {
    drag_ = std::max(0.f, d);
}
void Rigidbody::setAngularDrag(float d) {
    angularDrag_ = std::max(0.f, d);
}

void Rigidbody::setUseGravity(bool on) {
    if (on == useGravity_) return;
    useGravity_ = on;
    if (state_) state_->owner->applyBodyMode(*state_);
}

void Rigidbody::setIsKinematic(bool on) {
    if (on == isKinematic_) return;
    isKinematic_ = on;
    // Becoming kinematic zeroes the velocities, and pushes still pending are discarded at the next
    // step.
    if (state_) state_->owner->applyBodyMode(*state_);
}

// Bullet's value is the live one. velocity_ holds the last value set from outside, not the
// simulated one, and answers while no Bullet body exists.
Vector3 Rigidbody::velocity() const {
    if (state_ && state_->body) return physics_detail::toGlm(state_->body->getLinearVelocity());
    return velocity_;
}

void Rigidbody::setVelocity(const Vector3& v) {
    // Kept even without a Bullet body, because rebuildBody starts a new one from it. A kinematic
    // body only stores it, since its velocity is derived from how it is moved.
    velocity_ = v;
    if (state_ && state_->body && !isKinematic_) {
        state_->body->setLinearVelocity(physics_detail::toBt(v));
        // A sleeping body is not simulated, so the new velocity would have no effect without
        // waking it.
        state_->body->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (state_ && state_->body) return physics_detail::toGlm(state_->body->getAngularVelocity());
    return angularVelocity_;
}

// In radians per second, and stored and applied under the same conditions as the linear velocity.
void Rigidbody::setAngularVelocity(const Vector3& w) {
    angularVelocity_ = w;
    if (state_ && state_->body && !isKinematic_) {
        state_->body->setAngularVelocity(physics_detail::toBt(w));
        state_->body->activate(true);
    }
}

// The centre is the volume-weighted mean of the solid parts; until the body is built, the object's
// position stands in.
Vector3 Rigidbody::worldCenterOfMass() const {
    if (state_ && state_->body) return physics_detail::toGlm(state_->body->getCenterOfMassPosition());
    return transform()->position();
}

// Only collects; the next step applies the sums once and clears them. With mass 2 and a step of
// 0.02 s, a value of 10 changes the velocity by 0.1 as Force, 0.2 as Acceleration, 5 as Impulse
// and 10 as VelocityChange.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            pendingForce_ += force;
            break;
        case ForceMode::Acceleration:
            pendingForce_ += force * mass_;
            break;
        case ForceMode::Impulse:
            pendingVelocityChange_ += force / mass_;
            break;
        case ForceMode::VelocityChange:
            pendingVelocityChange_ += force;
            break;
    }
}

void Rigidbody::AddExplosionForce(float force, const Vector3& explosionPosition, float radius,
                                  float upwardsModifier, ForceMode mode) {
    if (!(radius > 0.f)) return;
    const Vector3 centre = worldCenterOfMass();
    const float distance = math::Distance(centre, explosionPosition);
    if (distance >= radius) return;
    Vector3 from = explosionPosition;
    // Lowering the origin tilts the push upwards. The falloff still uses the distance to the real
    // explosion point.
    from.y -= upwardsModifier;
    Vector3 direction = math::Normalized(centre - from);
    // A body centred exactly on the origin has no direction away from it, so it is pushed straight
    // up.
    if (math::SqrMagnitude(direction) == 0.f) direction = Vector3(0.f, 1.f, 0.f);
    // Linear falloff: force 100 with radius 10 at distance 2.5 gives 75, and it reaches 0 at the
    // rim.
    AddForce(direction * (force * (1.f - distance / radius)), mode);
}

// Velocities are cleared so a later wake does not resume the old motion. Pushes already collected
// by AddForce are kept and wake the body at the next step.
void Rigidbody::Sleep() {
    if (!state_ || !state_->body || isKinematic_) return;
    state_->body->setLinearVelocity(btVector3(0, 0, 0));
    state_->body->setAngularVelocity(btVector3(0, 0, 0));
    state_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (state_ && state_->body && !isKinematic_) state_->body->activate(true);
}

bool Rigidbody::IsSleeping() const {
    return state_ && state_->body && state_->body->getActivationState() == ISLAND_SLEEPING;
}

// ---- joints -----------------------------------------------------------------------------------------------
Joint::~Joint() {
    if (state_) state_->owner->removeJoint(*state_);
}

// addJoint only registers the joint. The constraint is made in a later sync, once the bodies it
// needs are in the world, and is retried until then.
void Joint::onLiveChanged(bool live) {
    if (live && !state_)
        implOfCurrent().addJoint(*this);
    else if (!live && state_)
        state_->owner->removeJoint(*state_);
}

// Keeps the registration and drops only the constraint. The pose at rebuild time becomes the
// joint's new zero, so a change made while the limbs are bent shifts what the limits are measured
// from.
void Joint::changed() {
    if (state_) state_->owner->teardownJoint(*state_);  // rebuilt from the current poses
}

// With null, the joint ties its body to a fixed point in the world.
void Joint::setConnectedBody(Rigidbody* body) {
    connectedBody_ = body;
    changed();
}
void Joint::setAnchor(const Vector3& a) {
    anchor_ = a;
    changed();
}
void Joint::setAxis(const Vector3& a) {
    axis_ = a;
    changed();
}
// Bullet takes this choice when the constraint is added, so the constraint has to be added again.
void Joint::setEnableCollision(bool on) {
    enableCollision_ = on;
    changed();
}

void CharacterJoint::setSwingAxis(const Vector3& a) {
    swingAxis_ = a;
    changed();
}
// Degrees, in either order. Limits are applied to the existing constraint, so the zero pose
// survives. A range of -20 to 70 becomes a frame turned to its middle, 25, with 45 to each side.
void CharacterJoint::setTwistLimits(float low, float high) {
    lowTwistLimit_ = low;
    highTwistLimit_ = high;
    if (auto* s = Access::state(*this)) s->owner->applyJointLimits(*s);
}
// The sign is ignored: each limit is the half angle of a symmetric swing.
void CharacterJoint::setSwingLimits(float swing1, float swing2) {
    swing1Limit_ = swing1;
    swing2Limit_ = swing2;
    if (auto* s = Access::state(*this)) s->owner->applyJointLimits(*s);
}

std::vector<FieldInfo<JointLimits>> JointLimits::bravadaFields() {
    return {field("min", &JointLimits::min), field("max", &JointLimits::max)};
}

void HingeJoint::setUseLimits(bool on) {
    useLimits_ = on;
    if (auto* s = Access::state(*this)) s->owner->applyJointLimits(*s);
}
// Kept even while limits are off, and applied when setUseLimits turns them on.
void HingeJoint::setLimits(const JointLimits& l) {
    limits_ = l;
    if (auto* s = Access::state(*this)) s->owner->applyJointLimits(*s);
}

float HingeJoint::angle() const {
    auto* s = Access::state(const_cast<HingeJoint&>(*this));
    if (!s || !s->constraint) return 0.f;
    // The cast holds because buildJoint creates a btHingeConstraint for every joint that is not a
    // CharacterJoint.
    return static_cast<btHingeConstraint*>(s->constraint.get())->getHingeAngle() * SIMD_DEGS_PER_RAD;
}

// ---- queries and settings ---------------------------------------------------------------------------------
Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}
// Prefers the body's object, so a hit on a child part reports the object that moves as a whole.
Transform* RaycastHit::transform() const {
    if (Rigidbody* rb = rigidbody()) return rb->transform();
    return collider ? collider->transform() : nullptr;
}

Vector3 Physics::gravity() {
    return PhysicsSystem::current().gravity();
}
void Physics::setGravity(const Vector3& g) {
    PhysicsSystem::current().setGravity(g);
}

// The direction need not be unit length; a near-zero one, or a distance that is not positive,
// gives false. Pending changes are synced first, and hit is written only on success.
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      bool hitTriggers) {
    return PhysicsSystem::current().raycast(origin, direction, maxDistance, hitTriggers, &hit);
}
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, bool hitTriggers) {
    return PhysicsSystem::current().raycast(origin, direction, maxDistance, hitTriggers, nullptr);
}

}  // namespace platform

// ---- registration -----------------------------------------------------------------------------------------
BRAVADA_ENUM(platform::CapsuleCollider::Direction, "x", "y", "z");

namespace platform {
namespace {
using A = physics_detail::Access;
}  // namespace

BRAVADA_COMPONENT(BoxCollider, field("isTrigger", A::isTrigger), field("center", A::center),
                  field("size", A::boxSize));
BRAVADA_COMPONENT(SphereCollider, field("isTrigger", A::isTrigger), field("center", A::center),
                  field("radius", A::sphereRadius));
BRAVADA_COMPONENT(CapsuleCollider, field("isTrigger", A::isTrigger), field("center", A::center),
                  field("radius", A::capsuleRadius), field("height", A::capsuleHeight),
                  field("direction", A::capsuleDirection));
BRAVADA_COMPONENT(PlaneCollider, field("isTrigger", A::isTrigger), field("center", A::center));
// Velocities and pending forces are runtime state and are not listed here.
BRAVADA_COMPONENT(Rigidbody, field("mass", A::mass), field("drag", A::drag),
                  field("angularDrag", A::angularDrag), field("useGravity", A::useGravity),
                  field("isKinematic", A::isKinematic));
BRAVADA_COMPONENT(CharacterJoint, field("connectedBody", A::connectedBody), field("anchor", A::anchor),
                  field("axis", A::axis), field("enableCollision", A::enableCollision),
                  field("swingAxis", A::swingAxis), field("lowTwistLimit", A::lowTwistLimit),
                  field("highTwistLimit", A::highTwistLimit), field("swing1Limit", A::swing1Limit),
                  field("swing2Limit", A::swing2Limit));
BRAVADA_COMPONENT(HingeJoint, field("connectedBody", A::connectedBody), field("anchor", A::anchor),
                  field("axis", A::axis), field("enableCollision", A::enableCollision),
                  field("useLimits", A::useLimits), field("limits", A::limits));

}  // namespace platform
