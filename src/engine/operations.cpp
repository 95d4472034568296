/*
 * Lets content name a component operation as text and run it with at most one argument. Reading a
 * call checks its type, operation and argument at once but defers the target object, which may be
 * resolved later. Invoke then finds the component on each target and runs the content calls in
 * order, followed by the listeners added from code. The same mismatch check serves reading and
 * calling: it returns an empty string when the argument fits, otherwise the rest of an error
 * sentence.
 */
#include "engine/operations.h"

#include <cmath>
#include <limits>

#include "platform/log.h"

namespace platform {

namespace operations {

// An empty type accepts a component of whatever type, so the operation name alone decides.
const OperationInfo* find(const Component& c, std::string_view type, std::string_view name) {
    const TypeInfo* t = c.typeInfo();
    if (!t || (!type.empty() && t->name != type)) return nullptr;
    return t->findOperation(name);
}

// Checks the argument before running anything; on a mismatch it logs the reason after the context
// and returns false.
bool call(Component& c, const OperationInfo& op, const OperationArgument& a, std::string_view context) {
    const std::string why = op.mismatch(a);
    if (!why.empty()) {
        log::error(std::string(context) + ": " + (c.typeInfo() ? c.typeInfo()->name : std::string("?")) +
                   "." + op.name + " " + why);
        return false;
    }
    op.call(c, a);
    return true;
}

std::string describe(const OperationArgument& a) {
    switch (a.kind) {
        case OperationArgument::Kind::None:
            return "none";
        case OperationArgument::Kind::Number: {
            std::string n = std::to_string(a.number);
            // "1.500000" reads as "1.5", "2.000000" as "2"
            n.erase(n.find_last_not_of('0') + 1);
            // The trimming stops at the decimal point, so 100.000000 becomes "100." and then
            // "100", keeping the zeros that count.
            if (!n.empty() && n.back() == '.') n.pop_back();
            return "the number " + n;
        }
        case OperationArgument::Kind::String:
            return "the string \"" + a.text + "\"";
        case OperationArgument::Kind::Bool:
            return a.flag ? "true" : "false";
    }
    return "none";
}

}  // namespace operations

std::string OperationInfo::mismatch(const OperationArgument& a) const {
    using K = OperationArgument::Kind;
    // The text continues a sentence whose subject the caller supplies: the string "5" given to an
    // int operation yields: takes a whole number (int), not the string "5".
    auto wants = [&a](const char* what) {
        return std::string("takes ") + what +
               (a.kind == K::None ? ", but no argument is given" : ", not " + operations::describe(a));
    };
    switch (parameter) {
        case OperationParameter::None:
            return a.kind == K::None ? std::string() : "takes no argument, not " + operations::describe(a);
        case OperationParameter::Int:
            // The number is held as a floating-point value, so it must be whole and within int's
            // range: 2.0 passes, 2.5 and 3000000000 do not. NaN fails too, as it equals nothing,
            // itself included.
            if (a.kind == K::Number && a.number == std::floor(a.number) &&
                a.number >= static_cast<double>(std::numeric_limits<int>::min()) &&
                a.number <= static_cast<double>(std::numeric_limits<int>::max()))
                return {};
            return wants("a whole number (int)");
        case OperationParameter::Float:
            return a.kind == K::Number ? std::string() : wants("a number (float)");
        case OperationParameter::String:
            return a.kind == K::String ? std::string() : wants("a string");
        case OperationParameter::Bool:
            return a.kind == K::Bool ? std::string() : wants("true or false (bool)");
    }
    return {};
}

void FieldCodec<OperationArgument>::read(const FieldSource& s, OperationArgument& v) {
    switch (s.kind()) {
        case FieldSource::Kind::Null:
            v = OperationArgument();
            return;
        case FieldSource::Kind::Bool:
            v = OperationArgument(s.asBool());
            return;
        case FieldSource::Kind::Number:
            v = OperationArgument(s.asNumber());
            return;
        case FieldSource::Kind::String:
            v = OperationArgument(s.asString());
            return;
        default:
            s.fail("expected an argument: a number, a string, true, false or null");
    }
}

void FieldCodec<PersistentCall>::read(const FieldSource& s, PersistentCall& v) {
    if (s.kind() != FieldSource::Kind::Object)
        s.fail("expected a call {\"target\", \"type\", \"operation\"} with an optional \"argument\"");
    // Unknown keys are refused, so a misspelt "argument" is reported instead of being taken for a
    // call without one.
    for (const std::string& k : s.keys())
        if (k != "target" && k != "type" && k != "operation" && k != "argument")
            s.member(k)->fail("unknown key \"" + k + "\" in a call");
    auto text = [&s](const char* key) {
        std::unique_ptr<FieldSource> m = s.member(key);
        if (!m) s.fail(std::string("a call needs a \"") + key + "\"");
        if (m->kind() != FieldSource::Kind::String || m->asString().empty())
            m->fail("expected a non-empty string");
        return m;
    };
    const std::unique_ptr<FieldSource> type = text("type"), name = text("operation"), target = text("target");
    const TypeInfo* info = registry::find(type->asString());
    if (!info) type->fail("unknown component type \"" + type->asString() + "\"");
    const OperationInfo* op = info->findOperation(name->asString());
    if (!op) name->fail("\"" + info->name + "\" has no operation \"" + name->asString() + "\"");
    // Starts from no argument, so reading over an earlier call does not keep its old value when
    // the key is absent.
    v.argument = OperationArgument();
    const std::unique_ptr<FieldSource> arg = s.member("argument");
    if (arg) FieldCodec<OperationArgument>::read(*arg, v.argument);
    if (std::string why = op->mismatch(v.argument); !why.empty()) {
        // With no argument given there is nothing narrower to point at, so the failure is placed
        // on the whole call.
        const FieldSource& at = arg ? *arg : s;
        at.fail(info->name + "." + op->name + " " + why);
    }
    v.type = info->name;
    v.operation = op->name;
    v.target.reset();
    // The callback writes through this address when the reference is resolved, so v must stay
    // where it is until then. It accepts the object only if one of its components has exactly the
    // named type.
    Ref<GameObject>* slot = &v.target;
    target->deferReference(target->asString(), [slot, info](GameObject* g) {
        *slot = g;
        for (auto& c : g->components())
            if (c->typeInfo() == info) return true;
        return false;
    });
}

// Ids count up and are not reused after a removal, so an old id cannot remove a later listener.
int PersistentCalls::AddListener(std::function<void()> fn) {
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

void PersistentCalls::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void PersistentCalls::RemoveAllListeners() {
    listeners_.clear();
}

void PersistentCalls::Invoke() {
    // Copies: a call may change these lists (or destroy the owner of this one).
    const std::vector<PersistentCall> contentCalls = calls;
    for (const PersistentCall& call : contentCalls) {
        GameObject* target = call.target.get();
        if (!target) {
            log::error("engine: the call " + call.type + "." + call.operation +
                       " has no target (missing or destroyed)");
            continue;
        }
        bool done = false;
        for (std::size_t i = 0; i < target->components().size() && !done; ++i) {
            Component* c = target->components()[i].get();
            // A component waiting to be destroyed is passed over, and the first other one with the
            // operation takes the call. Done is set even if the argument is refused, because
            // operations::call has already logged that.
            if (c->destroyRequested()) continue;
            if (const OperationInfo* op = operations::find(*c, call.type, call.operation)) {
                operations::call(*c, *op, call.argument, "engine: a call on \"" + target->name() + "\"");
                done = true;
            }
        }
        if (!done)
            log::error("engine: \"" + target->name() + "\" has no " +
                       (call.type.empty() ? std::string("component") : call.type) + " with the operation \"" +
                       call.operation + "\"");
    }
    const auto listeners = listeners_;
    for (const auto& l : listeners)
        if (l.second) l.second();
}

}  // namespace platform
