/*
 * Edits mesh data under checks, generates the built-in shapes and loads meshes from JSON. Vertices
 * come first: the setters for normals, uvs, colours and triangles test their input against the
 * current vertex count, and on a mismatch log an error and return false with the mesh unchanged.
 * The shape builders and the loader feed those same setters, while combining gathers complete new
 * arrays before replacing the old ones. Accepted edits finish with changed(); recalculating the
 * bounds alone does not.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>

#include "engine/content.h"
#include "platform/log.h"
#include "platform/render.h"

namespace platform {
namespace {
// This is a count, so the highest index a 16-bit mesh uses is 65534.
constexpr std::size_t kMax16 = 65535;
// GetTriangles returns a reference, so it needs a lasting empty list to hand out for a sub-mesh
// that does not exist.
const std::vector<std::uint32_t> kNoTriangles;
std::string label(const std::string& name) {
    return name.empty() ? "mesh (unnamed)" : "mesh " + name;
}
}  // namespace

// Replaces the positions and brings whatever depends on their count back into line. It fails only
// when a 16-bit mesh is given too many, and then nothing has been touched. Attributes whose count
// still matches are kept, so moving the points of a mesh does not mean setting its uvs again.
bool Mesh::setVertices(std::vector<Vector3> v) {
    if (indexFormat_ == IndexFormat::UInt16 && v.size() > kMax16) {
        log::error(label(name) + ": " + std::to_string(v.size()) +
                   " vertices need 32-bit indices; set the index format first");
        return false;
    }
    // Attributes that no longer match are dropped rather than left pointing past the end.
    if (normals_.size() != v.size()) normals_.clear();
    if (uv_.size() != v.size()) uv_.clear();
    if (colors_.size() != v.size()) colors_.clear();
    vertices_ = std::move(v);
    // One index past the new end empties the whole sub-mesh, since removing single indices would
    // shift the triples after them. Going from 8 vertices to 4, {0, 1, 2} survives and {0, 1, 2,
    // 0, 2, 5} is cleared. The emptied slot stays, so later sub-meshes keep their numbers.
    for (auto& sm : subMeshes_)
        if (std::any_of(sm.begin(), sm.end(), [&](std::uint32_t i) { return i >= vertices_.size(); }))
            sm.clear();
    RecalculateBounds();
    changed();
    return true;
}

namespace {
template <class T>
bool checkCount(const std::string& meshLabel, const char* what, const std::vector<T>& a, std::size_t n) {
    // An empty list passes, which is how a caller removes an attribute.
    if (a.empty() || a.size() == n) return true;
    log::error(meshLabel + ": " + std::to_string(a.size()) + " " + what + " for " + std::to_string(n) +
               " vertices");
    return false;
}
}  // namespace

bool Mesh::setNormals(std::vector<Vector3> n) {
    if (!checkCount(label(name), "normals", n, vertices_.size())) return false;
    normals_ = std::move(n);
    changed();
    return true;
}
bool Mesh::setUV(std::vector<Vector2> uv) {
    if (!checkCount(label(name), "uvs", uv, vertices_.size())) return false;
    uv_ = std::move(uv);
    changed();
    return true;
}
bool Mesh::setColors(std::vector<Color> c) {
    if (!checkCount(label(name), "colours", c, vertices_.size())) return false;
    colors_ = std::move(c);
    changed();
    return true;
}

// Going to 32 bits succeeds at any size; going back to 16 is refused while more than 65535
// vertices are held. For a large mesh this call has to come before setVertices.
bool Mesh::setIndexFormat(IndexFormat f) {
    if (f == IndexFormat::UInt16 && vertices_.size() > kMax16) {
        log::error(label(name) + ": " + std::to_string(vertices_.size()) +
                   " vertices do not fit 16-bit indices");
        return false;
    }
    indexFormat_ = f;
    changed();
    return true;
}

// Shrinking drops triangle lists from the end and growing adds empty ones; a negative count acts
// as 0.
void Mesh::setSubMeshCount(int n) {
    subMeshes_.resize(static_cast<std::size_t>(std::max(0, n)));
    changed();
}

// Replaces the triangles of one sub-mesh. All checks run before anything is stored, so a refused
// call leaves the old triangles in place.
bool Mesh::SetTriangles(std::vector<std::uint32_t> indices, int subMesh) {
    if (subMesh < 0) {
        log::error(label(name) + ": negative sub-mesh index");
        return false;
    }
    if (indices.size() % 3 != 0) {
        log::error(label(name) + ": " + std::to_string(indices.size()) +
                   " indices is not a whole number of triangles");
        return false;
    }
    for (std::uint32_t i : indices)
        if (i >= vertices_.size()) {
            log::error(label(name) + ": index " + std::to_string(i) + " is outside the " +
                       std::to_string(vertices_.size()) + " vertices");
            return false;
        }
    // Naming a sub-mesh past the last one grows the list: with one present, index 3 makes four,
    // and 1 and 2 are empty.
    if (static_cast<std::size_t>(subMesh) >= subMeshes_.size())
        subMeshes_.resize(static_cast<std::size_t>(subMesh) + 1);
    subMeshes_[static_cast<std::size_t>(subMesh)] = std::move(indices);
    changed();
    return true;
}

// The reference points into the mesh's own storage, so it must not be held across a change to the
// sub-meshes.
const std::vector<std::uint32_t>& Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || static_cast<std::size_t>(subMesh) >= subMeshes_.size()) return kNoTriangles;
    return subMeshes_[static_cast<std::size_t>(subMesh)];
}

// Counts indices, not triangles: the built-in cube gives 36 for its 12 triangles.
int Mesh::triangleIndexCount() const {
    std::size_t n = 0;
    for (auto& s : subMeshes_) n += s.size();
    return static_cast<int>(n);
}

// The name and the index format are kept.
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    subMeshes_.clear();
    bounds_ = {};
    changed();
}

// Adds each triangle's normal to its three vertices, then normalises the sums. Triangles that
// share an index are blended smoothly, while vertices duplicated at the same position keep a hard
// edge. Indices are used unchecked here, relying on SetTriangles and setVertices to keep them in
// range.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(vertices_.size(), Vector3(0.f));
    for (auto& sm : subMeshes_)
        for (std::size_t t = 0; t + 2 < sm.size(); t += 3) {
            const Vector3& a = vertices_[sm[t]];
            const Vector3& b = vertices_[sm[t + 1]];
            const Vector3& c = vertices_[sm[t + 2]];
            // The cross product is twice the triangle's area in length, so a right triangle with
            // legs of 2 weighs 4 and one with legs of 1 weighs 1.
            Vector3 f = glm::cross(b - a, c - a);  // area-weighted, counter-clockwise front
            n[sm[t]] += f;
            n[sm[t + 1]] += f;
            n[sm[t + 2]] += f;
        }
    // A vertex that no triangle uses arrives here with a zero sum, so its normal is whatever
    // math::Normalized gives for zero.
    for (auto& v : n) v = math::Normalized(v);
    normals_ = std::move(n);
    changed();
}

// Fits an axis-aligned box and stores its centre and half size: x running from -1 to 3 gives
// centre 1 and extent 2. setVertices and CombineMeshes call this before changed(), which it leaves
// to them.
void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
    // lies away from it.
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (auto& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_.center = (lo + hi) * 0.5f;
    bounds_.extents = (hi - lo) * 0.5f;
}

// Joins sub-meshes of other meshes in two passes: the first settles the attributes and the space
// to reserve, the second copies. Results gather in local lists and replace the members only at the
// end, so a piece may name this very mesh. When merging, the pieces share one triangle list;
// otherwise each usable piece gets its own, and a skipped piece moves the numbers of those after
// it down by one.
void Mesh::CombineMeshes(const std::vector<CombineInstance>& pieces, bool mergeSubMeshes, bool useMatrices) {
    // Decide which attributes the result carries: any piece having one gives it to all.
    bool withNormals = false, withUV = false, withColors = false;
    std::size_t vertexTotal = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const CombineInstance& ci = pieces[p];
        // Unusable pieces are passed over in silence here because the second loop logs them.
        if (!ci.mesh || ci.subMeshIndex < 0 || ci.subMeshIndex >= ci.mesh->subMeshCount()) continue;
        withNormals |= !ci.mesh->normals_.empty();
        withUV |= !ci.mesh->uv_.empty();
        withColors |= !ci.mesh->colors_.empty();
        // Each index adds at most one vertex: a cube reserves room for 36 and fills 24.
        vertexTotal += ci.mesh->GetTriangles(ci.subMeshIndex).size();  // an upper bound
    }
    std::vector<Vector3> verts, norms;
    std::vector<Vector2> uvs;
    std::vector<Color> cols;
    std::vector<std::vector<std::uint32_t>> subs;
    verts.reserve(vertexTotal);
    // This one list is what subs.back() returns for each piece when merging; with no usable piece
    // the result has a single empty sub-mesh.
    if (mergeSubMeshes) subs.emplace_back();
    // Maps a vertex index of the current piece to its index in the result, with -1 for not copied
    // yet. The signed 64-bit type holds that mark beside the full 32-bit range.
    std::vector<std::int64_t> remap;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const CombineInstance& ci = pieces[p];
        if (!ci.mesh) {
            log::warning(label(name) + ": combine piece " + std::to_string(p) + " has no mesh; skipped");
            continue;
        }
        const Mesh& src = *ci.mesh;
        if (ci.subMeshIndex < 0 || ci.subMeshIndex >= src.subMeshCount()) {
            log::warning(label(name) + ": combine piece " + std::to_string(p) + " asks for sub-mesh " +
                         std::to_string(ci.subMeshIndex) + " of " + std::to_string(src.subMeshCount()) +
                         "; skipped");
            continue;
        }
        const Matrix4x4 m = useMatrices ? ci.transform : Matrix4x4(1.f);
        // Normals need the inverse transpose to stay perpendicular under uneven scale. With x
        // doubled, a surface along (1, -1) turns to (2, -1); its normal (1, 1) becomes (0.5, 1),
        // still at right angles to it.
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
        if (!mergeSubMeshes) subs.emplace_back();
        auto& out = subs.back();
        // Cleared for each piece, so two pieces naming the same mesh get separate vertices, as
        // their transforms may differ.
        remap.assign(src.vertices_.size(), -1);
        // Copies only the vertices this sub-mesh uses, in order of first use. If 10 vertices are
        // already gathered, the indices 5, 7, 5 become 10, 11, 10.
        for (std::uint32_t i : src.GetTriangles(ci.subMeshIndex)) {
            if (remap[i] < 0) {
                remap[i] = static_cast<std::int64_t>(verts.size());
                verts.push_back(Vector3(m * Vector4(src.vertices_[i], 1.f)));
                if (withNormals)
                    norms.push_back(src.normals_.empty() ? Vector3(0, 1, 0)
                                                         : math::Normalized(nm * src.normals_[i]));
                // A piece without an attribute that others have gets a filler value, which keeps
                // each list as long as verts.
                if (withUV) uvs.push_back(src.uv_.empty() ? Vector2(0.f) : src.uv_[i]);
                if (withColors) cols.push_back(src.colors_.empty() ? Color::white() : src.colors_[i]);
            }
            out.push_back(static_cast<std::uint32_t>(remap[i]));
        }
    }
    if (indexFormat_ == IndexFormat::UInt16 && verts.size() > kMax16) {
        // Wrapped 16-bit indices would draw garbage; a bigger index type draws what was asked for.
        log::warning(label(name) + ": combined " + std::to_string(verts.size()) +
                     " vertices, more than 16-bit indices hold; switched to 32-bit indices");
        indexFormat_ = IndexFormat::UInt32;
    }
    // Assigned directly rather than through the setters, because the lists were built in step; an
    // attribute no piece had ends up empty.
    vertices_ = std::move(verts);
    normals_ = std::move(norms);
    uv_ = std::move(uvs);
    colors_ = std::move(cols);
    subMeshes_ = std::move(subs);
    RecalculateBounds();
    changed();
}

// ---- built-in shapes ------------------------------------------------------------------------------------
namespace {
// Gathers a shape's data. Position, normal and uv grow together, so one index names all three.
struct Builder {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> t;
    std::uint32_t add(Vector3 p, Vector3 nn, Vector2 u) {
        v.push_back(p);
        n.push_back(nn);
        uv.push_back(u);
        return static_cast<std::uint32_t>(v.size() - 1);
    }
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { t.insert(t.end(), {a, b, c}); }
    // A quad a-b-c-d counter-clockwise seen from the front.
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        // Split along the a-c diagonal, with both halves keeping the winding of the quad.
        tri(a, b, c);
        tri(a, c, d);
    }
};

// Each face gets four corners of its own, 24 in all, because a shared corner could carry only one
// normal.
void buildCube(Builder& b) {
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& nn : normals) {
        // Two axes spanning the face, chosen so that u x v = n (counter-clockwise from outside).
        Vector3 u = std::fabs(nn.y) > 0.5f ? Vector3(1, 0, 0) : glm::cross(Vector3(0, 1, 0), nn);
        // For the face towards +z, u is +x and w comes out as +y, so the corners run lower left,
        // lower right, upper right, upper left. Faces along y take a fixed u, since crossing y
        // with itself would give zero.
        Vector3 w = glm::cross(nn, u);
        Vector3 c = nn * 0.5f;
        auto a = b.add(c - u * 0.5f - w * 0.5f, nn, {0, 0});
        auto bb = b.add(c + u * 0.5f - w * 0.5f, nn, {1, 0});
        auto cc = b.add(c + u * 0.5f + w * 0.5f, nn, {1, 1});
        auto d = b.add(c - u * 0.5f + w * 0.5f, nn, {0, 1});
        b.quad(a, bb, cc, d);
    }
}

// A surface of revolution around y: rings of (radius, y, normal) profile points.
struct ProfilePoint {
    float r, y;
    Vector2 normal;  // (radial, y)
};
// Adds one row of vertices per profile point and joins neighbouring rows with quads. The profile
// needs at least two points, because the v coordinate divides by its size minus 1, and segments
// must be above 0.
void buildRevolution(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
    // Vertices already in the builder push the new indices up by this much.
    const std::uint32_t base = static_cast<std::uint32_t>(b.v.size());
    for (std::size_t i = 0; i < profile.size(); ++i)
        for (int s = 0; s <= segments; ++s) {
            // The last column repeats the position of the first, but with u at 1 instead of 0, so
            // the texture does not run backwards across the seam. That makes 25 vertices per row
            // for 24 segments.
            float a = static_cast<float>(s) / static_cast<float>(segments) * 6.2831853f;
            float cx = std::cos(a), sz = std::sin(a);
            const ProfilePoint& p = profile[i];
            b.add({p.r * cx, p.y, p.r * sz},
                  math::Normalized(Vector3(p.normal.x * cx, p.normal.y, p.normal.x * sz)),
                  {static_cast<float>(s) / static_cast<float>(segments),
                   static_cast<float>(i) / static_cast<float>(profile.size() - 1)});
        }
    const std::uint32_t row = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t i = 0; i + 1 < profile.size(); ++i)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // c is the vertex one row above a: with base 0 and rows of 25, i = 1 and s = 2 give a
            // = 27 and c = 52.
            std::uint32_t a = base + i * row + s, c = a + row;
            // Profile goes bottom to top; angle runs from +x towards +z, so this winding faces outward.
            b.quad(a, c, c + 1, a + 1);
        }
}

// Builds a flat fan around a centre vertex. The rim has vertices of its own, so a cylinder's cap
// keeps its flat normal apart from the side's. The uvs lay the disc in the unit square, with angle
// 0 at (1, 0.5).
void buildDisc(Builder& b, float y, float r, bool up, int segments) {
    Vector3 nn(0, up ? 1.f : -1.f, 0);
    auto centre = b.add({0, y, 0}, nn, {0.5f, 0.5f});
    std::uint32_t first = static_cast<std::uint32_t>(b.v.size());
    for (int s = 0; s <= segments; ++s) {
        float a = static_cast<float>(s) / static_cast<float>(segments) * 6.2831853f;
        b.add({r * std::cos(a), y, r * std::sin(a)}, nn,
              {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
        // Going from +x towards +z is clockwise seen from above, so the upward disc takes its rim
        // points in reverse.
        if (up)
            b.tri(centre, first + s + 1, first + s);
        else
            b.tri(centre, first + s, first + s + 1);
    }
}

// Samples an arc as rings + 1 profile points, where angle 0 is the equator and plus or minus half
// pi are the poles; rings must be above 0. The point on the unit circle doubles as the normal.
// Radius 0.5 with offset 0.5 ends at height 1, the top of the capsule.
std::vector<ProfilePoint> sphereProfile(float radius, float yOffset, float fromAngle, float toAngle,
                                        int rings) {
    std::vector<ProfilePoint> p;
    for (int i = 0; i <= rings; ++i) {
        float t = fromAngle + (toAngle - fromAngle) * static_cast<float>(i) / static_cast<float>(rings);
        float r = std::cos(t), y = std::sin(t);
        p.push_back({radius * r, yOffset + radius * y, {r, y}});
    }
    return p;
}

// Fills a Builder for the shape asked for, then passes its lists through the public setters of a
// new Mesh.
std::shared_ptr<Mesh> build(PrimitiveType kind) {
    Builder b;
    const float halfPi = 1.5707963f;
    switch (kind) {
        case PrimitiveType::Cube:
            buildCube(b);
            break;
        case PrimitiveType::Sphere:
            // 17 rows of 25 make 425 vertices.
            buildRevolution(b, sphereProfile(0.5f, 0.f, -halfPi, halfPi, 16), 24);
            break;
        case PrimitiveType::Capsule: {
            // Two half spheres, moved down and up by 0.5. Both equators stay in the profile with
            // the same sideways normal, so the quads between them form the straight side, and the
            // whole shape runs from y = -1 to 1.
            auto lower = sphereProfile(0.5f, -0.5f, -halfPi, 0.f, 8);
            auto upper = sphereProfile(0.5f, 0.5f, 0.f, halfPi, 8);
            lower.insert(lower.end(), upper.begin(), upper.end());
            buildRevolution(b, lower, 24);
            break;
        }
        case PrimitiveType::Cylinder:
            // Two profile points are enough for the straight side; the discs close the ends.
            buildRevolution(b, {{0.5f, -1.f, {1, 0}}, {0.5f, 1.f, {1, 0}}}, 24);
            buildDisc(b, 1.f, 0.5f, true, 24);
            buildDisc(b, -1.f, 0.5f, false, 24);
            break;
        case PrimitiveType::Plane:
            // 11 by 11 vertices one unit apart cover -5 to 5 on both axes, giving 100 quads.
            for (int z = 0; z <= 10; ++z)
                for (int x = 0; x <= 10; ++x)
                    b.add({static_cast<float>(x) - 5.f, 0.f, static_cast<float>(z) - 5.f}, {0, 1, 0},
                          {static_cast<float>(x) / 10.f, static_cast<float>(z) / 10.f});
            for (std::uint32_t z = 0; z < 10; ++z)
                for (std::uint32_t x = 0; x < 10; ++x) {
                    std::uint32_t a = z * 11 + x;
                    b.quad(a, a + 11, a + 12, a + 1);  // counter-clockwise seen from above
                }
            break;
        case PrimitiveType::Quad: {
            Vector3 nn(0, 0, -1);
            auto a = b.add({-0.5f, -0.5f, 0}, nn, {0, 0});
            auto bb = b.add({-0.5f, 0.5f, 0}, nn, {0, 1});
            auto c = b.add({0.5f, 0.5f, 0}, nn, {1, 1});
            auto d = b.add({0.5f, -0.5f, 0}, nn, {1, 0});
            b.quad(a, bb, c, d);  // counter-clockwise seen from -z
            break;
        }
        case PrimitiveType::None:
            return nullptr;
    }
    auto m = std::make_shared<Mesh>();
    // Indexed by the enum value, so the order must follow PrimitiveType.
    static const char* names[] = {"None", "Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"};
    m->name = names[static_cast<int>(kind)];
    // Must run before the other setters, which compare against its count; it also computes the
    // bounds.
    m->setVertices(std::move(b.v));
    m->setNormals(std::move(b.n));
    m->setUV(std::move(b.uv));
    m->SetTriangles(std::move(b.t), 0);
    return m;
}
}  // namespace

// Builds each shape on first request and then returns that same mesh, so an edit through one
// pointer shows for everyone who holds it. The lock spans the check and the build, so two threads
// asking together still get one mesh.
std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType kind) {
    if (kind == PrimitiveType::None) return nullptr;
    static std::array<std::shared_ptr<Mesh>, 7> cache;
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    auto& slot = cache[static_cast<std::size_t>(kind)];
    if (!slot) {
        slot = build(kind);
        slot->primitive_ = kind;
    }
    return slot;
}

// ---- content loader ---------------------------------------------------------------------------------------
namespace {
using nlohmann::json;

// Reads an array of N-number arrays. A bad element is reported with its position, such as
// "/normals/3".
template <int N>
std::vector<glm::vec<N, float>> readVectors(const json& a, const std::string& file, const std::string& key) {
    if (!a.is_array()) throw content::ContentError(content::where(file, "/" + key) + ": expected an array");
    std::vector<glm::vec<N, float>> out;
    out.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const json& e = a[i];
        if (!e.is_array() || e.size() != N)
            throw content::ContentError(content::where(file, "/" + key + "/" + std::to_string(i)) +
                                        ": expected " + std::to_string(N) + " numbers");
        glm::vec<N, float> v;
        for (int k = 0; k < N; ++k) {
            if (!e[static_cast<std::size_t>(k)].is_number())
                throw content::ContentError(content::where(file, "/" + key + "/" + std::to_string(i)) +
                                            ": expected numbers");
            v[k] = e[static_cast<std::size_t>(k)].get<float>();
        }
        out.push_back(v);
    }
    return out;
}

// Applies the fields in a fixed order, whatever their order in the document: index format before
// vertices, because a large mesh needs 32-bit indices first, and vertices before the data checked
// against them. A setter that returns false becomes a ContentError here.
std::shared_ptr<void> loadMesh(const json& doc, const std::string& file) {
    if (!doc.is_object()) throw content::ContentError(content::where(file, "") + ": a mesh is a JSON object");
    auto m = std::make_shared<Mesh>();
    m->name = std::filesystem::path(file).stem().string();
    // Unknown keys are looked for first because the lookups below would pass over a misspelt
    // optional field in silence.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        static const char* known[] = {"name",   "vertices",  "normals",    "uv",
                                      "colors", "subMeshes", "indexFormat"};
        if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }))
            throw content::ContentError(content::where(file, "/" + it.key()) + ": unknown mesh field \"" +
                                        it.key() + "\"");
    }
    if (doc.contains("name")) {
        if (!doc["name"].is_string())
            throw content::ContentError(content::where(file, "/name") + ": expected a string");
        m->name = doc["name"].get<std::string>();
    }
    if (doc.contains("indexFormat")) {
        const json& f = doc["indexFormat"];
        // "UInt16" needs no call and leaves the format a new mesh starts with. A value that is not
        // a string equals neither name and ends in the error.
        if (f == "UInt32")
            m->setIndexFormat(IndexFormat::UInt32);
        else if (f != "UInt16")
            throw content::ContentError(content::where(file, "/indexFormat") +
                                        ": expected \"UInt16\" or \"UInt32\"");
    }
    if (!doc.contains("vertices"))
        throw content::ContentError(content::where(file, "") + ": a mesh needs \"vertices\"");
    auto verts = readVectors<3>(doc["vertices"], file, "vertices");
    if (!m->setVertices(std::vector<Vector3>(verts.begin(), verts.end())))
        throw content::ContentError(content::where(file, "/vertices") +
                                    ": too many vertices for 16-bit indices");
    auto fail = [&](const std::string& key, const std::string& what) {
        throw content::ContentError(content::where(file, "/" + key) + ": " + what);
    };
    if (doc.contains("normals")) {
        auto n = readVectors<3>(doc["normals"], file, "normals");
        if (!m->setNormals(std::vector<Vector3>(n.begin(), n.end())))
            fail("normals", "one normal per vertex expected");
    }
    if (doc.contains("uv")) {
        auto u = readVectors<2>(doc["uv"], file, "uv");
        if (!m->setUV(std::vector<Vector2>(u.begin(), u.end()))) fail("uv", "one uv per vertex expected");
    }
    if (doc.contains("colors")) {
        // Alpha is required here, unlike in a material's colour, as each entry must hold four
        // numbers.
        auto c4 = readVectors<4>(doc["colors"], file, "colors");
        std::vector<Color> c;
        for (auto& v : c4) c.push_back({v.x, v.y, v.z, v.w});
        if (!m->setColors(std::move(c))) fail("colors", "one colour per vertex expected");
    }
    if (doc.contains("subMeshes")) {
        const json& s = doc["subMeshes"];
        if (!s.is_array()) fail("subMeshes", "expected an array of index arrays");
        for (std::size_t i = 0; i < s.size(); ++i) {
            const std::string key = "subMeshes/" + std::to_string(i);
            if (!s[i].is_array()) fail(key, "expected an array of indices");
            std::vector<std::uint32_t> idx;
            for (const json& e : s[i]) {
                // Refuses -1 and 2.0, and the upper bound stops 4294967296 from wrapping round to
                // 0.
                if (!e.is_number_unsigned() ||
                    e.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
                    fail(key, "expected vertex indices");
                idx.push_back(e.get<std::uint32_t>());
            }
            // The place in the array is the sub-mesh number, and an empty array still takes up its
            // slot.
            if (!m->SetTriangles(std::move(idx), static_cast<int>(i)))
                fail(key, "indices must come in threes and name existing vertices");
        }
    }
    // Has to come after the triangles, from which the normals are computed.
    if (doc.contains("vertices") && !doc.contains("normals")) m->RecalculateNormals();
    return m;
}

const bool kRegistered = [] {
    content::registerAssetLoader(typeid(Mesh), loadMesh);
    return true;
}();
}  // namespace

}  // namespace platform
