#pragma once
// Render data: what the game sets and a front end draws. Nothing here draws; the engine lists the
// live render components for the front end and simulates particles so a front end only reads them.
//
// render.h: what a script may ask
//   Screen::width(), height()       the drawable area in pixels (the window's, or as a test sets it)
//   MeshFilter, MeshRenderer        a mesh (Mesh::Primitive(kind) or a loaded one) drawn with materials
//   renderer->material()            this renderer's own copy (made on first use); sharedMaterial the asset
//   Camera::main()                  the enabled camera tagged "MainCamera", or null
//   Light, RenderSettings           the scene's lights, ambient colour and fog
//   ParticleSystem: Play, Stop, Pause, Clear, Emit(n), Simulate(s)   the effect and, by default, those
//                                   below it; particles advance once a frame after the animators
//   TextMesh                        a label in the world (text, size, colour, anchor)
// Changes show in the next drawn frame; nothing a script sets here is drawn before the frame ends.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"

namespace platform {

class Renderer;
class MeshRenderer;
class SkinnedMeshRenderer;
class ParticleSystem;
class ParticleSystemRenderer;
class Camera;
class Light;
class TextMesh;

// ---- the screen --------------------------------------------------------------------------------
// Size of the drawable area in pixels (default 720 x 1280, a portrait phone). Front ends set it
// from the window (engine/setup.h); tests set it to try other shapes.
class Screen {
  public:
    static int width();
    static int height();
    static float dpi();  // default 320
};

// What the device's graphics can do (the desktop front end reports its GL context).
class Graphics {
  public:
    static bool supportsInstancing();  // default true
    // False while nothing draws the frames (the headless runner): work that only changes how the
    // scene is drawn may be skipped. Default true.
    static bool framesDrawn();
};

// ---- textures ------------------------------------------------------------------------------------
enum class TextureWrapMode { Repeat, Clamp };
enum class FilterMode { Point, Bilinear, Trilinear };

// A texture made at run time (gradients, generated icons). Pixels are row-major from the bottom row
// up: pixel (x, y) is pixels[y * width + x]. A front end uploads it again whenever version() changes.
class Texture2D {
  public:
    Texture2D() = default;
    Texture2D(int width, int height);  // opaque white; sizes below 1 become 1

    std::string name;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    FilterMode filterMode = FilterMode::Bilinear;

    int width() const { return width_; }
    int height() const { return height_; }
    // Out-of-range coordinates are ignored on writes; reads clamp or repeat by wrapMode.
    void SetPixel(int x, int y, const Color& c);
    Color GetPixel(int x, int y) const;
    void SetPixels(const std::vector<Color>& colors);  // must hold width * height colours
    const std::vector<Color>& GetPixels() const { return pixels_; }
    void Resize(int width, int height);
    // Marks the pixels as changed: the front end uploads them before the next draw.
    void Apply() { ++version_; }
    std::uint64_t version() const { return version_; }

  private:
    int width_ = 1, height_ = 1;
    std::vector<Color> pixels_{Color::white()};
    std::uint64_t version_ = 1;
};

// ---- materials ---------------------------------------------------------------------------------
// How a front end shades a material.
enum class ShaderKind {
    Standard,     // lit by the lights and the ambient colour, fogged
    Unlit,        // flat colour (times the texture), fogged
    Transparent,  // lit, blended by the colour's alpha
    Particle,     // unlit, additive-free alpha blend, for particles and halos
    Skybox        // a sky: `color` at the top, `secondaryColor` at the horizon and below
};

// A material asset. Content: "Materials/Red" -> content/Materials/Red.json:
//   {"name": "Red", "shader": "Standard", "color": [1, 0, 0], "secondaryColor": "#ffffff",
//    "texture": "stripes", "enableInstancing": false, "renderQueue": 2000}
// Every field is optional; the name defaults to the file name.
class Material {
  public:
    Material() = default;
    explicit Material(std::string n) : name(std::move(n)) {}

    std::string name;
    ShaderKind shader = ShaderKind::Standard;
    Color color = Color::white();
    Color secondaryColor = Color::white();
    // A texture by name that the front end supplies (procedural artwork), or empty.
    std::string texture;
    // A texture made at run time; drawn instead of the named one when set.
    std::shared_ptr<Texture2D> mainTexture;
    bool enableInstancing = false;
    int renderQueue = -1;  // -1: the shader's default order

