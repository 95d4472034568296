#pragma once
// The physics world of one platform::World: a Bullet dynamics world plus the trigger bookkeeping.
// Bullet stays behind the Impl; nothing outside src/engine/physics sees a Bullet type.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/world.h"
#include "platform/physics.h"

namespace platform {

class PhysicsSystem final {
  public:
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem();

    // The system of the current world (every world has one).
    static PhysicsSystem& current();

    // One fixed step: push moved transforms, step, write dynamic poses back, find new overlaps.
    void step();
    // OnTriggerEnter for the overlaps the step found.
    void deliverTriggerEnters();

    Vector3 gravity() const;
    void setGravity(const Vector3& g);
    bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance, bool hitTriggers,
                 RaycastHit* hit);

    // Counts for tests and benchmarks.
    struct Stats {
        int colliders = 0;
        int bodies = 0;
        int joints = 0;        // built constraints
        int triggerPairs = 0;  // broadphase pairs involving a trigger, last step
        int overlapTests = 0;  // exact shape tests run, last step
        int candidates = 0;    // leaves the broadphase's pair searches met, last step
        int overlapping = 0;   // trigger pairs overlapping after the last step
    };
    Stats stats() const;
    // The objects of each broadphase pair, in the broadphase's order: the order contacts are made
    // and solved in.
    std::vector<std::pair<const GameObject*, const GameObject*>> broadphasePairs() const;
    // Allocations Bullet made since the process started (steady-state steps should add none).
    static std::uint64_t bulletAllocations();

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
