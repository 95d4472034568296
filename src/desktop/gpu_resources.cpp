/*
 * Copies vertex and pixel data into GL objects and keeps them for reuse, so the calls need a
 * current GL context. init() fills the fixed mesh slots, and must run before meshId(), which hands
 * out slots after them. meshId() and texture() look an asset up by its address, use a weak pointer
 * to tell whether that address still belongs to the same asset, and upload again when the version
 * differs. collect() frees what has expired and puts mesh slots on a free list that meshId() draws
 * from. Both upload() overloads fill the shared scratch_ with one interleaved layout, which
 * attributes() describes to GL.
 */
#include "desktop/gpu_resources.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bravada::desktop {

using platform::PrimitiveType;
using platform::Vector3;

namespace {
constexpr int kFloats = 12;  // position 3, normal 3, uv 2, colour 4

// Records the layout in the bound vertex array for the buffer bound to GL_ARRAY_BUFFER, so both
// must be bound before the call. With 4-byte floats a vertex takes 48 bytes and its fields start
// at bytes 0, 12, 24 and 32; a change to the order in either upload() has to be matched here.
void attributes(bool colors) {
    const GLsizei stride = kFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    if (colors) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    } else {
        glDisableVertexAttribArray(3);  // the current value (white) is used instead
    }
}

// Makes 2 * around * rings + 2 vertices: 74 for (12, 3) and 12 for (5, 1). Both arguments must be
// at least 1, as the rings divide by them and the end fans read the first and last row.
Geometry segmentGeometry(int around, int rings) {
    // Two half spheres of radius 1, the lower one (uv.y 0) drawn at the segment's start and the upper
    // one (uv.y 1) at its end; the band between them stretches to the segment's length. Each pole
    // is one vertex: a software renderer shades every vertex, so none are spent on repeats.
    Geometry g;
    constexpr float kPi = 3.14159265358979f;
    const auto n = static_cast<std::uint32_t>(around);
    // Appends one ring at latitude t and returns the index of its first vertex. With radius 1 the
    // position serves as the normal too. No seam vertex is needed because uv.x is constant, so the
    // faces wrap round with % n instead.
    auto ring = [&](float t, float end) {
        const auto first = static_cast<std::uint32_t>(g.vertices.size());
        for (std::uint32_t s = 0; s < n; ++s) {
            float a = static_cast<float>(s) / static_cast<float>(n) * 2.f * kPi;
            Vector3 p(std::cos(t) * std::cos(a), std::sin(t), std::cos(t) * std::sin(a));
            g.vertices.push_back({p, p, {0.f, end}});
        }
        return first;
    };
    // The bottom pole has to be the first vertex: the lower fan refers to it as index 0.
    g.vertices.push_back({{0, -1, 0}, {0, -1, 0}, {0.f, 0.f}});
    std::vector<std::uint32_t> rows;
    // With 3 rings the lower half gets latitudes -60, -30 and 0 degrees and the upper half 0, 30
    // and 60. The equator is thus there twice, once for each end, and the faces between those two
    // rows form the band that stretches.
    for (int i = 1; i <= rings; ++i)
        rows.push_back(
            ring(-kPi * 0.5f + kPi * 0.5f * static_cast<float>(i) / static_cast<float>(rings), 0.f));
    for (int i = 0; i < rings; ++i)
        rows.push_back(ring(kPi * 0.5f * static_cast<float>(i) / static_cast<float>(rings), 1.f));
    const auto top = static_cast<std::uint32_t>(g.vertices.size());
    g.vertices.push_back({{0, 1, 0}, {0, 1, 0}, {0.f, 1.f}});
    // Round by +angle moves from +x towards +z; outward faces wind (lower, upper, next lower).
    for (std::uint32_t s = 0; s < n; ++s)
        g.indices.insert(g.indices.end(), {0u, rows.front() + s, rows.front() + (s + 1) % n});
    for (std::size_t r = 0; r + 1 < rows.size(); ++r)
        for (std::uint32_t s = 0; s < n; ++s) {
            // a and b are neighbours on the lower row, c and d the vertices above them; the modulo
            // joins the last column to the first.
            std::uint32_t a = rows[r] + s, b = rows[r] + (s + 1) % n, c = rows[r + 1] + s,
                          d = rows[r + 1] + (s + 1) % n;
            g.indices.insert(g.indices.end(), {a, c, b, b, c, d});
        }
    for (std::uint32_t s = 0; s < n; ++s)
        g.indices.insert(g.indices.end(), {rows.back() + s, top, rows.back() + (s + 1) % n});
    return g;
}

