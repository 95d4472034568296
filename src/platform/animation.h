#pragma once
// Animation controllers and the Animator component that plays them.
//
// animation.h: what a script may ask
//   animator->controller = LoadAsset<AnimatorController>(path)   what it plays ("Animations/Stickman")
//   animator->Play(state, layer)     switch now (the next advance starts there); cross-fades come from
//                                    the controller's transitions
//   animator->SetBool/SetFloat/SetInteger/SetTrigger(name, v)   parameters the transitions test
//   animator->GetCurrentAnimatorStateInfo(layer)   the state and its normalised time, as of the last advance
//   animator->Rebind()               relative curves take the pose they start from again
// Animators advance after the routines and before LateUpdate, with the scaled frame time.
//
// A controller is content ("Animations/Stickman"): parameters with defaults, layers of states with a
// length, looping and speed, transitions between states on parameter conditions and/or an exit time,
// and events that call a named operation on the behaviours of the animator's object. The Animator
// plays one controller; the engine advances every live, enabled animator once per frame with the
// scaled frame time, after Update and the routines and before LateUpdate. A front end poses figures
// from the base layer's states: each names its pose in content ("pose": "Run"), and the normalised
// time an Animator reports moves it.
//
// Playback rules:
// - Normalised time counts state lengths: a looping state goes on counting (1.25 is a quarter into
//   its second cycle); a non-looping one holds its last pose once past 1 (its time may exceed 1).
// - An event fires once every time playback passes its time, also across loop wraps (a long frame
//   that wraps three times fires a once-per-cycle event three times). An event at the time a state
//   starts from fires when the state starts.
// - During a cross-fade only the state faded to fires events and is tested for transitions; the
//   state faded out keeps moving for the pose but fires nothing more.
// - A disabled animator (or one on an inactive object) holds its pose and fires nothing; playing a
//   state or setting parameters on it still works and takes effect when it is live again.
// - A time scale of 0 or an animator speed of 0 freezes it: no time passes, no transition is taken.
//   Playback never runs backwards (negative speeds count as 0).
// - An event calls the operation on every behaviour of the object that registered one by that name
//   (enabled or not, as engines conventionally do), passing the event's argument; an event that
//   finds no receiver, or a receiver whose operation takes another kind of argument, logs an error.
//   Loading fails for an event no registered type has an operation for, or whose argument none of
//   those operations takes.
//
// Curves: a state may move things. Each curve drives one property of the animator's object or of an
// object below it ("Blade", "Arm/Hand"): "position", "rotation" (Euler degrees, so a key of 360
// spins a full turn), "scale", or a registered float of a component ("CanvasGroup.alpha",
// "Image.alpha"; see animatable.h). Keys sit at normalised times 0..1 of the state's pose time;
// before the first key and after the last the curve holds. "linear" joins keys with straight lines;
// "smooth" is a cubic Hermite curve whose tangents are flat at the first and last key and at every
// peak or valley, and elsewhere the slope through the neighbouring keys (no overshoot at extremes).
// A "relative" curve offsets the pose the target had at the first frame after the animator bound (or
// Rebind() ran): positions add, rotations turn further, scales and floats multiply.
// - Curves are sampled after the step, every frame the animator is live; a disabled animator
//   writes nothing.
// - A property that no curve of the playing state drives keeps whatever value it has.
// - During a cross-fade the two states' values blend by the fade's weight; a side without a curve
//   for the property contributes the value the property had when the fade began.
// - Targets are resolved when the animator binds and at Rebind(); a content file whose animator names
//   a missing child or a component the child lacks fails to load (the controller's file and pointer
//   in the message); an animator given such a controller at run time logs it once and skips the curve.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animatable.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"

namespace platform {

class AnimationSystem;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    int nameHash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.f;
    int defaultInt = 0;  // also bool (0/1); triggers always start cleared
};

// Greater, Less, Equals, NotEquals: integer and float parameters; True, False: bools; Set: triggers.
enum class AnimatorConditionTest { Greater, Less, Equals, NotEquals, True, False, Set };

struct AnimatorCondition {
    int parameter = 0;  // index into AnimatorController::parameters
    AnimatorConditionTest test = AnimatorConditionTest::Set;
    float threshold = 0.f;  // float parameters
    int intThreshold = 0;   // integer parameters
};

