// Slot table behind weak handles. Generations only ever grow, so a stale handle never reads a
// newer object, even across worlds (tests make many).
#include <vector>

#include "platform/scene_graph.h"

namespace platform {
namespace {
struct Slot {
    Object* ptr = nullptr;
    std::uint32_t generation = 0;
};
struct SlotTable {
    std::vector<Slot> slots{Slot{}};  // index 0 is the empty handle
    std::vector<std::uint32_t> freeList;
};
SlotTable& table() {
    static SlotTable* t = new SlotTable();  // never destroyed: objects may outlive static teardown order
    return *t;
}
}  // namespace

namespace detail {
Object* resolveHandle(Handle h) {
    auto& t = table();
    if (h.index == 0 || h.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[h.index];
    return s.generation == h.generation ? s.ptr : nullptr;
}
}  // namespace detail

Object::Object() {
    auto& t = table();
    std::uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    Slot& s = t.slots[index];
    ++s.generation;
    s.ptr = this;
    handle_ = {index, s.generation};
}

Object::~Object() {
    auto& t = table();
    Slot& s = t.slots[handle_.index];
    s.ptr = nullptr;
    ++s.generation;
    t.freeList.push_back(handle_.index);
}

}  // namespace platform
