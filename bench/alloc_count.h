#pragma once
// Heap allocations made by this process so far: the benchmarks replace the global allocator with a
// counting one, so a benchmark can report how many allocations its timed frames made.
#include <cstdint>

namespace bench {
std::uint64_t allocations();
}