// Tests whether vertex normals match their triangles. Positions and normals come through callables
// because Geometry keeps them together in a vertex while an engine mesh has separate arrays. No
// triangles, an index out of range or a zero normal all give false.
template <class Position, class Normal>
bool facesFlat(std::size_t vertices, const Position& position, const Normal& normal,
               const std::vector<std::uint32_t>& indices) {
    if (indices.size() < 3) return false;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t t[3] = {indices[i], indices[i + 1], indices[i + 2]};
        if (t[0] >= vertices || t[1] >= vertices || t[2] >= vertices) return false;
        // The cross product is left unnormalised, and its length goes into the comparison below
        // instead. The factor 0.9999 is a cosine, so a normal may lean about 0.8 degrees from the
        // face before the mesh stops counting as flat.
        const Vector3 f = glm::cross(position(t[1]) - position(t[0]), position(t[2]) - position(t[0]));
        const float fl = glm::length(f);
        if (fl < 1e-12f) continue;  // a sliver covers no pixels
        for (std::uint32_t v : t) {
            const Vector3 n = normal(v);
            const float nl = glm::length(n);
            if (nl < 1e-12f || glm::dot(n, f) < 0.9999f * nl * fl) return false;
        }
    }
    return true;
}

void bounds(GpuMesh& g, const Vector3& lo, const Vector3& hi) {
    g.boundsMin = lo;
    g.boundsMax = hi;
}
}  // namespace

bool flatFaces(const Geometry& g) {
    return facesFlat(
        g.vertices.size(), [&](std::uint32_t i) { return g.vertices[i].position; },
        [&](std::uint32_t i) { return g.vertices[i].normal; }, g.indices);
}

// Resetting the struct zeroes the GL names, so a second call deletes nothing and a later upload()
// into the same slot sees vao 0 and generates new ones.
void freeMesh(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    g = GpuMesh{};
}

// After init() this makes GL calls, so the object has to be destroyed while its context is still
// current.
GpuResources::~GpuResources() {
    release();
}

