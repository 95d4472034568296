/*
 * Turns a level file into a Level: what the crowd meets in order of z, what stands on the track,
 * and the faults that break the level. The content reader builds the object tree, one walk over it
 * sorts the objects into lists, and later steps check those lists against the ground, the crowd's
 * reach and each other. A broken rule is recorded as a fault and the reading goes on, so one load
 * can report many. Only a content error ends the load early, and its text is then kept in the
 * Level.
 */
#include "tools/bravada_levels/level_model.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/content.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"
#include "run/block_wall.h"
#include "run/coin_script.h"
#include "run/enemy_script.h"
#include "run/giftbox_collect.h"
#include "run/group_script.h"
#include "run/multi_script.h"
#include "run/obstacle_script.h"
#include "run/speed_object.h"
#include "run/spike_script.h"
#include "run/stickman_script.h"
#include "run/stickman_spawn.h"
#include "scenery/ground_script.h"

namespace bravada::levels {
namespace {

using platform::BoxCollider;
using platform::CapsuleCollider;
using platform::Collider;
using platform::GameObject;
using platform::SphereCollider;
using platform::Transform;
using platform::Vector3;
using platform::Vector4;

// A little slack for pieces placed flush with the edge.
constexpr float kEdgeSlack = 0.05f;
// Below this a side of a trigger or of the ground counts as none at all.
constexpr float kNoSize = 1e-3f;

// Starts inside out, so the first point added sets both corners. Each add moves all three axes,
// which is why x alone tells whether the box is empty. One point makes a box of no size that is
// not empty; markers and enemies are placed that way.
struct Box {
    Vector3 lo{std::numeric_limits<float>::max()};
    Vector3 hi{std::numeric_limits<float>::lowest()};
    bool empty() const { return lo.x > hi.x; }
    void add(const Vector3& p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
};

// Climbs from t and puts each name in front, so "Left" under "Gates" gives "Gates/Left". The
// root's name is left out, except for the root itself, where the climb adds nothing and its own
// name is returned.
std::string pathOf(const Transform* t, const Transform* root) {
    std::string p;
    for (; t && t != root; t = t->parent()) p = t->gameObject()->name() + (p.empty() ? "" : "/" + p);
    return p.empty() ? root->gameObject()->name() : p;
}

// World bounds of a collider's shape, from the template's transforms.
Box boundsOf(const Collider& c) {
    Box b;
    const platform::Matrix4x4 m = c.transform()->localToWorldMatrix();
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        const Vector3 h = box->size() * 0.5f;
        // The bits of i pick the sign on x, y and z: i = 5 is +x, -y, +z. All eight corners are
        // needed because a rotated box can have any of them as its extreme.
        for (int i = 0; i < 8; ++i) {
            const Vector3 corner =
                c.center() + Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
            b.add(Vector3(m * Vector4(corner, 1.f)));
        }
        return b;
    }
    // Round shapes take the largest axis scale in every direction: a sphere of radius 0.5 scaled
    // (1, 2, 1) is bounded with radius 1.
    const Vector3 s = glm::abs(c.transform()->lossyScale());
    const float scale = std::max(s.x, std::max(s.y, s.z));
    // A capsule gets a cube of half its height (or its radius, if larger), which holds it
    // whichever axis it lies along. Another kind of collider leaves r at 0 and so becomes a point,
    // which flat() counts as having no size.
    float r = 0.f;
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c))
        r = sphere->radius() * scale;
    else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c))
        r = std::max(capsule->radius(), capsule->height() * 0.5f) * scale;
    const Vector3 centre(m * Vector4(c.center(), 1.f));
    b.add(centre - Vector3(r));
    b.add(centre + Vector3(r));
    return b;
}

// Tags whose colliders the track checks care about. "End" is not among them because visit()
// handles it before asking.
bool isGameplayTag(const std::string& tag) {
    return tag == "Obstacle" || tag == "Jump" || tag == "Speed" || tag == "Gift";
}