struct AnimatorTransition {
    int destination = 0;                        // state index in the same layer
    std::vector<AnimatorCondition> conditions;  // all must hold
    bool hasExitTime = false;
    // Normalised. In a looping state an exit time below 1 is met each cycle as playback passes it;
    // otherwise it is met once playback has reached it.
    float exitTime = 0.f;
    float duration = 0.f;              // cross-fade in seconds (0: switch at once)
    float offset = 0.f;                // normalised time the destination starts from
    bool canTransitionToSelf = false;  // any-state transitions: also when already in (or fading to) it
};

struct AnimationEvent {
    float time = 0.f;  // normalised, 0..1
    std::string function;
    OperationArgument argument;  // passed to the operation (none by default)
};

enum class AnimatedProperty { Position, Rotation, Scale, Float };

// One property of one object a layer's curves drive; every state's curve for it shares the entry.
struct AnimationTarget {
    std::string path;  // below the animator's object ("Arm/Hand"); empty for the object itself
    AnimatedProperty property = AnimatedProperty::Position;
    const AnimatableFloat* field = nullptr;  // Float
    std::string propertyName;                // as content writes it, for messages
    bool relative = false;
    std::string source;  // JSON pointer of the first curve naming it, for messages
    int dimension() const { return property == AnimatedProperty::Float ? 1 : 3; }
};

struct AnimationCurve {
    int target = 0;  // index into the layer's targets
    bool smooth = false;
    int dimension = 1;
    std::vector<float> times;     // normalised, increasing
    std::vector<float> values;    // `dimension` per key
    std::vector<float> tangents;  // slope per key and component (smooth curves)
    // The value at normalised time t into out[0 .. dimension).
    void sample(float t, float* out) const;
};

// How a front end that draws figures poses one playing a state: content's "pose", by these names. A
// layer names a pose in every state or in none; None is a state of no figure (a chest's, a spike's).
enum class FigureAction {
    None,
    Idle,
    IdleRock,
    Guard,
    Walk,
    Run,
    RunAlt,
    Jump,
    Fall,
    Die,
    Attack,
    AttackLeft,
    Hit
};

struct AnimatorState {
    std::string name;
    FigureAction pose = FigureAction::None;
    int nameHash = 0;
    float length = 1.f;  // seconds at speed 1
    bool loop = false;
    float speed = 1.f;
    int speedParameter = -1;                      // a float parameter multiplying speed, or -1
    std::vector<AnimationEvent> events;           // by time
    std::vector<AnimatorTransition> transitions;  // tested in order
    std::vector<AnimationCurve> curves;
    std::vector<int> curveOf;  // per layer target: index into curves, or -1
};

struct AnimatorControllerLayer {
    std::string name;
    std::vector<AnimatorState> states;
    int defaultState = 0;
    std::vector<AnimatorTransition> anyStateTransitions;  // tested before the state's own
    std::vector<AnimationTarget> targets;                 // what its states' curves drive
};

// An asset: shared by every animator that plays it, never changed after loading.
class AnimatorController {
  public:
    std::string name;  // the file's name without folder and extension ("Stickman")
    std::string file;  // for messages
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;

    int findParameter(int nameHash) const;         // index or -1
    int findState(int layer, int nameHash) const;  // index or -1

  private:
    friend class Animator;
    // Problems already reported (a missing parameter set every frame logs once per controller).
    bool firstReport(std::uint64_t key) const;
    mutable std::vector<std::uint64_t> reported_;
};

// What a layer plays: the state, its normalised time and the pose time (0..1) a front end draws.
struct AnimatorStateInfo {
    const AnimatorState* state = nullptr;  // null without a controller; valid while it is kept
    double normalizedTime = 0.0;
    std::string_view name() const { return state ? std::string_view(state->name) : std::string_view(); }
    int nameHash() const { return state ? state->nameHash : 0; }
    float length() const { return state ? state->length : 0.f; }
    bool loop() const { return state && state->loop; }
    bool IsName(std::string_view n) const { return state && state->name == n; }
    FigureAction pose() const { return state ? state->pose : FigureAction::None; }
    // Where in the clip the pose is: the cycle's fraction when looping, else clamped to 0..1.
    float poseTime() const;
};

class Animator : public Component {
  public:
    std::shared_ptr<AnimatorController> controller;
    float speed = 1.f;  // multiplies every layer and cross-fade

