#pragma once
// GPU copies of meshes and textures: the built-in shapes made once, the engine's meshes and
// run-time textures uploaded on first use and again whenever their version changes. Entries whose
// asset is gone are dropped by collect().
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "desktop/gl.h"
#include "desktop/primitive_geometry.h"
#include "platform/render.h"

namespace bravada::desktop {

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    struct Range {
        GLsizei first = 0, count = 0;  // in indices
    };
    std::vector<Range> subMeshes;
    bool hasColors = false;
    // Every vertex normal is its triangle's own: light from a direction is the same all over a face.
    bool flat = false;
    platform::Vector3 boundsMin{0.f}, boundsMax{0.f};
    platform::Vector3 center() const { return (boundsMin + boundsMax) * 0.5f; }
    float radius() const { return glm::length(boundsMax - boundsMin) * 0.5f; }
};

class GpuResources {
  public:
    // Mesh ids: the built-in shapes first, then the figure segment, then uploaded meshes.
    static constexpr int kSegment = 7;       // capsule between two points (figure parts)
    static constexpr int kCoarseOffset = 8;  // coarse built-in shapes: kCoarseOffset + kind
    static constexpr int kSegmentCoarse = kCoarseOffset + kSegment;  // for figures seen small
    static bool isSegment(int id) { return id == kSegment || id == kSegmentCoarse; }
    static constexpr int kFirstUploaded = 16;

    GpuResources() = default;
    GpuResources(const GpuResources&) = delete;
    GpuResources& operator=(const GpuResources&) = delete;
    ~GpuResources();

    void init();
    void release();

    const GpuMesh& mesh(int id) const { return meshes_[static_cast<std::size_t>(id)]; }
    // The capsule's geometry on the CPU (figures are built from it each frame): a unit sphere split
    // in two, uv.y saying which end a vertex belongs to.
    const Geometry& segmentTemplate(bool fine) const { return fine ? segmentFine_ : segmentCoarse_; }
    // The id to draw an engine mesh with (a built-in shape for primitives); -1 for an empty mesh.
    int meshId(const std::shared_ptr<platform::Mesh>& m);
    static int primitiveId(platform::PrimitiveType kind, bool coarse) {
        return (coarse ? kCoarseOffset : 0) + static_cast<int>(kind);
    }

    // The GL texture of a run-time texture (uploaded when new or changed).
    GLuint texture(const std::shared_ptr<platform::Texture2D>& t);
    // A texture from RGBA8 pixels, bottom row first; `mipmaps` for things drawn smaller than made.
    static GLuint makeTexture(int width, int height, const std::uint8_t* rgba, bool mipmaps, bool clamp);
    static GLuint makeAlphaTexture(int width, int height, const std::uint8_t* alpha, bool mipmaps);
    // The largest texture side the context takes (phones' WebGL often 4096).
    static int maxTextureSize();
    // True when the context draws on the CPU (Mesa's llvmpipe or softpipe, SwiftShader): every pixel
    // and every vertex costs the processor, so costly extras (multisampling, big shadow maps) stay off.
    bool softwareRenderer() const { return software_; }

    // Drops GPU copies of meshes and textures nobody holds any more.
    void collect();

    // The quads that one shared index pattern covers (see createQuadIndexBuffer).
    static constexpr std::uint32_t kQuadIndexQuads = 65536;
    // That pattern, made on first use, bound to the vertex array that is bound now. The canvas and the
    // billboards share it: one copy of its 1.5 MiB.
    GLuint quadIndices();

  private:
    void upload(GpuMesh& g, const Geometry& geo);
    void upload(GpuMesh& g, const platform::Mesh& m);
    struct MeshEntry {
        std::weak_ptr<platform::Mesh> mesh;
        std::uint64_t version = 0;
        int id = -1;
    };
    struct TextureEntry {
        std::weak_ptr<platform::Texture2D> texture;
        std::uint64_t version = 0;
        GLuint gl = 0;
    };
    std::vector<GpuMesh> meshes_;
    Geometry segmentFine_, segmentCoarse_;
    std::vector<int> freeIds_;
    std::unordered_map<const platform::Mesh*, MeshEntry> meshCache_;
    std::unordered_map<const platform::Texture2D*, TextureEntry> textureCache_;
    GLuint quadIndices_ = 0;
    std::vector<float> scratch_;
    std::vector<std::uint8_t> pixels_;
    bool ready_ = false;
    bool software_ = false;
};
// Whether every triangle's three vertex normals point the way the triangle faces (GpuMesh::flat).
bool flatFaces(const Geometry& g);
// Whether a GL_RENDERER string names a renderer that draws on the CPU.
bool isSoftwareRenderer(const char* rendererName);

void freeMesh(GpuMesh& g);

// An index buffer for `quads` quads of four vertices each (two triangles per quad), bound to the
// vertex array that is bound when it is made. The canvas and the billboards share this pattern.
GLuint createQuadIndexBuffer(std::uint32_t quads);

}  // namespace bravada::desktop