// These words are both the keys of Level::pieces and the kind of a Hazard, so changing one changes
// the two together. A value outside the enum falls through to "obstacle".
std::string kindName(ObstacleScript::Obstacle k) {
    switch (k) {
        case ObstacleScript::Obstacle::Hammer:
            return "hammer";
        case ObstacleScript::Obstacle::Sweeper:
            return "sweeper";
        case ObstacleScript::Obstacle::Static:
            return "block";
        case ObstacleScript::Obstacle::Swing:
            return "swing";
        case ObstacleScript::Obstacle::Saw:
            return "saw";
        case ObstacleScript::Obstacle::Schranke:
            return "barrier";
        case ObstacleScript::Obstacle::Spikes:
            return "spikes";
        case ObstacleScript::Obstacle::Move:
            return "mover";
    }
    return "obstacle";
}

// checkGates() recognises a division by the '/' given here. A type outside the enum becomes '?'.
char opOf(MultiScript::Type t) {
    switch (t) {
        case MultiScript::Type::Add:
            return '+';
        case MultiScript::Type::Sub:
            return '-';
        case MultiScript::Type::Mul:
            return 'x';
        case MultiScript::Type::Div:
            return '/';
    }
    return '?';
}

// Three significant digits, not three decimals: 12.345 prints as 12.3 and 0.12345 as 0.123.
std::string fmt(float v) {
    std::ostringstream o;
    o.precision(3);
    o << v;
    return o.str();
}

std::string spanText(const char* axis, float lo, float hi) {
    return std::string(axis) + " " + fmt(lo) + " to " + fmt(hi);
}

// One thin axis is enough. An empty box counts as flat too, since its differences are negative.
bool flat(const Box& b) {
    return b.hi.x - b.lo.x < kNoSize || b.hi.y - b.lo.y < kNoSize || b.hi.z - b.lo.z < kNoSize;
}

// How far a crowd member reaches from its feet: read from the member template, so the checker follows
// a change of the figure.
struct MemberReach {
    // These values stand when the member template cannot be loaded or has no colliders.
    float halfWidth = 0.25f;
    float low = 0.f, high = 1.25f;  // above the track
    float jump = 10.f;              // how far a ramp throws it
};
// Joins the bounds of all the template's colliders into one box. The heights are the template's
// own y, and the checks add them to the top of the ground, so they rely on a template whose feet
// are at y 0.
MemberReach memberReach() {
    MemberReach r;
    const GameObject* tpl = platform::resources::Load("Prefabs/Stickman", nullptr);
    if (!tpl) return r;
    std::vector<Collider*> colliders;
    tpl->GetComponentsInChildren(colliders, true);
    Box all;
    for (const Collider* c : colliders) {
        const Box b = boundsOf(*c);
        all.add(b.lo);
        all.add(b.hi);
    }
    // Read before the return below, so a template without colliders still supplies its own jump:
    // the length of the throw vector, 10 for (0, 6, 8).
    if (const auto* member = tpl->GetComponent<StickmanScript>()) r.jump = glm::length(member->Target);
    if (all.empty()) return r;
    r.halfWidth = (all.hi.x - all.lo.x) * 0.5f;
    r.low = all.lo.y;
    r.high = all.hi.y;
    return r;
}

// Meant for a single run: the lists are only ever added to, so a second run would double the
// faults, gates and events. It holds a reference to the Level and raw pointers into the tree, and
// both must outlive it.
class Reader {
  public:
    Reader(Level& level, const Transform* root) : level_(level), root_(root) {}

    // The order matters. walk() fills the lists; finishGround() gives the width, length and top
    // that the next three checks measure against; checkGates() sets partners and adds the gate
    // events, which finishEvents() then sorts in with the others.
    void run() {
        walk(root_, false);
        finishGround();
        checkPlaces();
        checkReach();
        checkWayThrough();
        checkGates();
        finishEvents();
        countPieces();
    }

  private:
    // A piece with its world bounds. The gate flag lets checkPlaces() report a gate too wide for
    // the track as such, rather than as one lying off to the side.
    struct Placed {
        const Transform* t;
        Box bounds;
        bool gate;
    };

    // A null t files the fault under "level", for problems that belong to no object, such as a
    // missing ground or end trigger.
    void fault(const Transform* t, std::string message) {
        level_.faults.push_back({t ? pathOf(t, root_) : std::string("level"), std::move(message)});
    }

