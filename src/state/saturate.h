#pragma once
// Whole-number arithmetic that stops at the ends of int instead of wrapping: coins, prices, levels
// and crowd counts may come from a save or a level near the limit.
#include <cstdint>
#include <limits>

namespace StandardAssets::Saturate {

constexpr int Clamp(std::int64_t v) {
    constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return static_cast<int>(v < lo ? lo : (v > hi ? hi : v));
}
constexpr int Add(int a, int b) {
    return Clamp(static_cast<std::int64_t>(a) + b);
}
constexpr int Sub(int a, int b) {
    return Clamp(static_cast<std::int64_t>(a) - b);
}
constexpr int Mul(int a, int b) {
    return Clamp(static_cast<std::int64_t>(a) * b);
}

}  // namespace StandardAssets::Saturate
