#pragma once
// The one way content and names reach code: a registered operation of a component, found by its
// type's name and the operation's name, and called with an argument. Calls set in content, animation
// events, Invoke by name and the scheduled calls it makes all come through here.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/resources.h"

namespace platform::operations {

// The operation `name` of `c`'s registered type, when `type` is empty or names that type; else null.
const OperationInfo* find(const Component& c, std::string_view type, std::string_view name);
// Calls `op` on `c` when the argument fits it; otherwise logs why, prefixed by `context`, and
// returns false (content is checked when it loads, so this catches calls built in code).
bool call(Component& c, const OperationInfo& op, const OperationArgument& a, std::string_view context);
// Every registered operation called `name`, with the type offering it, in registration order.
void named(std::string_view name, std::vector<std::pair<const TypeInfo*, const OperationInfo*>>& out);
// An argument for messages: "none", "the number 1.5", "the string \"x\"", "true".
std::string describe(const OperationArgument& a);

}  // namespace platform::operations