    // Goes depth first, parent before children. That order numbers the spawn markers and the
    // gates, so moving objects in the tree can change which markers fall within the recruit pool.
    void walk(const Transform* t, bool underGround) {
        const GameObject* g = t->gameObject();
        // The root is walked even when it is inactive; any other inactive object drops out with
        // everything below it.
        if (t != root_ && !g->activeSelf()) return;  // hidden obstacle kinds and the like play no part
        if (g->GetComponent<GroundScript>()) {
            grounds_.push_back(t);
            underGround = true;
        }
        // The ground and what hangs below it are not visited as pieces, but the walk still goes
        // down there, so a second ground nested in the first is found. The flag is passed by value
        // and does not reach siblings.
        if (!underGround) visit(t);
        for (int i = 0; i < t->childCount(); ++i) walk(t->GetChild(i), underGround);
    }

    // Files one object under every role it has. Its enabled colliders are joined into one box, so
    // checkPlaces() judges it once however many it carries.
    void visit(const Transform* t) {
        const GameObject* g = t->gameObject();
        Box own;
        for (const auto& comp : g->components()) {
            const auto* c = dynamic_cast<const Collider*>(comp.get());
            if (!c || !c->enabled()) continue;
            const Box b = boundsOf(*c);
            // Counts colliders, not objects: two enabled ones on a single "End" object make two
            // end triggers. The continue keeps them out of placed_, as checkPlaces() and
            // checkReach() test the end on its own.
            if (g->tag() == "End") {
                ++level_.endTriggers;
                level_.endZ = (b.lo.z + b.hi.z) * 0.5f;
                endTrigger_ = t;
                endBox_ = b;
                continue;
            }
            if (c->isTrigger() && flat(b) && (isGameplayTag(g->tag()) || g->GetComponent<MultiScript>()))
                fault(t, "trigger has no size (" + spanText("x", b.lo.x, b.hi.x) + ", " +
                             spanText("y", b.lo.y, b.hi.y) + ", " + spanText("z", b.lo.z, b.hi.z) +
                             "): nothing can touch it");
            if (g->tag() == "Jump") ramps_.push_back(b);
            // Only hazards at rest can close the track for good, so moving ones stay out of
            // checkWayThrough().
            if (g->tag() == "Obstacle" && stands(t)) hazards_.push_back({t, b, false});
            own.add(b.lo);
            own.add(b.hi);
        }
        const bool gameplay = isGameplayTag(g->tag()) || g->GetComponent<MultiScript>() ||
                              g->GetComponent<CoinScript>() || g->GetComponent<SpeedObject>() ||
                              g->GetComponent<BlockWall>() || g->GetComponent<GiftboxCollect>();
        // An object without an enabled collider has no bounds to compare with the track and is not
        // placed. Scenery with colliders is left out by the gameplay test.
        if (!own.empty() && gameplay) placed_.push_back({t, own, g->GetComponent<MultiScript>() != nullptr});
        // level_.gates and gateScripts_ grow together, so one index means the same gate in both,
        // and gateIndex_ leads back from a script to it. The partner stays -1 until checkGates()
        // has proved the pair.
        if (auto* gate = g->GetComponent<MultiScript>()) {
            gateIndex_[gate] = static_cast<int>(level_.gates.size());
            level_.gates.push_back({pathOf(t, root_), opOf(gate->type), gate->value, t->position().z, -1});
            gateScripts_.push_back(gate);
        }
        if (g->GetComponent<StickmanSpawn>()) {
            // The index counts from 0 in walk order. With a pool of 59, index 58 is the last that
            // adds to its group.
            const int index = level_.markers++;
            Box at;
            at.add(t->position());
            placed_.push_back({t, at, false});
            auto* group = g->GetComponentInParent<GroupScript>();
            if (!group)
                fault(t, "spawn marker without a GroupScript on it or above it");
            else if (index < kRecruitPool)
                ++groupCounts_[group];
            // Tested for equality so that a level with many markers too many gets one fault, at
            // the first of them, and not one for each.
            if (index == kRecruitPool)
                fault(t, "spawn marker number " + std::to_string(index + 1) + ": only the first " +
                             std::to_string(kRecruitPool) + " get a recruit");
        }
        if (auto* group = g->GetComponent<GroupScript>()) groups_.push_back({group, t});
        if (g->GetComponent<EnemyScript>()) {
            Box at;
            at.add(t->position());
            placed_.push_back({t, at, false});
            // An enemy picks its member once the crowd is within its reach.
            level_.events.push_back(
                {Event::Kind::Enemy, t->position().z - EnemyScript::reach, 0, -1, pathOf(t, root_)});
        }
    }

