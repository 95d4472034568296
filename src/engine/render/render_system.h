#pragma once
// Engine side of the render data: the per-world lists of live renderers, cameras, lights, particle
// systems and world texts, and the particle simulation step.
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
    World& world_;
    std::vector<Renderer*> renderers_;
    std::vector<Camera*> cameras_;  // order of going live
    std::vector<Camera*> camerasByDepth_;
    bool camerasDirty_ = true;
    std::vector<Light*> lights_;
    std::vector<ParticleSystem*> particles_;
    std::vector<TextMesh*> texts_;
};

}  // namespace platform