// Looks for a known name anywhere in the string, with case mattering, since drivers add details
// around it. Null, which glGetString can return on an error, counts as not software.
bool isSoftwareRenderer(const char* name) {
    if (!name) return false;
    const std::string n(name);
    for (const char* cpu : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer", "swrast"})
        if (n.find(cpu) != std::string::npos) return true;
    return false;
}

// Repeated calls do nothing until release() clears ready_.
void GpuResources::init() {
    if (ready_) return;
    ready_ = true;
    software_ = isSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // The slots must exist before the uploads below index them, and they start empty, which the
    // Geometry overload of upload() relies on.
    meshes_.resize(kFirstUploaded);
    // Each kind goes in twice, fine at its own number and coarse kCoarseOffset slots later: kind 1
    // fills slots 1 and 9.
    for (int k = 1; k <= static_cast<int>(PrimitiveType::Quad); ++k) {
        auto kind = static_cast<PrimitiveType>(k);
        upload(meshes_[static_cast<std::size_t>(primitiveId(kind, false))], makePrimitive(kind, 0));
        upload(meshes_[static_cast<std::size_t>(primitiveId(kind, true))], makePrimitive(kind, 1));
    }
    // These stay in memory after the upload because segmentTemplate() hands them out. The fine one
    // has 144 triangles, the coarse one 20.
    segmentFine_ = segmentGeometry(12, 3);
    segmentCoarse_ = segmentGeometry(5, 1);
    upload(meshes_[kSegment], segmentFine_);
    upload(meshes_[kSegmentCoarse], segmentCoarse_);
}

// Makes every mesh id and texture name handed out so far invalid. Clearing the caches along with
// the GL objects lets a later init() start afresh instead of finding entries that point at deleted
// objects.
void GpuResources::release() {
    if (!ready_) return;
    for (auto& m : meshes_) freeMesh(m);
    meshes_.clear();
    freeIds_.clear();
    meshCache_.clear();
    for (auto& [k, t] : textureCache_)
        if (t.gl) glDeleteTextures(1, &t.gl);
    textureCache_.clear();
    if (quadIndices_) glDeleteBuffers(1, &quadIndices_);
    quadIndices_ = 0;
    ready_ = false;
}

// The element buffer binding is part of the vertex array's state, so the caller binds its own
// vertex array first. That is also why an existing buffer is bound again on each call: another
// vertex array has not recorded it yet.
GLuint GpuResources::quadIndices() {
    if (quadIndices_)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
    else
        quadIndices_ = createQuadIndexBuffer(kQuadIndexQuads);
    return quadIndices_;
}

// Always generates new GL names, so the slot must be empty; a filled one would lose track of its
// old objects.
void GpuResources::upload(GpuMesh& g, const Geometry& geo) {
    scratch_.clear();
    Vector3 lo(1e30f), hi(-1e30f);
    for (const auto& v : geo.vertices) {
        // White is written only to keep the shared vertex size; attributes(false) leaves the
        // colour array disabled.
        scratch_.insert(scratch_.end(), {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y,
                                         v.normal.z, v.uv.x, v.uv.y, 1.f, 1.f, 1.f, 1.f});
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(geo.indices.size() * sizeof(std::uint32_t)),
                 geo.indices.data(), GL_STATIC_DRAW);
    attributes(false);
    // Unbinding here keeps a later element buffer binding from replacing the one this vertex array
    // has just recorded.
    glBindVertexArray(0);
    g.subMeshes = {{0, static_cast<GLsizei>(geo.indices.size())}};
    g.hasColors = false;
    g.flat = flatFaces(geo);
    bounds(g, lo, hi);
}

// Fills an empty slot or refills a used one, keeping its GL names in the second case. Normals, uvs
// and colours count only if there is one for each vertex; otherwise the whole array is replaced by
// computed normals, zero uvs or white.
void GpuResources::upload(GpuMesh& g, const platform::Mesh& m) {
    const auto& v = m.vertices();
    const auto& n = m.normals();
    const auto& uv = m.uv();
    const auto& col = m.colors();
    // Meshes made without normals still get shaded: smooth normals from their triangles.
    std::vector<Vector3> made;
    if (n.size() != v.size()) {
        made.assign(v.size(), Vector3(0.f));
        for (int s = 0; s < m.subMeshCount(); ++s) {
            const auto& t = m.GetTriangles(s);
            for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
                // The length of the cross product is twice the triangle's area, so adding it
                // unnormalised lets larger triangles weigh more in a shared vertex's normal.
                Vector3 f = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
                made[t[i]] += f;
                made[t[i + 1]] += f;
                made[t[i + 2]] += f;
            }
        }
        for (auto& x : made) {
            float l = glm::length(x);
            // A vertex that no triangle uses, or whose faces cancel out, has no direction to
            // normalise and gets straight up instead of a division by zero.
            x = l > 1e-12f ? x / l : Vector3(0, 1, 0);
        }
    }
    const auto& normals = n.size() == v.size() ? n : made;
    const bool colors = col.size() == v.size();
    scratch_.clear();
    Vector3 lo(1e30f), hi(-1e30f);
    for (std::size_t i = 0; i < v.size(); ++i) {
        platform::Vector2 t = uv.size() == v.size() ? uv[i] : platform::Vector2(0.f);
        platform::Color c = colors ? col[i] : platform::Color::white();
        scratch_.insert(scratch_.end(), {v[i].x, v[i].y, v[i].z, normals[i].x, normals[i].y, normals[i].z,
                                         t.x, t.y, c.r, c.g, c.b, c.a});
        lo = glm::min(lo, v[i]);
        hi = glm::max(hi, v[i]);
    }
    std::vector<std::uint32_t> indices;
    g.subMeshes.clear();
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& t = m.GetTriangles(s);
        // Submeshes share one index buffer, each starting where the previous one ended: lists of 6
        // and 3 indices become the ranges {0, 6} and {6, 3}.
        g.subMeshes.push_back({static_cast<GLsizei>(indices.size()), static_cast<GLsizei>(t.size())});
        indices.insert(indices.end(), t.begin(), t.end());
    }
    // The names are made once per slot. On a refill, glBufferData below replaces the contents,
    // whatever their new size.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    attributes(colors);
    glBindVertexArray(0);
    g.hasColors = colors;
    g.flat = facesFlat(
        v.size(), [&](std::uint32_t i) { return v[i]; }, [&](std::uint32_t i) { return normals[i]; },
        indices);
    // With no vertices the bounds would keep their inverted starting values, and squaring those in
    // radius() would overflow a float.
    if (v.empty()) lo = hi = Vector3(0.f);
    bounds(g, lo, hi);
}