    // An independent copy (what a renderer's per-renderer material is made from).
    std::shared_ptr<Material> clone() const;
};

// ---- meshes ------------------------------------------------------------------------------------
enum class IndexFormat { UInt16, UInt32 };
enum class PrimitiveType { None, Cube, Sphere, Capsule, Cylinder, Plane, Quad };

class Mesh;
// One piece of a combine: a sub-mesh of a mesh under a transform matrix.
struct CombineInstance {
    std::shared_ptr<Mesh> mesh;
    int subMeshIndex = 0;
    Matrix4x4 transform{1.f};
};

struct Bounds {
    Vector3 center{0.f};
    Vector3 extents{0.f};
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.f; }
};

// Triangle meshes with sub-meshes (one material each). Content: "Meshes/Rock" ->
// content/Meshes/Rock.json: {"vertices": [[x,y,z], ...], "normals": [...], "uv": [[u,v], ...],
// "colors": [[r,g,b,a], ...], "subMeshes": [[0,1,2, ...], ...], "indexFormat": "UInt32"}.
// A front end uploads it again whenever version() changes.
class Mesh {
  public:
    Mesh() = default;
    std::string name;

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<Color>& colors() const { return colors_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    // Normals, uvs and colours are either empty or hold one entry per vertex; a mismatched set is refused.
    // Vertices beyond 65535 in a 16-bit mesh are refused too (switch to UInt32 first).
    bool setVertices(std::vector<Vector3> v);
    bool setNormals(std::vector<Vector3> n);
    bool setUV(std::vector<Vector2> uv);
    bool setColors(std::vector<Color> c);

    // 16-bit meshes hold at most 65535 vertices; changing to 16-bit with more vertices is refused.
    IndexFormat indexFormat() const { return indexFormat_; }
    bool setIndexFormat(IndexFormat f);

    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void setSubMeshCount(int n);  // new sub-meshes are empty; extra ones are dropped
    // Triangle lists (three indices per triangle). An index outside the vertices or a length not a
    // multiple of three is refused (logged) and the sub-mesh stays as it was.
    bool SetTriangles(std::vector<std::uint32_t> indices, int subMesh);
    const std::vector<std::uint32_t>& GetTriangles(int subMesh) const;
    int triangleIndexCount() const;

    void Clear();  // no vertices, no sub-meshes, format kept
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }

    // Merges pieces into this mesh (replacing its contents). Each piece contributes the vertices its
    // sub-mesh uses, transformed by its matrix when useMatrices (normals by the inverse transpose).
    // mergeSubMeshes: all pieces into one sub-mesh; otherwise one sub-mesh per piece, in order.
    // Pieces with no mesh or an out-of-range sub-mesh are skipped with a warning. A 16-bit mesh that
    // would exceed 65535 vertices switches itself to 32-bit indices (with a warning) rather than
    // wrapping indices around.
    void CombineMeshes(const std::vector<CombineInstance>& pieces, bool mergeSubMeshes = true,
                       bool useMatrices = true);

    // The built-in shape of that kind (unit size, centred; the plane is 10 x 10 facing up, the quad
    // 1 x 1 facing -z), shared and built once; null for None.
    static std::shared_ptr<Mesh> Primitive(PrimitiveType kind);
    PrimitiveType primitive() const { return primitive_; }  // None for meshes not built in

    std::uint64_t version() const { return version_; }

  private:
    void changed() { ++version_; }
    std::vector<Vector3> vertices_, normals_;
    std::vector<Vector2> uv_;
    std::vector<Color> colors_;
    std::vector<std::vector<std::uint32_t>> subMeshes_;
    IndexFormat indexFormat_ = IndexFormat::UInt16;
    Bounds bounds_;
    PrimitiveType primitive_ = PrimitiveType::None;
    std::uint64_t version_ = 1;
};

// ---- mesh holder and renderers ---------------------------------------------------------------------
// Holds the mesh that the renderer on the same object draws. Content fields: "mesh" (a mesh
// resource path) or "primitive" ("Cube", "Sphere", ...).
class MeshFilter : public Component {
  public:
    std::shared_ptr<Mesh> mesh;
    PrimitiveType primitive = PrimitiveType::None;
    // The mesh, or the built-in primitive when no mesh is set; may be null.
    std::shared_ptr<Mesh> sharedMesh() const;
    void setSharedMesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }
};

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

// Base of everything that draws with materials. `enabled` (Component) hides it.
// Content fields: "materials" (list of material paths), "sortingOrder", "castShadows", "receiveShadows".
class Renderer : public Component {
  public:
    // The materials as shared with every renderer that uses the same asset; slot k draws sub-mesh k.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    int sortingOrder = 0;  // among transparent things: higher draws later

