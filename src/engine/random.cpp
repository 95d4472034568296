#include "platform/random.h"

#include <cmath>

namespace platform {
namespace {
// xoshiro256** seeded through splitmix64: fast, well distributed, and the same on every machine.
struct State {
    std::uint64_t s[4];
};
// The four words from one seed, each the next splitmix64 output.
State seeded(std::uint64_t seed) {
    State x{};
    for (auto& w : x.s) {
        seed += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        w = z ^ (z >> 31);
    }
    return x;
}
// Before any InitState the generator runs from a fixed seed.
State& st() {
    static State s = seeded(0x9E3779B97F4A7C15ull);
    return s;
}
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::InitState(std::uint64_t seed) {
    st() = seeded(seed);
}

std::uint64_t Random::nextBits() {
    auto& s = st().s;
    const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

int Random::Range(int lo, int hi) {
    if (hi == lo) return lo;
    if (hi < lo) return lo - Range(0, lo - hi);  // a reversed range keeps lo inclusive, hi exclusive
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do r = nextBits();
    while (r >= limit);
    return static_cast<int>(lo + static_cast<std::int64_t>(r % span));
}

float Random::value() {
    // 24 bits over 2^24 - 1 steps: 0 and 1 are both reachable.
    return static_cast<float>(nextBits() >> 40) / 16777215.0f;
}

float Random::Range(float lo, float hi) {
    return lo + (hi - lo) * value();
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        float x = value() * 2.f - 1.f, y = value() * 2.f - 1.f;
        if (x * x + y * y <= 1.f) return {x, y};
    }
}

}  // namespace platform
