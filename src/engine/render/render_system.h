#pragma once
// Engine side of the render data: the per-world lists of live renderers, cameras, lights, particle
// systems and world texts, and the particle simulation step.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/world.h"
#include "platform/render.h"

namespace platform {

class RenderSystem final {
  public:
    explicit RenderSystem(World& w) : world_(w) {}
    void componentLive(Component& c, bool live);
    // Every live particle system takes one simulation step.
    void advanceParticles();

    static RenderSystem* current();  // of the current world, or null

    const std::vector<Renderer*>& renderers() const { return renderers_; }
    const std::vector<Camera*>& cameras();
    const std::vector<Light*>& lights() const { return lights_; }
    const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }
    const std::vector<TextMesh*>& textMeshes() const { return texts_; }
    Camera* mainCamera() const;

  private:
    // Where each live renderer, particle system and world text sits in its list: open addressing
    // on the pointer, so that finding one costs the same however many there are, and nothing is
    // allocated while the table has room (it doubles when half full).
    class SlotTable {
      public:
        SlotTable();
        // The slot of `key`, or kNone.
        std::uint32_t find(const void* key) const;
        void set(const void* key, std::uint32_t slot);
        void erase(const void* key);
        static constexpr std::uint32_t kNone = ~std::uint32_t{0};

      private:
        std::size_t home(const void* key) const;
        void grow();
        std::vector<const void*> keys_;
        std::vector<std::uint32_t> slots_;
        std::size_t used_ = 0;
    };
    // Renderers, particle systems and world texts come and go by the hundred (a crowd's members):
    // the last of the list fills the place of one that leaves.
    template <class T>
    void trackSlotted(std::vector<T*>& list, T* item, bool live);

    World& world_;
    SlotTable slots_;
    std::vector<Renderer*> renderers_;
    std::vector<Camera*> cameras_;  // order of going live
    std::vector<Camera*> camerasByDepth_;
    bool camerasDirty_ = true;
    std::vector<Light*> lights_;
    std::vector<ParticleSystem*> particles_;
    std::vector<TextMesh*> texts_;
};

}  // namespace platform
