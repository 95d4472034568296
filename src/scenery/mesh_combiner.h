#pragma once
// Merges a section of static decoration into one mesh with a sub-mesh per material, drawn by the
// holder `myMeshFilter` (and the renderer on its object), so the section costs one draw per
// material instead of one per piece. The merged pieces are hidden afterwards.
#include <memory>
#include <vector>

#include "platform/render.h"
#include "platform/scene_graph.h"

class MeshCombiner : public platform::Behaviour {
  public:
    static constexpr int maxVertices = 65535;  // the final mesh keeps 16-bit indices

    platform::Ref<platform::MeshFilter> myMeshFilter;

    void Start() override;
    void AdvancedMerge();

  private:
    // Per merge, kept so a second merge reuses the storage.
    std::vector<platform::MeshFilter*> filters_;
    std::vector<platform::MeshRenderer*> renderers_;
    std::vector<std::shared_ptr<platform::Material>> materials_;
};