    // A hazard that neither moves nor comes and goes: nothing animates it and it is no spike trap.
    bool stands(const Transform* t) const {
        if (t->gameObject()->GetComponentInParent<SpikeScript>()) return false;
        // An Animator on any ancestor moves the hazard as well, so the climb tests each one, the
        // root included, and stops there.
        for (const Transform* p = t; p; p = p == root_ ? nullptr : p->parent())
            if (p->gameObject()->GetComponent<platform::Animator>()) return false;
        return true;
    }

    // Without a ground hasGround_ stays false and the checks that measure against it return early.
    // With several, the fault is recorded and the first one found is used.
    void finishGround() {
        if (grounds_.size() != 1) {
            fault(nullptr, "a level needs exactly one ground (an object with GroundScript); found " +
                               std::to_string(grounds_.size()));
            if (grounds_.empty()) return;
        }
        const Transform* g = grounds_.front();
        const Vector3 s = g->lossyScale();
        if (std::abs(s.x) < kNoSize || std::abs(s.y) < kNoSize || std::abs(s.z) < kNoSize)
            fault(g, "the ground has no size (scale " + fmt(s.x) + " " + fmt(s.y) + " " + fmt(s.z) +
                         "): the crowd has no track to run on");
        // Takes the ground as a unit cube stretched by its scale: centre y -0.5 with scale 1 gives
        // a top at 0. A BoxCollider, where there is one, gives the top instead.
        groundTop_ = g->position().y + std::abs(s.y) * 0.5f;
        if (const auto* box = g->gameObject()->GetComponent<BoxCollider>()) groundTop_ = boundsOf(*box).hi.y;
        // Width and length come from the scale in the same way: position z 100 with scale 220 runs
        // from -10 to 210. Absolute values keep a mirrored ground from turning the range round.
        level_.groundWidth = std::abs(s.x);
        level_.groundMinZ = g->position().z - std::abs(s.z) * 0.5f;
        level_.groundMaxZ = g->position().z + std::abs(s.z) * 0.5f;
        hasGround_ = true;
    }

    // Each piece gets at most one fault, the first that applies. The track is taken as centred on
    // x 0: a ground 10 wide runs from -5 to 5, and with the slack a piece reaching 5.04 passes
    // while one reaching 5.2 does not.
    void checkPlaces() {
        if (level_.endTriggers != 1)
            fault(endTrigger_, "a level needs exactly one end trigger (a collider tagged \"End\"); found " +
                                   std::to_string(level_.endTriggers));
        if (!hasGround_) return;
        const float half = level_.groundWidth * 0.5f;
        for (const Placed& p : placed_) {
            const float width = p.bounds.hi.x - p.bounds.lo.x;
            const std::string span = "x " + fmt(p.bounds.lo.x) + " to " + fmt(p.bounds.hi.x);
            const std::string track = "the track (x " + fmt(-half) + " to " + fmt(half) + ")";
            if (p.gate && width > level_.groundWidth + kEdgeSlack)
                fault(p.t, "gate " + fmt(width) + " wide (" + span + ") is wider than " + track);
            else if (p.bounds.lo.x < -half - kEdgeSlack || p.bounds.hi.x > half + kEdgeSlack)
                fault(p.t, "off the track sideways: " + span + " reaches beyond " + track);
            else if (p.bounds.lo.z < level_.groundMinZ - kEdgeSlack ||
                     p.bounds.hi.z > level_.groundMaxZ + kEdgeSlack)
                fault(p.t, "off the track's length: z " + fmt(p.bounds.lo.z) + " to " + fmt(p.bounds.hi.z) +
                               " beyond the ground (z " + fmt(level_.groundMinZ) + " to " +
                               fmt(level_.groundMaxZ) + ")");
        }
        // endZ means something only when there is exactly one end trigger. It is the trigger's
        // middle that must lie over the ground, and no slack is given.
        if (level_.endTriggers == 1 && (level_.endZ < level_.groundMinZ || level_.endZ > level_.groundMaxZ))
            fault(endTrigger_, "the end trigger at z " + fmt(level_.endZ) + " is beyond the ground");
    }