    std::shared_ptr<Material> sharedMaterial() const;     // slot 0, or null
    void setSharedMaterial(std::shared_ptr<Material> m);  // slot 0 (a list of one when empty)
    // This renderer's own copy of slot 0: the first call copies the shared material, so changing it
    // changes this renderer only; later calls return the same copy. A renderer without materials gets
    // a fresh white one. Copies made by Instantiate make their own copy on their first call.
    std::shared_ptr<Material> material();
    // Same as setSharedMaterial: the renderer uses `m` itself (edits to it show everywhere it is used).
    void setMaterial(std::shared_ptr<Material> m) { setSharedMaterial(std::move(m)); }
    // Own copies of every slot, made as material() does.
    std::vector<std::shared_ptr<Material>> materials();
    void setMaterials(std::vector<std::shared_ptr<Material>> list) { sharedMaterials = std::move(list); }

    // Active in the hierarchy and enabled: the front end draws it.
    bool isVisible() const;

  private:
    std::shared_ptr<Material> ownSlot(std::size_t i);
    std::vector<std::shared_ptr<Material>>
        instances_;  // copies this renderer made (not copied by Instantiate)
};

// Draws the mesh of the MeshFilter on its object, or its own primitive when there is none.
// Extra content field: "primitive".
class MeshRenderer : public Renderer {
  public:
    PrimitiveType primitive = PrimitiveType::None;
    // What to draw: the filter's mesh, else the primitive; null draws nothing.
    virtual std::shared_ptr<Mesh> mesh() const;
};

// Figures' bodies. Drawn like a mesh renderer with its own mesh (the figure's pose comes from the
// animator on the object or a parent: current state and normalised time per layer).
// Extra content field: "mesh" (a mesh path); falls back to "primitive" like MeshRenderer.
// Figures are posed stick figures; `build` is the body the front end gives them. Things under
// children named "Head", "HandL", "HandR", "FootL" or "FootR" of a figure's object go where the
// posed figure has that part. Extra content field: "build".
enum class FigureBuild { Standard, Stocky, Slender };
class SkinnedMeshRenderer : public MeshRenderer {
  public:
    std::shared_ptr<Mesh> sharedMesh;
    FigureBuild build = FigureBuild::Standard;
    std::shared_ptr<Mesh> mesh() const override;
};

// ---- camera and lights ----------------------------------------------------------------------------
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// Content fields: "fieldOfView", "nearClipPlane", "farClipPlane", "clearFlags", "backgroundColor",
// "depth", "orthographic", "orthographicSize", "cullingMask". The main camera is the first live
// camera whose object is tagged "MainCamera".
class Camera : public Component {
  public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.f};
    float depth = 0.f;  // cameras draw in increasing depth
    bool orthographic = false;
    float orthographicSize = 5.f;
    int cullingMask = -1;  // bit per layer

    static Camera* main();
    // Width / height of the screen (the camera covers the whole screen).
    float aspect() const;
    Matrix4x4 worldToCameraMatrix() const;  // view matrix (camera looks down its -z in view space)
    Matrix4x4 projectionMatrix() const;
    // Screen pixels (origin bottom-left) and distance in front of the camera in z.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;   // z = distance in front of the camera
    Vector3 WorldToViewportPoint(const Vector3& world) const;  // 0..1 across the screen
};

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

// Content fields: "lightType", "color", "intensity", "shadows", "shadowStrength", "shadowBias",
// "shadowNormalBias", "shadowNearPlane", "range", "spotAngle". Directional lights shine along their
// transform's forward (+z).
class Light : public Component {
  public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.f;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.f;
    float shadowBias = 0.05f;
    float shadowNormalBias = 0.4f;
    float shadowNearPlane = 0.2f;
    float range = 10.f;
    float spotAngle = 30.f;
};

// ---- scene-wide settings ----------------------------------------------------------------------------
enum class AmbientMode { Skybox, Trilight, Flat, Custom };
enum class FogMode { Linear, Exponential, ExponentialSquared };

// The environment of the scene being shown. A scene sets its own with a RenderEnvironment component.
struct RenderSettings {
    static inline Color ambientLight{0.212f, 0.227f, 0.259f, 1.f};  // the flat ambient colour
    static inline AmbientMode ambientMode = AmbientMode::Skybox;
    static inline Color ambientSkyColor{0.212f, 0.227f, 0.259f, 1.f};
    static inline Color ambientEquatorColor{0.114f, 0.125f, 0.133f, 1.f};
    static inline Color ambientGroundColor{0.047f, 0.043f, 0.035f, 1.f};
    static inline float ambientIntensity = 1.f;
    static inline bool fog = false;
    static inline Color fogColor{0.5f, 0.5f, 0.5f, 1.f};
    static inline FogMode fogMode = FogMode::ExponentialSquared;
    static inline float fogDensity = 0.01f;
    static inline float fogStartDistance = 0.f;
    static inline float fogEndDistance = 300.f;
    static inline std::shared_ptr<Material> skybox;  // null: the camera's clear colour
};

