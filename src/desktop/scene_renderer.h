#pragma once
// Draws the engine's 3D render data for each camera: mesh renderers (instanced by mesh and
// material kind when their material has instancing on, else one draw each), figures posed from their
// animators, a directional-light shadow map when the quality settings and the light ask for one, fog, the
// sky, particles and world-space text.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/figure_pose.h"
#include "desktop/gl.h"
#include "desktop/gl_program.h"
#include "desktop/gpu_resources.h"
#include "desktop/stream_buffer.h"
#include "desktop/text_rasterizer.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace bravada::desktop {

struct SceneStats {
    int instances = 0;  // drawn after culling
    int culled = 0;
    int batches = 0;
    int figures = 0;
    int impostors = 0;  // figure parts drawn as flat impostors (figures seen small)
    int particles = 0;
    int shadowCasters = 0;  // instances drawn into the shadow map (figures not counted)
    bool shadows = false;
};

class SceneRenderer {
  public:
    SceneRenderer(GpuResources& resources, TextRasterizer& text);
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    ~SceneRenderer();

    bool init(std::string* error);
    void release();

    // Called inside each camera's pass, after the world, to draw that camera's world-space canvases.
    using WorldOverlay =
        std::function<void(const platform::Camera& camera, const platform::Matrix4x4& viewProj)>;
    // Clears the screen and draws every live camera's view, in depth order.
    void draw(int width, int height, const WorldOverlay& overlay);
    const SceneStats& stats() const { return stats_; }
    // The framebuffer the views are drawn into (0: the window's); the shadow pass returns to it.
    void setTarget(GLuint framebuffer) { target_ = framebuffer; }

  private:
    struct Instance {
        platform::Matrix4x4 model;
        platform::Vector4 color;
        platform::Vector4 params;  // y: receives shadows
    };
    struct DrawRef {
        std::uint64_t key;
        float depth;
        std::uint32_t index;
    };
    struct Batch {
        std::uint64_t key;
        std::uint32_t first, count;
    };
    struct BillboardVertex {
        platform::Vector3 pos;
        platform::Vector2 uv;
        platform::Vector4 color;
    };
    struct BillboardDraw {
        GLuint texture;
        int texMode;
        std::uint32_t firstQuad, quads;
    };
    // Opaque figures are built on the CPU into a few big meshes each frame: a software renderer pays
    // per instance, and a crowd is thousands of small parts.
    struct FigureVertex {
        platform::Vector3 pos;
        platform::Vector3 normal;
        std::uint8_t color[4];
    };
    struct FigureBatch {
        std::vector<FigureVertex> vertices;
        std::vector<std::uint32_t> indices;
        GLint baseVertex = 0;
        std::size_t firstIndex = 0;
    };
    struct ImpostorVertex {
        platform::Vector3 pos;
        platform::Vector4 capsule;  // across, along (in radii), length in radii
        platform::Vector3 axis, side;
        std::uint8_t color[4];
    };
    struct Frustum {
        platform::Vector4 planes[6];
        bool sphereVisible(const platform::Vector3& c, float r) const;
    };
    // What every lit draw of a camera pass shares.
    struct PassState {
        unsigned features = 0;  // shadows, three-colour ambient, fog mode, extra lights
        platform::Vector3 mainDir{0.f, -1.f, 0.f}, mainColor{0.f};
        platform::Vector4 lightPos[3], lightDir[3], lightColor[3];
        int extraLights = 0;
        platform::Color ambientSky, ambientEquator, ambientGround;
        platform::Matrix4x4 shadowMatrix{1.f};
        const platform::Light* shadowLight = nullptr;  // the light whose shadow map this pass draws, if any
        platform::Vector3 shadowParams{0.f};
    };

