#pragma once
// What the built-in player sees of the track ahead, the way a careful person watches it: where each
// killing part is now and where its animation will have carried it a moment from now, where the
// ramps and boost pads are, and the crowd as a grid of member offsets, so that a way through (a lane,
// and whether the finger stays down or lifts) is judged by how many members a hazard would meet.
// It reads the scene and never writes it.
#include <array>
#include <vector>

#include "platform/animation.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene_graph.h"

class PlayerScript;
class SpikeScript;

namespace bravada::autoplay {

// A rectangle on the ground, x by z.
struct Footprint {
    float x0 = 0.f, x1 = 0.f, z0 = 0.f, z1 = 0.f;
    bool any = false;
};

// The part of a box that lies in the slab of heights a member's body fills, seen from above.
// `world` places the box (centre and half extents in its own space). Empty when the box passes
// wholly above or below the slab.
Footprint SlabFootprint(const platform::Matrix4x4& world, platform::Vector3 centre, platform::Vector3 half,
                        float y0, float y1);

// How many members sit in a rectangle of offsets from the crowd's root: a summed-area table over a
// fixed grid, rebuilt each frame without allocating. Only the box of cells the crowd occupies is
// summed (and cleared again); beyond it the table's values are those at its edge, or none.
class CrowdGrid {
  public:
    static constexpr float kCell = 0.25f;
    static constexpr float kX0 = -8.f, kZ0 = -18.f;
    static constexpr int kNx = 64, kNz = 96;
    void clear();
    void add(float dx, float dz);
    void finish();  // after the last add
    int count(float x0, float x1, float z0, float z1) const;
    int total() const { return total_; }

  private:
    int at(int x, int z) const;
    std::array<int, (kNx + 1) * (kNz + 1)> sat_{};
    int total_ = 0;
    int x0_ = kNx + 1, x1_ = 0, z0_ = kNz + 1, z1_ = 0;  // the occupied box, in table cells
};

// A way through: the lane the root steers to, and how long the finger stays down from now (a release
// after that; at or beyond the horizon it stays down throughout).
struct Plan {
    float lane = 0.f;
    float downFor = 1e9f;
};

// Member-samples a plan would lose within the horizon: to moving hazards (which waiting can dodge)
// and to still ones (which only steering can).
struct Outcome {
    float moving = 0.f;
    float still = 0.f;
    float total() const { return moving + still; }
};

class TrackHazards {
  public:
    static constexpr int kSamples = 30;
    static constexpr float kStep = 1.f / 15.f;  // seconds between samples: a 2 s horizon
    static constexpr int kMaxNear = 24;

    void clear();
    void gather();  // at the level's start; the only place it allocates
    bool empty() const { return hazards_.empty() && pads_.empty() && jumps_.empty(); }
    // Reads the crowd and predicts the hazards it could reach within the horizon. False without a crowd.
    bool look(const PlayerScript& p);
    Outcome simulate(const Plan& plan) const;
    float rootX() const { return x_; }

  private:
    struct Hazard {
        platform::Ref<platform::Collider> col;
        platform::Ref<platform::Animator> anim;     // what moves it, or null for a still one
        platform::Ref<platform::Transform> node;    // the object the animator drives on the way to it
        platform::Ref<SpikeScript> trap;            // a trap still to spring: judged as sprung
        int posTarget = -1, rotTarget = -1;         // the layer's targets driving node
        platform::Vector3 centre{0.f}, half{0.5f};  // the collider's box in its own space
        float zMid = 0.f;
    };
    struct Near {
        int hazard = 0;
        bool moving = false;
        float safeX0 = 1.f, safeX1 = 0.f;  // members crossing here on a ramp just before it are spared
        std::array<Footprint, kSamples> at{};
    };
    struct Pad {
        platform::Ref<platform::Collider> col;
        Footprint span;
    };
    void predict(const Hazard& h, Near& n) const;

    std::vector<Hazard> hazards_;
    std::vector<Pad> pads_;
    std::vector<Footprint> jumps_;
    std::array<Near, kMaxNear> near_{};
    int nearCount_ = 0;
    CrowdGrid grid_;
    // The crowd now.
    float x_ = 0.f, z_ = 0.f, v_ = 0.f, boostLeft_ = 0.f, range_ = 4.5f;
    float left_ = 0.f, right_ = 0.f, front_ = 0.f, back_ = 0.f;
};

}  // namespace bravada::autoplay
