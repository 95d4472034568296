/*
 * Draws the world with OpenGL, once for each enabled camera. A camera pass settles its lights and
 * fog, walks the renderers, culls them by bounding sphere and turns what is left into instances,
 * figure triangles, impostor quads and billboards. Sort keys then group instances into batches,
 * everything is uploaded, and the shadow map is filled before the opaque world, the sky and the
 * transparent world are drawn. The steps share per-pass member state, so their order matters:
 * lights are needed while collecting, and the uploads while drawing shadows. Text textures outlive
 * a pass and are dropped after a while unused.
 */
#include "desktop/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/shaders.h"
#include "engine/draw_data.h"
#include "platform/animation.h"
#include "platform/scene_graph.h"

namespace bravada::desktop {

using namespace platform;

namespace {
// Scene program variants.
constexpr unsigned kLit = 1u << 0, kTextured = 1u << 1, kSegmentVariant = 1u << 2, kShadows = 1u << 3,
                   kTrilight = 1u << 4, kImpostor = 1u << 9, kVertexLight = 1u << 10;
// Two-bit fields inside the variant key: fog mode in bits 5 and 6, the number of extra lights in
// bits 7 and 8, which is why the impostor flag starts at bit 9. Exponential fog (2) with two extra
// lights gives 2 << 5 | 2 << 7 = 64 + 256 = 320. Neither value may exceed 3, or it would spill
// into the next field.
constexpr unsigned kFogShift = 5, kExtraShift = 7;
constexpr std::size_t kQuadIndexQuads = GpuResources::kQuadIndexQuads;
constexpr unsigned kPassFeatures = kShadows | kTrilight | (3u << kFogShift) | (3u << kExtraShift);

// Turns a variant key into the preprocessor lines put before the scene shaders. Flags are defined
// only when set, while FOG_MODE and EXTRA_LIGHTS are written even when 0, so the shader can
// compare them as numbers.
std::string sceneDefines(unsigned k) {
    std::string d;
    if (k & kLit) d += "#define LIT 1\n";
    if (k & kTextured) d += "#define TEXTURED 1\n";
    if (k & kSegmentVariant) d += "#define SEGMENT 1\n";
    if (k & kImpostor) d += "#define IMPOSTOR 1\n";
    if (k & kShadows) d += "#define SHADOWS 1\n";
    if (k & kTrilight) d += "#define TRILIGHT 1\n";
    if (k & kVertexLight) d += "#define VERTEX_LIGHT 1\n";
    d += "#define FOG_MODE " + std::to_string((k >> kFogShift) & 3u) + "\n";
    d += "#define EXTRA_LIGHTS " + std::to_string((k >> kExtraShift) & 3u) + "\n";
    return d;
}
// The impostor bit wins over the segment bit. Key 0 yields an empty string, the plain instanced
// mesh.
std::string shadowDefines(unsigned k) {
    if (k & kImpostor) return "#define IMPOSTOR 1\n";
    return (k & kSegmentVariant) ? "#define SEGMENT 1\n" : "";
}
// Billboard keys have their own layout: texture mode in bits 0 and 1, fog mode in bits 2 and 3.
// The drawing code must pack them the same way; alpha text (2) in linear fog (1) is 2 | 1 << 2 =
// 6.
std::string billboardDefines(unsigned k) {
    return "#define TEX_MODE " + std::to_string(k & 3u) + "\n#define FOG_MODE " +
           std::to_string((k >> 2) & 3u) + "\n";
}

// Batch keys: what may not change inside one instanced draw.
constexpr std::uint64_t kFlipBit = 1u << 2, kNoCastBit = 1u << 1;
// Instances that cover much of the view (the track, the land) are drawn after the rest of the
// opaque world, so the pixels hidden under what stands on them are never shaded; among themselves
// nearest first (the track before the ground it lies on, the ground before the land below it).
constexpr std::uint64_t kLargeBit = std::uint64_t{1} << 61;
// Measured as the world-space radius of an instance's bounding sphere; exactly 20 still counts as
// small.
constexpr float kLargeRadius = 20.f;
// Bits 3..19: a per-draw number for instances that must not share a draw.
constexpr std::uint64_t kSoloShift = 3, kSoloMask = 0x1FFFF;
// Packs the batch key from the top down: unlit flag at bit 60, mesh at 44, submesh at 36, texture
// slot at 20, then the flip and no-cast bits. Sorting by the number therefore puts lit before
// unlit, then groups by mesh, submesh and texture, which keeps program and texture changes few.
// Lit mesh 3 with texture slot 2 is 3 << 44 | 2 << 20. The key functions below must mirror any
// change to these shifts.
std::uint64_t makeKey(bool lit, int mesh, int sub, int tex, bool flip, bool noCast) {
    return (static_cast<std::uint64_t>(lit ? 0 : 1) << 60) |
           (static_cast<std::uint64_t>(mesh & 0xFFFF) << 44) |
           (static_cast<std::uint64_t>(sub & 0xFF) << 36) | (static_cast<std::uint64_t>(tex & 0xFFFF) << 20) |
           (flip ? kFlipBit : 0) | (noCast ? kNoCastBit : 0);
}
// The bit is stored inverted (0 means lit) so that lit instances sort first.
bool keyLit(std::uint64_t k) {
    return ((k >> 60) & 1u) == 0;
}
int keyMesh(std::uint64_t k) {
    return static_cast<int>((k >> 44) & 0xFFFF);
}
int keySub(std::uint64_t k) {
    return static_cast<int>((k >> 36) & 0xFF);
}
// The result is a slot in the pass's texture list, not an OpenGL name; 0 means untextured.
int keyTex(std::uint64_t k) {
    return static_cast<int>((k >> 20) & 0xFFFF);
}

constexpr int kTextRasterSize = 64;  // world text is drawn at this size and scaled (with mipmaps)
constexpr float kFineFigurePixels =
    160.f;  // figures taller than this on screen are real meshes, others impostors
constexpr float kCoarsePropPixels = 24.f;  // round shapes with a radius below this on screen are coarse
constexpr int kSoftwareShadowSize = 1024;  // the shadow map's largest side on a software renderer
constexpr float kLightBoxStep = 4.f;       // the light box's sides grow and shrink by this much
constexpr float kCasterReach = 40.f;       // casters this far beyond the view, towards the light

// Fine built-in shapes whose coarse build looks the same from afar (a cube has one build only).
bool isRoundPrimitive(int id) {
    // Compares with the fine ids alone, so a mesh already switched to its coarse build returns
    // false and the coarse offset cannot be added twice.
    return id == GpuResources::primitiveId(PrimitiveType::Sphere, false) ||
           id == GpuResources::primitiveId(PrimitiveType::Capsule, false) ||
           id == GpuResources::primitiveId(PrimitiveType::Cylinder, false);
}
// How far the eye is from the nearest point of a mesh's bounds under `model` (0 inside them).
float nearestDistance(const Matrix4x4& model, const GpuMesh& mesh, const Vector3& eye) {
    // The eye is taken into the mesh's own space, clamped to the box there and brought back. For a
    // unit cube scaled by 10 and an eye at (20, 0, 0), the local eye is (2, 0, 0), the clamped
    // point (0.5, 0, 0), its world place (5, 0, 0) and the distance 15. The model matrix must be
    // invertible. Under uneven scale the clamped point is the nearest in local space, which is
    // near enough for ordering.
    const Vector3 local = Vector3(glm::inverse(model) * Vector4(eye, 1.f));
    const Vector3 nearest = glm::clamp(local, mesh.boundsMin, mesh.boundsMax);
    return glm::length(Vector3(model * Vector4(nearest, 1.f)) - eye);
}
Vector4 rgba(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
// The longest of the three basis columns. Multiplying a local radius by it keeps a bounding sphere
// large enough under uneven scale: scale (1, 2, 3) gives 3.
float maxScale(const Matrix4x4& m) {
    return std::sqrt(std::max({glm::dot(Vector3(m[0]), Vector3(m[0])), glm::dot(Vector3(m[1]), Vector3(m[1])),
                               glm::dot(Vector3(m[2]), Vector3(m[2]))}));
}
// The average of the axis lengths, for shapes that have a single radius or height: scale (1, 2, 3)
// gives 2. Culling spheres of meshes use the largest scale instead, since an average could cut
// them short.
float meanScale(const Matrix4x4& m) {
    return (glm::length(Vector3(m[0])) + glm::length(Vector3(m[1])) + glm::length(Vector3(m[2]))) / 3.f;
}
// A missing object counts as layer 0. Layers outside 0 to 31 pass every mask, and that test comes
// first because shifting a 32-bit value by such an amount would be undefined.
bool inMask(int mask, const GameObject* g) {
    const int layer = g ? g->layer() : 0;
    return layer < 0 || layer > 31 || ((static_cast<unsigned>(mask) >> layer) & 1u);
}
// A render queue of 2500 or more makes a material transparent whatever its shader. No material at
// all means opaque.
bool isTransparent(const Material* m) {
    if (!m) return false;
    return m->shader == ShaderKind::Transparent || m->shader == ShaderKind::Particle ||
           m->renderQueue >= 2500;
}
// Independent of transparency: a particle material is transparent and unlit, a missing one opaque
// and lit.
bool isLit(const Material* m) {
    return !m || m->shader == ShaderKind::Standard || m->shader == ShaderKind::Transparent;
}
// A part beyond the end of the list takes the last material, so with two materials the third
// submesh uses the second one. The result is null for an empty list or an empty entry, and callers
// treat that as plain white.
const Material* slot(const std::vector<std::shared_ptr<Material>>& mats, std::size_t k) {
    if (mats.empty()) return nullptr;
    return mats[std::min(k, mats.size() - 1)].get();
}
// Both halves of the handle go into the key, so a handle that reuses an index with another
// generation does not find the old cache entry.
std::uint64_t handleKey(const Object* o) {
    Handle h = o->handle();
    return (static_cast<std::uint64_t>(h.index) << 32) | h.generation;
}
// The numbers become FOG_MODE in the shaders and fill a two-bit field in both the scene and the
// billboard keys, so they must stay within 0 to 3.
unsigned fogMode() {
    if (!RenderSettings::fog) return 0;
    switch (RenderSettings::fogMode) {
        case FogMode::Linear:
            return 1;
        case FogMode::Exponential:
            return 2;
        case FogMode::ExponentialSquared:
            return 3;
    }
    return 0;
}
constexpr int kSpeedHash = Animator::StringToHash("speed");
}  // namespace

// The planes face inwards and have unit length, so the dot product plus w is a signed distance. A
// sphere is dropped once it lies wholly behind one plane: with radius 2, a distance of -1.5 stays
// and -2.5 goes. Near the frustum's corners a sphere outside may still pass, which costs a draw
// but loses nothing visible.
bool SceneRenderer::Frustum::sphereVisible(const Vector3& c, float r) const {
    for (const auto& p : planes)
        if (glm::dot(Vector3(p), c) + p.w < -r) return false;
    return true;
}

// Each program set gets the function that turns its keys into defines. The bits mean different
// things in the billboard set, so a key made for one set must not be passed to another.
SceneRenderer::SceneRenderer(GpuResources& resources, TextRasterizer& text)
    : res_(resources),
      text_(text),
      scene_("scene", shaders::kSceneVertex, shaders::kSceneFragment, sceneDefines),
      shadow_("shadow", shaders::kShadowVertex, shaders::kShadowFragment, shadowDefines),
      billboard_("billboard", shaders::kBillboardVertex, shaders::kBillboardFragment, billboardDefines) {}

// This deletes OpenGL objects, so the context they belong to must still be current when the
// renderer is destroyed.
SceneRenderer::~SceneRenderer() {
    release();
}

// Needs a current OpenGL context. The first failing check returns false with its message in
// `error`, before the streams are set up and the vertex arrays are made.
bool SceneRenderer::init(std::string* error) {
    // The richest variants, built now so that a driver that cannot take them says so at start-up.
    if (!scene_.check(kLit | kTextured | kShadows | kTrilight | (3u << kFogShift) | (3u << kExtraShift),
                      error))
        return false;
    if (!scene_.check(kLit | kSegmentVariant, error)) return false;
    if (!scene_.check(kLit | kVertexLight | kTextured | kShadows | kTrilight | (3u << kFogShift), error))
        return false;
    if (!shadow_.check(kSegmentVariant, error)) return false;
    if (!shadow_.check(kImpostor, error)) return false;
    if (!scene_.check(kLit | kImpostor | kShadows | (1u << kFogShift), error)) return false;
    if (!billboard_.check(2u | (1u << 2), error)) return false;
    if (!sky_.build("sky", "", shaders::kSkyVertex, shaders::kSkyFragment, error)) return false;
    const int buffers = res_.softwareRenderer() ? 1 : StreamBuffer::kRing;
    for (StreamBuffer* b : {&instanceStream_, &shadowStream_, &billboardStream_, &figureVertexStream_,
                            &figureIndexStream_, &impostorStream_})
        b->init(buffers);
    glGenVertexArrays(1, &figureVao_);
    glGenVertexArrays(1, &impostorVao_);
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &billboardVao_);
    // Quads share one index pattern.
    glBindVertexArray(billboardVao_);
    // The element buffer binding is stored in the vertex array that is bound at the time. Fetching
    // the shared quad indices while this one is bound is what lets drawBillboards call
    // glDrawElements without binding an index buffer itself; the same holds for the impostor array
    // below.
    res_.quadIndices();
    glBindVertexArray(impostorVao_);
    res_.quadIndices();
    glBindVertexArray(0);
    // These sizes are starting room, not limits: the lists are cleared and refilled each pass, and
    // more entries just make them grow.
    instances_.reserve(4096);
    bounds_.reserve(4096);
    shadowRefs_.reserve(4096);
    shadowOrdered_.reserve(4096);
    ordered_.reserve(4096);
    opaque_.reserve(4096);
    transparent_.reserve(1024);
    billboards_.reserve(4096);
    return true;
}

void SceneRenderer::release() {
    for (auto& [k, e] : texts_)
        if (e.texture) glDeleteTextures(1, &e.texture);
    texts_.clear();
    instanceStream_.release();
    shadowStream_.release();
    billboardStream_.release();
    figureVertexStream_.release();
    figureIndexStream_.release();
    impostorStream_.release();
    if (figureVao_) glDeleteVertexArrays(1, &figureVao_);
    if (impostorVao_) glDeleteVertexArrays(1, &impostorVao_);
    // Names go back to 0 so that a second call, such as the destructor's after an explicit
    // release, does not delete them again.
    figureVao_ = impostorVao_ = 0;
    if (billboardVao_) glDeleteVertexArrays(1, &billboardVao_);
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    billboardVao_ = emptyVao_ = shadowTex_ = shadowFbo_ = 0;
    // With the size at 0 the next shadow pass sees a mismatch and builds its texture and
    // framebuffer anew.
    shadowSize_ = 0;
    scene_.release();
    shadow_.release();
    billboard_.release();
    sky_.release();
}

// Clears the whole target once and then runs the cameras in list order. A later camera that clears
// only depth, or nothing, draws over the earlier picture.
void SceneRenderer::draw(int width, int height, const WorldOverlay& overlay) {
    ++frame_;
    stats_ = SceneStats{};
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    // glClear obeys the depth mask and the scissor box, so both are reset first; otherwise state
    // left by other drawing could keep old depth values.
    glDepthMask(GL_TRUE);
    glClearColor(0.f, 0.f, 0.f, 1.f);  // depth clears to its default, 1
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const Camera* cam : rendering::cameras()) {
        if (!cam || !cam->enabled()) continue;
        drawCamera(*cam, width, height, overlay);
    }
    // World text that went away gives its texture back.
    if (frame_ % 120 == 0) {
        for (auto it = texts_.begin(); it != texts_.end();) {
            // The sweep runs every 120 frames and drops entries unused for more than 120, so a
            // texture goes between 121 and 240 frames after its last use. Text last drawn in frame
            // 100 survives the sweep at 120 (age 20) and goes at 240 (age 140). Erasing returns
            // the next iterator, hence no increment in that branch.
            if (frame_ - it->second.lastUsed > 120) {
                if (it->second.texture) glDeleteTextures(1, &it->second.texture);
                it = texts_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Runs one camera from clear to overlay. View data must be set first, since culling, level of
// detail and sorting read it while collecting.
void SceneRenderer::drawCamera(const Camera& cam, int width, int height, const WorldOverlay& overlay) {
    // Programs remember the pass in which they last took their uniforms; a new number makes each
    // one take them again at its first use.
    ++passId_;
    view_ = cam.worldToCameraMatrix();
    const Matrix4x4 proj = cam.projectionMatrix();
    viewProj_ = proj * view_;
    cameraPos_ = cam.transform()->position();
    // A view matrix with a negative determinant swaps clockwise and counter-clockwise on screen.
    // The flag is combined with each instance's own mirroring, so two mirrorings cancel.
    viewMirrored_ = glm::determinant(glm::mat3(view_)) < 0.f;
    cameraOrtho_ = cam.orthographic;
    cameraBack_ = -glm::normalize(cam.transform()->forward());
    // Pixels per unit: directly for an orthographic camera, at distance 1 for a perspective one.
    // At height 1080 and a 60 degree field of view it is 1080 / (2 * 0.577) = 935, so something 2
    // units tall and 10 away covers about 187 pixels. With an orthographic size of 5 it is 108
    // pixels a unit at any distance. The lower bound avoids a division by zero.
    focalPixels_ =
        cam.orthographic
            ? static_cast<float>(height) / (2.f * std::max(cam.orthographicSize, 1e-3f))
            : static_cast<float>(height) / (2.f * std::tan(cam.fieldOfView * 0.5f * math::Deg2Rad));
    {
        // Planes from the combined matrix (Gribb and Hartmann), normalised for sphere tests.
        const Matrix4x4 m = glm::transpose(viewProj_);
        // glm stores columns, so after the transpose m[i] is row i of the matrix. A point is
        // inside when -w <= x <= w, which gives the planes r3 + r0 and r3 - r0, and likewise for y
        // and z.
        const Vector4 r0 = m[0], r1 = m[1], r2 = m[2], r3 = m[3];
        const Vector4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (int i = 0; i < 6; ++i) frustum_.planes[i] = p[i] / std::max(glm::length(Vector3(p[i])), 1e-12f);
    }

    // Clear as the camera asks; a sky material draws after the opaque world, where nothing else did.
    const bool sky = cam.clearFlags == CameraClearFlags::Skybox && RenderSettings::skybox;
    // A camera that asks for a sky while no sky material is set falls back to its background
    // colour. With a sky the clear uses its horizon colour. Flags outside these branches leave
    // both colour and depth from the camera before.
    if (cam.clearFlags == CameraClearFlags::Skybox || cam.clearFlags == CameraClearFlags::SolidColor) {
        Color c = sky ? RenderSettings::skybox->secondaryColor : cam.backgroundColor;
        glClearColor(c.r, c.g, c.b, 1.f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClearFlags::Depth) {
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    // Must come before collect: figures read the shadow light and its direction while they are
    // being added.
    preparePass(cam);
    collect(cam);
    buildBatches(opaque_, opaqueBatches_, false);
    buildBatches(transparent_, transparentBatches_, true);
    // One upload per pass: the opaque instances in batch order, then the transparent ones.
    ordered_.clear();
    // buildBatches has sorted the references in place, so copying in that order puts each batch's
    // instances side by side, which an instanced draw needs.
    for (const DrawRef& r : opaque_) ordered_.push_back(instances_[r.index]);
    for (const DrawRef& r : transparent_) ordered_.push_back(instances_[r.index]);
    // Batches were numbered from the start of their own list. With 500 opaque instances ahead in
    // the buffer, a transparent batch at 0 really starts at 500.
    for (auto& b : transparentBatches_) b.first += static_cast<std::uint32_t>(opaque_.size());
    instanceVbo_ = instanceStream_.upload(ordered_.data(), ordered_.size() * sizeof(Instance));
    stats_.instances += static_cast<int>(ordered_.size());
    // Figures are uploaded before the shadow map is drawn because that pass reads its impostors
    // from the same buffer.
    uploadFigures();
    collectParticles(cam);
    collectTextMeshes(cam);

    const bool shadows = renderShadowMap(cam);
    // sceneProgram copies these features into its variant key, so the bit has to be set before the
    // first scene batch. It is set only when a map was really drawn.
    if (shadows) pass_.features |= kShadows;
    stats_.shadows = stats_.shadows || shadows;
    // The shadow pass leaves the viewport at the size of its map.
    glViewport(0, 0, width, height);

    // Opaque world.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    if (shadows) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        // Unit 0 is made active again because drawBatches binds material textures to whichever
        // unit is active.
        glActiveTexture(GL_TEXTURE0);
    }
    // Input 3 is the vertex colour. A vertex array that does not enable it reads this constant
    // white, so the instance colour comes through unchanged.
    glVertexAttrib4f(3, 1.f, 1.f, 1.f, 1.f);
    // What stands on the large surfaces first, then the surfaces (their batches sort last).
    const auto large = std::find_if(opaqueBatches_.begin(), opaqueBatches_.end(),
                                    [](const Batch& b) { return (b.key & kLargeBit) != 0; });
    // The three draws cover the small batches, the figures and then the large surfaces. If nothing
    // is large, find_if returns the end and the last range is empty.
    drawBatches(opaqueBatches_.data(), opaqueBatches_.data() + (large - opaqueBatches_.begin()), false);
    drawFigures(false);
    drawBatches(opaqueBatches_.data() + (large - opaqueBatches_.begin()),
                opaqueBatches_.data() + opaqueBatches_.size(), false);

    if (sky) drawSky();

    // Transparent world, back to front.
    glEnable(GL_BLEND);
    // Colour blends by source alpha, while alpha itself gathers coverage: 0.5 over 0.5 gives 0.5 +
    // 0.5 * 0.5 = 0.75. Using the source-alpha factor for alpha too would give only 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent things are still tested against the opaque depth but write none, so one of them
    // cannot hide another that is drawn after it.
    glDepthMask(GL_FALSE);
    drawBatches(transparentBatches_.data(), transparentBatches_.data() + transparentBatches_.size(), false);
    glDisable(GL_CULL_FACE);
    drawBillboards();
    if (overlay) overlay(cam, viewProj_);
    // Restored for what follows, above all the next depth clear, which does nothing while the mask
    // is off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// ---- collecting what to draw ---------------------------------------------------------------------------
void SceneRenderer::collect(const Camera& cam) {
    instances_.clear();
    bounds_.clear();
    opaque_.clear();
    transparent_.clear();
    // Slot 0 is kept for "no texture"; real textures start at 1. Slots are valid for this pass
    // only.
    textures_.assign(1, 0);
    for (auto& b : figureBatches_) {
        b.vertices.clear();
        b.indices.clear();
    }
    for (auto& v : impostors_) v.clear();
    shadowImpostors_.clear();
    // Poses are kept for one pass. The next collect must work them out again, since the animators
    // may have moved on.
    posedFigures_.clear();
    for (const Renderer* r : rendering::renderers()) {
        if (!r || !r->isVisible() || !inMask(cam.cullingMask, r->gameObject())) continue;
        if (const auto* s = dynamic_cast<const SkinnedMeshRenderer*>(r))
            addFigure(*s);
        else if (const auto* m = dynamic_cast<const MeshRenderer*>(r))
            addMesh(*m);
    }
    // Particles drawn as meshes join the lit world.
    for (const ParticleSystem* ps : rendering::particleSystems()) {
        if (!ps || ps->particles().empty() || !inMask(cam.cullingMask, ps->gameObject())) continue;
        const auto* pr = ps->gameObject()->GetComponent<ParticleSystemRenderer>();
        if (!pr || !pr->enabled() || pr->renderMode != ParticleSystemRenderMode::Mesh ||
            pr->meshKind == PrimitiveType::None)
            continue;
        const Material* mat = slot(pr->sharedMaterials, 0);
        const Color tint = mat ? mat->color : Color::white();
        const Matrix4x4 toWorld = ps->simulationToWorld();
        const int id = GpuResources::primitiveId(pr->meshKind, true);
        // Every mesh particle turns about this one slanted axis. It is normalised because
        // angleAxis expects a unit axis.
        const Vector3 spin = glm::normalize(Vector3(0.3f, 1.f, 0.2f));
        for (const Particle& p : ps->particles()) {
            Vector3 w = Vector3(toWorld * Vector4(p.position, 1.f));
            // The particle's size serves as the radius: a unit cube scaled by it has a half
            // diagonal of only 0.87 times the size.
            if (!frustum_.sphereVisible(w, p.size)) continue;
            Matrix4x4 m = glm::translate(Matrix4x4(1.f), w) *
                          glm::mat4_cast(glm::angleAxis(p.rotation * math::Deg2Rad, spin)) *
                          glm::scale(Matrix4x4(1.f), Vector3(p.size));
            Color c{p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, p.color.a * tint.a};
            addInstance(id, 0, mat, m, c, false, false, w, p.size);
        }
    }
}

// A linear search, fine for the few textures of a pass. Returning the same slot for the same
// texture is what lets instances that share it share a batch key.
int SceneRenderer::textureSlot(GLuint tex) {
    if (!tex) return 0;
    for (std::size_t i = 1; i < textures_.size(); ++i)
        if (textures_[i] == tex) return static_cast<int>(i);
    textures_.push_back(tex);
    return static_cast<int>(textures_.size() - 1);
}

// Appends the instance and its bounding sphere at the same index of two parallel lists, then a
// sort reference to that index. Sorting moves only the references, so the index stays good for the
// shadow pass, which looks up both lists again. The caller has done any culling.
void SceneRenderer::addInstance(int meshId, int subMesh, const Material* mat, const Matrix4x4& model,
                                const Color& color, bool castShadows, bool receiveShadows,
                                const Vector3& center, float radius, bool instanced) {
    const bool transparent = isTransparent(mat);
    int tex = 0;
    if (mat && mat->mainTexture) tex = textureSlot(res_.texture(mat->mainTexture));
    // Capsules between two points are never mirrored; mirrored matrices turn their faces inside out.
    const bool mirrored = !GpuResources::isSegment(meshId) && glm::determinant(glm::mat3(model)) < 0.f;
    const auto index = static_cast<std::uint32_t>(instances_.size());
    instances_.push_back({model, rgba(color), Vector4(0.f, receiveShadows ? 1.f : 0.f, 0.f, 0.f)});
    bounds_.push_back(Vector4(center, radius));
    std::uint64_t key =
        makeKey(isLit(mat), meshId, subMesh, tex, mirrored != viewMirrored_, !castShadows || transparent);
    // A material with instancing off is drawn on its own: its own key keeps it out of every batch.
    if (!instanced) key |= (static_cast<std::uint64_t>(index + 1) & kSoloMask) << kSoloShift;
    if (transparent) {
        // The squared distance sorts just as the distance does and saves a root.
        const Vector3 d = center - cameraPos_;
        transparent_.push_back({key, glm::dot(d, d), index});
    } else {
        if (radius <= kLargeRadius) {
            opaque_.push_back({key, 0.f, index});
        } else {
            // A capsule's matrix holds its ends, not a transform: its sphere stands in for its box.
            const float near = GpuResources::isSegment(meshId)
                                   ? std::max(0.f, glm::length(center - cameraPos_) - radius)
                                   : nearestDistance(model, res_.mesh(meshId), cameraPos_);
            // Only large instances carry a real depth; small opaque ones keep 0 and are ordered by
            // key alone. The large bit lies above all the others, so these sort to the end.
            opaque_.push_back({key | kLargeBit, near, index});
        }
    }
}

void SceneRenderer::addMesh(const MeshRenderer& r) {
    // Shadow-only stand-ins are left out.
    if (r.shadowCastingMode == ShadowCastingMode::ShadowsOnly) return;
    const std::shared_ptr<Mesh> mesh = r.mesh();
    if (!mesh) return;
    const int id = res_.meshId(mesh);
    if (id < 0) return;
    const GpuMesh& g = res_.mesh(id);
    Matrix4x4 model = r.transform()->localToWorldMatrix();
    // The motion is a world-space move, so it is multiplied on the left, after the object's own
    // transform. Doing this before the bounds are worked out makes culling follow the moved part.
    if (Matrix4x4 motion; attachMotion(r, motion)) model = motion * model;
    const Vector3 center = Vector3(model * Vector4(g.center(), 1.f));
    const float radius = g.radius() * maxScale(model);
    if (!frustum_.sphereVisible(center, radius)) {
        ++stats_.culled;
        return;
    }
    const bool cast = r.shadowCastingMode != ShadowCastingMode::Off;
    // Round shapes seen small take their coarse build: the same outline at a third of the vertices.
    int drawId = id;
    if (isRoundPrimitive(id)) {
        const float distance = std::max(glm::length(center - cameraPos_), 1e-3f);
        // The projected radius in pixels. With 935 pixels per unit, a sphere of radius 0.5 covers
        // 23.4 pixels at distance 20 and turns coarse, but 24.6 at distance 19 and stays fine. An
        // orthographic view has no falloff with distance.
        const float pixels = cameraOrtho_ ? radius * focalPixels_ : radius * focalPixels_ / distance;
        if (pixels < kCoarsePropPixels) drawId = id + GpuResources::kCoarseOffset;
    }
    // One instance for each submesh, all with the whole mesh's sphere. A null material counts as
    // allowing instancing.
    for (std::size_t k = 0; k < g.subMeshes.size(); ++k) {
        const Material* mat = slot(r.sharedMaterials, k);
        addInstance(drawId, static_cast<int>(k), mat, model, mat ? mat->color : Color::white(), cast,
                    r.receiveShadows, center, radius, !mat || mat->enableInstancing);
    }
}

// Builds the matrix from figure space (feet at the origin, height 1) to the world, together with
// the world height and centre. Returns whether the figure is in view, but fills `out` either way,
// which attachMotion relies on for parts whose body is off screen.
bool SceneRenderer::placeFigure(const SkinnedMeshRenderer& r, FigurePlace& out) {
    // The figure fills its mesh's bounds: feet at the bottom, as tall as the bounds.
    Vector3 lo(-0.5f, -1.f, -0.5f), hi(0.5f, 1.f, 0.5f);
    if (const std::shared_ptr<Mesh> mesh = r.mesh()) {
        const int id = res_.meshId(mesh);
        // Bounds without height would give a figure of size 0, so the default box, 2 high and 1
        // across, stays in place.
        if (id >= 0 && res_.mesh(id).boundsMax.y > res_.mesh(id).boundsMin.y) {
            lo = res_.mesh(id).boundsMin;
            hi = res_.mesh(id).boundsMax;
        }
    }
    const float h = hi.y - lo.y;
    const Matrix4x4 model = r.transform()->localToWorldMatrix();
    // Read from the right: scale by the height, move to the middle of the bounds' floor, then
    // apply the object's transform. With the default box the head top (0, 1, 0) becomes (0, 2, 0),
    // then (0, 1, 0), the top of the box. The height scales all three axes, so a wide box does not
    // widen the figure.
    out.fit = model *
              glm::translate(Matrix4x4(1.f), Vector3((lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f)) *
              glm::scale(Matrix4x4(1.f), Vector3(h));
    out.scale = h * meanScale(model);
    out.center = Vector3(out.fit * Vector4(0.f, 0.5f, 0.f, 1.f));
    // The sphere sits at half height, where 0.5 of the height would just reach head and feet; 0.75
    // leaves room for limbs that swing out. A figure 2 units tall gets a radius of 1.5.
    return frustum_.sphereVisible(out.center, 0.75f * out.scale);
}

// Without an animator, or with one that has no layers, the figure stands in the idle pose at time
// 0. An animator lacking the "speed" parameter counts as speed 1.
void SceneRenderer::poseFigure(const SkinnedMeshRenderer& r, const Animator* anim, FigureSkeleton& out) {
    // The pose: the base layer's state, cross-faded into the next one.
    FigurePose pose = poseFor(FigureAction::Idle, 0.f, 1.f);
    if (anim && anim->layerCount() > 0) {
        const float speed = anim->HasParameter(kSpeedHash) ? anim->GetFloat(kSpeedHash) : 1.f;
        const AnimatorStateInfo cur = anim->GetCurrentAnimatorStateInfo(0);
        pose = poseFor(cur.pose(), cur.poseTime(), speed);
        if (anim->IsInTransition(0)) {
            const AnimatorStateInfo next = anim->GetNextAnimatorStateInfo(0);
            // The blend goes from the current pose to the next by the transition's weight. If the
            // next state is missing the current pose stands.
            if (next.state)
                pose = blend(pose, poseFor(next.pose(), next.poseTime(), speed), anim->transitionWeight(0));
        }
    }
    buildSkeleton(pose, out, static_cast<int>(r.build));
}

// Climbs from a rigid part, such as a hat or something held, to an ancestor named after a joint,
// and works out how far that joint has moved from the rest pose. On true, `motion` is a
// world-space matrix to apply after the part's own transform; on false it is left untouched. The
// climb stops after eight levels.
bool SceneRenderer::attachMotion(const MeshRenderer& r, Matrix4x4& motion) {
    static constexpr std::pair<std::string_view, FigureJoint> kParts[] = {{"Head", FigureJoint::Head},
                                                                          {"FootL", FigureJoint::FootL},
                                                                          {"FootR", FigureJoint::FootR},
                                                                          {"HandL", FigureJoint::HandL},
                                                                          {"HandR", FigureJoint::HandR}};
    const Transform* t = r.transform();
    for (int depth = 0; t && depth < 8; ++depth, t = t->parent()) {
        const std::string& name = t->gameObject()->name();
        // A cheap filter before the string comparisons, as this runs for each mesh at up to eight
        // levels. All the names in the table have 4 or 5 letters and start with H or F; a new
        // entry that breaks this must change the test too.
        if (name.size() < 4 || name.size() > 5 || (name[0] != 'H' && name[0] != 'F') || !t->parent())
            continue;
        const FigureJoint* joint = nullptr;
        for (const auto& [n, j] : kParts)
            if (name == n) joint = &j;
        if (!joint) continue;
        const auto* body = t->parent()->gameObject()->GetComponentInChildren<SkinnedMeshRenderer>();
        // Once a joint name has matched, the search ends here instead of trying higher ancestors:
        // with no visible body the part stays where its transform puts it.
        if (!body || !body->isVisible()) return false;
        // Built on first use and shared by all figures. Moves are measured against this idle pose,
        // so a figure standing in it leaves its parts where they are.
        static const FigureSkeleton rest = [] {
            FigureSkeleton s;
            buildSkeleton(poseFor(FigureAction::Idle, 0.f, 1.f), s);
            return s;
        }();
        // Parts of one figure come one after another: look at the last entry first.
        const PosedFigure* fig = nullptr;
        if (!posedFigures_.empty() && posedFigures_.back().body == body) fig = &posedFigures_.back();
        for (std::size_t i = 0; !fig && i < posedFigures_.size(); ++i)
            if (posedFigures_[i].body == body) fig = &posedFigures_[i];
        if (!fig) {
            FigurePlace place;
            placeFigure(*body, place);
            PosedFigure f{body, place.fit, {}};
            // The skeleton is posed once a pass for each body, however many parts hang on it. The
            // pointer is taken after push_back, because growing the list may move its entries.
            poseFigure(*body, body->GetComponentInParent<Animator>(), f.posed);
            posedFigures_.push_back(f);
            fig = &posedFigures_.back();
        }
        const FigureSkeleton& posed = fig->posed;
        if (*joint == FigureJoint::Head) {
            // The head's move and the torso's turn, in figure space, carried into the world.
            const Vector3 restUp = glm::normalize(rest[0].b - rest[0].a),
                          posedUp = glm::normalize(posed[0].b - posed[0].a);
            const Matrix4x4 turn = glm::mat4_cast(glm::rotation(restUp, posedUp));
            // Read from the right: into figure space, the rest neck to the origin, turn with the
            // torso, out to the posed neck, back to the world. Segment 0 supplies the torso's
            // direction and the start of segment 1 the pivot.
            motion = fig->fit * glm::translate(Matrix4x4(1.f), posed[1].a) * turn *
                     glm::translate(Matrix4x4(1.f), -rest[1].a) * glm::inverse(fig->fit);
        } else {
            // Hands and feet carry what they hold upright: only the move.
            const Vector3 d = jointOf(posed, *joint) - jointOf(rest, *joint);
            // Wrapping the shift in the fit and its inverse scales and turns it with the figure. A
            // hand that moves by (0, 0.1, 0.1) in figure space moves 0.2 up and 0.2 along z on an
            // unturned figure 2 units tall.
            motion = fig->fit * glm::translate(Matrix4x4(1.f), d) * glm::inverse(fig->fit);
        }
        return true;
    }
    return false;
}

// Takes over only when the animator is switched off and at least one rigid body is moved by
// physics. Returning false leaves the figure to the normal posed path; true means its limbs have
// been added here from the colliders.
bool SceneRenderer::addRagdoll(const SkinnedMeshRenderer& r, const Animator* anim) {
    if (!anim || anim->enabled()) return false;
    ragdollBodies_.clear();
    anim->gameObject()->GetComponentsInChildren<platform::Rigidbody>(ragdollBodies_);
    bool flying = false;
    for (const platform::Rigidbody* rb : ragdollBodies_) flying = flying || !rb->isKinematic();
    if (!flying) return false;
    ++stats_.figures;
    const Material* mat = slot(r.sharedMaterials, 0);
    const Color color = mat ? mat->color : Color::white();
    const bool cast = r.shadowCastingMode != ShadowCastingMode::Off;
    // Each capsule is a limb between its two cap centres, each sphere a head; boxes (the hips) are
    // covered by the limbs around them.
    for (const platform::Rigidbody* rb : ragdollBodies_) {
        const platform::Transform* t = rb->transform();
        const Matrix4x4 toWorld = t->localToWorldMatrix();
        const float scale = meanScale(toWorld);
        Vector3 a, b;
        float radius = 0.f;
        if (const auto* c = rb->GetComponent<platform::CapsuleCollider>()) {
            Vector3 axis(0.f);
            // Half the distance between the cap centres, along the collider's own axis: height 2
            // and radius 0.5 give 1 - 0.5 = 0.5. A capsule shorter than its two caps is clamped to
            // 0 and becomes a ball.
            axis[static_cast<int>(c->direction())] = std::max(0.f, c->height() * 0.5f - c->radius());
            a = Vector3(toWorld * Vector4(c->center() - axis, 1.f));
            b = Vector3(toWorld * Vector4(c->center() + axis, 1.f));
            radius = c->radius() * scale;
        } else if (const auto* sph = rb->GetComponent<platform::SphereCollider>()) {
            a = b = Vector3(toWorld * Vector4(sph->center(), 1.f));
            radius = sph->radius() * scale;
        } else {
            continue;
        }
        // The segment layout that the SEGMENT shader variant reads: column 0 is one end, column 1
        // the other, and the third starts with the radius. It is not a transform and must not be
        // multiplied or inverted as one.
        Matrix4x4 m(0.f);
        m[0] = Vector4(a, 1.f);
        m[1] = Vector4(b, 1.f);
        m[2] = Vector4(radius, 0.f, 0.f, 0.f);
        // The midpoint, and half the length plus the radius, give the smallest sphere around the
        // capsule.
        addInstance(GpuResources::kSegment, 0, mat, m, color, cast, r.receiveShadows, (a + b) * 0.5f,
                    glm::length(b - a) * 0.5f + radius);
        ++stats_.instances;
    }
    return true;
}

// Picks one of three ways for each limb: impostor quads for small simple figures, world-space
// triangles for large ones, sorted capsule instances for transparent or textured ones. The ragdoll
// test runs before culling, because thrown limbs may be far from where the animated figure would
// stand.
void SceneRenderer::addFigure(const SkinnedMeshRenderer& r) {
    const Animator* anim = r.GetComponentInParent<Animator>();
    if (addRagdoll(r, anim)) return;
    FigurePlace place;
    if (!placeFigure(r, place)) {
        ++stats_.culled;
        return;
    }
    ++stats_.figures;
    poseFigure(r, anim, skeleton_);
    const Matrix4x4& fit = place.fit;
    const float scale = place.scale;
    const Vector3 center = place.center;
    // Small figures get coarser parts; the head stays round.
    const float distance = std::max(glm::length(center - cameraPos_), 1e-3f);
    // Under a perspective camera with 935 pixels per unit, a figure 2 units tall is fine up to 2 *
    // 935 / 160, about 11.7 units away.
    const bool fine = scale * focalPixels_ / distance > kFineFigurePixels;
    const Material* body = slot(r.sharedMaterials, 0);
    // With a single material the head is drawn like the body.
    const Material* head = r.sharedMaterials.size() > 1 ? slot(r.sharedMaterials, 1) : body;
    const bool cast = r.shadowCastingMode != ShadowCastingMode::Off;
    // The impostor and triangle paths carry just a colour for each vertex and are not sorted, so
    // they suit figures that are opaque, untextured and lit alike in head and body.
    const bool simple = !isTransparent(body) && !isTransparent(head) && !(body && body->mainTexture) &&
                        !(head && head->mainTexture) && isLit(body) == isLit(head);
    for (const FigureSegment& s : skeleton_) {
        const Vector3 a = Vector3(fit * Vector4(s.a, 1.f)), b = Vector3(fit * Vector4(s.b, 1.f));
        const Material* mat = s.head ? head : body;
        const Color color = mat ? mat->color : Color::white();
        // Every simple figure casts its shadow as light-facing impostors: the outline a capsule
        // throws, at a few vertices a part instead of the full mesh drawn a second time.
        if (simple && cast && pass_.shadowLight)
            addImpostor(shadowImpostors_, a, b, s.radius * scale, -pass_.mainDir, false, color);
        if (simple && !fine) {
            addImpostor(impostors_[isLit(mat) ? 1 : 0], a, b, s.radius * scale,
                        cameraOrtho_ ? cameraBack_ : cameraPos_, !cameraOrtho_, color);
            ++stats_.instances;
            ++stats_.impostors;
            continue;
        }
        if (simple) {
            // Bit 0 of the batch number means lit and bit 1 means receiving shadows; drawFigures
            // reads the number back the same way.
            FigureBatch& batch = figureBatches_[(isLit(mat) ? 1u : 0u) | (r.receiveShadows ? 2u : 0u)];
            addSegment(batch, res_.segmentTemplate(true), a, b, s.radius * scale, color);
            ++stats_.instances;
            continue;
        }
        // Transparent or textured figures take the general way (sorted, instanced).
        Matrix4x4 m(0.f);
        m[0] = Vector4(a, 1.f);
        m[1] = Vector4(b, 1.f);
        m[2] = Vector4(s.radius * scale, 0.f, 0.f, 0.f);
        // All limbs share the figure's centre, so in a transparent figure they have equal depth
        // and the stable sort keeps them in skeleton order and together.
        addInstance(fine || s.head ? GpuResources::kSegment : GpuResources::kSegmentCoarse, 0, mat, m, color,
                    cast, r.receiveShadows, center, 0.75f * scale);
    }
}

// Bends the shared capsule template to one limb and appends it in world space. Template positions
// serve as unit directions from the nearer cap centre, so each gives the normal and, times the
// radius, the offset; uv.y below 0.5 selects end `a`.
void SceneRenderer::addSegment(FigureBatch& batch, const Geometry& shape, const Vector3& a, const Vector3& b,
                               float radius, const Color& color) {
    Vector3 d = b - a;
    const float len = glm::length(d);
    // A limb of no length has no direction, so it takes the upright axis and comes out as a ball
    // instead of spreading NaN.
    d = len > 1e-6f ? d / len : Vector3(0.f, 1.f, 0.f);
    // The helper must not be parallel to the limb, or the cross product would vanish: nearly
    // upright limbs use x, the rest y.
    const Vector3 t = std::fabs(d.y) < 0.99f ? Vector3(0.f, 1.f, 0.f) : Vector3(1.f, 0.f, 0.f);
    const Vector3 u = glm::normalize(glm::cross(d, t));
    // This order makes u, d and v a right-handed frame, so the template's counter-clockwise
    // triangles stay so.
    const Vector3 v = glm::cross(u, d);
    // Clamps and rounds to the nearest step, so 0.5 becomes 128 and colours above 1 do not wrap
    // round.
    auto byte = [](float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
    const std::uint8_t c[4] = {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
    const auto base = static_cast<std::uint32_t>(batch.vertices.size());
    for (const GeometryVertex& gv : shape.vertices) {
        const Vector3 n = gv.position.x * u + gv.position.y * d + gv.position.z * v;
        batch.vertices.push_back({(gv.uv.y < 0.5f ? a : b) + radius * n, n, {c[0], c[1], c[2], c[3]}});
    }
    // These indices count from the start of this batch; uploadFigures shifts them once the batches
    // are joined.
    for (std::uint32_t i : shape.indices) batch.indices.push_back(base + i);
}

// Writes one quad of four vertices for a capsule. It reaches one radius past each end and to both
// sides, and passes the shader coordinates measured in radii: a limb 1 long with radius 0.25 has l
// = 4, so x runs from -1 to 1 and y from -1 to 5.
void SceneRenderer::addImpostor(std::vector<ImpostorVertex>& out, const Vector3& a, const Vector3& b,
                                float radius, const Vector3& viewer, bool towardsPoint, const Color& color) {
    Vector3 d = b - a;
    const float len = glm::length(d);
    d = len > 1e-6f ? d / len : Vector3(0.f, 1.f, 0.f);
    // The quad holds the axis and turns about it to face the viewer: a point (the camera) or a
    // direction (the light, or an orthographic camera).
    const Vector3 toViewer = glm::normalize(towardsPoint ? viewer - (a + b) * 0.5f : viewer);
    Vector3 side = glm::cross(d, toViewer);
    // When the limb points straight at the viewer the cross product is close to zero, and any
    // direction across the line of sight will do.
    if (glm::dot(side, side) < 1e-8f)
        side = glm::cross(std::fabs(toViewer.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0), toViewer);
    side = glm::normalize(side);
    auto byte = [](float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
    const std::uint8_t c[4] = {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
    const float l = len / std::max(radius, 1e-6f);
    const Vector3 s = side * radius, e = d * radius;
    auto put = [&](const Vector3& p, float x, float y) {
        out.push_back({p, Vector4(x, y, l, 0.f), d, side, {c[0], c[1], c[2], c[3]}});
    };
    // The order round the quad must suit the shared quad index pattern, and each call must add
    // exactly four vertices, since drawImpostors finds quads by dividing by four.
    put(a - e - s, -1.f, -1.f);
    put(a - e + s, 1.f, -1.f);
    put(b + e + s, 1.f, l + 1.f);
    put(b + e - s, -1.f, l + 1.f);
}

// Joins the lists into one upload for each kind of figure and notes where each part starts.
// Impostors lie in the order unlit, lit, shadow: 40 unlit and 80 lit vertices give the bases 0, 40
// and 120.
void SceneRenderer::uploadFigures() {
    impostorUpload_.clear();
    impostorBase_[0] = 0;
    impostorUpload_.insert(impostorUpload_.end(), impostors_[0].begin(), impostors_[0].end());
    impostorBase_[1] = static_cast<GLint>(impostorUpload_.size());
    impostorUpload_.insert(impostorUpload_.end(), impostors_[1].begin(), impostors_[1].end());
    impostorBase_[2] = static_cast<GLint>(impostorUpload_.size());
    impostorUpload_.insert(impostorUpload_.end(), shadowImpostors_.begin(), shadowImpostors_.end());
    if (!impostorUpload_.empty()) {
        glBindVertexArray(impostorVao_);
        impostorStream_.upload(impostorUpload_.data(), impostorUpload_.size() * sizeof(ImpostorVertex));
        const GLsizei stride = sizeof(ImpostorVertex);
        // An attribute pointer records the array buffer bound at that moment, so the pointers are
        // set after every upload and not once at start-up.
        auto attr = [&](GLuint i, GLint n, GLenum type, GLboolean norm, std::size_t off) {
            glEnableVertexAttribArray(i);
            glVertexAttribPointer(i, n, type, norm, stride, reinterpret_cast<void*>(off));
        };
        attr(0, 3, GL_FLOAT, GL_FALSE, offsetof(ImpostorVertex, pos));
        attr(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(ImpostorVertex, color));
        attr(10, 4, GL_FLOAT, GL_FALSE, offsetof(ImpostorVertex, capsule));
        attr(11, 3, GL_FLOAT, GL_FALSE, offsetof(ImpostorVertex, axis));
        attr(12, 3, GL_FLOAT, GL_FALSE, offsetof(ImpostorVertex, side));
        glBindVertexArray(0);
    }

    figureVertices_.clear();
    figureIndices_.clear();
    for (auto& b : figureBatches_) {
        b.baseVertex = static_cast<GLint>(figureVertices_.size());
        b.firstIndex = figureIndices_.size();
        figureVertices_.insert(figureVertices_.end(), b.vertices.begin(), b.vertices.end());
        // Indices point into the shared vertex list (ES has no base-vertex draws).
        const auto base = static_cast<std::uint32_t>(b.baseVertex);
        for (std::uint32_t i : b.indices) figureIndices_.push_back(i + base);
    }
    // drawFigures makes the same test, so the figure vertex array is not used in a pass that skips
    // its upload.
    if (figureIndices_.empty()) return;
    glBindVertexArray(figureVao_);
    figureVertexStream_.upload(figureVertices_.data(), figureVertices_.size() * sizeof(FigureVertex));
    const GLsizei stride = sizeof(FigureVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(FigureVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(FigureVertex, normal)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(FigureVertex, color)));
    // Uploaded while the figure vertex array is bound, so that it keeps this element buffer for
    // the draw.
    figureIndexStream_.upload(figureIndices_.data(), figureIndices_.size() * sizeof(std::uint32_t),
                              GL_ELEMENT_ARRAY_BUFFER);
    glBindVertexArray(0);
}

void SceneRenderer::drawFigures(bool shadowPass) {
    // Fine figures cast through their impostors (see addFigure).
    if (figureIndices_.empty() || shadowPass) {
        drawImpostors(shadowPass);
        return;
    }
    glBindVertexArray(figureVao_);
    // The vertices are in world space already: the instance inputs stay at "no transform, white".
    glVertexAttrib4f(4, 1.f, 0.f, 0.f, 0.f);
    glVertexAttrib4f(5, 0.f, 1.f, 0.f, 0.f);
    glVertexAttrib4f(6, 0.f, 0.f, 1.f, 0.f);
    glVertexAttrib4f(7, 0.f, 0.f, 0.f, 1.f);
    glVertexAttrib4f(8, 1.f, 1.f, 1.f, 1.f);
    // Limb triangles are built in world space and so have no mirroring of their own; only a
    // mirrored view turns them round.
    glFrontFace(viewMirrored_ ? GL_CW : GL_CCW);
    for (std::size_t k = 0; k < figureBatches_.size(); ++k) {
        const FigureBatch& b = figureBatches_[k];
        if (b.indices.empty()) continue;
        GlProgram* p = sceneProgram(makeKey((k & 1u) != 0, 0, 0, 0, false, false));
        if (!p) continue;
        // The second component is the "receives shadows" flag, in the same place as in an
        // instance's last vector.
        glVertexAttrib4f(9, 0.f, (k & 2u) ? 1.f : 0.f, 0.f, 0.f);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indices.size()), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(b.firstIndex * sizeof(std::uint32_t)));
        ++stats_.batches;
    }
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    drawImpostors(shadowPass);
}

// Draws either the shadow quads or the two camera runs, unlit then lit. The constant inputs 4 to 9
// stand in for instance data, as the vertices are already in the world.
void SceneRenderer::drawImpostors(bool shadowPass) {
    if (impostorUpload_.empty()) return;
    glBindVertexArray(impostorVao_);
    glVertexAttrib4f(4, 1.f, 0.f, 0.f, 0.f);
    glVertexAttrib4f(5, 0.f, 1.f, 0.f, 0.f);
    glVertexAttrib4f(6, 0.f, 0.f, 1.f, 0.f);
    glVertexAttrib4f(7, 0.f, 0.f, 0.f, 1.f);
    glVertexAttrib4f(8, 1.f, 1.f, 1.f, 1.f);
    glVertexAttrib4f(9, 0.f, 0.f, 0.f,
                     0.f);  // their own shadow would fall on their flat quads: none received
    // The quads turn to face their viewer with no fixed winding to rely on, so culling is turned
    // off, and put back afterwards only if it was on.
    const bool cull = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    // The quad index pattern repeats every four vertices, so the quads from vertex `base` on are
    // the indices from base / 4 * 6 on.
    auto draw = [&](std::size_t count, GLint base) {
        // Base 40 and count 80 are quads 10 to 29: 120 indices starting at index 60. A run that
        // reaches past the shared index pattern is left out, since its indices would lie outside
        // the buffer.
        const std::size_t first = static_cast<std::size_t>(base) / 4, quads = count / 4;
        if (first + quads > kQuadIndexQuads) return;
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(first * 6 * sizeof(std::uint32_t)));
        ++stats_.batches;
    };
    if (shadowPass) {
        if (GlProgram* p = shadowImpostors_.empty() ? nullptr : shadow_.get(kImpostor)) {
            p->use();
            if (p->pass != passId_) {
                p->pass = passId_;
                // During the shadow pass this matrix still leads to the light's clip space; it is
                // changed for sampling afterwards.
                glUniformMatrix4fv(p->uniform("uViewProj"), 1, GL_FALSE, &pass_.shadowMatrix[0][0]);
            }
            draw(shadowImpostors_.size(), impostorBase_[2]);
        }
    } else {
        for (int lit = 0; lit < 2; ++lit) {
            if (impostors_[static_cast<std::size_t>(lit)].empty()) continue;
            GlProgram* p = sceneProgram(makeKey(lit == 1, 0, 0, 0, false, false), kImpostor);
            if (!p) continue;
            draw(impostors_[static_cast<std::size_t>(lit)].size(),
                 impostorBase_[static_cast<std::size_t>(lit)]);
        }
    }
    if (cull) glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
}

// Sorts the references and joins neighbours with equal keys into batches whose `first` counts from
// the start of the sorted list. Transparent ones keep their depth order, so only those that happen
// to be adjacent merge: keys A A B A give three batches of 2, 1 and 1.
void SceneRenderer::buildBatches(std::vector<DrawRef>& refs, std::vector<Batch>& out, bool backToFront) {
    out.clear();
    if (backToFront)
        std::stable_sort(refs.begin(), refs.end(),
                         [](const DrawRef& a, const DrawRef& b) { return a.depth > b.depth; });
    else
        // Large instances (whose keys sort after all others) go nearest first; their depth is the
        // distance to their bounds, and 0 for everything else.
        std::sort(refs.begin(), refs.end(), [](const DrawRef& a, const DrawRef& b) {
            // The distance counts only if both instances are large. Otherwise the key decides, and
            // the index breaks ties so that the order is the same each time.
            if ((a.key & b.key & kLargeBit) && a.depth != b.depth) return a.depth < b.depth;
            return a.key != b.key ? a.key < b.key : a.index < b.index;
        });
    for (std::uint32_t i = 0; i < refs.size(); ++i) {
        if (!out.empty() && out.back().key == refs[i].key)
            ++out.back().count;
        else
            out.push_back({refs[i].key, i, 1});
    }
}

// Points the six instance inputs at the batch's first instance by byte offset, which does the work
// of a base-instance draw. The pointers live in the mesh's vertex array, which many batches share,
// so they are set again for each one.
void SceneRenderer::bindInstances(const GpuMesh& mesh, std::uint32_t first) {
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const std::size_t base = static_cast<std::size_t>(first) * sizeof(Instance);
    const GLsizei stride = sizeof(Instance);
    // Inputs 4 to 7 are the matrix columns, 8 the colour and 9 the flags: six vectors of 16 bytes.
    // The divisor of 1 moves them on once an instance instead of once a vertex.
    for (GLuint i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(4 + i);
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + i * 16));
        glVertexAttribDivisor(4 + i, 1);
    }
}

// ---- programs and their per-pass uniforms -------------------------------------------------------------
void SceneRenderer::preparePass(const Camera& cam) {
    PassState& p = pass_;
    p = PassState{};
    p.features = fogMode() << kFogShift;
    // Ambient light.
    p.ambientSky = p.ambientEquator = p.ambientGround = RenderSettings::ambientLight;
    switch (RenderSettings::ambientMode) {
        case AmbientMode::Skybox: {
            const float k = RenderSettings::ambientIntensity;
            const Color& s = RenderSettings::ambientSkyColor;
            p.ambientSky = {s.r * k, s.g * k, s.b * k};
            break;
        }
        case AmbientMode::Trilight:
            p.features |= kTrilight;
            p.ambientSky = RenderSettings::ambientSkyColor;
            p.ambientEquator = RenderSettings::ambientEquatorColor;
            p.ambientGround = RenderSettings::ambientGroundColor;
            break;
        case AmbientMode::Flat:
        case AmbientMode::Custom:
            break;
    }
    // The first directional light is the main one (it casts the shadows); up to three more.
    const Light* main = nullptr;
    // shadowCaster must pick by the same test. Otherwise the map would be made for one light and
    // the figures' shadow quads turned to another.
    for (const Light* l : rendering::lights())
        if (l && l->enabled() && l->type == LightType::Directional &&
            inMask(cam.cullingMask, l->gameObject())) {
            main = l;
            break;
        }
    if (main) {
        p.mainDir = glm::normalize(main->transform()->forward());
        p.mainColor = Vector3(main->color.r, main->color.g, main->color.b) * main->intensity;
    }
    // At most three, because the count goes into a two-bit field of the variant key.
    const int limit = std::clamp(QualitySettings::pixelLightCount, 0, 3);
    for (const Light* l : rendering::lights()) {
        if (!l || l == main || !l->enabled() || p.extraLights >= limit ||
            !inMask(cam.cullingMask, l->gameObject()))
            continue;
        // The w component tells the shader the kind of light: 0 directional, 1 point, 2 the rest.
        const float w = l->type == LightType::Directional ? 0.f : (l->type == LightType::Point ? 1.f : 2.f);
        p.lightPos[p.extraLights] = Vector4(l->transform()->position(), w);
        // Stores the cosine of half the cone angle, so the shader can compare it with a dot
        // product: 60 degrees gives cos 30 = 0.866.
        p.lightDir[p.extraLights] =
            Vector4(glm::normalize(l->transform()->forward()), std::cos(l->spotAngle * 0.5f * math::Deg2Rad));
        p.lightColor[p.extraLights] = Vector4(l->color.r * l->intensity, l->color.g * l->intensity,
                                              l->color.b * l->intensity, l->range);
        ++p.extraLights;
    }
    p.features |= static_cast<unsigned>(p.extraLights) << kExtraShift;
    p.shadowLight = shadowCaster(cam);
}

// glUniform writes to the program in use, so the caller must have made `p` current.
void SceneRenderer::setFogUniforms(const GlProgram& p) {
    const Color& f = RenderSettings::fogColor;
    glUniform3f(p.uniform("uFogColor"), f.r, f.g, f.b);
    glUniform3f(p.uniform("uFogParams"), RenderSettings::fogStartDistance, RenderSettings::fogEndDistance,
                RenderSettings::fogDensity);
    glUniform3f(p.uniform("uCameraPos"), cameraPos_.x, cameraPos_.y, cameraPos_.z);
}

// Chooses the variant from the pass features, the batch key and `extra`, makes it current and
// fills its uniforms at its first use in the pass. Returns null if the variant is not available;
// callers then skip the draw.
GlProgram* SceneRenderer::sceneProgram(std::uint64_t key, unsigned extra) {
    unsigned v = pass_.features | extra;
    if (keyLit(key))
        v |= kLit;
    else
        v &= ~kPassFeatures | (3u << kFogShift);  // unlit: only fog matters
    if (keyTex(key)) v |= kTextured;
    if (GpuResources::isSegment(keyMesh(key))) v |= kSegmentVariant;
    // Flat faces take their light per vertex: the same picture for far fewer operations a pixel.
    if ((v & kLit) && !(v & (kImpostor | kSegmentVariant)) && pass_.extraLights == 0 &&
        res_.mesh(keyMesh(key)).flat)
        v |= kVertexLight;
    GlProgram* p = scene_.get(v);
    if (!p) return nullptr;
    p->use();
    // Uniform values stay with a program, so one filling a pass is enough. Anything set here must
    // hold for the whole pass; what differs between batches belongs in the instance data.
    if (p->pass != passId_) {
        p->pass = passId_;
        const PassState& s = pass_;
        glUniformMatrix4fv(p->uniform("uViewProj"), 1, GL_FALSE, &viewProj_[0][0]);
        // The units must match the binds: material textures on 0, the shadow map on 1.
        glUniform1i(p->uniform("uTex"), 0);
        glUniform1i(p->uniform("uShadowMap"), 1);
        setFogUniforms(*p);
        glUniform3f(p->uniform("uMainDir"), s.mainDir.x, s.mainDir.y, s.mainDir.z);
        glUniform3f(p->uniform("uMainColor"), s.mainColor.x, s.mainColor.y, s.mainColor.z);
        glUniform3f(p->uniform("uAmbientSky"), s.ambientSky.r, s.ambientSky.g, s.ambientSky.b);
        glUniform3f(p->uniform("uAmbientEquator"), s.ambientEquator.r, s.ambientEquator.g,
                    s.ambientEquator.b);
        glUniform3f(p->uniform("uAmbientGround"), s.ambientGround.r, s.ambientGround.g, s.ambientGround.b);
        if (s.extraLights > 0) {
            glUniform4fv(p->uniform("uLightPos"), s.extraLights, &s.lightPos[0][0]);
            glUniform4fv(p->uniform("uLightDir"), s.extraLights, &s.lightDir[0][0]);
            glUniform4fv(p->uniform("uLightColor"), s.extraLights, &s.lightColor[0][0]);
        }
        glUniformMatrix4fv(p->uniform("uShadowMatrix"), 1, GL_FALSE, &s.shadowMatrix[0][0]);
        glUniform3f(p->uniform("uShadowParams"), s.shadowParams.x, s.shadowParams.y, s.shadowParams.z);
        glUniform1f(p->uniform("uShadowSize"), static_cast<float>(shadowSize_));
    }
    return p;
}

// Draws a run of batches for the camera or for the light, remembering program, texture and winding
// to skip needless changes. It expects instanceVbo_ to hold the instances those batches count
// into, and leaves the winding counter-clockwise.
void SceneRenderer::drawBatches(const Batch* begin, const Batch* end, bool shadowPass) {
    GlProgram* current = nullptr;
    // No real variant has this value, so the first batch fetches its program.
    std::uint64_t currentVariant = ~std::uint64_t{0};
    int tex = -1;
    bool flip = false;
    glFrontFace(GL_CCW);
    for (const Batch* it = begin; it != end; ++it) {
        const Batch& b = *it;
        if (shadowPass && (b.key & kNoCastBit)) continue;
        int meshId = keyMesh(b.key);
        if (shadowPass) {
            // Flat planes (grounds, tracks) only catch shadows; outlines in the shadow map are a few
            // texels across, so round shapes cast them coarse.
            if (meshId == GpuResources::primitiveId(PrimitiveType::Plane, false)) continue;
            if (meshId == GpuResources::kSegment) meshId = GpuResources::kSegmentCoarse;
            // The coarse build must be picked before the mesh is looked up, so that vertex array
            // and index range come from the same mesh.
            if (isRoundPrimitive(meshId)) meshId += GpuResources::kCoarseOffset;
        }
        const GpuMesh& mesh = res_.mesh(meshId);
        const int sub = keySub(b.key);
        // A mesh that was not uploaded, a submesh the chosen build does not have, or an empty
        // range is skipped.
        if (!mesh.vao || sub >= static_cast<int>(mesh.subMeshes.size()) ||
            mesh.subMeshes[static_cast<std::size_t>(sub)].count == 0)
            continue;
        if (shadowPass) {
            const unsigned v = GpuResources::isSegment(meshId) ? kSegmentVariant : 0u;
            if (v != currentVariant) {
                current = shadow_.get(v);
                currentVariant = v;
                if (current) current->use();
            }
        } else {
            // Lit, mesh kind and texture decide the variant (the lit bit is far up the key).
            const std::uint64_t v = b.key >> 20;
            if (v != currentVariant) {
                current = sceneProgram(b.key);
                currentVariant = v;
            }
            const int t = keyTex(b.key);
            // Slot 0 binds nothing: the untextured variant does not read the texture left there.
            if (t && t != tex) {
                glBindTexture(GL_TEXTURE_2D, textures_[static_cast<std::size_t>(t)]);
                tex = t;
            }
        }
        if (!current) continue;
        if (shadowPass && current->pass != passId_) {
            // Marks the shadow program as served for this pass, so that later batches using it
            // skip the matrix.
            current->pass = passId_;
            glUniformMatrix4fv(current->uniform("uViewProj"), 1, GL_FALSE, &pass_.shadowMatrix[0][0]);
        }
        const bool f = (b.key & kFlipBit) != 0;
        if (f != flip) {
            glFrontFace(f ? GL_CW : GL_CCW);
            flip = f;
        }
        // A quad has no far side: the shadow map takes both of its faces.
        const bool open = shadowPass && (meshId == GpuResources::primitiveId(PrimitiveType::Quad, false) ||
                                         meshId == GpuResources::primitiveId(PrimitiveType::Quad, true));
        if (open) glDisable(GL_CULL_FACE);
        bindInstances(mesh, b.first);
        const auto& range = mesh.subMeshes[static_cast<std::size_t>(sub)];
        glDrawElementsInstanced(
            GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::size_t>(range.first) * sizeof(std::uint32_t)),
            static_cast<GLsizei>(b.count));
        if (open) glEnable(GL_CULL_FACE);
        ++stats_.batches;
    }
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
}

// Only the first enabled directional light in the camera's mask is considered. If it has shadows
// off or no strength the result is null, even when a later light would cast.
const Light* SceneRenderer::shadowCaster(const Camera& cam) const {
    if (QualitySettings::shadows == ShadowQuality::Disable) return nullptr;
    for (const Light* l : rendering::lights())
        if (l && l->enabled() && l->type == LightType::Directional &&
            inMask(cam.cullingMask, l->gameObject()))
            return l->shadows != LightShadows::None && l->shadowStrength > 0.f ? l : nullptr;
    return nullptr;
}

// Fits a box in light space to the view, draws the casters' depth and leaves behind the matrix and
// biases for sampling. Returns false if there is no casting light or the framebuffer is
// incomplete; the scene is then drawn without shadows.
bool SceneRenderer::renderShadowMap(const Camera& cam) {
    const Light* light = pass_.shadowLight;
    if (!light) return false;
    int size = 1024;
    switch (QualitySettings::shadowResolution) {
        case ShadowResolution::Low:
            size = 512;
            break;
        case ShadowResolution::Medium:
            size = 1024;
            break;
        case ShadowResolution::High:
        case ShadowResolution::VeryHigh:
            size = 2048;
            break;
    }
    // On a processor every texel is cleared and filled each frame; the tight box below keeps
    // 1024 texels about as fine as 2048 were over the old bounding sphere.
    if (res_.softwareRenderer()) size = std::min(size, kSoftwareShadowSize);
    // The texture is specified anew only when the wanted size changes, for example with the
    // quality setting; its name is kept.
    if (size != shadowSize_) {
        if (!shadowTex_) glGenTextures(1, &shadowTex_);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        // Sixteen bits: the box is at most a few hundred units deep, so a step is a few millimetres
        // against a bias of a texel (centimetres); half the memory to clear, fill and read.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison off the shader reads plain depth values and compares them itself.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        const GLenum none = GL_NONE;
        // The framebuffer has depth only, so colour writing and reading are switched off.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, target_);
        // The size is not recorded on this path, so the next pass tries again.
        if (!ok) return false;
        shadowSize_ = size;
    }
    const LightBox box = fitLightBox(cam, *light, size);
    // The light's view has its eye at the world origin, so the near distance d0 may well be
    // negative; an orthographic projection allows that.
    const Matrix4x4 lightVP = glm::ortho(box.x0, box.x1, box.y0, box.y1, box.d0, box.d1) * box.view;

    // Casters: opaque instances whose sphere reaches into the box. Texture and lighting do not
    // matter to depth, so instances of one mesh share a draw whatever their material.
    shadowRefs_.clear();
    shadowOrdered_.clear();
    const int plane = GpuResources::primitiveId(PrimitiveType::Plane, false);
    for (const DrawRef& r : opaque_) {
        // Flat planes (grounds, tracks) only catch shadows.
        if ((r.key & kNoCastBit) || keyMesh(r.key) == plane) continue;
        const Vector4& b = bounds_[r.index];
        if (!box.reaches(Vector3(b), b.w)) continue;
        // The light's view is not mirrored; the face order was chosen for the camera's.
        const bool flip = ((r.key & kFlipBit) != 0) != viewMirrored_;
        const std::uint64_t key = makeKey(true, keyMesh(r.key), keySub(r.key), 0, flip, false);
        shadowRefs_.push_back({key, 0.f, r.index});
    }
    // Sorted here so that the instances can be copied in batch order. These keys have no large bit
    // and the indices differ, so the sort inside buildBatches arrives at the same order and its
    // offsets fit the copy.
    std::sort(shadowRefs_.begin(), shadowRefs_.end(), [](const DrawRef& a, const DrawRef& b) {
        return a.key != b.key ? a.key < b.key : a.index < b.index;
    });
    for (const DrawRef& r : shadowRefs_) shadowOrdered_.push_back(instances_[r.index]);
    buildBatches(shadowRefs_, shadowBatches_, false);
    stats_.shadowCasters += static_cast<int>(shadowOrdered_.size());

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    // The faces turned away from the light go into the map: a lit surface is then compared with
    // the far side of its own body, not with itself, so it does not shadow itself in stripes (acne
    // on thin rails and boxes). Faces turned away are dark from the light's angle anyway.
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.f, 4.f);
    pass_.shadowMatrix = lightVP;
    if (!shadowOrdered_.empty()) {
        const GLuint cameraInstances = instanceVbo_;
        // bindInstances reads this member, so it points at the shadow instances for the length of
        // the pass. Without putting it back, the camera's batches would draw from the wrong
        // buffer.
        instanceVbo_ = shadowStream_.upload(shadowOrdered_.data(), shadowOrdered_.size() * sizeof(Instance));
        drawBatches(shadowBatches_.data(), shadowBatches_.data() + shadowBatches_.size(), true);
        instanceVbo_ = cameraInstances;
    }
    drawFigures(true);
    // Culling goes back to the back faces, and below the camera's target is bound again; the scene
    // pass depends on both.
    glCullFace(GL_BACK);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, target_);

    // Maps clip coordinates from -1..1 to the 0..1 range of texture and depth: -1 gives 0 and 1
    // gives 1. It is set only now because the shadow programs needed the plain light matrix.
    const Matrix4x4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.f);
    pass_.shadowMatrix = bias * lightVP;
    // The world size of one texel along the longer side: 40 units over 1024 texels is 0.039.
    const float texel = std::max(box.x1 - box.x0, box.y1 - box.y0) / static_cast<float>(size);
    pass_.shadowParams = Vector3(std::clamp(light->shadowStrength, 0.f, 1.f),
                                 (light->shadowBias * texel + texel) / (box.d1 - box.d0),
                                 light->shadowNormalBias * texel * 1.5f);
    ++passId_;  // the scene programs take the shadow uniforms afresh
    return true;
}

// Compares the sphere with the box one axis at a time, so one just off a corner may pass; that
// costs a needless caster but drops none. Depth is -z because the view looks along negative z.
bool SceneRenderer::LightBox::reaches(const Vector3& c, float r) const {
    const Vector3 v = Vector3(view * Vector4(c, 1.f));
    const float d = -v.z;
    return v.x + r >= x0 && v.x - r <= x1 && v.y + r >= y0 && v.y - r <= y1 && d + r >= d0 && d - r <= d1;
}

SceneRenderer::LightBox SceneRenderer::fitLightBox(const Camera& cam, const Light& light, int size) const {
    // The part of the view the shadows cover: from the near plane to the shadow distance.
    const float reach = std::max(1.f, std::min({QualitySettings::shadowDistance, cam.farClipPlane, 60.f}));
    const float nearD = std::clamp(cam.nearClipPlane, 0.f, reach);
    const Transform* t = cam.transform();
    const Vector3 fwd = glm::normalize(t->forward()), right = glm::normalize(t->right()),
                  up = glm::normalize(t->up());
    const float tanHalf = std::tan(cam.fieldOfView * 0.5f * math::Deg2Rad);
    LightBox box;
    // The light's axes are fixed in the world, so whole-texel snapping keeps shadows still as the
    // camera moves.
    const Vector3 ldir = glm::normalize(light.transform()->forward());
    // lookAt needs an up vector that is not parallel to the direction, so a light shining nearly
    // straight down or up uses z.
    const Vector3 upHint = std::fabs(ldir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    box.view = glm::lookAt(Vector3(0.f), ldir, upHint);
    Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    // The bits of `i` name the corner: 1 for right, 2 for top, 4 for the far end. Corner 5 is the
    // far lower right one.
    for (int i = 0; i < 8; ++i) {
        const float d = (i & 4) ? reach : nearD;
        const float hh = cam.orthographic ? cam.orthographicSize : d * tanHalf, hw = hh * cam.aspect();
        const Vector3 corner =
            cameraPos_ + fwd * d + right * ((i & 1) ? hw : -hw) + up * ((i & 2) ? hh : -hh);
        const Vector3 v = Vector3(box.view * Vector4(corner, 1.f));
        lo = glm::min(lo, Vector3(v.x, v.y, -v.z));
        hi = glm::max(hi, Vector3(v.x, v.y, -v.z));
    }
    // Sides rounded up to whole steps, so that the texel size holds from frame to frame, and the
    // box moved by whole texels.
    auto side = [&](float a, float b, float& o0, float& o1) {
        // For a = -10.1 and b = 27.2 the width 37.3 becomes 40 and, at 1024 texels, a texel is
        // 0.0390625. The centred start, -11.45, is texel -293.12 and is floored to -294, which is
        // -11.484; the end lies 40 further on.
        const float extent = std::ceil((b - a) / kLightBoxStep) * kLightBoxStep;
        const float texel = extent / static_cast<float>(size);
        o0 = std::floor(((a + b) * 0.5f - extent * 0.5f) / texel) * texel;
        o1 = o0 + extent;
    };
    side(lo.x, hi.x, box.x0, box.x1);
    side(lo.y, hi.y, box.y0, box.y1);
    box.d0 = lo.z - kCasterReach;  // casters between the light and the view throw shadows into it
    // One unit beyond the farthest corner, so that the last surfaces do not fall right on the far
    // plane.
    box.d1 = hi.z + 1.f;
    return box;
}

// ---- sky, particles, world text --------------------------------------------------------------------------
void SceneRenderer::drawSky() {
    const Material& m = *RenderSettings::skybox;
    sky_.use();
    const Matrix4x4 inv = glm::inverse(viewProj_);
    glUniformMatrix4fv(sky_.uniform("uInvViewProj"), 1, GL_FALSE, &inv[0][0]);
    glUniform3f(sky_.uniform("uCameraPos"), cameraPos_.x, cameraPos_.y, cameraPos_.z);
    glUniform4f(sky_.uniform("uTop"), m.color.r, m.color.g, m.color.b, 1.f);
    glUniform4f(sky_.uniform("uHorizon"), m.secondaryColor.r, m.secondaryColor.g, m.secondaryColor.b, 1.f);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // Depth writing and culling are turned on again for the transparent pass, which starts from
    // that state.
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

// Corners come in the order lower left, upper left, upper right, lower right, as the texture
// coordinates show. A quad joins only the last draw, and only if texture and mode match, so the
// order of painting is kept.
void SceneRenderer::addQuad(const Vector3 (&c)[4], const Vector4& color, GLuint texture, int texMode) {
    const auto quad = static_cast<std::uint32_t>(billboards_.size() / 4);
    if (quad >= 65536) return;  // the shared index pattern's length
    billboards_.push_back({c[0], {0, 0}, color});
    billboards_.push_back({c[1], {0, 1}, color});
    billboards_.push_back({c[2], {1, 1}, color});
    billboards_.push_back({c[3], {1, 0}, color});
    if (!billboardDraws_.empty() && billboardDraws_.back().texture == texture &&
        billboardDraws_.back().texMode == texMode)
        ++billboardDraws_.back().quads;
    else
        billboardDraws_.push_back({texture, texMode, quad, 1});
}

// Also empties the billboard lists, so it has to run before collectTextMeshes, which adds to them.
void SceneRenderer::collectParticles(const Camera& cam) {
    billboards_.clear();
    billboardDraws_.clear();
    particleOrder_.clear();
    for (const ParticleSystem* ps : rendering::particleSystems()) {
        if (!ps || ps->particles().empty() || !inMask(cam.cullingMask, ps->gameObject())) continue;
        const auto* pr = ps->gameObject()->GetComponent<ParticleSystemRenderer>();
        // Systems drawn as meshes were added in collect already. One without a renderer component
        // is still drawn, as white untextured billboards tinted by its particles.
        if (pr && (!pr->enabled() ||
                   (pr->renderMode == ParticleSystemRenderMode::Mesh && pr->meshKind != PrimitiveType::None)))
            continue;
        const Vector3 d = ps->transform()->position() - cameraPos_;
        particleOrder_.push_back({pr ? pr->sortingOrder : 0, glm::dot(d, d), ps});
    }
    // Whole systems are ordered, by sorting order and then farthest first; particles within a
    // system keep their own order.
    std::stable_sort(particleOrder_.begin(), particleOrder_.end(),
                     [](const ParticleRef& a, const ParticleRef& b) {
                         return a.order != b.order ? a.order < b.order : a.depth > b.depth;
                     });
    // The rows of the view matrix's rotation are the camera's right and up axes in the world.
    const Vector3 camRight(view_[0][0], view_[1][0], view_[2][0]);
    const Vector3 camUp(view_[0][1], view_[1][1], view_[2][1]);
    for (const ParticleRef& ref : particleOrder_) {
        const ParticleSystem& ps = *ref.system;
        const auto* pr = ps.gameObject()->GetComponent<ParticleSystemRenderer>();
        const Material* mat = pr ? slot(pr->sharedMaterials, 0) : nullptr;
        const Color tint = mat ? mat->color : Color::white();
        const GLuint tex = mat && mat->mainTexture ? res_.texture(mat->mainTexture) : 0;
        const Matrix4x4 toWorld = ps.simulationToWorld();
        Vector3 right = camRight, up = camUp;
        if (pr && pr->renderMode == ParticleSystemRenderMode::HorizontalBillboard) {
            right = Vector3(1, 0, 0);
            up = Vector3(0, 0, 1);
        } else if (pr && pr->renderMode == ParticleSystemRenderMode::VerticalBillboard) {
            up = Vector3(0, 1, 0);
            // An upright billboard turns about the vertical only, so the camera's right axis is
            // flattened; if nothing is left of it, the x axis serves.
            const Vector3 flat(camRight.x, 0.f, camRight.z);
            right = glm::length(flat) > 1e-4f ? glm::normalize(flat) : Vector3(1, 0, 0);
        }
        for (const Particle& p : ps.particles()) {
            const Vector3 w = Vector3(toWorld * Vector4(p.position, 1.f));
            const float half = p.size * 0.5f;
            // The quad's half diagonal is 1.414 times its half side, so 1.5 covers it at any
            // rotation.
            if (half <= 0.f || !frustum_.sphereVisible(w, half * 1.5f)) continue;
            const float a = p.rotation * math::Deg2Rad, c = std::cos(a), s = std::sin(a);
            // Turns both half axes within the quad's plane: at 90 degrees rx points along up and
            // ry against right.
            const Vector3 rx = (right * c + up * s) * half, ry = (up * c - right * s) * half;
            const Vector3 corners[4] = {w - rx - ry, w - rx + ry, w + rx + ry, w + rx - ry};
            addQuad(corners,
                    Vector4(p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, p.color.a * tint.a),
                    tex, tex ? 1 : 0);
            ++stats_.particles;
        }
    }
}

// Keeps one texture for each text mesh and adds its quad after all the particles. Colour, anchor
// and character size apply to the quad, so changing them does not draw the text again.
void SceneRenderer::collectTextMeshes(const Camera& cam) {
    for (const TextMesh* tm : rendering::textMeshes()) {
        if (!tm || !tm->isVisible() || tm->text.empty() || !inMask(cam.cullingMask, tm->gameObject()))
            continue;
        if (!text_.ready()) break;
        TextEntry& e = texts_[handleKey(tm)];
        e.lastUsed = frame_;
        if (!e.texture || e.text != tm->text || e.fontSize != tm->fontSize || e.style != tm->fontStyle ||
            e.alignment != tm->alignment || e.lineSpacing != tm->lineSpacing) {
            TextStyle st;
            st.pixelSize = kTextRasterSize;
            st.style = tm->fontStyle;
            st.lineSpacing = tm->lineSpacing;
            st.align =
                tm->alignment == TextAlignment::Left ? 0 : (tm->alignment == TextAlignment::Center ? 1 : 2);
            if (e.texture) glDeleteTextures(1, &e.texture);
            // Cleared before drawing, so that a failed attempt leaves no deleted name behind; the
            // text is then skipped and tried again in the next pass.
            e.texture = 0;
            e.text = tm->text;
            e.fontSize = tm->fontSize;
            e.style = tm->fontStyle;
            e.alignment = tm->alignment;
            e.lineSpacing = tm->lineSpacing;
            bool drawn = text_.render(tm->text, st, block_);
            // A block taller or wider than a texture may be (a long column of labels) is drawn at a
            // smaller size; the quad keeps its size, since it is measured in lines.
            const int most = GpuResources::maxTextureSize();
            while (drawn && (block_.width > most || block_.height > most) && st.pixelSize > 4) {
                const int side = std::max(block_.width, block_.height);
                // Scales by the overshoot but goes down by at least one, so the loop ends. With a
                // limit of 4096 and a side of 10000, size 64 becomes 64 * 4096 / 10000 = 26. At 4
                // it gives up, and the check below makes no texture if the block is still too
                // large.
                st.pixelSize = std::max(4, std::min(st.pixelSize - 1, st.pixelSize * most / side));
                drawn = text_.render(tm->text, st, block_);
            }
            if (drawn && block_.width > 0 && block_.width <= most && block_.height <= most) {
                e.texture =
                    GpuResources::makeAlphaTexture(block_.width, block_.height, block_.alpha.data(), true);
                e.width = block_.width;
                e.height = block_.height;
                e.lineHeight = std::max(1, block_.baseLineHeight);
            }
        }
        if (!e.texture) continue;
        // Local units per pixel of the drawn text, so that one line is characterSize * fontSize / 10 high.
        const float unit =
            tm->characterSize * static_cast<float>(tm->fontSize) / 10.f / static_cast<float>(e.lineHeight);
        const float w = static_cast<float>(e.width) * unit, h = static_cast<float>(e.height) * unit;
        const int a = static_cast<int>(tm->anchor);
        // The anchor counts through a 3 by 3 grid: the remainder gives left, centre or right, the
        // quotient top, middle or bottom. Anchor 4 puts the origin in the centre, with x0 = -w / 2
        // and top = h / 2.
        const float x0 = (a % 3 == 0) ? 0.f : ((a % 3 == 1) ? -w * 0.5f : -w);
        const float top = (a / 3 == 0) ? 0.f : ((a / 3 == 1) ? h * 0.5f : h);
        const Matrix4x4 m = tm->transform()->localToWorldMatrix();
        auto at = [&](float x, float y) { return Vector3(m * Vector4(x, y, 0.f, 1.f)); };
        const Vector3 corners[4] = {at(x0, top - h), at(x0, top), at(x0 + w, top), at(x0 + w, top - h)};
        addQuad(corners, Vector4(tm->color.r, tm->color.g, tm->color.b, tm->color.a), e.texture, 2);
    }
}

// Draws particles and text in the order they were added. Blending on, depth writing off and
// culling off are expected from drawCamera.
void SceneRenderer::drawBillboards() {
    if (billboardDraws_.empty()) return;
    glBindVertexArray(billboardVao_);
    // Uploaded before the pointers are set, as they refer to the buffer bound at that time.
    billboardStream_.upload(billboards_.data(), billboards_.size() * sizeof(BillboardVertex));
    const GLsizei stride = sizeof(BillboardVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(BillboardVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(BillboardVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(BillboardVertex, color)));
    const unsigned fog = fogMode();
    for (const BillboardDraw& d : billboardDraws_) {
        // The same packing that billboardDefines takes apart: texture mode in the low two bits,
        // fog above.
        GlProgram* p = billboard_.get(static_cast<unsigned>(d.texMode) | (fog << 2));
        if (!p) continue;
        p->use();
        if (p->pass != passId_) {
            p->pass = passId_;
            glUniformMatrix4fv(p->uniform("uViewProj"), 1, GL_FALSE, &viewProj_[0][0]);
            glUniform1i(p->uniform("uTex"), 0);
            setFogUniforms(*p);
        }
        // Untextured draws have mode 0 and leave the old texture bound.
        if (d.texture) glBindTexture(GL_TEXTURE_2D, d.texture);
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(d.quads * 6), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::size_t>(d.firstQuad) * 6 * sizeof(std::uint32_t)));
    }
    glBindVertexArray(0);
}

}  // namespace bravada::desktop
