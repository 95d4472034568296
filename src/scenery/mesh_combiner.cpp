#include "scenery/mesh_combiner.h"

#include <algorithm>
#include <string>

#include "platform/log.h"
#include "platform/resources.h"

using platform::CombineInstance;
using platform::field;
using platform::IndexFormat;
using platform::Material;
using platform::Mesh;
using platform::MeshFilter;
using platform::MeshRenderer;

BRAVADA_COMPONENT(MeshCombiner, field("myMeshFilter", &MeshCombiner::myMeshFilter),
                  platform::operation("AdvancedMerge", &MeshCombiner::AdvancedMerge));

namespace {
// Figures are posed by the front end and never merged. Nor are pieces whose materials all instance:
// the front end draws them in one go with their like already while still leaving out those off
// screen, which a merged section cannot (measured slower in the run's view and the fight's).
bool mergeable(const MeshRenderer* r) {
    if (dynamic_cast<const platform::SkinnedMeshRenderer*>(r) != nullptr) return false;
    for (const auto& m : r->sharedMaterials)
        if (!m || !m->enableInstancing) return true;
    return r->sharedMaterials.empty();
}
}  // namespace

void MeshCombiner::Start() {
    // The merge only saves draws; without a front end it would be work and memory for nothing.
    if (platform::Graphics::framesDrawn()) AdvancedMerge();
}

void MeshCombiner::AdvancedMerge() {
    MeshFilter* target = myMeshFilter.get();
    if (!target) {
        platform::log::error("MeshCombiner on " + name() + " has no mesh holder to receive the merge");
        return;
    }
    const platform::GameObject* self = gameObject();
    filters_.clear();
    renderers_.clear();
    materials_.clear();
    self->GetComponentsInChildren<MeshFilter>(filters_);
    self->GetComponentsInChildren<MeshRenderer>(renderers_);

    // Materials in first-seen order, without duplicates. Renderers switched off are not drawn, so
    // they are left out rather than brought back by the merge.
    const platform::GameObject* holder = target->gameObject();
    for (MeshRenderer* r : renderers_) {
        if (r->gameObject() == self || r->gameObject() == holder || !r->enabled() || !mergeable(r)) continue;
        for (const auto& m : r->sharedMaterials)
            if (m && std::find(materials_.begin(), materials_.end(), m) == materials_.end())
                materials_.push_back(m);
    }

    if (materials_.empty()) return;  // nothing pays to merge: the pieces stay as they are

    // The pieces go into the holder's space: the same as world space for a holder at the origin,
    // and still right for one that is not.
    const platform::Matrix4x4 toHolder = target->transform()->worldToLocalMatrix();
    std::vector<CombineInstance> pieces, perMaterial;
    std::vector<MeshRenderer*> merged;
    for (MeshFilter* f : filters_)
        if (f->gameObject() != self && f != target && !f->GetComponent<MeshRenderer>())
            platform::log::error(f->name() + " has no MeshRenderer");
    for (const auto& m : materials_) {
        pieces.clear();
        for (MeshFilter* f : filters_) {
            if (f->gameObject() == self || f == target) continue;
            MeshRenderer* r = f->GetComponent<MeshRenderer>();
            if (!r || !r->enabled() || !mergeable(r)) continue;
            const std::shared_ptr<Mesh> mesh = f->sharedMesh();
            if (!mesh) continue;
            const platform::Matrix4x4 matrix = toHolder * f->transform()->localToWorldMatrix();
            for (std::size_t i = 0; i < r->sharedMaterials.size(); ++i) {
                if (r->sharedMaterials[i] != m || static_cast<int>(i) >= mesh->subMeshCount()) continue;
                pieces.push_back({mesh, static_cast<int>(i), matrix});
                if (std::find(merged.begin(), merged.end(), r) == merged.end()) merged.push_back(r);
            }
        }
        auto one = std::make_shared<Mesh>();
        one->name = m->name;
        one->setIndexFormat(IndexFormat::UInt32);
        one->CombineMeshes(pieces, true, true);
        perMaterial.push_back({one, 0, platform::Matrix4x4(1.f)});
    }

    auto final = std::make_shared<Mesh>();
    final->name = name() + " (merged)";
    int total = 0;
    for (const auto& piece : perMaterial) total += piece.mesh->vertexCount();
    if (total > maxVertices)
        platform::log::error("MeshCombiner on " + name() + ": " + std::to_string(total) +
                             " vertices do not fit one mesh of 65535; split the section");
    final->CombineMeshes(perMaterial, false, false);
    target->setSharedMesh(final);
    MeshRenderer* out = target->GetComponent<MeshRenderer>();
    if (!out) out = target->gameObject()->AddComponent<MeshRenderer>();
    out->setMaterials(materials_);

    // The merged mesh draws them now; drawing the pieces too would double the draws it saves.
    for (MeshRenderer* r : merged)
        if (r != out) r->setEnabled(false);
    platform::log::info("Final mesh has " + std::to_string(perMaterial.size()) + " materials.");
}
