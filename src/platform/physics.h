#pragma once
// Colliders, rigid bodies, joints and scene queries.
//
// physics.h: what a script may ask
//   Box/Sphere/Capsule/PlaneCollider  shapes; setIsTrigger(on), setCenter(c), their sizes; take part
//                                     while enabled on an active object
//   Collider::setPairGroup(g)         colliders sharing a nonzero group never pair (one crowd's members)
//   Rigidbody                         a body that moves its colliders (and those of children without one)
//   CharacterJoint, HingeJoint        joints between two bodies, with limits
//   Physics::Raycast(o, dir, hit, d)  the nearest collider hit within d; triggers only on request;
//                                     sees positions as of the last fixed step or a script's move
//   Physics::setGravity(g)            default (0, -9.81, 0)
//   Behaviour::OnTriggerEnter(other)  once per new overlap, after the physics step of a fixed step
//
// A collider is static unless it, or one of its parents, has an enabled Rigidbody: then it moves
// with the nearest such body. The object's world scale applies to every shape. A static collider
// that a script moves is moved in the physics world too.
//
// Triggers push nothing. When a pair in which at least one collider is a trigger starts
// overlapping (with or without bodies on either side), the live behaviours on each collider's own
// object get OnTriggerEnter(the other collider), once per overlap: again only after the pair has
// separated. Disabled colliders and inactive objects take no part, and colliders of one object or
// one body never pair with each other. A collider that is disabled, deactivated or destroyed during
// the callbacks hears nothing more in that step, and its overlaps not yet reported are dropped for
// both sides.
//
// The physics step runs after FixedUpdate: transforms that scripts moved are pushed first, dynamic
// bodies write their pose back after, then the trigger callbacks run.
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/math.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"

namespace platform {

class Rigidbody;
namespace physics_detail {
struct ColliderState;
struct BodyState;
struct JointState;
struct ShapeDesc;
struct Access;
}  // namespace physics_detail

// ---- colliders --------------------------------------------------------------------------------------------
class Collider : public Component {
  public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on);
    // Offset of the shape in the object's local space (scaled with the object).
    Vector3 center() const { return center_; }
    void setCenter(const Vector3& c);
    // The enabled body on this object or the nearest parent that has one; null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // Colliders that share a nonzero group never pair with each other, so a crowd's members cost
    // nothing among themselves; they meet everything else as before. 0: no group. A solid part of a
    // body pairs as its body does. A pair that stops being grouped starts fresh: an overlap then
    // counts as new.
    int pairGroup() const { return pairGroup_; }
    void setPairGroup(int group);

  protected:
    void onLiveChanged(bool live) override;
    // Subclasses call this when a shape value changes, so the physics world rebuilds the shape.
    void shapeChanged();
    virtual void describe(physics_detail::ShapeDesc& out) const = 0;

    Vector3 center_{0.f};
    bool isTrigger_ = false;
    int pairGroup_ = 0;

  private:
    friend struct physics_detail::Access;
    physics_detail::ColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
  public:
    Vector3 size() const { return size_; }
    void setSize(const Vector3& s);

  protected:
    void describe(physics_detail::ShapeDesc& out) const override;

  private:
    friend struct physics_detail::Access;
    Vector3 size_{1.f};
};

class SphereCollider : public Collider {
  public:
    float radius() const { return radius_; }
    void setRadius(float r);

  protected:
    void describe(physics_detail::ShapeDesc& out) const override;

  private:
    friend struct physics_detail::Access;
    float radius_ = 0.5f;
};

// A capsule along one local axis; height is the full length including both caps. The largest
// scale across the axis scales the radius, the scale along the axis scales the height.
class CapsuleCollider : public Collider {
  public:
    enum class Direction { X, Y, Z };
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    Direction direction() const { return direction_; }
    void setDirection(Direction d);

  protected:
    void describe(physics_detail::ShapeDesc& out) const override;

  private:
    friend struct physics_detail::Access;
    float radius_ = 0.5f;
    float height_ = 2.f;
    Direction direction_ = Direction::Y;
};

// An endless ground plane through the object's position (plus center) facing the object's up
// direction; everything below it counts as inside. Always static, even under a body.
class PlaneCollider : public Collider {
  protected:
    void describe(physics_detail::ShapeDesc& out) const override;
};

// ---- rigid bodies -----------------------------------------------------------------------------------------
// Forces gather until the next physics step, which applies them; kinematic bodies ignore them.
enum class ForceMode {
    Force,          // newtons, acting over one step
    Acceleration,   // metres per second squared, over one step, whatever the mass
    Impulse,        // newton seconds: a sudden change of momentum
    VelocityChange  // metres per second: a sudden change of velocity, whatever the mass
};