// Applies its values to RenderSettings when it becomes live, so each scene brings its own sky and
// fog. Content fields as in RenderSettings ("ambientLight", "ambientMode", "fog", "fogColor",
// "fogMode", "fogDensity", "fogStartDistance", "fogEndDistance", "skybox", ...).
class RenderEnvironment : public Component {
  public:
    Color ambientLight = RenderSettings::ambientLight;
    AmbientMode ambientMode = AmbientMode::Flat;
    Color ambientSkyColor = RenderSettings::ambientSkyColor;
    Color ambientEquatorColor = RenderSettings::ambientEquatorColor;
    Color ambientGroundColor = RenderSettings::ambientGroundColor;
    float ambientIntensity = 1.f;
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.f};
    FogMode fogMode = FogMode::ExponentialSquared;
    float fogDensity = 0.01f;
    float fogStartDistance = 0.f;
    float fogEndDistance = 300.f;
    std::shared_ptr<Material> skybox;
    void Apply() const;

  protected:
    void onLiveChanged(bool live) override;
};

enum class AnisotropicFiltering { Disable, Enable, ForceEnable };
enum class ShadowQuality { Disable, HardOnly, All };
enum class ShadowResolution { Low, Medium, High, VeryHigh };
enum class ShadowmaskMode { Shadowmask, DistanceShadowmask };
enum class ShadowProjection { CloseFit, StableFit };
enum class SkinWeights { None, OneBone, TwoBones, FourBones, Unlimited };

// Stored as set; the front end honours what it can (anti-aliasing, shadows, vsync, pixel lights).
struct QualitySettings {
    static inline int vSyncCount = 1;
    static inline int antiAliasing = 0;  // 0, 2, 4 or 8 samples
    static inline int pixelLightCount = 4;
    static inline int masterTextureLimit = 0;  // 0 full resolution, 1 half, ...
    static inline AnisotropicFiltering anisotropicFiltering = AnisotropicFiltering::Enable;
    static inline bool softParticles = false;
    static inline bool realtimeReflectionProbes = false;
    static inline bool billboardsFaceCameraPosition = false;
    static inline float resolutionScalingFixedDPIFactor = 1.f;
    static inline bool streamingMipmapsActive = false;
    static inline ShadowQuality shadows = ShadowQuality::All;
    static inline ShadowResolution shadowResolution = ShadowResolution::Medium;
    static inline ShadowmaskMode shadowmaskMode = ShadowmaskMode::Shadowmask;
    static inline ShadowProjection shadowProjection = ShadowProjection::StableFit;
    static inline float shadowDistance = 150.f;
    static inline float shadowNearPlaneOffset = 3.f;
    static inline int shadowCascades = 4;
    static inline SkinWeights skinWeights = SkinWeights::FourBones;
    static inline float lodBias = 1.f;
    static inline int maximumLODLevel = 0;
    static inline int particleRaycastBudget = 256;
    static inline int asyncUploadTimeSlice = 2;   // milliseconds
    static inline int asyncUploadBufferSize = 4;  // megabytes
    static inline bool asyncUploadPersistentBuffer = true;
};

// ---- particles -------------------------------------------------------------------------------------
enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemShapeType { Sphere, Hemisphere, Cone, Box, Circle, Point };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

// A burst: `count` particles at `time` seconds into each cycle of the effect, repeated `cycles`
// times `repeatInterval` apart. Content: {"time": 0, "count": 30, "cycles": 1, "repeatInterval": 0.01}.
struct ParticleBurst {
    float time = 0.f;
    int count = 30;
    int cycles = 1;
    float repeatInterval = 0.01f;
    static std::vector<FieldInfo<ParticleBurst>> bravadaFields();
};

// One live particle, in the system's simulation space (see ParticleSystem::simulationToWorld()).
struct Particle {
    Vector3 position{0.f};
    Vector3 velocity{0.f};
    Color color = Color::white();  // start colour, faded by colour-over-life
    float size = 1.f;              // current size (start size times size-over-life)
    float startSize = 1.f;
    float rotation = 0.f;   // degrees about the view axis
    float lifetime = 1.f;   // total
    float remaining = 1.f;  // seconds left
    Color startColor = Color::white();
};