// Null gives -1 and a primitive goes straight to its fixed slot without entering the cache.
// Another mesh keeps its id for as long as it lives, since a changed version is uploaded into the
// same slot.
int GpuResources::meshId(const std::shared_ptr<platform::Mesh>& m) {
    if (!m) return -1;
    if (m->primitive() != PrimitiveType::None) return primitiveId(m->primitive(), false);
    auto it = meshCache_.find(m.get());
    // The address alone proves nothing, as the allocator may give a dead mesh's address to a new
    // one; the weak pointer then no longer locks to m.
    if (it != meshCache_.end() && it->second.mesh.lock() == m) {
        MeshEntry& e = it->second;
        if (e.version != m->version()) {
            upload(meshes_[static_cast<std::size_t>(e.id)], *m);
            e.version = m->version();
        }
        return e.id;
    }
    if (it != meshCache_.end()) {  // a new mesh where a released one lived
        // The old GL objects go first, then the id joins the free list, where the code below takes
        // it from the back at once for the new mesh.
        freeMesh(meshes_[static_cast<std::size_t>(it->second.id)]);
        freeIds_.push_back(it->second.id);
        meshCache_.erase(it);
    }
    int id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        // The first id made this way after init() is 16. Growing the vector can move its elements,
        // so a reference from mesh() must not be held across a call to meshId().
        id = static_cast<int>(meshes_.size());
        meshes_.emplace_back();
    }
    upload(meshes_[static_cast<std::size_t>(id)], *m);
    meshCache_[m.get()] = {m, m->version(), id};
    return id;
}

// Leaves the new texture bound, which texture() needs in order to change its filters afterwards.
// The caller owns the returned name.
GLuint GpuResources::makeTexture(int w, int h, const std::uint8_t* rgba, bool mipmaps, bool clamp) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return t;
}

// The driver is asked on the first call and the answer kept for the life of the process, so a
// context must be current by then. If the query yields nothing positive, 2048 is used.
int GpuResources::maxTextureSize() {
    static const int size = [] {
        GLint n = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &n);
        return n > 0 ? static_cast<int>(n) : 2048;
    }();
    return size;
}

