#include "state/save_mapping.h"

#include <utility>

#include "state/meta_values.h"
#include "state/values.h"

namespace StandardAssets::save_mapping {
namespace {

// visit(field, home, fresh) for each member: the member of Data, where the game keeps it, and a
// function giving its value in a fresh game.
template <class Visit>
void forEachHome(Visit&& visit) {
#define BRAVADA_VISIT_HOME(name, type, home, fresh) visit(&Data::name, home, []() -> type { return fresh; });
    BRAVADA_SAVE_MEMBERS(BRAVADA_VISIT_HOME)
#undef BRAVADA_VISIT_HOME
}

}  // namespace

Data Capture() {
    Data d;
    forEachHome([&](auto field, const auto& home, auto) { d.*field = home; });
    return d;
}

void Apply(Data&& record) {
    forEachHome([&](auto field, auto& home, auto) { home = std::move(record.*field); });
}

void Reset() {
    forEachHome([](auto, auto& home, auto fresh) { home = fresh(); });
}

namespace {
// The homes leave their first value to the list: it is set here, before main. Their own
// definitions come first in this file, so they are initialised before this runs.
[[maybe_unused]] const bool kStartsFresh = (Reset(), true);
}  // namespace

}  // namespace StandardAssets::save_mapping
