/*
 * Adds a parabolic lift in y to a straight line between two points.
 */
#include "run/para_script.h"

using platform::Vector2;
using platform::Vector3;
namespace math = platform::math;

Vector3 ParaScript::Parabola(const Vector3& start, const Vector3& end, float height, float t) {
    const float k = math::Clamp01(t);
    // The lift uses t unclamped: height 2 gives 2 at t = 0.5, but -6 at t = 1.5, below the end
    // point.
    const float arc = 4.f * height * t - 4.f * height * t * t;
    return {start.x + (end.x - start.x) * k, start.y + (end.y - start.y) * k + arc,
            start.z + (end.z - start.z) * k};
}

Vector2 ParaScript::Parabola(const Vector2& start, const Vector2& end, float height, float t) {
    const float k = math::Clamp01(t);
    const float arc = 4.f * height * t - 4.f * height * t * t;
    return {start.x + (end.x - start.x) * k, start.y + (end.y - start.y) * k + arc};
}