    void drawCamera(const platform::Camera& cam, int width, int height, const WorldOverlay& overlay);
    void collect(const platform::Camera& cam);
    void addMesh(const platform::MeshRenderer& r);
    void addFigure(const platform::SkinnedMeshRenderer& r);
    // A figure whose animator has let go of flying bodies (a rag doll) is drawn from the bodies.
    bool addRagdoll(const platform::SkinnedMeshRenderer& r, const platform::Animator* anim);
    struct FigurePlace {
        platform::Matrix4x4 fit{1.f};  // figure space (one unit high, feet at 0) to the world
        float scale = 1.f;             // figure units to world units
        platform::Vector3 center{0.f};
    };
    // Where the figure stands; false when the camera cannot see it.
    bool placeFigure(const platform::SkinnedMeshRenderer& r, FigurePlace& out);
    // `anim`: the figure's animator (the first one up from it), looked up once by the caller.
    void poseFigure(const platform::SkinnedMeshRenderer& r, const platform::Animator* anim,
                    FigureSkeleton& out);
    // Things hanging on a figure's part (see SkinnedMeshRenderer) move with the posed figure.
    bool attachMotion(const platform::MeshRenderer& r, platform::Matrix4x4& motion);
    void addSegment(FigureBatch& batch, const Geometry& shape, const platform::Vector3& a,
                    const platform::Vector3& b, float radius, const platform::Color& color);
    void addImpostor(std::vector<ImpostorVertex>& out, const platform::Vector3& a, const platform::Vector3& b,
                     float radius, const platform::Vector3& toViewer, bool towardsPoint,
                     const platform::Color& color);
    void uploadFigures();
    void drawFigures(bool shadowPass);
    // `center` and `radius`: a sphere around the instance (for sorting and the shadow pass's culling).
    void addInstance(int meshId, int subMesh, const platform::Material* mat, const platform::Matrix4x4& model,
                     const platform::Color& color, bool castShadows, bool receiveShadows,
                     const platform::Vector3& center, float radius, bool instanced = true);
    int textureSlot(GLuint tex);
    void buildBatches(std::vector<DrawRef>& refs, std::vector<Batch>& out, bool backToFront);
    void drawBatches(const Batch* begin, const Batch* end, bool shadowPass);
    void bindInstances(const GpuMesh& mesh, std::uint32_t first);
    GlProgram* sceneProgram(std::uint64_t batchKey, unsigned extraVariant = 0);
    void drawImpostors(bool shadowPass);
    void preparePass(const platform::Camera& cam);
    bool renderShadowMap(const platform::Camera& cam);
    // The shadow map's view: the light's axes, the box (light units) around the part of the camera's
    // view within the shadow distance, depth d along the light from d0 (casters) to d1.
    struct LightBox {
        platform::Matrix4x4 view{1.f};
        float x0 = 0.f, x1 = 1.f, y0 = 0.f, y1 = 1.f, d0 = 0.f, d1 = 1.f;
        bool reaches(const platform::Vector3& center, float radius) const;
    };
    LightBox fitLightBox(const platform::Camera& cam, const platform::Light& light, int size) const;
    const platform::Light* shadowCaster(const platform::Camera& cam) const;
    void setFogUniforms(const GlProgram& p);
    void drawSky();
    void collectParticles(const platform::Camera& cam);
    void collectTextMeshes(const platform::Camera& cam);
    void drawBillboards();
    void addQuad(const platform::Vector3 (&corners)[4], const platform::Vector4& color, GLuint texture,
                 int texMode);

    GpuResources& res_;
    TextRasterizer& text_;
    ProgramVariants scene_, shadow_, billboard_;
    GlProgram sky_;
    StreamBuffer instanceStream_, billboardStream_, figureVertexStream_, figureIndexStream_;
    GLuint billboardVao_ = 0, emptyVao_ = 0, figureVao_ = 0;
    std::array<FigureBatch, 4> figureBatches_;  // by lit (1), receives shadows (2)
    // Small figures' parts: facing the camera (lit, unlit), and facing the light for the shadow map.
    std::array<std::vector<ImpostorVertex>, 2> impostors_;
    std::vector<ImpostorVertex> shadowImpostors_, impostorUpload_;
    std::array<GLint, 3> impostorBase_{};
    GLuint impostorVao_ = 0;
    StreamBuffer impostorStream_;
    std::vector<FigureVertex> figureVertices_;
    std::vector<std::uint32_t> figureIndices_;
    GLuint instanceVbo_ = 0;  // this pass's instances
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    GLuint target_ = 0;
    int shadowSize_ = 0;

    // Per camera, reused from frame to frame.
    std::vector<Instance> instances_, ordered_;
    std::vector<platform::Vector4> bounds_;  // per instance: the centre and radius of a sphere around it
    // The shadow map's casters: the opaque instances within the light's box, in batch order.
    std::vector<DrawRef> shadowRefs_;
    std::vector<Batch> shadowBatches_;
    std::vector<Instance> shadowOrdered_;
    StreamBuffer shadowStream_;
    std::vector<DrawRef> opaque_, transparent_;
    std::vector<Batch> opaqueBatches_, transparentBatches_;
    std::vector<GLuint> textures_;  // slot -> GL texture (slot 0: none)
    std::vector<BillboardVertex> billboards_;
    std::vector<BillboardDraw> billboardDraws_;
    struct ParticleRef {
        int order;
        float depth;
        const platform::ParticleSystem* system;
    };
    std::vector<ParticleRef> particleOrder_;
    FigureSkeleton skeleton_{};
    std::vector<platform::Rigidbody*> ragdollBodies_;
    struct PosedFigure {
        const platform::SkinnedMeshRenderer* body;
        platform::Matrix4x4 fit;
        FigureSkeleton posed;
    };
    std::vector<PosedFigure> posedFigures_;  // this frame's, for what hangs on them
    PassState pass_;
    std::uint64_t passId_ = 0;

    // World-space text, drawn into a texture when it changes.
    struct TextEntry {
        std::string text;
        int fontSize = 0;
        platform::FontStyle style{};
        platform::TextAlignment alignment{};
        float lineSpacing = 0.f;
        GLuint texture = 0;
        int width = 0, height = 0, lineHeight = 1;
        std::int64_t lastUsed = 0;
    };
    std::unordered_map<std::uint64_t, TextEntry> texts_;
    TextBlock block_;

    Frustum frustum_{};
    platform::Matrix4x4 view_{1.f}, viewProj_{1.f};
    platform::Vector3 cameraPos_{0.f};
    bool cameraOrtho_ = false;
    platform::Vector3 cameraBack_{0.f, 0.f, -1.f};  // towards the camera, for orthographic views
    float focalPixels_ = 1000.f;  // pixels per unit at distance 1, for choosing figure detail
    bool viewMirrored_ = false;
    std::int64_t frame_ = 0;
    SceneStats stats_;
};

}  // namespace bravada::desktop