    // The crowd must be able to touch the end trigger: members run on the ground between -R and R.
    void checkReach() {
        if (level_.endTriggers != 1 || !hasGround_) return;
        const Box& b = endBox_;
        const std::string where = spanText("x", b.lo.x, b.hi.x) + ", " + spanText("y", b.lo.y, b.hi.y) +
                                  ", " + spanText("z", b.lo.z, b.hi.z);
        // A trigger without size is reported once, and the return spares it the reach faults
        // below.
        if (flat(b)) {
            fault(endTrigger_, "the end trigger has no size (" + where + "): the crowd cannot touch it");
            return;
        }
        const float low = groundTop_ + reach_.low, high = groundTop_ + reach_.high;
        if (b.lo.y > high || b.hi.y < low)
            fault(endTrigger_, "the end trigger (" + spanText("y", b.lo.y, b.hi.y) +
                                   ") is out of the crowd's reach: members run at " +
                                   spanText("y", low, high));
        // The outermost x a member's body touches: a ground 10 wide lets the centre run to 4.5,
        // and a half width of 0.25 makes that 4.75.
        const float side = lane() + reach_.halfWidth;
        if (b.lo.x > side || b.hi.x < -side)
            fault(endTrigger_, "the end trigger (" + spanText("x", b.lo.x, b.hi.x) +
                                   ") is out of the crowd's reach: members run at " +
                                   spanText("x", -side, side));
    }

    // The crowd's centre line keeps within [-R, R].
    float lane() const { return level_.groundWidth * 0.5f - 0.5f; }

    // Hazards that stand still and together close the track at some z, unless a ramp throws the crowd
    // over them, leave no way to the end.
    void checkWayThrough() {
        // Sweeps along z. The set of hazards across the track can only grow where one begins, so
        // looking at each near edge is enough to find every closed place.
        if (!hasGround_ || hazards_.empty()) return;
        const float low = groundTop_ + reach_.low, high = groundTop_ + reach_.high;
        std::vector<const Placed*> inReach;
        // Hazards wholly above the members' heads or below their feet cannot stop them.
        for (const Placed& h : hazards_)
            if (h.bounds.lo.y <= high && h.bounds.hi.y >= low) inReach.push_back(&h);
        std::sort(inReach.begin(), inReach.end(),
                  [](const Placed* a, const Placed* b) { return a->bounds.lo.z < b->bounds.lo.z; });
        const float r = lane(), hw = reach_.halfWidth;
        std::vector<std::pair<float, float>> spans;
        for (std::size_t i = 0; i < inReach.size(); ++i) {
            const float z = inReach[i]->bounds.lo.z;
            // Hazards that begin at the same z give the same set of spans; testing them again
            // would repeat the fault.
            if (i > 0 && z == inReach[i - 1]->bounds.lo.z) continue;
            spans.clear();
            // Gathers what covers this z. The list is sorted by near edge, so the first hazard
            // beyond z ends the search. One that ends exactly at z no longer counts.
            for (const Placed* h : inReach) {
                if (h->bounds.lo.z > z) break;
                if (h->bounds.hi.z > z) spans.push_back({h->bounds.lo.x, h->bounds.hi.x});
            }
            std::sort(spans.begin(), spans.end());
            // A member fits where a gap leaves its centre a place in [-R, R] clear by half its width.
            auto fits = [&](float a, float b) { return std::max(a + hw, -r) <= std::min(b - hw, r); };
            // With R 4.5 and a half width of 0.25, hazards over x -5 to -1 and -0.4 to 5 leave the
            // centre -0.75 to -0.65, so the track is open. Were the second to begin at -0.6, the
            // range would turn round (-0.75 to -0.85) and the track be closed.
            bool open = false;
            float from = std::numeric_limits<float>::lowest();
            for (const auto& [lo, hi] : spans) {
                if (fits(from, lo)) open = true;
                // Spans may overlap or lie inside one another, so the farthest right edge so far
                // is kept. After -5 to 3, a span from -4 to 0 must not bring the next gap back to
                // 0.
                from = std::max(from, hi);
            }
            if (open || fits(from, std::numeric_limits<float>::max())) continue;
            // A ramp that begins before z covers hazards up to its far edge plus the jump: from z
            // 20 to 22 with a jump of 10, it covers those beginning up to 32.
            bool jumped = false;
            for (const Box& ramp : ramps_)
                if (ramp.lo.z < z && z <= ramp.hi.z + reach_.jump) jumped = true;
            if (jumped) continue;
            fault(inReach[i]->t, "no way through at z " + fmt(z) + ": hazards close the track from x " +
                                     fmt(spans.front().first) + " to " + fmt(from) +
                                     " and no ramp before them throws the crowd over");
        }
    }

