#include "platform/math.h"

namespace platform::math {

Vector3 EulerAngles(const Quaternion& qIn) {
    Quaternion q = glm::normalize(qIn);
    // Inverse of q = qy * qx * qz: read the rotated basis.
    const Matrix4x4 m = glm::mat4_cast(q);
    // m[col][row]; row 1 of column 2 is the y of the rotated forward.
    float sx = -m[2][1];
    sx = Clamp(sx, -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999995f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put everything into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.f);
        if (deg < 0.f) deg += 360.f;
        if (deg >= 360.f) deg -= 360.f;
        return deg;
    };
    return {wrap(x * Rad2Deg), wrap(y * Rad2Deg), wrap(z * Rad2Deg)};
}

Quaternion LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
    Vector3 f = Normalized(forwardIn);
    if (SqrMagnitude(f) == 0.f) return Identity();
    Vector3 r = Cross(upIn, f);
    if (SqrMagnitude(r) < 1e-12f) {
        // Forward parallel to up: any right vector perpendicular to forward will do.
        return FromToRotation(Vector3(0, 0, 1), f);
    }
    r = Normalized(r);
    Vector3 u = Cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion bb = Dot(a, b) < 0.f ? -b : b;
    Quaternion r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                 a.z + (bb.z - a.z) * t);
    return glm::normalize(r);
}
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    Quaternion bb = Dot(a, b) < 0.f ? -b : b;
    return glm::normalize(glm::slerp(a, bb, t));
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    if (angle == 0.f) return to;
    return Slerp(from, to, std::min(1.f, maxDegreesDelta / angle));
}

}  // namespace platform::math
