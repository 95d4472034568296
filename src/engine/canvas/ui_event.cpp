/*
 * Runs a UI event in two stages. First come the calls described in scene data, each resolved by
 * component type and operation name on its target object; then come the functions registered from
 * code. A scene call that cannot be resolved is logged and the rest still run. Listeners are known
 * by the id that adding them returned.
 */
#include <algorithm>

#include "platform/canvas.h"
#include "platform/log.h"

namespace platform {

std::vector<FieldInfo<PersistentCall>> PersistentCall::bravadaFields() {
    return {field("target", &PersistentCall::target), field("type", &PersistentCall::type),
            field("operation", &PersistentCall::operation)};
}

int UIEvent::AddListener(std::function<void()> fn) {
    // Ids keep rising even after all listeners are removed, so an old id cannot remove a newer
    // listener.
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

void UIEvent::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void UIEvent::RemoveAllListeners() {
    listeners_.clear();
}

void UIEvent::Invoke() {
    // Copies: a listener may add or remove listeners (or destroy the owner of this list).
    const std::vector<PersistentCall> sceneCalls = calls;
    for (const PersistentCall& call : sceneCalls) {
        GameObject* target = call.target.get();
        if (!target) {
            log::error("ui: the call \"" + call.operation + "\" has no target (missing or destroyed)");
            continue;
        }
        bool done = false;
        for (std::size_t i = 0; i < target->components().size() && !done; ++i) {
            Component* c = target->components()[i].get();
            const TypeInfo* t = c->typeInfo();
            // An empty type accepts any component; the first one that has the operation takes the
            // call and ends the search.
            if (!t || (!call.type.empty() && t->name != call.type)) continue;
            if (const OperationInfo* op = t->findOperation(call.operation)) {
                op->call(*c);
                done = true;
            }
        }
        if (!done)
            log::error("ui: " + target->name() + " has no " +
                       (call.type.empty() ? std::string("component") : call.type) + " with the operation \"" +
                       call.operation + "\"");
    }
    // Copied after the scene calls, so listeners they add already run in this Invoke. One removed
    // during the loop below still runs.
    const auto listeners = listeners_;
    for (const auto& l : listeners)
        if (l.second) l.second();
}

}  // namespace platform