// A particle effect the engine simulates and a front end draws as coloured, camera-facing quads
// (with the material of the ParticleSystemRenderer on the same object, if any).
// Content fields: "duration", "looping", "playOnAwake", "startDelay", "startLifetime",
// "startLifetimeMax", "startSpeed", "startSpeedMax", "startSize", "startSizeMax", "startRotation",
// "startColor", "startColor2", "randomColor", "endColor", "fadeOut", "endSize", "gravityModifier",
// "maxParticles", "simulationSpace", "useUnscaledTime", "rateOverTime", "bursts", "shape", "radius",
// "angle", "boxSize", "randomSeed".
class ParticleSystem : public Component {
  public:
    // Main module.
    float duration = 5.f;
    bool looping = true;
    bool playOnAwake = true;
    float startDelay = 0.f;
    float startLifetime = 5.f;
    float startLifetimeMax = -1.f;  // < 0: constant startLifetime; else random in [startLifetime, max]
    float startSpeed = 5.f;
    float startSpeedMax = -1.f;
    float startSize = 1.f;
    float startSizeMax = -1.f;
    float startRotation = 0.f;  // degrees; randomised in [-startRotation, startRotation]
    Color startColor = Color::white();
    Color startColor2 = Color::white();
    bool randomColor = false;  // pick uniformly between startColor and startColor2
    // Colour over lifetime: multiplies towards endColor (alpha included) when fadeOut.
    bool fadeOut = false;
    Color endColor{1.f, 1.f, 1.f, 0.f};
    float endSize = 1.f;  // size multiplier at the end of life (1: constant)
    float gravityModifier = 0.f;
    int maxParticles = 1000;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    bool useUnscaledTime = false;
    // Emission module.
    float rateOverTime = 10.f;
    std::vector<ParticleBurst> bursts;
    // Shape module (emission direction and start position around the system's origin).
    ParticleSystemShapeType shape = ParticleSystemShapeType::Cone;
    float radius = 1.f;
    float angle = 25.f;  // cone half-angle, degrees
    Vector3 boxSize{1.f};
    std::uint32_t randomSeed = 0;  // 0: a seed from the creation order

    // Starts (or restarts after Stop) the effect and, by default, every particle system below it.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);  // removes every live particle
    void Emit(int count);                  // emits now, playing or not
    void Simulate(float seconds, bool withChildren = true, bool restart = true);

    // Playing: emitting, or stopped but with particles still alive.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return time_; }  // seconds into the current cycle
    const std::vector<Particle>& particles() const { return particles_; }
    // Maps particle positions to world space (identity for world-space simulation).
    Matrix4x4 simulationToWorld() const;
    // The renderer on the same object (one is added when missing, as every effect draws with one).
    ParticleSystemRenderer* renderer();

  protected:
    void onLiveChanged(bool live) override;

  private:
    friend class RenderSystem;
    // One simulation step (once per frame for every live system).
    void advance(float scaledDt, float unscaledDt);
    void emitOne();
    float random01();
    void startPlaying();
    std::vector<Particle> particles_;
    float time_ = 0.f;  // within the current cycle, after the start delay
    float delayLeft_ = 0.f;
    float emitAccumulator_ = 0.f;
    std::vector<int> burstFired_;  // cycles fired per burst, this loop
    bool playing_ = false, emitting_ = false, paused_ = false;
    bool awoken_ = false;
    std::uint32_t rng_ = 0;
};

// How a particle system's particles are drawn: material, sorting order.
enum class ParticleSystemRenderMode { Billboard, Stretch, HorizontalBillboard, VerticalBillboard, Mesh };
class ParticleSystemRenderer : public Renderer {
  public:
    ParticleSystemRenderMode renderMode = ParticleSystemRenderMode::Billboard;
    PrimitiveType meshKind = PrimitiveType::None;  // for Mesh mode
};

// ---- world-space text --------------------------------------------------------------------------------
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class TextAlignment { Left, Center, Right };
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// A label floating in the world (gate signs, the meter's multipliers), drawn in the object's local
// x/y plane, readable from -z (facing a camera that looks along +z). Line height in local units =
// characterSize * fontSize / 10; `anchor` says which point of the text block sits at the origin.
// Content fields: "text", "fontSize", "characterSize", "color", "anchor", "alignment", "fontStyle",
// "lineSpacing", "font".
class TextMesh : public Component {
  public:
    std::string text;
    int fontSize = 10;
    float characterSize = 1.f;
    Color color = Color::white();
    TextAnchor anchor = TextAnchor::MiddleCenter;
    TextAlignment alignment = TextAlignment::Center;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.f;
    std::string font;  // a font name the front end knows; empty: its default

    bool isVisible() const;
};

}  // namespace platform
