#pragma once
// Vectors, quaternions and the small helpers the game's scripts use, over glm.
//
// math.h: what a script may ask
//   Vector2/3/4, Quaternion, Matrix4x4   glm types; Color RGBA floats in 0..1
//   math::Clamp, Lerp, InverseLerp, MoveTowards ...   the usual scalar helpers
//   math::Euler(degrees), EulerAngles(q), LookRotation(forward)   rotations in degrees
// Pure functions: any time, any thread.
#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace platform {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

// RGBA, float components in 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

namespace math {

inline constexpr float Deg2Rad = 0.017453292519943295f;
inline constexpr float Rad2Deg = 57.29577951308232f;
inline constexpr float Epsilon = 1.17549435e-38f;  // smallest normal float, as engines commonly use

inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float Clamp01(float v) {
    return Clamp(v, 0.f, 1.f);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float InverseLerp(float a, float b, float v) {
    return a != b ? Clamp01((v - a) / (b - a)) : 0.f;
}
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// Equal within a few float steps of the larger magnitude, or within a tiny absolute margin.
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.f);
}
inline float Repeat(float t, float length) {
    return Clamp(t - std::floor(t / length) * length, 0.f, length);
}
inline float PingPong(float t, float length) {
    t = Repeat(t, length * 2.f);
    return length - std::fabs(t - length);
}
inline float Sign(float v) {
    return v >= 0.f ? 1.f : -1.f;
}
inline float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.f * t * t * t + 3.f * t * t;
    return to * t + from * (1.f - t);
}
inline int RoundToInt(float v) {
    return static_cast<int>(std::nearbyint(v));
}  // halves go to even
inline int FloorToInt(float v) {
    return static_cast<int>(std::floor(v));
}
inline int CeilToInt(float v) {
    return static_cast<int>(std::ceil(v));
}
inline float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.f);
    if (d > 180.f) d -= 360.f;
    return d;
}
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    float d = DeltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    return MoveTowards(current, current + d, maxDelta);
}
inline float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

// --- vectors -------------------------------------------------------------------------------------
inline float Magnitude(const Vector3& v) {
    return std::sqrt(glm::dot(v, v));
}
inline float SqrMagnitude(const Vector3& v) {
    return glm::dot(v, v);
}
inline float Magnitude(const Vector2& v) {
    return std::sqrt(glm::dot(v, v));
}
inline float Distance(const Vector3& a, const Vector3& b) {
    return Magnitude(a - b);
}
inline float Distance(const Vector2& a, const Vector2& b) {
    return Magnitude(a - b);
}
inline float Dot(const Vector3& a, const Vector3& b) {
    return glm::dot(a, b);
}
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return glm::cross(a, b);
}
inline Vector3 Normalized(const Vector3& v) {
    float m = Magnitude(v);
    return m > 1e-5f ? v / m : Vector3(0.f);
}
inline Vector2 Normalized(const Vector2& v) {
    float m = Magnitude(v);
    return m > 1e-5f ? v / m : Vector2(0.f);
}
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * t;
}
inline Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline Color Lerp(const Color& a, const Color& b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Moves by at most maxDelta and lands exactly on the target when within reach.
inline Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    Vector3 d = target - current;
    float sq = glm::dot(d, d);
    if (sq == 0.f || (maxDelta >= 0.f && sq <= maxDelta * maxDelta)) return target;
    return current + d / std::sqrt(sq) * maxDelta;
}
inline Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDelta) {
    Vector2 d = target - current;
    float sq = glm::dot(d, d);
    if (sq == 0.f || (maxDelta >= 0.f && sq <= maxDelta * maxDelta)) return target;
    return current + d / std::sqrt(sq) * maxDelta;
}
inline Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    float sq = SqrMagnitude(v);
    return sq > maxLength * maxLength ? v / std::sqrt(sq) * maxLength : v;
}
// Vectors compare equal when their difference is shorter than 1e-5.
inline bool Equal(const Vector3& a, const Vector3& b) {
    return SqrMagnitude(a - b) < 1e-10f;
}
inline bool Equal(const Vector2& a, const Vector2& b) {
    return glm::dot(a - b, a - b) < 1e-10f;
}
inline float Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denom < 1e-15f) return 0.f;
    return std::acos(Clamp(Dot(from, to) / denom, -1.f, 1.f)) * Rad2Deg;
}
inline Vector3 Scale(const Vector3& a, const Vector3& b) {
    return a * b;
}

// --- quaternions --------------------------------------------------------------------------------------
inline Quaternion Identity() {
    return Quaternion(1.f, 0.f, 0.f, 0.f);
}
// Rotation by z, then x, then y degrees (the usual game-engine Euler order).
inline Quaternion Euler(float x, float y, float z) {
    Quaternion qx = glm::angleAxis(x * Deg2Rad, Vector3(1, 0, 0));
    Quaternion qy = glm::angleAxis(y * Deg2Rad, Vector3(0, 1, 0));
    Quaternion qz = glm::angleAxis(z * Deg2Rad, Vector3(0, 0, 1));
    return qy * qx * qz;
}
inline Quaternion Euler(const Vector3& e) {
    return Euler(e.x, e.y, e.z);
}
// Degrees in 0..360, inverse of Euler().
Vector3 EulerAngles(const Quaternion& q);
inline Quaternion AngleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(degrees * Deg2Rad, Normalized(axis));
}
// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));
inline float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// Equal within the usual tolerance (dot product above 1 - 1e-6).
inline bool Equal(const Quaternion& a, const Quaternion& b) {
    return Dot(a, b) > 0.999999f;
}
inline float Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(Dot(a, b)), 1.f);
    return d > 0.999999f ? 0.f : std::acos(d) * 2.f * Rad2Deg;
}
// Normalised linear interpolation, taking the shorter way round.
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
inline Quaternion Inverse(const Quaternion& q) {
    return glm::inverse(q);
}
inline Quaternion Normalize(const Quaternion& q) {
    return glm::normalize(q);
}
inline Vector3 Rotate(const Quaternion& q, const Vector3& v) {
    return q * v;
}
inline Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    return glm::rotation(Normalized(from), Normalized(to));
}

}  // namespace math
}  // namespace platform