    // Name hashes for per-frame code: compute once, then look up without strings.
    static constexpr int StringToHash(std::string_view s) {
        std::uint32_t h = 2166136261u;
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return static_cast<int>(h);
    }

    // Starts the state at once (any cross-fade is dropped). An unknown state leaves the layer as it
    // is and is reported once per controller and name.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.f);
    void Play(int stateNameHash, int layer = 0, float normalizedTime = 0.f);

    // Parameters by name or by StringToHash(name). A missing parameter or one of another type is
    // reported once per controller and name; reads then give 0 / false.
    // A trigger stays set until a transition that tests it is taken, or until it is reset.
    void SetTrigger(std::string_view name);
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int id);
    void SetBool(std::string_view name, bool value);
    void SetBool(int id, bool value);
    // Also reads whether a trigger is set.
    bool GetBool(std::string_view name) const;
    bool GetBool(int id) const;
    void SetInteger(std::string_view name, int value);
    void SetInteger(int id, int value);
    int GetInteger(std::string_view name) const;
    int GetInteger(int id) const;
    void SetFloat(std::string_view name, float value);
    void SetFloat(int id, float value);
    float GetFloat(std::string_view name) const;
    float GetFloat(int id) const;
    bool HasParameter(int id) const;
    bool HasState(int layer, int stateNameHash) const;

    // Back to every layer's default state at time 0 and every parameter's default.
    void Rebind();

    int layerCount() const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    // The state being faded to (state null when there is no cross-fade).
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;
    // Weight of the state being faded to, 0..1 (0 without a cross-fade).
    float transitionWeight(int layer = 0) const;

  private:
    friend class AnimationSystem;
    struct Value {
        float f = 0.f;
        int i = 0;  // integers, bools and triggers
    };
    struct Layer {
        int state = -1;
        double time = 0.0;
        bool fresh = false;  // the state has just started: an event at its start time fires
        int next = -1;       // state faded to, or -1
        double nextTime = 0.0;
        bool nextFresh = false;
        float fadeElapsed = 0.f;
        float fadeDuration = 0.f;
        std::uint32_t fade = 0;  // counts cross-fades begun, so curves notice a new one
    };
    // A layer target resolved on this animator's tree.
    struct Binding {
        int layer = 0;
        int target = 0;
        Ref<Transform> transform;
        Ref<Component> component;  // Float targets
        Vector3 rest{0.f};         // relative curves offset this
        Quaternion restRotation{1.f, 0.f, 0.f, 0.f};
        Vector3 held{0.f};  // the value when the current cross-fade began
        Quaternion heldRotation{1.f, 0.f, 0.f, 0.f};
        std::uint32_t fade = 0;
        bool restKnown = false;  // taken at the first sample, once scripts have placed the object
        bool settle = false;     // a fade towards a state without this curve: land on `held`
    };

    // The system's frame step (dt in scaled seconds).
    void advance(float dt);
    void bind();        // (re)starts playing `controller` when it changed
    void sync() const;  // binds a changed controller (runtime state is lazily made)
    const AnimatorController* valid(int layer) const;
    // The parameter's value slot, or null (reported) when missing or of another type.
    Value* slot(int id, std::string_view name, AnimatorParameterType type, bool reading) const;
    void report(std::uint64_t key, const std::string& message) const;
    bool conditionsHold(const AnimatorTransition& t) const;
    void take(Layer& l, const AnimatorTransition& t);
    float stateRate(const AnimatorState& s) const;  // normalised time per second
    // Returns false when an event handler changed the animator so that this step must stop.
    bool advanceLayer(int layerIndex, float dt);
    // `fired` is set when an event was due (its handler may have changed parameters).
    bool fireEvents(const AnimatorState& s, double from, double to, bool inclusive, bool& fired);
    bool fireEvent(const AnimatorState& s, const AnimationEvent& e);
    void bindCurves();
    // The system's curve pass, after every animator's step.
    void sampleCurves();

    std::shared_ptr<AnimatorController> bound_;
    std::vector<Value> values_;
    std::vector<Layer> layers_;
    std::vector<Binding> bindings_;
    std::uint32_t slot_ = UINT32_MAX;  // place in the animation system's live list
    std::uint32_t changes_ = 0;        // bumped by Play, Rebind and rebinding
    mutable bool reportedNoController_ = false;
};

}  // namespace platform
