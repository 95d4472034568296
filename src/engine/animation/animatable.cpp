#include "platform/animatable.h"

#include <deque>
#include <string>

#include "platform/log.h"
#include "platform/resources.h"

namespace platform::animatable {
namespace {
std::deque<AnimatableFloat>& properties() {
    static std::deque<AnimatableFloat> p;  // deque: curves keep pointers to entries
    return p;
}
}  // namespace

int add(AnimatableFloat property) {
    properties().push_back(property);
    return static_cast<int>(properties().size());
}

const AnimatableFloat* find(std::string_view typeName, std::string_view name) {
    // Content names come from the component registry, filled by other static initialisers: look
    // them up here, when content loads, rather than at registration.
    const TypeInfo* info = registry::find(typeName);
    if (!info) return nullptr;
    for (const AnimatableFloat& p : properties())
        if (std::type_index(*p.type) == info->type && name == p.name) return &p;
    return nullptr;
}

}  // namespace platform::animatable
