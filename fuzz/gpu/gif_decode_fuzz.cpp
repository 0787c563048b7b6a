// GIF bytes: every record read to the trailer, the first image placed inside the screen and its map.
#include <cstddef>
#include <cstdint>

#include "core/memory_manager.h"
#include "gpu/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t w = 0, h = 0;
    uint32_t* pixels = GIF_DecodeLimited(data, int64_t(size), &w, &h, int64_t(1) << 22);
    if (pixels != nullptr) {
        volatile uint32_t sum = 0;
        for (int64_t i = 0; i < int64_t(w) * h; i += 61)
            sum = sum + pixels[i];
        sum = sum + pixels[int64_t(w) * h - 1];
    }
    MemoryManager::Free(pixels);
    return 0;
}
