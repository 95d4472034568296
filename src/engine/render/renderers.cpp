/*
 * Works out what a renderer shows and where a camera sees it, and keeps the scene-wide render and
 * quality settings. Mesh lookups go from the most specific source to a built-in primitive, while
 * materials are shared until a caller asks for a renderer's own copy. The camera conversions all
 * build on the screen size and the transform at the moment of the call, with nothing cached. The
 * settings are static and shared by all: reset puts the defaults back, and a RenderEnvironment
 * writes over them when it goes live.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_system.h"
#include "engine/setup.h"
#include "platform/render.h"

namespace platform {

// ---- mesh holder and renderers ----------------------------------------------------------------------------
std::shared_ptr<Mesh> MeshFilter::sharedMesh() const {
    return mesh ? mesh : Mesh::Primitive(primitive);
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
    // Replaces the first slot only; further slots stay as they are. Any private copy noted in
    // instances_ no longer matches the slot, so the next material() call clones the new material.
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(m));
    else
        sharedMaterials.front() = std::move(m);
}

// Gives slot i a material that belongs to this renderer alone; i must be below
// sharedMaterials.size(). The copy goes into both sharedMaterials and instances_, and their
// equality marks the slot as owned. With a shared "Stone" in slot 0, the first call clones it as
// "Stone (Instance)", and the second finds both entries equal and returns the same copy.
std::shared_ptr<Material> Renderer::ownSlot(std::size_t i) {
    if (instances_.size() < sharedMaterials.size()) instances_.resize(sharedMaterials.size());
    auto& slot = sharedMaterials[i];
    // The null test comes first because an empty slot and an unused instances_ entry are both null
    // and would otherwise count as an owned copy.
    if (slot && slot == instances_[i]) return slot;  // already this renderer's own copy
    if (slot) {
        auto copy = slot->clone();
        copy->name += " (Instance)";
        slot = std::move(copy);
    } else {
        slot = std::make_shared<Material>("Default (Instance)");
    }
    instances_[i] = slot;
    return slot;
}

std::shared_ptr<Material> Renderer::material() {
    // An empty list gets one null slot, which ownSlot then fills with a default material, so the
    // caller gets a material even here.
    if (sharedMaterials.empty()) sharedMaterials.push_back(nullptr);
    return ownSlot(0);
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    // Unlike material(), this adds no slot: an empty list gives an empty result.
    for (std::size_t i = 0; i < sharedMaterials.size(); ++i) ownSlot(i);
    return sharedMaterials;
}

bool Renderer::isVisible() const {
    // This is about being switched on, not about being in a camera's view.
    return enabled() && gameObject() && gameObject()->activeInHierarchy();
}

std::shared_ptr<Mesh> MeshRenderer::mesh() const {
    // The renderer's own primitive is reached only when there is no MeshFilter or the filter
    // yields null; the filter has already tried its own primitive by then.
    if (auto* f = GetComponent<MeshFilter>())
        if (auto m = f->sharedMesh()) return m;
    return Mesh::Primitive(primitive);
}

std::shared_ptr<Mesh> SkinnedMeshRenderer::mesh() const {
    if (sharedMesh) return sharedMesh;
    return MeshRenderer::mesh();
}

bool TextMesh::isVisible() const {
    return enabled() && gameObject() && gameObject()->activeInHierarchy();
}

// ---- camera -----------------------------------------------------------------------------------------------
Camera* Camera::main() {
    // Null when there is no current world, and also when no live camera carries the MainCamera
    // tag.
    auto* s = RenderSystem::current();
    return s ? s->mainCamera() : nullptr;
}

float Camera::aspect() const {
    // Both sides are cast first, as integer division would give 0 for a portrait screen: 720 x
    // 1280 gives 0.5625. screen::setSize keeps the height at 1 or more, so the divisor is not
    // zero.
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    // The inverse of the camera's pose (scale ignored), then z flipped: view space looks down -z.
    const Transform* t = transform();
    Matrix4x4 pose = glm::translate(Matrix4x4(1.f), t->position()) * glm::mat4_cast(t->rotation());
    Matrix4x4 flip = glm::scale(Matrix4x4(1.f), Vector3(1.f, 1.f, -1.f));
    // The flip must come after the inverse, so that it acts on camera-local coordinates: a point 5
    // units ahead has local z 5 and view z -5.
    return flip * glm::inverse(pose);
}

// The vertical extent is fixed and the width follows the aspect. With orthographicSize 5 and
// aspect 0.5625 the orthographic view spans -5 to 5 in y and -2.8125 to 2.8125 in x.
Matrix4x4 Camera::projectionMatrix() const {
    const float a = aspect();
    if (orthographic)
        return glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                          nearClipPlane, farClipPlane);
    return glm::perspective(fieldOfView * math::Deg2Rad, a, nearClipPlane, farClipPlane);
}

// x and y run from 0 to 1 across the view, from the lower left; z is the distance along the
// camera's forward axis in world units, not a depth-buffer value. A negative z means the point is
// behind the camera, where a perspective x and y come out mirrored, so test z before using them.
Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    Vector4 clip = projectionMatrix() * worldToCameraMatrix() * Vector4(world, 1.f);
    const Transform* t = transform();
    float depthAlong = math::Dot(world - t->position(), t->forward());
    // In perspective, w is zero for a point in the plane of the camera itself. The centre is
    // returned instead of dividing by it.
    if (std::fabs(clip.w) < 1e-12f) return {0.5f, 0.5f, depthAlong};
    Vector3 ndc = Vector3(clip) / clip.w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, depthAlong};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()), v.z};
}

// Inverse of WorldToScreenPoint: screen.z is the distance along forward, not a depth-buffer value.
// In perspective the half height grows with it: a 60 degree view at z 10 gives tan(30°) * 10,
// about 5.77. At z 0 each pixel therefore maps to the camera position, while an orthographic
// camera still spreads them out.
Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const float nx = screen.x / static_cast<float>(Screen::width()) * 2.f - 1.f;
    const float ny = screen.y / static_cast<float>(Screen::height()) * 2.f - 1.f;
    const float a = aspect();
    float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * math::Deg2Rad) * screen.z;
    const Transform* t = transform();
    return t->position() + t->right() * (nx * halfH * a) + t->up() * (ny * halfH) + t->forward() * screen.z;
}

// ---- scene-wide settings ----------------------------------------------------------------------------------
void resetRenderSettings() {
    RenderSettings::ambientLight = {0.212f, 0.227f, 0.259f, 1.f};
    RenderSettings::ambientMode = AmbientMode::Skybox;
    RenderSettings::ambientSkyColor = {0.212f, 0.227f, 0.259f, 1.f};
    RenderSettings::ambientEquatorColor = {0.114f, 0.125f, 0.133f, 1.f};
    RenderSettings::ambientGroundColor = {0.047f, 0.043f, 0.035f, 1.f};
    RenderSettings::ambientIntensity = 1.f;
    RenderSettings::fog = false;
    RenderSettings::fogColor = {0.5f, 0.5f, 0.5f, 1.f};
    RenderSettings::fogMode = FogMode::ExponentialSquared;
    RenderSettings::fogDensity = 0.01f;
    RenderSettings::fogStartDistance = 0.f;
    RenderSettings::fogEndDistance = 300.f;
    RenderSettings::skybox.reset();
}

// Overwrites the whole set, so the last environment applied wins and nothing is blended.
void RenderEnvironment::Apply() const {
    RenderSettings::ambientLight = ambientLight;
    RenderSettings::ambientMode = ambientMode;
    RenderSettings::ambientSkyColor = ambientSkyColor;
    RenderSettings::ambientEquatorColor = ambientEquatorColor;
    RenderSettings::ambientGroundColor = ambientGroundColor;
    RenderSettings::ambientIntensity = ambientIntensity;
    RenderSettings::fog = fog;
    RenderSettings::fogColor = fogColor;
    RenderSettings::fogMode = fogMode;
    RenderSettings::fogDensity = fogDensity;
    RenderSettings::fogStartDistance = fogStartDistance;
    RenderSettings::fogEndDistance = fogEndDistance;
    RenderSettings::skybox = skybox;
}

void RenderEnvironment::onLiveChanged(bool live) {
    // Going out of use restores nothing: the values stay until another environment applies its own
    // or resetRenderSettings() runs.
    if (live) Apply();
}

void resetQualitySettings() {
    QualitySettings::vSyncCount = 1;
    QualitySettings::antiAliasing = 0;
    QualitySettings::pixelLightCount = 4;
    QualitySettings::masterTextureLimit = 0;
    QualitySettings::anisotropicFiltering = AnisotropicFiltering::Enable;
    QualitySettings::softParticles = false;
    QualitySettings::realtimeReflectionProbes = false;
    QualitySettings::billboardsFaceCameraPosition = false;
    QualitySettings::resolutionScalingFixedDPIFactor = 1.f;
    QualitySettings::streamingMipmapsActive = false;
    QualitySettings::shadows = ShadowQuality::All;
    QualitySettings::shadowResolution = ShadowResolution::Medium;
    QualitySettings::shadowmaskMode = ShadowmaskMode::Shadowmask;
    QualitySettings::shadowProjection = ShadowProjection::StableFit;
    QualitySettings::shadowDistance = 150.f;
    QualitySettings::shadowNearPlaneOffset = 3.f;
    QualitySettings::shadowCascades = 4;
    QualitySettings::skinWeights = SkinWeights::FourBones;
    QualitySettings::lodBias = 1.f;
    QualitySettings::maximumLODLevel = 0;
    QualitySettings::particleRaycastBudget = 256;
    QualitySettings::asyncUploadTimeSlice = 2;
    QualitySettings::asyncUploadBufferSize = 4;
    QualitySettings::asyncUploadPersistentBuffer = true;
}

}  // namespace platform