// Stores one byte per pixel, which shaders read from the red channel, and always clamps at the
// edges.
GLuint GpuResources::makeAlphaTexture(int w, int h, const std::uint8_t* alpha, bool mipmaps) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are tightly packed, while GL by default expects each to start on a multiple of 4 bytes:
    // a row 5 pixels wide would be read as 8 bytes and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, alpha);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return t;
}

// Gives 0 for a null texture. The returned name belongs to the cache and can change when the
// texture's version does, so callers should ask again rather than keep it.
GLuint GpuResources::texture(const std::shared_ptr<platform::Texture2D>& t) {
    if (!t) return 0;
    auto it = textureCache_.find(t.get());
    // A different texture now lives at this address, so the old GL copy is deleted and the lookup
    // treated as a miss.
    if (it != textureCache_.end() && it->second.texture.lock() != t) {
        if (it->second.gl) glDeleteTextures(1, &it->second.gl);
        textureCache_.erase(it);
        it = textureCache_.end();
    }
    // Filter and wrap modes are read only during an upload, so while the version stays the same a
    // change to them has no effect here.
    if (it != textureCache_.end() && it->second.version == t->version()) return it->second.gl;
    const auto& px = t->GetPixels();
    const int w = t->width(), h = t->height();
    // A pixel count that does not match the size would make GL read past the buffer. Any earlier
    // entry stays as it was, and the next call tries again.
    if (px.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return 0;
    pixels_.resize(px.size() * 4);
    // Clamping comes first so that out-of-range colours do not wrap round in a byte; 0.5 becomes
    // 127.5 and rounds to 128.
    auto byte = [](float f) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f));
    };
    for (std::size_t i = 0; i < px.size(); ++i) {
        pixels_[i * 4 + 0] = byte(px[i].r);
        pixels_[i * 4 + 1] = byte(px[i].g);
        pixels_[i * 4 + 2] = byte(px[i].b);
        pixels_[i * 4 + 3] = byte(px[i].a);
    }
    const bool mip = t->filterMode == platform::FilterMode::Trilinear;
    const bool clamp = t->wrapMode == platform::TextureWrapMode::Clamp;
    GLuint gl = it != textureCache_.end() ? it->second.gl : 0;
    if (gl) glDeleteTextures(1, &gl);
    gl = makeTexture(w, h, pixels_.data(), mip, clamp);
    // makeTexture() has set linear filters and left the texture bound, so these calls replace them
    // on the right object.
    if (t->filterMode == platform::FilterMode::Point) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    textureCache_[t.get()] = {t, t->version(), gl};
    return gl;
}

// Mesh slots are emptied but stay in meshes_, because ids are positions in that vector and
// removing one would shift the rest. An id is therefore good only while its mesh is alive.
void GpuResources::collect() {
    for (auto it = meshCache_.begin(); it != meshCache_.end();) {
        if (it->second.mesh.expired()) {
            freeMesh(meshes_[static_cast<std::size_t>(it->second.id)]);
            freeIds_.push_back(it->second.id);
            it = meshCache_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textureCache_.begin(); it != textureCache_.end();) {
        if (it->second.texture.expired()) {
            if (it->second.gl) glDeleteTextures(1, &it->second.gl);
            it = textureCache_.erase(it);
        } else {
            ++it;
        }
    }
}

// Quad q uses vertices 4q to 4q + 3, split along the diagonal from its first corner to its third:
// quad 1 gives 4, 5, 6 and 4, 6, 7. Corners must be stored in order round the quad.
GLuint createQuadIndexBuffer(std::uint32_t quads) {
    std::vector<std::uint32_t> idx;
    idx.reserve(static_cast<std::size_t>(quads) * 6);
    for (std::uint32_t q = 0; q < quads; ++q)
        idx.insert(idx.end(), {q * 4, q * 4 + 1, q * 4 + 2, q * 4, q * 4 + 2, q * 4 + 3});
    GLuint ibo = 0;
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)),
                 idx.data(), GL_STATIC_DRAW);
    return ibo;
}

}  // namespace bravada::desktop
