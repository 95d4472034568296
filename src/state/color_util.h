#pragma once
// HSV to RGB, usable in constant expressions so the colour tables are fixed at compile time.
#include "platform/math.h"

namespace StandardAssets {

namespace color_detail {
// NaN and values below 0 give 0, values above 1 give 1.
constexpr float Clamp01(float x) {
    return x > 0.f ? (x < 1.f ? x : 1.f) : 0.f;
}
}  // namespace color_detail

// Hue `h` as a fraction of a full turn (0.5 is 180 degrees; any value wraps round, so 1 is red
// again), saturation and value in 0..1 (clamped), alpha as given. The standard six-sector formula.
constexpr platform::Color HSVToRGB(float h, float s, float v, float a = 1.f) {
    // Beyond 1e7 a float has no fraction left, and NaN or infinity carry no hue: both read as red.
    if (!(h >= -1e7f && h <= 1e7f)) h = 0.f;
    s = color_detail::Clamp01(s);
    v = color_detail::Clamp01(v);
    float turn = h - static_cast<float>(static_cast<long long>(h));
    if (turn < 0.f) turn += 1.f;
    const float h6 = turn * 6.f;
    int sector = static_cast<int>(h6);
    const float f = h6 - static_cast<float>(sector);
    sector %= 6;  // a turn that rounds up to exactly 1 is sector 0 again
    const float p = v * (1.f - s);
    const float q = v * (1.f - s * f);
    const float t = v * (1.f - s * (1.f - f));
    switch (sector) {
        case 0:
            return {v, t, p, a};
        case 1:
            return {q, v, p, a};
        case 2:
            return {p, v, t, a};
        case 3:
            return {p, q, v, a};
        case 4:
            return {t, p, v, a};
        default:
            return {v, p, q, a};
    }
}

// Same, with the hue in degrees (218 degrees is 0.60555553 of a turn).
constexpr platform::Color HSVDegreesToRGB(float degrees, float s, float v, float a = 1.f) {
    return HSVToRGB(degrees / 360.f, s, v, a);
}

}  // namespace StandardAssets
