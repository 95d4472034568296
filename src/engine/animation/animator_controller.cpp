/*
 * Turns a JSON document into an AnimatorController and supplies the lookups, curve sampling and
 * time wrapping used on the result. parseController reads parameters first, then each layer, since
 * conditions and speed multipliers are stored as indices into the parameter list. Within a layer,
 * state names are registered before transitions are read, and the curves of its states share one
 * target list. Readers pass a JSON pointer down with each value, so a bad document ends in a
 * ContentError naming the file and the place. A static initializer at the end registers the parser
 * as the asset loader for controllers.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "engine/animation/animator_controller_loader.h"
#include "engine/content.h"
#include "engine/operations.h"
#include "platform/animation.h"
#include "platform/resources.h"

namespace platform {

// Looks up by hash alone and returns an index into parameters, or -1. A parsed controller holds no
// two parameters with one hash, because readParameters refuses them, so the first match is the
// sole match.
int AnimatorController::findParameter(int nameHash) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

// Gives -1 both for a layer index out of range and for an unknown state, so callers need not check
// the layer first. The index returned counts within that layer's own states.
int AnimatorController::findState(int layer, int nameHash) const {
    if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
    const auto& states = layers[static_cast<std::size_t>(layer)].states;
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

// Returns true the first time a key is seen and false on every repeat, remembering keys in
// reported_ even though the method is const. The search is linear, so it suits a small number of
// distinct keys.
bool AnimatorController::firstReport(std::uint64_t key) const {
    if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return false;
    reported_.push_back(key);
    return true;
}

// Writes dimension floats to out, which the caller must have room for. Values are stored key after
// key, so component k of key i sits at i * dimension + k. The curve must hold at least one key,
// since times.front() is read at once; readKeys refuses an empty list.
void AnimationCurve::sample(float t, float* out) const {
    const std::size_t n = times.size();
    const std::size_t d = static_cast<std::size_t>(dimension);
    // Before the first key the curve holds its first value, and a single key makes it constant.
    if (t <= times.front() || n == 1) {
        for (std::size_t k = 0; k < d; ++k) out[k] = values[k];
        return;
    }
    // Past the last key the last value is held. This exit also ensures that key i + 1 exists
    // below.
    if (t >= times.back()) {
        for (std::size_t k = 0; k < d; ++k) out[k] = values[(n - 1) * d + k];
        return;
    }
    // upper_bound finds the first key later than t, so one step back is the key at or before t.
    // With times 0, 0.5, 1 and t = 0.5 it finds index 2, giving i = 1 and s = 0, which is exactly
    // that key's value.
    const std::size_t i =
        static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    const float h = times[i + 1] - times[i];
    const float s = (t - times[i]) / h;
    const float* a = &values[i * d];
    const float* b = &values[(i + 1) * d];
    if (!smooth) {
        for (std::size_t k = 0; k < d; ++k) out[k] = a[k] + (b[k] - a[k]) * s;
        return;
    }
    const float s2 = s * s, s3 = s2 * s;
    // Cubic Hermite weights for the two end values and the two end slopes. At s = 0 they are 1, 0,
    // 0, 0 and at s = 1 h01 alone is 1, so the curve passes through its keys. At s = 0.5 they are
    // 0.5, 0.125, 0.5 and -0.125.
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    const float* ma = &tangents[i * d];
    const float* mb = &tangents[(i + 1) * d];
    // Tangents are slopes per unit of normalised time, so they are multiplied by the segment
    // length h to match s, which runs from 0 to 1 across the segment.
    for (std::size_t k = 0; k < d; ++k) out[k] = h00 * a[k] + h10 * h * ma[k] + h01 * b[k] + h11 * h * mb[k];
}

// Maps the running normalized time to a place within the clip. At 2.25 a looping state gives 0.25,
// while one that does not loop stays at its end, 1. Without a state the result is 0.
float AnimatorStateInfo::poseTime() const {
    if (!state) return 0.f;
    if (state->loop) return static_cast<float>(normalizedTime - std::floor(normalizedTime));
    return static_cast<float>(std::clamp(normalizedTime, 0.0, 1.0));
}

namespace animation {
namespace {

using nlohmann::json;

// Checked readers for JSON values. Each takes the value and its JSON pointer, and either returns
// the converted value or throws through fail, so callers can use the result without testing it.
// The file name is kept by reference and must outlive the parser.
class Parser {
  public:
    explicit Parser(const std::string& file) : file_(file) {}

    // Being noreturn, this lets callers dereference a pointer right after a null check that ends
    // here, and lets value-returning functions end in a call to it.
    [[noreturn]] void fail(const std::string& ptr, const std::string& message) const {
        throw content::ContentError(content::where(file_, ptr) + ": " + message);
    }
    // Refuses keys outside the allowed list, so a misspelt optional key is an error instead of
    // being silently ignored. A key named "comment" is accepted in every object checked here,
    // whatever its value.
    void object(const json& j, const std::string& ptr, std::initializer_list<const char*> allowed) const {
        if (!j.is_object()) fail(ptr, "expected an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "comment") continue;
            bool known = false;
            for (const char* a : allowed) known = known || it.key() == a;
            if (!known) fail(ptr + "/" + it.key(), "unknown key \"" + it.key() + "\"");
        }
    }
    // Returns null for an absent key, which is how optional settings are told from required ones.
    // The pointer leads into the document itself and is good only while that document stays alive
    // and unchanged.
    const json* find(const json& j, const char* key) const {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }
    std::string string(const json& j, const std::string& ptr) const {
        if (!j.is_string() || j.get<std::string>().empty()) fail(ptr, "expected a non-empty string");
        return j.get<std::string>();
    }
    double number(const json& j, const std::string& ptr) const {
        if (!j.is_number()) fail(ptr, "expected a number");
        double d = j.get<double>();
        if (!std::isfinite(d)) fail(ptr, "expected a finite number");
        return d;
    }
    // Accepts whole numbers written as floating point, so 3.0 passes and 3.5 fails. The range is
    // tested before the cast, because converting a double that does not fit an int is undefined
    // behaviour.
    int whole(const json& j, const std::string& ptr) const {
        double d = number(j, ptr);
        if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            fail(ptr, "expected a whole number");
        return static_cast<int>(d);
    }
    bool boolean(const json& j, const std::string& ptr) const {
        if (!j.is_boolean()) fail(ptr, "expected true or false");
        return j.get<bool>();
    }
    const json& array(const json& j, const std::string& ptr) const {
        if (!j.is_array()) fail(ptr, "expected an array");
        return j;
    }

  private:
    const std::string& file_;
};

const char* typeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Int:
            return "int";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    return "?";
}

// Appends the parameters in file order, and that position becomes the index stored by conditions
// and speed multipliers. Each one is compared with those already accepted before it is added.
void readParameters(const Parser& p, const json& arr, AnimatorController& c) {
    p.array(arr, "/parameters");
    for (std::size_t i = 0; i < arr.size(); ++i) {
        const std::string ptr = "/parameters/" + std::to_string(i);
        const json& j = arr[i];
        p.object(j, ptr, {"name", "type", "default"});
        AnimatorParameter par;
        const json* name = p.find(j, "name");
        if (!name) p.fail(ptr, "a parameter needs a \"name\"");
        par.name = p.string(*name, ptr + "/name");
        par.nameHash = Animator::StringToHash(par.name);
        const json* type = p.find(j, "type");
        if (!type) p.fail(ptr, "a parameter needs a \"type\" (float, int, bool or trigger)");
        // A type that is not a string becomes the empty string, matches none of the names and so
        // reaches the same error as an unknown name.
        const std::string t = type->is_string() ? type->get<std::string>() : std::string();
        if (t == "float")
            par.type = AnimatorParameterType::Float;
        else if (t == "int")
            par.type = AnimatorParameterType::Int;
        else if (t == "bool")
            par.type = AnimatorParameterType::Bool;
        else if (t == "trigger")
            par.type = AnimatorParameterType::Trigger;
        else
            p.fail(ptr + "/type", "expected \"float\", \"int\", \"bool\" or \"trigger\"");
        if (const json* d = p.find(j, "default")) {
            const std::string dp = ptr + "/default";
            // The type decides which form the default must take, so it has to be known by now. A
            // bool is kept in defaultInt as 0 or 1, sharing the integer slot.
            switch (par.type) {
                case AnimatorParameterType::Float:
                    par.defaultFloat = static_cast<float>(p.number(*d, dp));
                    break;
                case AnimatorParameterType::Int:
                    par.defaultInt = p.whole(*d, dp);
                    break;
                case AnimatorParameterType::Bool:
                    par.defaultInt = p.boolean(*d, dp) ? 1 : 0;
                    break;
                case AnimatorParameterType::Trigger:
                    p.fail(dp, "a trigger always starts cleared; it has no default");
            }
        }
        // Equal names are tested before equal hashes, because equal names also hash alike and
        // deserve the plainer message. Different names with one hash are refused too, since
        // findParameter could not tell them apart.
        for (const auto& other : c.parameters) {
            if (other.name == par.name)
                p.fail(ptr + "/name", "a second parameter named \"" + par.name + "\"");
            if (other.nameHash == par.nameHash)
                p.fail(ptr + "/name",
                       "\"" + par.name + "\" and \"" + other.name + "\" have the same name hash");
        }
        c.parameters.push_back(std::move(par));
    }
}

// Resolves a name written in the document to a parameter index, or fails. The name is compared
// again after the hash lookup, because an undeclared name may happen to share its hash with a
// declared one.
int parameterNamed(const Parser& p, const AnimatorController& c, const json& j, const std::string& ptr) {
    const std::string name = p.string(j, ptr);
    int idx = c.findParameter(Animator::StringToHash(name));
    if (idx < 0 || c.parameters[static_cast<std::size_t>(idx)].name != name)
        p.fail(ptr, "no parameter named \"" + name + "\"");
    return idx;
}

// Builds one condition, with the parameter's type deciding which tests are legal and how the value
// is read. The parameter is therefore resolved before the test, and the test before the value.
AnimatorCondition readCondition(const Parser& p, const AnimatorController& c, const json& j,
                                const std::string& ptr) {
    p.object(j, ptr, {"parameter", "test", "value"});
    AnimatorCondition cond;
    const json* par = p.find(j, "parameter");
    if (!par) p.fail(ptr, "a condition needs a \"parameter\"");
    cond.parameter = parameterNamed(p, c, *par, ptr + "/parameter");
    const AnimatorParameter& param = c.parameters[static_cast<std::size_t>(cond.parameter)];
    const json* test = p.find(j, "test");
    std::string t;
    if (test) {
        if (!test->is_string()) p.fail(ptr + "/test", "expected the name of a test");
        t = test->get<std::string>();
    } else if (param.type == AnimatorParameterType::Trigger) {
        t = "set";
    } else {
        p.fail(ptr, "a condition on \"" + param.name + "\" needs a \"test\"");
    }
    // Float and int accept the same four comparisons, each of which needs a value. The bool and
    // trigger tests carry their whole meaning in the name and leave needsValue false.
    const bool numeric =
        param.type == AnimatorParameterType::Float || param.type == AnimatorParameterType::Int;
    bool needsValue = false;
    if (numeric && t == "greater")
        cond.test = AnimatorConditionTest::Greater, needsValue = true;
    else if (numeric && t == "less")
        cond.test = AnimatorConditionTest::Less, needsValue = true;
    else if (numeric && t == "equals")
        cond.test = AnimatorConditionTest::Equals, needsValue = true;
    else if (numeric && t == "notEquals")
        cond.test = AnimatorConditionTest::NotEquals, needsValue = true;
    else if (param.type == AnimatorParameterType::Bool && t == "true")
        cond.test = AnimatorConditionTest::True;
    else if (param.type == AnimatorParameterType::Bool && t == "false")
        cond.test = AnimatorConditionTest::False;
    else if (param.type == AnimatorParameterType::Trigger && t == "set")
        cond.test = AnimatorConditionTest::Set;
    else {
        const char* allowed = numeric ? "\"greater\", \"less\", \"equals\" or \"notEquals\""
                              : param.type == AnimatorParameterType::Bool ? "\"true\" or \"false\""
                                                                          : "\"set\"";
        p.fail(ptr + "/test", "\"" + t + "\" is no test for the " + typeName(param.type) + " parameter \"" +
                                  param.name + "\"; expected " + allowed);
    }
    const json* value = p.find(j, "value");
    // A missing value and a superfluous one are both errors, so {"test": "greater"} alone fails,
    // and so does a value beside "true".
    if (needsValue && !value) p.fail(ptr, "the test \"" + t + "\" needs a \"value\"");
    if (!needsValue && value) p.fail(ptr + "/value", "the test \"" + t + "\" takes no value");
    // Only numeric parameters get here with a value. An int threshold is stored as an int and must
    // be whole, so 2.5 is refused for an int parameter but accepted for a float one.
    if (value) {
        if (param.type == AnimatorParameterType::Int)
            cond.intThreshold = p.whole(*value, ptr + "/value");
        else
            cond.threshold = static_cast<float>(p.number(*value, ptr + "/value"));
    }
    return cond;
}

// Reads a transition of a state, or of the layer's any-state list when anyState is true. The layer
// must already hold the names of all its states, since the destination is turned into an index
// here.
AnimatorTransition readTransition(const Parser& p, const AnimatorController& c,
                                  const AnimatorControllerLayer& layer, const json& j, const std::string& ptr,
                                  bool anyState) {
    // The two kinds accept different keys: "toSelf" belongs to any-state transitions and
    // "exitTime" to those leaving a particular state. Sharing the code below is possible because
    // the wrong key has been refused here.
    if (anyState)
        p.object(j, ptr, {"to", "when", "duration", "offset", "toSelf"});
    else
        p.object(j, ptr, {"to", "when", "exitTime", "duration", "offset"});
    AnimatorTransition t;
    const json* to = p.find(j, "to");
    if (!to) p.fail(ptr, "a transition needs a destination state \"to\"");
    const std::string dest = p.string(*to, ptr + "/to");
    // The minus one marks a destination not yet found. State names are unique within a layer, so
    // at most one state matches.
    t.destination = -1;
    for (std::size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == dest) t.destination = static_cast<int>(i);
    if (t.destination < 0) p.fail(ptr + "/to", "no state named \"" + dest + "\" in this layer");
    if (const json* when = p.find(j, "when")) {
        p.array(*when, ptr + "/when");
        for (std::size_t i = 0; i < when->size(); ++i)
            t.conditions.push_back(readCondition(p, c, (*when)[i], ptr + "/when/" + std::to_string(i)));
    }
    if (const json* e = p.find(j, "exitTime")) {
        double v = p.number(*e, ptr + "/exitTime");
        // There is no upper limit, so an exit time such as 2.5 is accepted, unlike the offset
        // below, which must stay within 0 to 1.
        if (v < 0) p.fail(ptr + "/exitTime", "an exit time cannot be negative");
        t.hasExitTime = true;
        t.exitTime = static_cast<float>(v);
    }
    if (const json* d = p.find(j, "duration")) {
        double v = p.number(*d, ptr + "/duration");
        if (v < 0) p.fail(ptr + "/duration", "a cross-fade duration cannot be negative");
        t.duration = static_cast<float>(v);
    }
    if (const json* o = p.find(j, "offset")) {
        double v = p.number(*o, ptr + "/offset");
        if (v < 0 || v > 1) p.fail(ptr + "/offset", "an offset is a normalised time from 0 to 1");
        t.offset = static_cast<float>(v);
    }
    if (const json* s = p.find(j, "toSelf")) t.canTransitionToSelf = p.boolean(*s, ptr + "/toSelf");
    // A transition with neither a condition nor an exit time would have nothing to decide when it
    // is taken. Any-state transitions cannot give an exit time, so for them this demands a
    // condition.
    if (t.conditions.empty() && !t.hasExitTime)
        p.fail(ptr, anyState ? "an any-state transition needs at least one condition"
                             : "a transition needs a condition or an exit time");
    return t;
}

// Picks the argument's kind from the JSON type. An explicit null gives a default-constructed
// argument, and numbers pass through the finite check.
OperationArgument eventArgument(const Parser& p, const json& j, const std::string& ptr) {
    if (j.is_null()) return {};
    if (j.is_boolean()) return OperationArgument(j.get<bool>());
    if (j.is_string()) return OperationArgument(j.get<std::string>());
    if (j.is_number()) return OperationArgument(p.number(j, ptr));
    p.fail(ptr, "expected an argument: a number, a string, true, false or null");
}

// The receivers are whatever behaviours share the animator's object, unknown here: the event must
// name an operation some registered type offers, and at least one of them must take its argument.
void checkReceivers(const Parser& p, const AnimationEvent& e, const std::string& ptr) {
    std::vector<std::pair<const TypeInfo*, const OperationInfo*>> offered;
    operations::named(e.function, offered);
    if (offered.empty())
        p.fail(ptr + "/function", "no component type has an operation \"" + e.function + "\"");
    std::string why;
    // One type that accepts the argument is enough, and the loop returns at the first. Otherwise
    // the reasons of all candidates are joined with "; " so the message explains every refusal.
    for (const auto& [type, op] : offered) {
        const std::string m = op->mismatch(e.argument);
        if (m.empty()) return;
        why += (why.empty() ? "" : "; ") + type->name + "." + op->name + " " + m;
    }
    // With no argument given there may be no "/argument" entry to point at, so the error then
    // points at the event itself.
    p.fail(e.argument.kind == OperationArgument::Kind::None ? ptr : ptr + "/argument", why);
}

// The poses by their content names, in FigureAction's order after None.
constexpr std::array<std::string_view, 12> kPoseNames = {"Idle", "IdleRock", "Guard",      "Walk",
                                                         "Run",  "RunAlt",   "Jump",       "Fall",
                                                         "Die",  "Attack",   "AttackLeft", "Hit"};

// The array index plus one is the enum value, since None comes before the first pose: "Walk" is at
// index 3 and becomes 4. The order of kPoseNames must therefore follow the enum. An unknown name
// is answered with the full list.
FigureAction readPose(const Parser& p, const json& j, const std::string& ptr) {
    const std::string name = p.string(j, ptr);
    for (std::size_t i = 0; i < kPoseNames.size(); ++i)
        if (kPoseNames[i] == name) return static_cast<FigureAction>(i + 1);
    std::string known;
    for (std::string_view n : kPoseNames) known += (known.empty() ? "" : ", ") + std::string(n);
    p.fail(ptr, "\"" + name + "\" is no pose; the poses are " + known);
}

// Fills in the settings of a state whose name readLayer has already stored, which is why the error
// texts can quote s.name. Allowed keys were checked there as well; curves and transitions are read
// separately.
void readState(const Parser& p, const AnimatorController& c, const json& j, const std::string& ptr,
               AnimatorState& s) {
    if (const json* pose = p.find(j, "pose")) s.pose = readPose(p, *pose, ptr + "/pose");
    if (const json* len = p.find(j, "length")) {
        double v = p.number(*len, ptr + "/length");
        if (!(v > 0)) p.fail(ptr + "/length", "a state's length must be more than 0 seconds");
        s.length = static_cast<float>(v);
    } else {
        p.fail(ptr, "state \"" + s.name + "\" needs a \"length\" in seconds");
    }
    if (const json* l = p.find(j, "loop")) s.loop = p.boolean(*l, ptr + "/loop");
    // Zero is allowed, unlike for the length, which must be above zero.
    if (const json* sp = p.find(j, "speed")) {
        double v = p.number(*sp, ptr + "/speed");
        if (v < 0) p.fail(ptr + "/speed", "a state's speed cannot be negative");
        s.speed = static_cast<float>(v);
    }
    if (const json* sp = p.find(j, "speedParameter")) {
        s.speedParameter = parameterNamed(p, c, *sp, ptr + "/speedParameter");
        // The parameter may be declared later than others but must exist and be a float; an int or
        // bool is refused even though its name resolves.
        if (c.parameters[static_cast<std::size_t>(s.speedParameter)].type != AnimatorParameterType::Float)
            p.fail(ptr + "/speedParameter", "a speed multiplier must be a float parameter");
    }
    if (const json* ev = p.find(j, "events")) {
        p.array(*ev, ptr + "/events");
        for (std::size_t i = 0; i < ev->size(); ++i) {
            const std::string ep = ptr + "/events/" + std::to_string(i);
            const json& e = (*ev)[i];
            p.object(e, ep, {"time", "function", "argument"});
            AnimationEvent event;
            const json* time = p.find(e, "time");
            const json* fn = p.find(e, "function");
            if (!time || !fn) p.fail(ep, "an event needs a \"time\" and a \"function\"");
            double t = p.number(*time, ep + "/time");
            if (t < 0 || t > 1) p.fail(ep + "/time", "an event's time is a normalised time from 0 to 1");
            event.time = static_cast<float>(t);
            event.function = p.string(*fn, ep + "/function");
            if (const json* arg = p.find(e, "argument"))
                event.argument = eventArgument(p, *arg, ep + "/argument");
            // Runs once both function and argument are known, as the check needs the pair.
            checkReceivers(p, event, ep);
            s.events.push_back(std::move(event));
        }
        // Events are put in order of time whatever their order in the file. The sort is stable, so
        // events at the same time keep their file order: times 0.5, 0.2, 0.5 become 0.2, then the
        // first 0.5, then the second.
        std::stable_sort(s.events.begin(), s.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
}

// "position" | "rotation" | "scale" | "Component.field" (a registered animatable float).
void readProperty(const Parser& p, const json& j, const std::string& ptr, AnimationTarget& t) {
    const std::string name = p.string(j, ptr);
    t.propertyName = name;
    if (name == "position")
        t.property = AnimatedProperty::Position;
    else if (name == "rotation")
        t.property = AnimatedProperty::Rotation;
    else if (name == "scale")
        t.property = AnimatedProperty::Scale;
    else {
        // Splits at the first dot, so the type is what stands before it and the field is
        // everything after. The type is looked up before the field to give an unknown component
        // its own message.
        const std::size_t dot = name.find('.');
        if (dot == std::string::npos)
            p.fail(ptr, "\"" + name +
                            "\" is no property; expected \"position\", \"rotation\", \"scale\" or "
                            "\"Component.field\"");
        const std::string type = name.substr(0, dot), field = name.substr(dot + 1);
        if (!registry::find(type)) p.fail(ptr, "unknown component type \"" + type + "\"");
        t.field = animatable::find(type, field);
        if (!t.field) p.fail(ptr, "\"" + type + "\" has no animatable float \"" + field + "\"");
        t.property = AnimatedProperty::Float;
    }
}

std::string readTargetPath(const Parser& p, const json& j, const std::string& ptr) {
    const std::string path = p.string(j, ptr);
    // The string reader has refused an empty path, so front and back have a character to read.
    // Empty path segments are refused in each position: "/Arm", "Arm/" and "Arm//Hand" all fail.
    if (path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos)
        p.fail(ptr, "a target is a path of child names below the animator's object, like \"Arm/Hand\"");
    return path;
}

// Keys are [time, value] pairs: times normalised 0..1 and increasing, values a number for floats and
// [x, y, z] otherwise.
void readKeys(const Parser& p, const json& j, const std::string& ptr, AnimationCurve& curve) {
    p.array(j, ptr);
    if (j.empty()) p.fail(ptr, "a curve needs at least one key");
    const std::size_t d = static_cast<std::size_t>(curve.dimension);
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string kp = ptr + "/" + std::to_string(i);
        const json& k = j[i];
        if (!k.is_array() || k.size() != 2) p.fail(kp, "a key is [time, value]");
        const double t = p.number(k[0], kp + "/0");
        if (t < 0 || t > 1) p.fail(kp + "/0", "a key's time is a normalised time from 0 to 1");
        if (!curve.times.empty() && !(t > curve.times.back())) p.fail(kp + "/0", "key times must increase");
        curve.times.push_back(static_cast<float>(t));
        // Floats are written as a bare number, so [0.5, 2] is a key of a one-dimensional curve,
        // while [0.5, [2]] is not.
        if (d == 1) {
            curve.values.push_back(static_cast<float>(p.number(k[1], kp + "/1")));
        } else {
            if (!k[1].is_array() || k[1].size() != d) p.fail(kp + "/1", "expected [x, y, z]");
            for (std::size_t c = 0; c < d; ++c)
                curve.values.push_back(static_cast<float>(p.number(k[1][c], kp + "/1/" + std::to_string(c))));
        }
    }
    // Flat at the ends and at peaks and valleys, else the slope through the neighbours.
    const std::size_t n = curve.times.size();
    // The tangents are laid out like the values and start at zero, so the loop need only fill in
    // inner keys. They are made for linear curves too, though sampling those does not read them.
    curve.tangents.assign(n * d, 0.f);
    for (std::size_t i = 1; i + 1 < n; ++i)
        for (std::size_t c = 0; c < d; ++c) {
            const float prev = curve.values[(i - 1) * d + c], here = curve.values[i * d + c],
                        next = curve.values[(i + 1) * d + c];
            // A product of zero or less means the value turns round or is level on one side.
            // Values 0, 2, 1 give 2 * -1 = -2 and keep the slope 0, so the curve does not
            // overshoot the peak. Values 0, 1, 3 at times 0, 0.5, 1 give the middle key the slope
            // 3 / 1 = 3.
            if ((here - prev) * (next - here) <= 0.f) continue;
            curve.tangents[i * d + c] = (next - prev) / (curve.times[i + 1] - curve.times[i - 1]);
        }
}

// Adds the curves of one state and, for each, either reuses an entry of the layer's target list or
// appends a new one. A target is thus shared by all states of the layer that drive the same
// property.
void readCurves(const Parser& p, const json& arr, const std::string& ptr, AnimatorControllerLayer& layer,
                AnimatorState& s) {
    p.array(arr, ptr);
    for (std::size_t i = 0; i < arr.size(); ++i) {
        const std::string cp = ptr + "/" + std::to_string(i);
        const json& j = arr[i];
        p.object(j, cp, {"target", "property", "interpolation", "relative", "keys"});
        AnimationTarget t;
        // Keeps the pointer of the curve in the target. When a later curve reuses the target, the
        // pointer of the first one stays.
        t.source = cp;
        if (const json* tg = p.find(j, "target")) t.path = readTargetPath(p, *tg, cp + "/target");
        const json* prop = p.find(j, "property");
        if (!prop) p.fail(cp, "a curve needs a \"property\"");
        readProperty(p, *prop, cp + "/property", t);
        if (const json* r = p.find(j, "relative")) t.relative = p.boolean(*r, cp + "/relative");
        AnimationCurve curve;
        // The dimension follows from the property, so the property has to be read before the keys.
        curve.dimension = t.dimension();
        if (const json* in = p.find(j, "interpolation")) {
            const std::string mode = in->is_string() ? in->get<std::string>() : std::string();
            if (mode != "linear" && mode != "smooth")
                p.fail(cp + "/interpolation", "expected \"linear\" or \"smooth\"");
            curve.smooth = mode == "smooth";
        }
        const json* keys = p.find(j, "keys");
        if (!keys) p.fail(cp, "a curve needs \"keys\"");
        readKeys(p, *keys, cp + "/keys", curve);

        curve.target = -1;
        for (std::size_t k = 0; k < layer.targets.size(); ++k) {
            const AnimationTarget& o = layer.targets[k];
            // Two targets are the same when path, property and field agree. The field matters for
            // component floats, which all share the property kind Float.
            if (o.path != t.path || o.property != t.property || o.field != t.field) continue;
            // The relative flag belongs to the shared target and not to the curve, so two states
            // cannot disagree about it.
            if (o.relative != t.relative)
                p.fail(cp + "/relative", "another state drives \"" + t.propertyName + "\" of this target " +
                                             (o.relative ? "relative" : "absolute") + "; make them agree");
            curve.target = static_cast<int>(k);
        }
        if (curve.target < 0) {
            curve.target = static_cast<int>(layer.targets.size());
            layer.targets.push_back(std::move(t));
        }
        // Each state may have one curve per target, because curveOf later holds a single curve
        // index for each.
        for (const AnimationCurve& other : s.curves)
            if (other.target == curve.target)
                p.fail(cp, "a second curve for the same property of the same target in this state");
        s.curves.push_back(std::move(curve));
    }
}

// Builds the layer in a local object and adds it to the controller at the very end. Names are
// registered first, then the details of each state, then the any-state transitions and the
// default.
void readLayer(const Parser& p, const json& j, const std::string& ptr, AnimatorController& c,
               std::size_t index) {
    p.object(j, ptr, {"name", "default", "states", "anyState"});
    AnimatorControllerLayer layer;
    layer.name = index == 0 ? "Base Layer" : "Layer " + std::to_string(index);
    if (const json* n = p.find(j, "name")) layer.name = p.string(*n, ptr + "/name");
    const json* states = p.find(j, "states");
    // The error points at "states" when the key is there but unusable, and at the layer when it is
    // absent.
    if (!states || !states->is_array() || states->empty())
        p.fail(states ? ptr + "/states" : ptr, "a layer needs a non-empty array of \"states\"");
    // Names first, so transitions may lead to states further down the list.
    for (std::size_t i = 0; i < states->size(); ++i) {
        const std::string sp = ptr + "/states/" + std::to_string(i);
        const json& sj = (*states)[i];
        p.object(
            sj, sp,
            {"name", "pose", "length", "loop", "speed", "speedParameter", "events", "transitions", "curves"});
        const json* name = p.find(sj, "name");
        if (!name) p.fail(sp, "a state needs a \"name\"");
        AnimatorState s;
        s.name = p.string(*name, sp + "/name");
        s.nameHash = Animator::StringToHash(s.name);
        // Uniqueness is required within one layer only, so two layers may each have a state of the
        // same name. Hash clashes are refused because findState compares hashes alone.
        for (const auto& other : layer.states) {
            if (other.name == s.name)
                p.fail(sp + "/name", "a second state named \"" + s.name + "\" in this layer");
            if (other.nameHash == s.nameHash)
                p.fail(sp + "/name", "\"" + s.name + "\" and \"" + other.name + "\" have the same name hash");
        }
        layer.states.push_back(std::move(s));
    }
    // The second pass relies on layer.states having the same order as the JSON array. The vector
    // no longer grows here, so the references to its elements passed to the readers stay valid.
    for (std::size_t i = 0; i < states->size(); ++i) {
        const std::string sp = ptr + "/states/" + std::to_string(i);
        const json& sj = (*states)[i];
        readState(p, c, sj, sp, layer.states[i]);
        if (const json* cv = p.find(sj, "curves")) readCurves(p, *cv, sp + "/curves", layer, layer.states[i]);
        if (const json* tr = p.find(sj, "transitions")) {
            p.array(*tr, sp + "/transitions");
            for (std::size_t k = 0; k < tr->size(); ++k)
                layer.states[i].transitions.push_back(
                    readTransition(p, c, layer, (*tr)[k], sp + "/transitions/" + std::to_string(k), false));
        }
    }
    // A figure's layer names every state's pose: one left out would silently stand the figure idle.
    for (std::size_t i = 1; i < layer.states.size(); ++i)
        if ((layer.states[i].pose == FigureAction::None) != (layer.states[0].pose == FigureAction::None)) {
            const std::size_t bare = layer.states[i].pose == FigureAction::None ? i : 0;
            p.fail(ptr + "/states/" + std::to_string(bare),
                   "state \"" + layer.states[bare].name +
                       "\" names no \"pose\" while others of its layer do; a layer names a pose in every "
                       "state or in none");
        }
    // Builds the reverse lookup from layer target to curve index, with -1 where the state does not
    // drive the target. This must wait until all states are read, since each may add targets. With
    // three targets and curves driving targets 2 and 0, curveOf becomes 1, -1, 0.
    for (AnimatorState& s : layer.states) {
        s.curveOf.assign(layer.targets.size(), -1);
        for (std::size_t k = 0; k < s.curves.size(); ++k)
            s.curveOf[static_cast<std::size_t>(s.curves[k].target)] = static_cast<int>(k);
    }
    if (const json* any = p.find(j, "anyState")) {
        p.array(*any, ptr + "/anyState");
        for (std::size_t k = 0; k < any->size(); ++k)
            layer.anyStateTransitions.push_back(
                readTransition(p, c, layer, (*any)[k], ptr + "/anyState/" + std::to_string(k), true));
    }
    // Without this key defaultState keeps its initial value. A name that is given must match a
    // state of this layer.
    if (const json* d = p.find(j, "default")) {
        const std::string name = p.string(*d, ptr + "/default");
        layer.defaultState = -1;
        for (std::size_t i = 0; i < layer.states.size(); ++i)
            if (layer.states[i].name == name) layer.defaultState = static_cast<int>(i);
        if (layer.defaultState < 0) p.fail(ptr + "/default", "no state named \"" + name + "\" in this layer");
    }
    c.layers.push_back(std::move(layer));
}

}  // namespace

// Builds a complete controller or throws, so a caller does not receive one that is partly read.
// The name is the file's stem: "figures/guard.json" gives "guard".
std::shared_ptr<AnimatorController> parseController(const json& doc, const std::string& file) {
    Parser p(file);
    p.object(doc, "", {"parameters", "layers"});
    auto c = std::make_shared<AnimatorController>();
    c->file = file;
    c->name = std::filesystem::path(file).stem().string();
    // The parameters are optional, but they must be in place before any layer is read. Without
    // them, a condition or speed multiplier that names one fails.
    if (const json* params = p.find(doc, "parameters")) readParameters(p, *params, *c);
    const json* layers = p.find(doc, "layers");
    if (!layers || !layers->is_array() || layers->empty())
        p.fail(layers ? "/layers" : "", "a controller needs a non-empty array of \"layers\"");
    for (std::size_t i = 0; i < layers->size(); ++i)
        readLayer(p, (*layers)[i], "/layers/" + std::to_string(i), *c, i);
    return c;
}

namespace {
// The initializer runs the lambda for its side effect during static initialization, and the 0 it
// returns is not used. The loader hands back shared_ptr<void>, which still destroys the object as
// an AnimatorController because the deleter travels with the pointer.
[[maybe_unused]] const int g_registered = [] {
    content::registerAssetLoader(
        typeid(AnimatorController),
        [](const nlohmann::json& doc, const std::string& file) -> std::shared_ptr<void> {
            return parseController(doc, file);
        });
    return 0;
}();
}  // namespace

}  // namespace animation
}  // namespace platform
