/*
 * Builds the vertices and triangles of the built-in shapes on the CPU, without touching GL.
 * makePrimitive() picks a shape; round ones are described as a profile of Ring points that
 * revolve() sweeps about the y axis, while flat ones add their corners directly. All helpers
 * append to the same Geometry and compute indices from its current size, so a shape can be put
 * together from several calls. Triangles wind counter-clockwise seen from the side their normals
 * face.
 */
#include "desktop/primitive_geometry.h"

#include <cmath>

namespace bravada::desktop {

using platform::PrimitiveType;
using platform::Vector2;
using platform::Vector3;

namespace {
constexpr float kPi = 3.14159265358979f;

std::uint32_t add(Geometry& g, Vector3 p, Vector3 n, Vector2 uv) {
    g.vertices.push_back({p, n, uv});
    return static_cast<std::uint32_t>(g.vertices.size() - 1);
}
void tri(Geometry& g, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    g.indices.insert(g.indices.end(), {a, b, c});
}

// A closed solid of revolution about y: profile points (radius, height, normal in the r-y plane)
// from the bottom up.
struct Ring {
    // Radius and height of a profile point, then the outward and upward parts of its normal, which
    // should have length 1 together as revolve() does not normalise them.
    float r, y, nr, ny;
};
// The profile needs at least two points, since uv.y divides by their number less one. Each ring
// has segments + 1 vertices: the last repeats the first's position but has uv.x 1 instead of 0, so
// a texture does not run backwards across the seam.
void revolve(Geometry& g, const std::vector<Ring>& profile, int segments) {
    const auto first = static_cast<std::uint32_t>(g.vertices.size());
    const auto cols = static_cast<std::uint32_t>(segments + 1);
    for (std::size_t i = 0; i < profile.size(); ++i) {
        const Ring& p = profile[i];
        for (int s = 0; s <= segments; ++s) {
            float a = static_cast<float>(s) / static_cast<float>(segments) * 2.f * kPi;
            float c = std::cos(a), sn = std::sin(a);
            add(g, {p.r * c, p.y, p.r * sn}, {p.nr * c, p.ny, p.nr * sn},
                {static_cast<float>(s) / static_cast<float>(segments),
                 static_cast<float>(i) / static_cast<float>(profile.size() - 1)});
        }
    }
    for (std::uint32_t i = 0; i + 1 < profile.size(); ++i)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // b follows a round the ring, and c and d lie above them one ring up. With 10 segments
            // a ring has 11 vertices, so c is a + 11.
            std::uint32_t a = first + i * cols + s, b = a + 1, c = a + cols, d = c + 1;
            // Going round by +angle moves from +x towards +z; outward faces wind a, c, b.
            tri(g, a, c, b);
            tri(g, b, c, d);
        }
}

// A cap has its own rim vertices even where it meets a side, because its normals point along y and
// shared ones would smooth the edge.
void disc(Geometry& g, float y, float r, bool up, int segments) {
    Vector3 n(0, up ? 1.f : -1.f, 0);
    auto centre = add(g, {0, y, 0}, n, {0.5f, 0.5f});
    auto first = static_cast<std::uint32_t>(g.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        float a = static_cast<float>(s) / static_cast<float>(segments) * 2.f * kPi;
        add(g, {r * std::cos(a), y, r * std::sin(a)}, n,
            {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
        // The same rim order seen from above and from below turns opposite ways, so the two caps
        // need opposite winding.
        if (up)
            tri(g, centre, first + s + 1, first + s);
        else
            tri(g, centre, first + s, first + s + 1);
    }
}

// Appends rings + 1 points with both end angles included, measured from the equator. from must be
// below to for the profile to run from the bottom up.
void hemisphere(std::vector<Ring>& out, float radius, float yCentre, float from, float to, int rings) {
    for (int i = 0; i <= rings; ++i) {
        float t = from + (to - from) * static_cast<float>(i) / static_cast<float>(rings);
        out.push_back({radius * std::cos(t), yCentre + radius * std::sin(t), std::cos(t), std::sin(t)});
    }
}

void cube(Geometry& g) {
    struct Face {
        Vector3 n, u, v;
    };
    // u x v = n so that a, b, c, d below wind counter-clockwise around n.
    const Face faces[] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        // Corners are not shared between faces, so each keeps its own flat normal and full uv
        // square: 24 vertices and 36 indices in all.
        Vector3 c = f.n * 0.5f;
        auto a = add(g, c - f.u * 0.5f - f.v * 0.5f, f.n, {0, 0});
        auto b = add(g, c + f.u * 0.5f - f.v * 0.5f, f.n, {1, 0});
        auto cc = add(g, c + f.u * 0.5f + f.v * 0.5f, f.n, {1, 1});
        auto d = add(g, c - f.u * 0.5f + f.v * 0.5f, f.n, {0, 1});
        tri(g, a, b, cc);
        tri(g, a, cc, d);
    }
}
}  // namespace

// Any detail above 0 selects fewer rings and segments for the sphere, capsule and cylinder; the
// other shapes ignore it. None returns an empty geometry.
Geometry makePrimitive(PrimitiveType kind, int detail) {
    Geometry g;
    const bool coarse = detail > 0;
    const float halfPi = kPi * 0.5f;
    switch (kind) {
        case PrimitiveType::Cube:
            cube(g);
            break;
        case PrimitiveType::Sphere: {
            std::vector<Ring> p;
            // The coarse sphere has 7 rings of 11 vertices, 77 in all. The first and last rings
            // shrink to the poles, so one triangle of each pair there has practically no area.
            hemisphere(p, 0.5f, 0.f, -halfPi, halfPi, coarse ? 6 : 10);
            revolve(g, p, coarse ? 10 : 18);
            break;
        }
        case PrimitiveType::Capsule: {
            std::vector<Ring> p;
            // Each half includes its own equator, at y -0.5 and 0.5, and revolve() joins the two
            // into the straight side. The whole shape is 2 high and 1 wide.
            hemisphere(p, 0.5f, -0.5f, -halfPi, 0.f, coarse ? 2 : 6);
            hemisphere(p, 0.5f, 0.5f, 0.f, halfPi, coarse ? 2 : 6);
            revolve(g, p, coarse ? 8 : 20);
            break;
        }
        case PrimitiveType::Cylinder: {
            const int seg = coarse ? 10 : 24;
            // Two profile points with the same sideways normal make the wall, which leaves the
            // ends open for the discs.
            revolve(g, {{0.5f, -1.f, 1, 0}, {0.5f, 1.f, 1, 0}}, seg);
            disc(g, 1.f, 0.5f, true, seg);
            disc(g, -1.f, 0.5f, false, seg);
            break;
        }
        case PrimitiveType::Plane: {
            // One quad is enough: lighting is per pixel, so the engine's 10 x 10 grid buys nothing here.
            Vector3 n(0, 1, 0);
            auto a = add(g, {-5, 0, -5}, n, {0, 0});
            auto b = add(g, {-5, 0, 5}, n, {0, 1});
            auto c = add(g, {5, 0, 5}, n, {1, 1});
            auto d = add(g, {5, 0, -5}, n, {1, 0});
            tri(g, a, b, c);
            tri(g, a, c, d);
            break;
        }
        case PrimitiveType::Quad: {
            // The quad faces -z, so its corners run up the left side first to wind correctly from
            // there.
            Vector3 n(0, 0, -1);
            auto a = add(g, {-0.5f, -0.5f, 0}, n, {0, 0});
            auto b = add(g, {-0.5f, 0.5f, 0}, n, {0, 1});
            auto c = add(g, {0.5f, 0.5f, 0}, n, {1, 1});
            auto d = add(g, {0.5f, -0.5f, 0}, n, {1, 0});
            tri(g, a, b, c);
            tri(g, a, c, d);
            break;
        }
        case PrimitiveType::None:
            break;
    }
    return g;
}

}  // namespace bravada::desktop