    // A partner index is stored only when both gates point at each other, so partners in the Level
    // are always mutual. A gate without one is no fault: it keeps -1 and is a lone gate.
    void checkGates() {
        for (std::size_t i = 0; i < gateScripts_.size(); ++i) {
            MultiScript* other = gateScripts_[i]->other.get();
            if (!other) continue;
            const Transform* t = gateScripts_[i]->transform();
            auto it = gateIndex_.find(other);
            // Must come first: a gate that names itself would pass the mutual test below.
            if (other == gateScripts_[i]) {
                // A partner absent from the index was not visited by walk(), for instance because
                // it is inactive.
                fault(t, "gate is its own partner");
            } else if (it == gateIndex_.end()) {
                fault(t, "gate's partner is not a gate of this level");
            } else if (other->other.get() != gateScripts_[i]) {
                MultiScript* back = other->other.get();
                fault(t, "gate's partner " + pathOf(other->transform(), root_) +
                             " does not point back (it points at " +
                             (back ? pathOf(back->transform(), root_) : std::string("nothing")) + ")");
            } else {
                level_.gates[i].partner = it->second;
            }
        }
        for (std::size_t i = 0; i < level_.gates.size(); ++i)
            if (level_.gates[i].op == '/' && level_.gates[i].value < 1)
                fault(gateScripts_[i]->transform(), "a division gate needs a value of 1 or more, not " +
                                                        std::to_string(level_.gates[i].value));
        // A loop of its own, since it needs every partner set. With gates 3 and 4 as a pair, 3
        // adds the event and 4 does not.
        for (std::size_t i = 0; i < level_.gates.size(); ++i) {
            const int p = level_.gates[i].partner;
            // One event per pair, at the nearer gate.
            if (p < 0 || static_cast<int>(i) < p)
                level_.events.push_back(
                    {Event::Kind::Gate,
                     std::min(level_.gates[i].z, p < 0 ? level_.gates[i].z : level_.gates[p].z), 0,
                     static_cast<int>(i), level_.gates[i].path});
        }
    }

    // A group's event carries the number of its markers that get a recruit and stands at the group
    // object's z, not at the markers'. A group with none has no event.
    void finishEvents() {
        for (auto& [group, t] : groups_) {
            auto it = groupCounts_.find(group);
            if (it == groupCounts_.end()) continue;
            level_.events.push_back({Event::Kind::Group, t->position().z, it->second, -1, pathOf(t, root_)});
        }
        // Stable, so events at the same z keep the order they were added in: enemies, then gates,
        // then groups.
        std::stable_sort(level_.events.begin(), level_.events.end(),
                         [](const Event& a, const Event& b) { return a.z < b.z; });
    }

