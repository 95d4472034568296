#pragma once
// The built-in shapes, made in code with the engine's sizes (unit cube, sphere of diameter 1,
// capsule and cylinder 2 high and 1 across, a 10 x 10 plane facing up, a 1 x 1 quad facing -z),
// plus coarser variants for the many small parts of figures.
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"

namespace bravada::desktop {

struct GeometryVertex {
    platform::Vector3 position;
    platform::Vector3 normal;
    platform::Vector2 uv;
};

struct Geometry {
    std::vector<GeometryVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise around the outward normal
};

// `detail` 0 is the fine shape for scenery; 1 the coarse one for figure parts.
Geometry makePrimitive(platform::PrimitiveType kind, int detail = 0);

}  // namespace bravada::desktop