class Rigidbody : public Component {
  public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void setMass(float m);
    // Linear and angular damping in 1/s: each step scales velocity by 1 / (1 + drag * step).
    float drag() const { return drag_; }
    void setDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    // Kinematic bodies follow their transform (scripts move them) and push dynamic bodies.
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool on);

    // World velocity in units per second; for a kinematic body, how fast its transform moved.
    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    // World angular velocity in radians per second.
    Vector3 angularVelocity() const;
    void setAngularVelocity(const Vector3& w);
    float speed() const { return math::Magnitude(velocity()); }
    Vector3 worldCenterOfMass() const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    // A push away from `explosionPosition`, along the line to the body's centre of mass, of
    // strength `force` * (1 - distance / radius): full at the centre, nothing at or beyond the
    // radius. upwardsModifier > 0 moves the apparent centre down by that much, adding lift.
    void AddExplosionForce(float force, const Vector3& explosionPosition, float radius,
                           float upwardsModifier = 0.f, ForceMode mode = ForceMode::Force);

    // A sleeping body is not simulated until something wakes it (a force, a velocity, a contact).
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

  protected:
    void onLiveChanged(bool live) override;

  private:
    friend struct physics_detail::Access;
    float mass_ = 1.f;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    // Held here until the body exists in the physics world.
    Vector3 velocity_{0.f};
    Vector3 angularVelocity_{0.f};
    // Accumulated until the next step.
    Vector3 pendingForce_{0.f};
    Vector3 pendingVelocityChange_{0.f};
    physics_detail::BodyState* state_ = nullptr;
};

// ---- joints -----------------------------------------------------------------------------------------------
// A joint ties the Rigidbody on its own object to `connectedBody` (or to the world when that is
// null) at `anchor`, a point in the object's local space. The joint's rest pose is the two bodies'
// relative pose when the joint is first built; angles are of this body relative to the other.
class Joint : public Component {
  public:
    ~Joint() override;

    Rigidbody* connectedBody() const { return connectedBody_.get(); }
    void setConnectedBody(Rigidbody* body);
    Vector3 anchor() const { return anchor_; }
    void setAnchor(const Vector3& a);
    // The main axis in local space: the twist axis of a character joint, the hinge's axis.
    Vector3 axis() const { return axis_; }
    void setAxis(const Vector3& a);
    // Whether the two connected bodies collide with each other.
    bool enableCollision() const { return enableCollision_; }
    void setEnableCollision(bool on);

  protected:
    void onLiveChanged(bool live) override;
    void changed();

    Ref<Rigidbody> connectedBody_;
    Vector3 anchor_{0.f};
    Vector3 axis_{1.f, 0.f, 0.f};
    bool enableCollision_ = false;

  private:
    friend struct physics_detail::Access;
    physics_detail::JointState* state_ = nullptr;
};

// Ball and socket with limits, for rag dolls: twist about `axis` between the low and high twist
// limits, swing about `swingAxis` up to swing1Limit and about the third axis up to swing2Limit
// (degrees, either way).
class CharacterJoint : public Joint {
  public:
    Vector3 swingAxis() const { return swingAxis_; }
    void setSwingAxis(const Vector3& a);
    float lowTwistLimit() const { return lowTwistLimit_; }
    float highTwistLimit() const { return highTwistLimit_; }
    void setTwistLimits(float low, float high);
    float swing1Limit() const { return swing1Limit_; }
    float swing2Limit() const { return swing2Limit_; }
    void setSwingLimits(float swing1, float swing2);

  private:
    friend struct physics_detail::Access;
    Vector3 swingAxis_{0.f, 1.f, 0.f};
    float lowTwistLimit_ = -20.f;
    float highTwistLimit_ = 70.f;
    float swing1Limit_ = 40.f;
    float swing2Limit_ = 40.f;
};

// Angles in degrees.
struct JointLimits {
    float min = 0.f;
    float max = 0.f;
    static std::vector<FieldInfo<JointLimits>> bravadaFields();
};

// One rotational degree of freedom about `axis`, optionally limited to limits.min..limits.max.
class HingeJoint : public Joint {
  public:
    bool useLimits() const { return useLimits_; }
    void setUseLimits(bool on);
    JointLimits limits() const { return limits_; }
    void setLimits(const JointLimits& l);
    // The current angle of this body about the axis relative to the rest pose, degrees.
    float angle() const;

  private:
    friend struct physics_detail::Access;
    bool useLimits_ = false;
    JointLimits limits_;
};

// ---- scene queries and settings --------------------------------------------------------------------------
struct RaycastHit {
    Ref<Collider> collider;
    Vector3 point{0.f};
    Vector3 normal{0.f};
    float distance = 0.f;
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

class Physics {
  public:
    static Vector3 gravity();
    static void setGravity(const Vector3& g);  // default (0, -9.81, 0)
    // The nearest collider the ray from `origin` along `direction` meets within maxDistance.
    // Triggers count unless hitTriggers is false. Sees the poses of the last physics step plus
    // whatever scripts have moved since.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(), bool hitTriggers = true);
    static bool Raycast(const Vector3& origin, const Vector3& direction,
                        float maxDistance = std::numeric_limits<float>::infinity(), bool hitTriggers = true);
};

}  // namespace platform
