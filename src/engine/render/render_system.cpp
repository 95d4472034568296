#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/draw_data.h"
#include "platform/time.h"

namespace platform {
namespace {
// Cameras and lights keep the order they went live in (the first directional light is the main one,
// cameras of equal depth draw in that order); there are few of them.
template <class T>
void track(std::vector<T*>& list, T* item, bool live) {
    auto it = std::find(list.begin(), list.end(), item);
    if (live) {
        if (it == list.end()) list.push_back(item);
    } else if (it != list.end()) {
        list.erase(it);
    }
}
}  // namespace

RenderSystem::SlotTable::SlotTable() : keys_(1024, nullptr), slots_(1024, kNone) {}

std::size_t RenderSystem::SlotTable::home(const void* key) const {
    const auto bits = reinterpret_cast<std::uintptr_t>(key) >> 4;
    return static_cast<std::size_t>(bits * 0x9E3779B97F4A7C15ull) & (keys_.size() - 1);
}

std::uint32_t RenderSystem::SlotTable::find(const void* key) const {
    for (std::size_t i = home(key);; i = (i + 1) & (keys_.size() - 1)) {
        if (keys_[i] == key) return slots_[i];
        if (!keys_[i]) return kNone;
    }
}

void RenderSystem::SlotTable::set(const void* key, std::uint32_t slot) {
    std::size_t i = home(key);
    while (keys_[i] && keys_[i] != key) i = (i + 1) & (keys_.size() - 1);
    if (!keys_[i]) {
        if (2 * (used_ + 1) > keys_.size()) {
            grow();
            set(key, slot);
            return;
        }
        keys_[i] = key;
        ++used_;
    }
    slots_[i] = slot;
}

void RenderSystem::SlotTable::erase(const void* key) {
    const std::size_t mask = keys_.size() - 1;
    std::size_t i = home(key);
    while (keys_[i] != key) {
        if (!keys_[i]) return;
        i = (i + 1) & mask;
    }
    // Linear probing without tombstones: later entries of the run move back into the hole when
    // their home lies at or before it.
    for (std::size_t j = (i + 1) & mask; keys_[j]; j = (j + 1) & mask) {
        const std::size_t h = home(keys_[j]);
        if (((j - h) & mask) >= ((j - i) & mask)) {
            keys_[i] = keys_[j];
            slots_[i] = slots_[j];
            i = j;
        }
    }
    keys_[i] = nullptr;
    slots_[i] = kNone;
    --used_;
}

void RenderSystem::SlotTable::grow() {
    std::vector<const void*> keys(keys_.size() * 2, nullptr);
    std::vector<std::uint32_t> slots(keys.size(), kNone);
    keys.swap(keys_);
    slots.swap(slots_);
    used_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i]) set(keys[i], slots[i]);
}

template <class T>
void RenderSystem::trackSlotted(std::vector<T*>& list, T* item, bool live) {
    std::uint32_t slot = slots_.find(item);
    if (slot != SlotTable::kNone && (slot >= list.size() || list[slot] != item)) {
        slots_.erase(item);  // not where the table says: it is not listed
        slot = SlotTable::kNone;
    }
    if (live) {
        if (slot != SlotTable::kNone) return;
        slots_.set(item, static_cast<std::uint32_t>(list.size()));
        list.push_back(item);
        return;
    }
    if (slot == SlotTable::kNone) return;
    T* last = list.back();
    list[slot] = last;
    slots_.set(last, slot);
    list.pop_back();
    slots_.erase(item);
}

RenderSystem* RenderSystem::current() {
    World* w = World::currentOrNull();
    return w ? &w->render() : nullptr;
}

void RenderSystem::componentLive(Component& c, bool live) {
    if (auto* r = dynamic_cast<Renderer*>(&c))
        trackSlotted(renderers_, r, live);
    else if (auto* cam = dynamic_cast<Camera*>(&c)) {
        track(cameras_, cam, live);
        camerasDirty_ = true;
    } else if (auto* l = dynamic_cast<Light*>(&c))
        track(lights_, l, live);
    else if (auto* p = dynamic_cast<ParticleSystem*>(&c))
        trackSlotted(particles_, p, live);
    else if (auto* t = dynamic_cast<TextMesh*>(&c))
        trackSlotted(texts_, t, live);
}

const std::vector<Camera*>& RenderSystem::cameras() {
    // Depth may change at any time; re-sort only when something differs.
    bool sorted = !camerasDirty_ && camerasByDepth_.size() == cameras_.size() &&
                  std::is_sorted(camerasByDepth_.begin(), camerasByDepth_.end(),
                                 [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    if (!sorted) {
        camerasByDepth_.assign(cameras_.begin(), cameras_.end());
        // Insertion sort: stable and allocation-free for the few cameras there are.
        auto& v = camerasByDepth_;
        for (std::size_t i = 1; i < v.size(); ++i)
            for (std::size_t j = i; j > 0 && v[j]->depth < v[j - 1]->depth; --j) std::swap(v[j], v[j - 1]);
        camerasDirty_ = false;
    }
    return camerasByDepth_;
}

Camera* RenderSystem::mainCamera() const {
    for (Camera* c : cameras_)
        if (c->CompareTag("MainCamera")) return c;
    return nullptr;
}

void RenderSystem::advanceParticles() {
    const float dt = Time::deltaTime();
    const float udt = Time::unscaledDeltaTime();
    // Index loop: a system may not leave the list while it advances, but be safe with the size.
    for (std::size_t i = 0; i < particles_.size(); ++i) particles_[i]->advance(dt, udt);
}

namespace rendering {
namespace {
template <class T>
const std::vector<T*>& none() {
    static const std::vector<T*> empty;
    return empty;
}
}  // namespace
const std::vector<Renderer*>& renderers() {
    auto* s = RenderSystem::current();
    return s ? s->renderers() : none<Renderer>();
}
const std::vector<Camera*>& cameras() {
    auto* s = RenderSystem::current();
    return s ? s->cameras() : none<Camera>();
}
const std::vector<Light*>& lights() {
    auto* s = RenderSystem::current();
    return s ? s->lights() : none<Light>();
}
const std::vector<ParticleSystem*>& particleSystems() {
    auto* s = RenderSystem::current();
    return s ? s->particleSystems() : none<ParticleSystem>();
}
const std::vector<TextMesh*>& textMeshes() {
    auto* s = RenderSystem::current();
    return s ? s->textMeshes() : none<TextMesh>();
}
}  // namespace rendering

}  // namespace platform