    // Each active direct child of the root is one piece, yet it can add to several counts: a block
    // with three coins on it is one block and three coins. Coins and enemies are counted singly,
    // gates and recruit groups by piece.
    void countPieces() {
        for (int i = 0; i < root_->childCount(); ++i) {
            const GameObject* g = root_->GetChild(i)->gameObject();
            if (!g->activeSelf()) continue;
            std::vector<MultiScript*> gates;
            std::vector<CoinScript*> coins;
            std::vector<EnemyScript*> enemies;
            g->GetComponentsInChildren(gates);
            g->GetComponentsInChildren(coins);
            g->GetComponentsInChildren(enemies);
            if (!gates.empty()) level_.pieces[gates.size() >= 2 ? "gate pair" : "single gate"] += 1;
            if (!coins.empty()) level_.pieces["coin"] += static_cast<int>(coins.size());
            if (!enemies.empty()) level_.pieces["enemy"] += static_cast<int>(enemies.size());
            if (g->GetComponentInChildren<GroupScript>()) level_.pieces["recruit group"] += 1;
            // The first match names the piece, so the order decides for one that fits several. The
            // spike bed comes last, as it is known only by its tag and by the lack of everything
            // else.
            if (auto* o = g->GetComponent<ObstacleScript>())
                level_.pieces[kindName(o->obstacle)] += 1;
            else if (g->GetComponent<SpikeScript>())
                level_.pieces["spike trap"] += 1;
            else if (g->GetComponent<BlockWall>())
                level_.pieces["wall"] += 1;
            else if (g->GetComponent<SpeedObject>())
                level_.pieces["speed pad"] += 1;
            else if (g->GetComponentInChildren<GiftboxCollect>())
                level_.pieces["gift box"] += 1;
            else if (g->tag() == "Jump")
                level_.pieces["ramp"] += 1;
            else if (gates.empty() && coins.empty() && enemies.empty() &&
                     hasTag(root_->GetChild(i), "Obstacle"))
                level_.pieces["spike bed"] += 1;
            gatherTrack(root_->GetChild(i));
        }
        // Sorted once every piece is in, so readers of the Level get the hazards by near edge.
        std::sort(level_.hazards.begin(), level_.hazards.end(),
                  [](const Hazard& a, const Hazard& b) { return a.zMin < b.zMin; });
        checkCoinsClearOfRecruits();
    }

    // What the design rules weigh in one placed piece: its lethal extent at rest, its coins, a pad.
    void gatherTrack(const Transform* piece) {
        const GameObject* g = piece->gameObject();
        Box lethal;
        // All lethal colliders of the piece are joined into one box, so gaps between them are not
        // seen here.
        lethalBounds(piece, lethal);
        if (!lethal.empty()) {
            Hazard h{
                pathOf(piece, root_), "spike bed", lethal.lo.x, lethal.hi.x, lethal.lo.z, lethal.hi.z, 0};
            bool keepsToALane = false;
            if (const auto* o = g->GetComponent<ObstacleScript>()) {
                h.kind = kindName(o->obstacle);
                // These stand in one lane, or strike across from one side: the rest of the track is
                // the way past. The others sweep or close the whole track.
                keepsToALane = o->obstacle == ObstacleScript::Obstacle::Static ||
                               o->obstacle == ObstacleScript::Obstacle::Spikes ||
                               o->obstacle == ObstacleScript::Obstacle::Hammer;
            } else if (g->GetComponent<SpikeScript>()) {
                h.kind = "spike trap";
                keepsToALane = true;
            }
            // The side is -1 wholly left of x 0, 1 wholly right, and 0 when the box touches or
            // spans the middle: -4 to -1 gives -1, and -1 to 2 gives 0. Kinds that do not keep to
            // a lane stay at 0.
            if (keepsToALane) h.side = h.xMax < 0.f ? -1 : (h.xMin > 0.f ? 1 : 0);
            level_.hazards.push_back(h);
        }
        std::vector<CoinScript*> coins;
        g->GetComponentsInChildren(coins);
        for (const CoinScript* c : coins) {
            const Vector3 at = c->transform()->position();
            level_.coins.push_back({pathOf(c->transform(), root_), at.x, at.z});
        }
        std::vector<SpeedObject*> pads;
        g->GetComponentsInChildren(pads);
        for (const SpeedObject* p : pads) level_.pads.push_back(p->transform()->position().z);
    }

    // Grows out, which the caller passes in empty, and leaves it empty when nothing lethal is
    // found. An inactive object cuts off its whole branch, so hidden obstacle kinds add nothing.
    void lethalBounds(const Transform* t, Box& out) const {
        const GameObject* g = t->gameObject();
        if (!g->activeSelf()) return;
        if (g->tag() == "Obstacle")
            for (const auto& comp : g->components())
                if (const auto* c = dynamic_cast<const Collider*>(comp.get()); c && c->enabled()) {
                    const Box b = boundsOf(*c);
                    out.add(b.lo);
                    out.add(b.hi);
                }
        for (int i = 0; i < t->childCount(); ++i) lethalBounds(t->GetChild(i), out);
    }

