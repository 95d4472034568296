/*
 * Plays a controller's state machines and writes the sampled curves into the object's tree.
 * AnimationSystem calls advance(), which moves the layers through their states, takes transitions
 * and fires events, and then sampleCurves(), which poses the bound targets. The game's calls
 * change values_ and layers_, the state both steps work from. sync() rebuilds that state when the
 * public controller differs from bound_. Event handlers run in the middle of a step and may call
 * back in, so changes_ counts the replays and rebinds that make the rest of the step stale.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/content.h"
#include "engine/operations.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace platform {

BRAVADA_COMPONENT(Animator, field("controller", &Animator::controller), field("speed", &Animator::speed));

namespace {

// Keys for problems reported once per controller.
enum class Problem : std::uint64_t { MissingParameter = 1, WrongType, MissingState, BadLayer, MissingTarget };
// Packs the problem into the top byte, the layer from bit 32 and the hash into the low 32 bits.
// Some callers put other numbers in these places: WrongType passes the requested type as the
// layer, MissingTarget the target's index as the hash.
std::uint64_t key(Problem p, int hash, int layer = 0) {
    return (static_cast<std::uint64_t>(p) << 56) ^
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(layer)) << 32) ^
           static_cast<std::uint32_t>(hash);
}

const char* describe(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float:
            return "a float";
        case AnimatorParameterType::Int:
            return "an integer";
        case AnimatorParameterType::Bool:
            return "a bool";
        case AnimatorParameterType::Trigger:
            return "a trigger";
    }
    return "?";
}

// Calls made by hash have no name to show, so the message gives the number instead.
std::string quoted(std::string_view name, int hash) {
    if (name.empty()) return "with hash " + std::to_string(hash);
    std::string q(1, '"');
    q.append(name);
    q.push_back('"');
    return q;
}

// Such an exit time is a phase that comes round in every loop. Any other one is a single point on
// the running time: 2.5 on a looping state means halfway through its third cycle.
bool exitIsPassedEachCycle(const AnimatorTransition& t, const AnimatorState& s) {
    return s.loop && t.exitTime < 1.f;
}

// The first point in (from, to] at which the transition's exit time is met, or -1.
double exitPoint(const AnimatorTransition& t, const AnimatorState& s, double from, double to) {
    if (exitIsPassedEachCycle(t, s)) {
        // Finds the next crossing strictly after `from`. With exit time 0.75, a step from 1.2 to
        // 1.9 gives floor(0.45) + 1 + 0.75 = 1.75. Starting at exactly 1.75 gives 2.75, so one
        // crossing isn't used twice.
        const double x = std::floor(from - t.exitTime) + 1.0 + t.exitTime;
        return x <= to ? x : -1.0;
    }
    // Excluding `from` is enough here: advanceLayer() tests exit times already reached before it
    // plays on.
    return from < t.exitTime && t.exitTime <= to ? t.exitTime : -1.0;
}

// Cycles walked for events in one step at most: a runaway frame must not hang the game.
constexpr double kMaxEventCycles = 4096;
// Transitions taken per layer and frame at most (content that flips between two states forever).
constexpr int kMaxStepsPerFrame = 16;
// For valid(): the controller is needed, no particular layer.
constexpr int kAnyLayer = -1;

// Finds what a curve drives below `root`; on failure says why and which key of the curve to blame.
std::string resolveTarget(Transform* root, const AnimationTarget& t, Transform*& tr, Component*& comp,
                          const char** blame) {
    // An empty path means the animator's own object. An empty return value means success, and
    // `blame` is written only on failure.
    tr = t.path.empty() ? root : root->Find(t.path);
    comp = nullptr;
    if (!tr) {
        *blame = "/target";
        return "no object \"" + t.path + "\" below the animator's object";
    }
    // Position, rotation and scale live on the transform, so they need no component.
    if (t.property != AnimatedProperty::Float) return {};
    for (const auto& c : tr->gameObject()->components()) {
        const Component& candidate = *c;
        // The type must match exactly, so a derived component is not accepted. One already marked
        // for destruction is passed over.
        if (typeid(candidate) == *t.field->type && !c->destroyRequested()) {
            comp = c.get();
            return {};
        }
    }
    *blame = "/property";
    return "\"" + tr->gameObject()->name() + "\" has no component for \"" + t.propertyName + "\"";
}

// Content that places an animator checks, once its file is built, that the curves find their targets.
[[maybe_unused]] const int g_checkTargets = [] {
    // Registered during static initialisation. Here a curve without its target is an error that
    // stops the content from loading, whereas bindCurves() logs it and skips the curve.
    content::registerTreeCheck([](const GameObject& root, const std::string& file) {
        std::vector<Animator*> animators;
        root.GetComponentsInChildren<Animator>(animators, true);
        for (Animator* a : animators) {
            if (!a->controller) continue;
            for (const AnimatorControllerLayer& layer : a->controller->layers)
                for (const AnimationTarget& t : layer.targets) {
                    Transform* tr = nullptr;
                    Component* comp = nullptr;
                    const char* blame = "";
                    const std::string why = resolveTarget(a->transform(), t, tr, comp, &blame);
                    if (!why.empty())
                        throw content::ContentError(content::where(a->controller->file, t.source + blame) +
                                                    ": " + why + " (the animator in " + file + ")");
                }
        }
    });
    return 0;
}();

// The rotation is always stored in the reference argument, and the returned vector holds position
// or scale. A float travels in x and needs a non-null component.
Vector3 current(const AnimationTarget& t, Transform* tr, Component* comp, Quaternion& rotation) {
    rotation = tr->localRotation();
    switch (t.property) {
        case AnimatedProperty::Position:
            return tr->localPosition();
        case AnimatedProperty::Scale:
            return tr->localScale();
        case AnimatedProperty::Float:
            return Vector3(t.field->get(*comp), 0.f, 0.f);
        case AnimatedProperty::Rotation:
            break;
    }
    return Vector3(0.f);
}

}  // namespace

// ---- binding and reporting ----------------------------------------------------------------------------
void Animator::bind() {
    // Set before Rebind(), whose own sync() would otherwise see a mismatch and call back here
    // without end.
    bound_ = controller;
    // Counted even when the new controller is null, so an event handler that caused the switch
    // stops the running step.
    ++changes_;
    values_.clear();
    layers_.clear();
    bindings_.clear();
    if (!bound_) return;
    // Both arrays run parallel to the controller's lists; indices found in bound_ are used on them
    // directly.
    values_.resize(bound_->parameters.size());
    layers_.resize(bound_->layers.size());
    Rebind();
}

void Animator::sync() const {
    // The controller is a public field that can be assigned at any moment, so the switch is
    // noticed at the next call. The const_cast lets getters do the late binding too.
    if (controller != bound_) const_cast<Animator*>(this)->bind();
}

void Animator::report(std::uint64_t k, const std::string& message) const {
    // With a controller bound, its firstReport() decides whether a key is logged again. Without
    // one the message is always logged.
    if (bound_ && !bound_->firstReport(k)) return;
    log::error("animation: " + message);
}

// Common gate for the game's calls: binds if needed, then checks the controller and the layer. A
// null result has already been dealt with as a report, so callers just return.
const AnimatorController* Animator::valid(int layer) const {
    sync();
    if (!bound_) {
        // There is no controller to remember the report, so the animator keeps its own flag.
        if (!reportedNoController_) {
            reportedNoController_ = true;
            log::error("animation: the animator on \"" + name() + "\" has no controller");
        }
        return nullptr;
    }
    if (layer != kAnyLayer && (layer < 0 || layer >= static_cast<int>(bound_->layers.size()))) {
        report(key(Problem::BadLayer, 0, layer),
               bound_->name + " has no layer " + std::to_string(layer) + " (animator on \"" + name() + "\")");
        return nullptr;
    }
    return bound_.get();
}

// Finds the storage of a parameter after checking name and type, or returns null after reporting.
// The pointer refers into values_ and holds only until the next bind.
Animator::Value* Animator::slot(int id, std::string_view pname, AnimatorParameterType type,
                                bool reading) const {
    if (!valid(kAnyLayer)) return nullptr;
    const int idx = bound_->findParameter(id);
    if (idx < 0) {
        report(key(Problem::MissingParameter, id),
               bound_->name + " has no parameter " + quoted(pname, id) + " (animator on \"" + name() + "\")");
        return nullptr;
    }
    const AnimatorParameter& p = bound_->parameters[static_cast<std::size_t>(idx)];
    // Reading a trigger as a bool is allowed; writing one through SetBool() is refused. Integers
    // and floats are never converted into each other.
    const bool ok = p.type == type || (reading && type == AnimatorParameterType::Bool &&
                                       p.type == AnimatorParameterType::Trigger);
    if (!ok) {
        report(key(Problem::WrongType, id, static_cast<int>(type)),
               "parameter \"" + p.name + "\" of " + bound_->name + " is " + describe(p.type) + ", not " +
                   describe(type) + " (animator on \"" + name() + "\")");
        return nullptr;
    }
    return const_cast<Value*>(&values_[static_cast<std::size_t>(idx)]);
}

// ---- the game's calls ---------------------------------------------------------------------------------
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    const int hash = StringToHash(stateName);
    // Checked here first so the report can give the state's name, which the hash overload doesn't
    // know. If the layer is refused, the overload below refuses it again and returns.
    if (const AnimatorController* c = valid(layer); c && c->findState(layer, hash) < 0) {
        report(key(Problem::MissingState, hash, layer),
               c->name + " has no state \"" + std::string(stateName) + "\" in layer " +
                   std::to_string(layer) + " (animator on \"" + name() + "\")");
        return;
    }
    Play(hash, layer, normalizedTime);
}

void Animator::Play(int stateNameHash, int layer, float normalizedTime) {
    const AnimatorController* c = valid(layer);
    if (!c) return;
    const int s = c->findState(layer, stateNameHash);
    if (s < 0) {
        report(key(Problem::MissingState, stateNameHash, layer),
               c->name + " has no state with hash " + std::to_string(stateNameHash) + " in layer " +
                   std::to_string(layer) + " (animator on \"" + name() + "\")");
        return;
    }
    Layer& l = layers_[static_cast<std::size_t>(layer)];
    l.state = s;
    // The time counts in cycles, not seconds. Negative, infinite and NaN values start the state at
    // 0.
    l.time = std::isfinite(normalizedTime) ? std::max(0.f, normalizedTime) : 0.f;
    // Marks the starting point as not yet played, so an event placed exactly there still fires.
    l.fresh = true;
    // Ends a running cross-fade at once, without landing it.
    l.next = -1;
    l.fadeElapsed = l.fadeDuration = 0.f;
    // Tells a running fireEvent() that its state is out of date.
    ++changes_;
}

// Returns parameters and layers to the controller's defaults and resolves the curve targets again.
// Needed after the tree below the object changes, because targets are looked up only here.
void Animator::Rebind() {
    sync();
    if (!bound_) return;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const AnimatorParameter& p = bound_->parameters[i];
        values_[i].f = p.defaultFloat;
        // Triggers start unset, whatever default the content gives.
        values_[i].i = p.type == AnimatorParameterType::Trigger ? 0 : p.defaultInt;
    }
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        layers_[i] = Layer{};
        layers_[i].state = bound_->layers[i].defaultState;
        layers_[i].fresh = true;
    }
    bindCurves();
    ++changes_;
}

// The setters only store a value; transitions look at it in the next advance, or later in the same
// step when an event handler calls them. A trigger stays set until a transition consumes it or it
// is reset. Refused calls change nothing.
void Animator::SetTrigger(std::string_view n) {
    if (Value* v = slot(StringToHash(n), n, AnimatorParameterType::Trigger, false)) v->i = 1;
}
void Animator::SetTrigger(int id) {
    if (Value* v = slot(id, {}, AnimatorParameterType::Trigger, false)) v->i = 1;
}
void Animator::ResetTrigger(std::string_view n) {
    if (Value* v = slot(StringToHash(n), n, AnimatorParameterType::Trigger, false)) v->i = 0;
}
void Animator::ResetTrigger(int id) {
    if (Value* v = slot(id, {}, AnimatorParameterType::Trigger, false)) v->i = 0;
}
void Animator::SetBool(std::string_view n, bool value) {
    if (Value* v = slot(StringToHash(n), n, AnimatorParameterType::Bool, false)) v->i = value ? 1 : 0;
}
void Animator::SetBool(int id, bool value) {
    if (Value* v = slot(id, {}, AnimatorParameterType::Bool, false)) v->i = value ? 1 : 0;
}
// The getters return false or zero when the parameter is missing or has another type.
bool Animator::GetBool(std::string_view n) const {
    const Value* v = slot(StringToHash(n), n, AnimatorParameterType::Bool, true);
    return v && v->i != 0;
}
bool Animator::GetBool(int id) const {
    const Value* v = slot(id, {}, AnimatorParameterType::Bool, true);
    return v && v->i != 0;
}
void Animator::SetInteger(std::string_view n, int value) {
    if (Value* v = slot(StringToHash(n), n, AnimatorParameterType::Int, false)) v->i = value;
}
void Animator::SetInteger(int id, int value) {
    if (Value* v = slot(id, {}, AnimatorParameterType::Int, false)) v->i = value;
}
int Animator::GetInteger(std::string_view n) const {
    const Value* v = slot(StringToHash(n), n, AnimatorParameterType::Int, true);
    return v ? v->i : 0;
}
int Animator::GetInteger(int id) const {
    const Value* v = slot(id, {}, AnimatorParameterType::Int, true);
    return v ? v->i : 0;
}
void Animator::SetFloat(std::string_view n, float value) {
    if (Value* v = slot(StringToHash(n), n, AnimatorParameterType::Float, false)) v->f = value;
}
void Animator::SetFloat(int id, float value) {
    if (Value* v = slot(id, {}, AnimatorParameterType::Float, false)) v->f = value;
}
float Animator::GetFloat(std::string_view n) const {
    const Value* v = slot(StringToHash(n), n, AnimatorParameterType::Float, true);
    return v ? v->f : 0.f;
}
float Animator::GetFloat(int id) const {
    const Value* v = slot(id, {}, AnimatorParameterType::Float, true);
    return v ? v->f : 0.f;
}

// These queries read the public controller directly, so they neither bind nor report and can be
// used to probe.
bool Animator::HasParameter(int id) const {
    return controller && controller->findParameter(id) >= 0;
}
bool Animator::HasState(int layer, int stateNameHash) const {
    return controller && controller->findState(layer, stateNameHash) >= 0;
}

// ---- what the front end reads -------------------------------------------------------------------------
int Animator::layerCount() const {
    return controller ? static_cast<int>(controller->layers.size()) : 0;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    sync();
    AnimatorStateInfo info;
    // An invalid layer gives an info without a state and no report, unlike Play().
    if (!bound_ || layer < 0 || layer >= static_cast<int>(layers_.size())) return info;
    // During a cross-fade this is still the state being left; the one being entered comes from
    // GetNextAnimatorStateInfo().
    const Layer& l = layers_[static_cast<std::size_t>(layer)];
    info.state = &bound_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(l.state)];
    info.normalizedTime = l.time;
    return info;
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    sync();
    AnimatorStateInfo info;
    if (!bound_ || layer < 0 || layer >= static_cast<int>(layers_.size())) return info;
    const Layer& l = layers_[static_cast<std::size_t>(layer)];
    if (l.next < 0) return info;
    info.state = &bound_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(l.next)];
    info.normalizedTime = l.nextTime;
    return info;
}

bool Animator::IsInTransition(int layer) const {
    sync();
    return layer >= 0 && layer < static_cast<int>(layers_.size()) &&
           layers_[static_cast<std::size_t>(layer)].next >= 0;
}

float Animator::transitionWeight(int layer) const {
    if (!IsInTransition(layer)) return 0.f;
    const Layer& l = layers_[static_cast<std::size_t>(layer)];
    // The division is sound because take() sets a next state only with a duration above zero. With
    // 0.1 of 0.4 seconds elapsed the weight is 0.25.
    return std::clamp(l.fadeElapsed / l.fadeDuration, 0.f, 1.f);
}

// ---- playback -----------------------------------------------------------------------------------------
bool Animator::conditionsHold(const AnimatorTransition& t) const {
    // All conditions must hold, so a transition without any holds at once.
    for (const AnimatorCondition& c : t.conditions) {
        const Value& v = values_[static_cast<std::size_t>(c.parameter)];
        // Floats are compared with `threshold`, and everything else, stored as an integer, with
        // `intThreshold`.
        const bool isFloat =
            bound_->parameters[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Float;
        bool ok = false;
        switch (c.test) {
            case AnimatorConditionTest::Greater:
                ok = isFloat ? v.f > c.threshold : v.i > c.intThreshold;
                break;
            case AnimatorConditionTest::Less:
                ok = isFloat ? v.f < c.threshold : v.i < c.intThreshold;
                break;
            case AnimatorConditionTest::Equals:
                ok = isFloat ? v.f == c.threshold : v.i == c.intThreshold;
                break;
            case AnimatorConditionTest::NotEquals:
                ok = isFloat ? v.f != c.threshold : v.i != c.intThreshold;
                break;
            // Both tests read the same; they differ in take(), which clears only parameters tested
            // with Set.
            case AnimatorConditionTest::True:
            case AnimatorConditionTest::Set:
                ok = v.i != 0;
                break;
            case AnimatorConditionTest::False:
                ok = v.i == 0;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::take(Layer& l, const AnimatorTransition& t) {
    // A transition taken during a cross-fade lands the fade first.
    if (l.next >= 0) {
        // The destination becomes the current state with its time and its unplayed mark, so the
        // new transition starts from it. The faded-out state is dropped even if the fade was
        // barely under way.
        l.state = l.next;
        l.time = l.nextTime;
        l.fresh = l.nextFresh;
        l.next = -1;
    }
    // Triggers are consumed only when their transition is taken. Otherwise one trigger could drive
    // several transitions in a row.
    for (const AnimatorCondition& c : t.conditions)
        if (c.test == AnimatorConditionTest::Set) values_[static_cast<std::size_t>(c.parameter)].i = 0;
    if (t.duration > 0.f) {
        // The number tells sampleCurves() that a new fade began, even if the previous one ended
        // within the same frame.
        ++l.fade;
        l.next = t.destination;
        // The destination starts at the transition's offset, given in cycles.
        l.nextTime = t.offset;
        l.nextFresh = true;
        l.fadeElapsed = 0.f;
        l.fadeDuration = t.duration;
    } else {
        // Without a duration the switch is immediate and no fade state is set up.
        l.state = t.destination;
        l.time = t.offset;
        l.fresh = true;
    }
}

// Converts seconds to cycles: speed 2 on a state 0.5 seconds long gives 4 cycles per second. Zero
// and negative speeds stand still; states are not played backwards.
float Animator::stateRate(const AnimatorState& s) const {
    float sp = s.speed;
    if (s.speedParameter >= 0) sp *= values_[static_cast<std::size_t>(s.speedParameter)].f;
    return sp > 0.f ? sp / s.length : 0.f;  // also refuses NaN
}

void Animator::advance(float dt) {
    sync();
    if (!bound_) return;
    const float scaled = dt * speed;
    // A stopped animator doesn't test transitions either, so triggers set meanwhile wait for it.
    // The negated comparison also catches NaN.
    if (!(scaled > 0.f)) return;  // frozen
    // A false result means a handler invalidated the step, and the remaining layers are left alone
    // for this frame.
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (!advanceLayer(static_cast<int>(i), scaled)) return;
}

// Spends the frame's time in pieces, cut at exit times and at the end of a fade, and tests
// transitions between them. Returns false as soon as an event handler has made the layer data
// stale.
bool Animator::advanceLayer(int layerIndex, float dt) {
    const AnimatorControllerLayer& cl = bound_->layers[static_cast<std::size_t>(layerIndex)];
    float budget = dt;
    for (int iteration = 0; iteration < kMaxStepsPerFrame; ++iteration) {
        Layer& l = layers_[static_cast<std::size_t>(layerIndex)];
        const bool fading = l.next >= 0;
        // During a fade the destination is the active state: its transitions and events count, not
        // those of the state being left.
        const int playing = fading ? l.next : l.state;
        const AnimatorState& ps = cl.states[static_cast<std::size_t>(playing)];
        double& time = fading ? l.nextTime : l.time;
        bool& fresh = fading ? l.nextFresh : l.fresh;

        // Transitions that hold as things stand: any-state ones first, then the state's own.
        const AnimatorTransition* now = nullptr;
        for (const AnimatorTransition& t : cl.anyStateTransitions) {
            // Without this a condition that stays true would restart the playing state on every
            // pass.
            if (!t.canTransitionToSelf && t.destination == playing) continue;
            if (conditionsHold(t)) {
                now = &t;
                break;
            }
        }
        if (!now)
            for (const AnimatorTransition& t : ps.transitions) {
                // Repeating exit times count only at the moment they are crossed, which is handled
                // below. A single one stays met once passed, so its transition can still be taken
                // later when the conditions come true.
                if (t.hasExitTime && (exitIsPassedEachCycle(t, ps) || time < t.exitTime)) continue;
                if (conditionsHold(t)) {
                    now = &t;
                    break;
                }
            }
        if (now) {
            // Takes no time from the budget, so only the step limit ends a chain of instant
            // transitions.
            take(l, *now);
            continue;
        }
        // Comes after the tests above, so a condition that came true at the very end of the frame
        // still has its effect in this frame.
        if (!(budget > 0.f)) break;

        // Play on, up to the end of the frame, the end of the cross-fade or the first exit time met.
        const float fadeLeft = fading ? l.fadeDuration - l.fadeElapsed : 0.f;
        // With a 0.25 second fade at 0.20 and 0.10 left to play, this step is 0.05 long and the
        // other 0.05 plays in the landed state.
        const bool endsFade = fading && budget >= fadeLeft;
        float step = endsFade ? fadeLeft : budget;
        const float rate = stateRate(ps);
        const double from = time;
        double to = from + static_cast<double>(step) * rate;
        const AnimatorTransition* exit = nullptr;
        if (rate > 0.f)
            for (const AnimatorTransition& t : ps.transitions) {
                if (!t.hasExitTime) continue;
                const double x = exitPoint(t, ps, from, to);
                // `to` shrinks to each accepted point, so the earliest exit wins, and the first
                // listed one on a tie.
                if (x < 0.0 || (exit && x >= to) || !conditionsHold(t)) continue;
                exit = &t;
                to = x;
            }
        // Converts the distance to the exit back into seconds. The clamp keeps rounding from
        // making the step negative or longer than planned.
        if (exit) step = std::clamp(static_cast<float>((to - from) / rate), 0.f, step);
        // `fresh` refers to the layer's own field. It is copied, and the field cleared, before
        // events fire, so a handler that calls Play() doesn't have its new values overwritten.
        const bool inclusive = fresh;
        time = to;
        fresh = false;
        if (fading) {
            // The state faded out moves on for the pose only.
            l.time += static_cast<double>(step) * stateRate(cl.states[static_cast<std::size_t>(l.state)]);
            // Set to the exact duration rather than summed, since a rounded sum could fall just
            // short and leave the fade open.
            l.fadeElapsed = endsFade && !exit ? l.fadeDuration : l.fadeElapsed + step;
        }
        budget = endsFade && !exit ? budget - fadeLeft : budget - step;
        bool fired = false;
        // After false the references into the layer and the controller may be stale, so nothing
        // more is read.
        if (!ps.events.empty() && !fireEvents(ps, from, to, inclusive, fired)) return false;
        // Tested again because an event fired on the way may have changed a parameter. If it no
        // longer holds, play goes on from the exit point with the time left.
        if (exit && conditionsHold(*exit)) {
            take(l, *exit);
            continue;
        }
        // The frame played out in one state with nothing fired: no parameter changed, and every
        // transition whose exit time the step passed was tested on the way, so none can hold now.
        if (!fading && !exit && !fired) break;
        // The fade is complete: the destination becomes the current state, and the next pass tests
        // its transitions.
        if (fading && l.fadeElapsed >= l.fadeDuration) {
            l.state = l.next;
            l.time = l.nextTime;
            l.fresh = l.nextFresh;
            l.next = -1;
            l.fadeElapsed = l.fadeDuration = 0.f;
        }
    }
    return true;
}

// ---- curves ---------------------------------------------------------------------------------------------
void Animator::bindCurves() {
    // Looks up the object and component behind each curve once, so that sampling needs no
    // searches. Old bindings go first, together with their remembered rest values.
    bindings_.clear();
    for (std::size_t li = 0; li < bound_->layers.size(); ++li) {
        const std::vector<AnimationTarget>& targets = bound_->layers[li].targets;
        for (std::size_t ti = 0; ti < targets.size(); ++ti) {
            Transform* tr = nullptr;
            Component* comp = nullptr;
            const char* blame = "";
            const std::string why = resolveTarget(transform(), targets[ti], tr, comp, &blame);
            if (!why.empty()) {
                // The target's index stands in for the hash, giving each broken curve of a layer
                // its own key.
                report(key(Problem::MissingTarget, static_cast<int>(ti), static_cast<int>(li)),
                       content::where(bound_->file, targets[ti].source + blame) + ": " + why +
                           " (animator on \"" + name() + "\"); the curve is skipped");
                continue;
            }
            Binding b;
            b.layer = static_cast<int>(li);
            b.target = static_cast<int>(ti);
            b.transform = tr;
            b.component = comp;
            bindings_.push_back(b);
        }
    }
}

void Animator::sampleCurves() {
    // Bindings are in layer order, so where two layers drive the same property the later one's
    // write remains.
    for (Binding& b : bindings_) {
        const AnimatorControllerLayer& cl = bound_->layers[static_cast<std::size_t>(b.layer)];
        const AnimationTarget& tg = cl.targets[static_cast<std::size_t>(b.target)];
        const Layer& l = layers_[static_cast<std::size_t>(b.layer)];
        Transform* tr = b.transform.get();
        Component* comp = tg.property == AnimatedProperty::Float ? b.component.get() : nullptr;
        if (!tr || (tg.property == AnimatedProperty::Float && !comp)) continue;  // destroyed since binding
        // The rest value is read before this binding first writes, because relative curves are
        // measured from it. Reading it again later would add the animation onto itself.
        if (!b.restKnown) {
            b.rest = current(tg, tr, comp, b.restRotation);
            b.restKnown = true;
        }
        // One side's value: its curve at its pose time, made absolute.
        auto evaluate = [&](const AnimatorState& s, int curve, double time, Vector3& v, Quaternion& q) {
            float raw[3] = {0.f, 0.f, 0.f};
            AnimatorStateInfo info;
            info.state = &s;
            info.normalizedTime = time;
            // Position curves add to the rest value, while scale and float curves multiply it: a
            // rest scale of 2 and a curve value of 1.5 give 3. Rotation curves hold Euler angles,
            // applied after the rest rotation's factor on the left.
            s.curves[static_cast<std::size_t>(curve)].sample(info.poseTime(), raw);
            const Vector3 r(raw[0], raw[1], raw[2]);
            switch (tg.property) {
                case AnimatedProperty::Position:
                    v = tg.relative ? b.rest + r : r;
                    break;
                case AnimatedProperty::Rotation:
                    q = tg.relative ? b.restRotation * math::Euler(r) : math::Euler(r);
                    break;
                case AnimatedProperty::Scale:
                    v = tg.relative ? b.rest * r : r;
                    break;
                case AnimatedProperty::Float:
                    v.x = tg.relative ? b.rest.x * r.x : r.x;
                    break;
            }
        };
        const AnimatorState& cur = cl.states[static_cast<std::size_t>(l.state)];
        // A negative index means the state has no curve for this target.
        const int ca = cur.curveOf[static_cast<std::size_t>(b.target)];
        const AnimatorState* nx = l.next >= 0 ? &cl.states[static_cast<std::size_t>(l.next)] : nullptr;
        const int cb = nx ? nx->curveOf[static_cast<std::size_t>(b.target)] : -1;
        Vector3 v(0.f);
        Quaternion q(1.f, 0.f, 0.f, 0.f);
        if (ca < 0 && cb < 0) {
            // Nothing drives it; a fade that led away from its curve lands on where it began.
            if (!b.settle) continue;
            // The last fade sample may have stopped short of full weight, so the held value is
            // written once more and the property is then left to others.
            v = b.held;
            q = b.heldRotation;
            b.settle = false;
        } else if (l.next < 0) {
            // Without a next state cb is -1, so the check above leaves ca as a valid curve here.
            evaluate(cur, ca, l.time, v, q);
            b.settle = false;
        } else {
            // First sample of a new fade: the property's present value is kept to stand in for a
            // side without a curve.
            if (b.fade != l.fade) {
                b.fade = l.fade;
                b.held = current(tg, tr, comp, b.heldRotation);
            }
            Vector3 va = b.held, vb = b.held;
            Quaternion qa = b.heldRotation, qb = b.heldRotation;
            if (ca >= 0) evaluate(cur, ca, l.time, va, qa);
            if (cb >= 0) evaluate(*nx, cb, l.nextTime, vb, qb);
            const float w = std::clamp(l.fadeElapsed / l.fadeDuration, 0.f, 1.f);
            // With 10 from the old state's curve, a held value of 4 and weight 0.25, the result is
            // 10 + (4 - 10) * 0.25 = 8.5.
            v = va + (vb - va) * w;
            q = math::Slerp(qa, qb, w);
            // Only a destination without a curve needs the closing write.
            b.settle = cb < 0;
        }
        // Unchanged values are not written: a transform that moves bumps its version for every cache.
        switch (tg.property) {
            case AnimatedProperty::Position:
                if (tr->localPosition() != v) tr->setLocalPosition(v);
                break;
            case AnimatedProperty::Rotation:
                if (tr->localRotation() != q) tr->setLocalRotation(q);
                break;
            case AnimatedProperty::Scale:
                if (tr->localScale() != v) tr->setLocalScale(v);
                break;
            case AnimatedProperty::Float:
                if (tg.field->get(*comp) != v.x) tg.field->set(*comp, v.x);
                break;
        }
    }
}

// Fires the events a step passed over and sets `fired` if any was due, even one without a
// receiver. False means a handler made the step stale.
bool Animator::fireEvents(const AnimatorState& s, double from, double to, bool inclusive, bool& fired) {
    // The start is normally left out because the previous step ended there and already included
    // it. Only a fresh state includes it.
    auto due = [&](double x) { return (x > from || (inclusive && x == from)) && x <= to; };
    if (!s.loop) {
        for (const AnimationEvent& e : s.events)
            if (due(e.time) && (fired = true, !fireEvent(s, e))) return false;
        return true;
    }
    // Event times are positions within one cycle. For an event at 0.5, a step from 0.8 to 2.6
    // visits cycles 0, 1 and 2 and fires at 1.5 and 2.5.
    double cycle = std::floor(from);
    const double last = std::floor(to);
    // Past the limit the oldest cycles are skipped and the latest ones kept.
    if (last - cycle > kMaxEventCycles) cycle = last - kMaxEventCycles;
    for (; cycle <= last; cycle += 1.0)
        for (const AnimationEvent& e : s.events)
            if (due(cycle + e.time) && (fired = true, !fireEvent(s, e))) return false;
    return true;
}

bool Animator::fireEvent(const AnimatorState& s, const AnimationEvent& e) {
    // Handlers may do anything: keep the controller alive, and stop this step when they replay,
    // rebind, swap the controller, disable the animator or deactivate its object.
    const std::shared_ptr<AnimatorController> keep = bound_;
    // Compared after every handler call. The slot check covers leaving the live list, which
    // AnimationSystem marks with UINT32_MAX.
    const std::uint32_t changes = changes_;
    auto unchanged = [&] { return changes_ == changes && slot_ != UINT32_MAX && controller == keep; };
    GameObject* g = gameObject();
    int receivers = 0;
    // Walks by index and reads the list anew each time, since a handler may add components and
    // move the storage.
    for (std::size_t i = 0; i < g->components().size(); ++i) {
        Component* c = g->components()[i].get();
        if (c->destroyRequested() || !c->typeInfo() || !dynamic_cast<Behaviour*>(c)) continue;
        const OperationInfo* op = operations::find(*c, {}, e.function);
        if (!op) continue;
        // Counted before the argument check, so a receiver that can't take the argument isn't also
        // reported as missing.
        ++receivers;
        if (!op->mismatch(e.argument).empty()) {
            report(std::hash<std::string>{}(e.function) ^ reinterpret_cast<std::uintptr_t>(c->typeInfo()),
                   "event \"" + e.function + "\" of state \"" + s.name + "\" in " + keep->name + ": " +
                       c->typeInfo()->name + "." + op->name + " " + op->mismatch(e.argument));
            continue;
        }
        op->call(*c, e.argument);
        // Further receivers are skipped too, because the event belongs to a state that may no
        // longer be playing.
        if (!unchanged()) return false;
    }
    if (receivers == 0)
        log::error("animation: event \"" + e.function + "\" of state \"" + s.name + "\" in " + keep->name +
                   " has no receiver: no behaviour on \"" + name() + "\" has an operation \"" + e.function +
                   "\"");
    return true;
}

}  // namespace platform
