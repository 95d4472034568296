/*
 * Keeps one table of component type descriptions for the whole program, found by name or by C++
 * type. Adding a description returns a pointer that later lookups hand out again, and the
 * operations query walks the same table in order of registration.
 */
#include <deque>
#include <typeindex>
#include <unordered_map>

#include "engine/operations.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace platform::registry {
namespace {
struct Registry {
    std::deque<TypeInfo> types;  // deque: pointers stay valid as types are added
    std::unordered_map<std::string, const TypeInfo*> byName;
    std::unordered_map<std::type_index, const TypeInfo*> byType;
};
Registry& reg() {
    // Built on first use, so a registration made during static initialisation finds it ready.
    static Registry r;
    return r;
}
}  // namespace

const TypeInfo* add(TypeInfo info) {
    auto& r = reg();
    if (r.byName.count(info.name)) {
        log::error("engine: component type \"" + info.name + "\" is registered twice");
        return r.byName[info.name];
    }
    r.types.push_back(std::move(info));
    const TypeInfo* t = &r.types.back();
    r.byName[t->name] = t;
    // A second name for the same C++ type is accepted and takes over the lookup by type.
    r.byType[t->type] = t;
    return t;
}

const TypeInfo* find(std::string_view name) {
    auto& r = reg();
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* find(const std::type_info& type) {
    auto& r = reg();
    auto it = r.byType.find(std::type_index(type));
    return it == r.byType.end() ? nullptr : it->second;
}

}  // namespace platform::registry

namespace platform::operations {

void named(std::string_view name, std::vector<std::pair<const TypeInfo*, const OperationInfo*>>& out) {
    out.clear();
    for (const TypeInfo& t : registry::reg().types)
        if (const OperationInfo* op = t.findOperation(name)) out.emplace_back(&t, op);
}

}  // namespace platform::operations