    // A coin that a waiting recruit stands in is counted before the run starts: the player never
    // sees it.
    void checkCoinsClearOfRecruits() {
        std::vector<StickmanSpawn*> spawns;
        root_->gameObject()->GetComponentsInChildren(spawns);
        // Set here by hand: it does not follow the member template the way reach_ does.
        const float memberRadius = 0.25f;
        std::vector<CoinScript*> coins;
        root_->gameObject()->GetComponentsInChildren(coins);
        for (const CoinScript* c : coins) {
            Box reach;
            for (const auto& comp : c->gameObject()->components())
                if (const auto* col = dynamic_cast<const Collider*>(comp.get()); col && col->enabled()) {
                    const Box b = boundsOf(*col);
                    reach.add(b.lo);
                    reach.add(b.hi);
                }
            // Without an enabled collider nothing can touch the coin.
            if (reach.empty()) continue;
            const Vector3 centre = (reach.lo + reach.hi) * 0.5f;
            // Distance is measured on the ground plane, with height left out. A coin 1 wide gives
            // 0.5 + 0.25 = 0.75, so a recruit 0.6 away in x and 0.4 in z (about 0.72) touches it.
            const float radius = (reach.hi.x - reach.lo.x) * 0.5f + memberRadius;
            for (std::size_t i = 0; i < spawns.size() && i < static_cast<std::size_t>(kRecruitPool); ++i) {
                const Vector3 at = spawns[i]->transform()->position();
                if (glm::length(glm::vec2(at.x - centre.x, at.z - centre.z)) < radius) {
                    fault(c->transform(), "coin touches the recruit waiting at " +
                                              pathOf(spawns[i]->transform(), root_) +
                                              ": it is counted before the run starts");
                    // One recruit is enough; the coin is reported once.
                    break;
                }
            }
        }
    }

    // Does not ask whether t itself is active: countPieces() has done so for the piece, and the
    // recursion asks for each child before going down.
    static bool hasTag(const Transform* t, const char* tag) {
        if (t->gameObject()->tag() == tag) return true;
        for (int i = 0; i < t->childCount(); ++i)
            if (t->GetChild(i)->gameObject()->activeSelf() && hasTag(t->GetChild(i), tag)) return true;
        return false;
    }

    Level& level_;
    const Transform* root_;
    std::vector<const Transform*> grounds_;
    bool hasGround_ = false;
    const Transform* endTrigger_ = nullptr;
    Box endBox_;
    // World y of the track's surface, set by finishGround(); member heights are added to it.
    float groundTop_ = 0.f;
    const MemberReach reach_ = memberReach();
    std::vector<Placed> placed_;
    // One entry per collider, and only hazards at rest. Level::hazards differs: one entry per
    // piece, moving ones included.
    std::vector<Placed> hazards_;
    std::vector<Box> ramps_;
    std::vector<MultiScript*> gateScripts_;
    std::map<const MultiScript*, int> gateIndex_;
    std::vector<std::pair<const GroupScript*, const Transform*>> groups_;
    std::map<const GroupScript*, int> groupCounts_;
};

}  // namespace

Level load(const std::string& file) {
    Level level;
    level.file = file;
    // Holds the built objects. It must stay alive while the Reader runs, since root and the
    // transforms point into it; what goes into the Level is text and numbers, so the tree can go
    // when load() returns.
    std::vector<std::unique_ptr<GameObject>> store;
    try {
        // The game's own reader, so a level fails here exactly as it would in the game.
        const nlohmann::json doc = platform::content::readFile(file);
        GameObject* root = platform::content::buildTemplate(doc, file, store);
        platform::content::checkLevel(*root, file);
        Reader(level, root->transform()).run();
        // Reached even when faults were found: loaded says the file could be read, not that the
        // level is sound. Callers need to look at the faults as well.
        level.loaded = true;
    } catch (const platform::content::ContentError& e) {
        level.loadError = e.what();
    }
    return level;
}

}  // namespace bravada::levels
