// libFuzzer entry for the save-file reader. Beyond what the sanitizers catch (crashes, reads
// outside the input, undefined behaviour) it checks that decoding never holds much more heap
// than a small multiple of the input, that every failure says why, and that whatever the reader
// accepts saves and loads back as itself.
#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "state/nrbf.h"

namespace {

bool tracking = false;
std::size_t live = 0;
std::size_t peak = 0;

void onMalloc(const volatile void*, std::size_t size) {
    if (!tracking) return;
    live += size;
    if (live > peak) peak = live;
}
void onFree(const volatile void* p) {
    if (!tracking || !p) return;
    const std::size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(p));
    live = live > size ? live - size : 0;
}

// What the reader may hold at once: a small multiple of the input plus fixed bookkeeping.
std::size_t heapBudget(std::size_t inputSize) {
    return 64 * inputSize + 256 * 1024;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    error.reserve(256);
    live = peak = 0;
    tracking = true;
    auto decoded = StandardAssets::nrbf::DecodeData(std::span<const std::uint8_t>(data, size), &error);
    tracking = false;
    if (peak > heapBudget(size)) {
        std::fprintf(stderr, "decoding %zu bytes held %zu bytes of heap (budget %zu)\n", size, peak,
                     heapBudget(size));
        std::abort();
    }
    if (!decoded) {
        if (error.empty()) {
            std::fprintf(stderr, "decoding failed without a reason\n");
            std::abort();
        }
        return 0;
    }
    const auto bytes = StandardAssets::nrbf::EncodeData(*decoded);
    auto again = StandardAssets::nrbf::DecodeData(bytes, &error);
    if (!again || !(*again == *decoded)) {
        std::fprintf(stderr, "an accepted record did not survive a save and load: %s\n",
                     again ? "differs" : error.c_str());
        std::abort();
    }
    return 0;
}
