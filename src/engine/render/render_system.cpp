#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/draw_data.h"
#include "platform/time.h"

namespace platform {
namespace {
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

RenderSystem* RenderSystem::current() {
    World* w = World::currentOrNull();
    return w ? &w->render() : nullptr;
}

void RenderSystem::componentLive(Component& c, bool live) {
    if (auto* r = dynamic_cast<Renderer*>(&c))
        track(renderers_, r, live);
    else if (auto* cam = dynamic_cast<Camera*>(&c)) {
        track(cameras_, cam, live);
        camerasDirty_ = true;
    } else if (auto* l = dynamic_cast<Light*>(&c))
        track(lights_, l, live);
    else if (auto* p = dynamic_cast<ParticleSystem*>(&c))
        track(particles_, p, live);
    else if (auto* t = dynamic_cast<TextMesh*>(&c))
        track(texts_, t, live);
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
