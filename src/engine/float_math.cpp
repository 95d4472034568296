// The single-precision transcendental functions the game, glm and Bullet call, computed in double
// precision and rounded once. The C libraries differ in their float versions (glibc on the desktop,
// musl in the browser), which made the same seed play differently; rounded from double they agree
// with each other, so a run reproduces on both. Defining them here replaces the C library's for
// the whole program, Bullet's shared library included.
#include <cmath>

extern "C" {
float sinf(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
float cosf(float x) {
    return static_cast<float>(std::cos(static_cast<double>(x)));
}
void sincosf(float x, float* s, float* c) {
    *s = static_cast<float>(std::sin(static_cast<double>(x)));
    *c = static_cast<float>(std::cos(static_cast<double>(x)));
}
float tanf(float x) {
    return static_cast<float>(std::tan(static_cast<double>(x)));
}
float asinf(float x) {
    return static_cast<float>(std::asin(static_cast<double>(x)));
}
float acosf(float x) {
    return static_cast<float>(std::acos(static_cast<double>(x)));
}
float atanf(float x) {
    return static_cast<float>(std::atan(static_cast<double>(x)));
}
float atan2f(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
}
