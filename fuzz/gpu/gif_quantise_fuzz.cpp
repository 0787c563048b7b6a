// Fuzz target over the GIF writer's quantiser: small frames of arbitrary pixels, from one pixel up to
// 64 × 64. Learning must end, every colour must be sorted by green, and every lookup must give a
// position inside the palette.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gpu/gif_quantise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    int32_t width = data[0] % 64 + 1, height = data[1] % 64 + 1;
    data += 2;
    size -= 2;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size() && size > 0; i++) {
        size_t at = (i * 3) % size;
        pixels[i] = uint32_t(data[at]) | uint32_t(data[(at + 1) % size]) << 8 | uint32_t(data[(at + 2) % size]) << 16;
    }
    static GifQuantiser q;
    GifQuantise_Learn(&q, pixels.data(), int32_t(pixels.size()));
    GifQuantise_BuildIndex(&q);
    for (int32_t k = 1; k < GIFQ_NET_SIZE; k++) {
        if (q.colours[k - 1][1] > q.colours[k][1])
            __builtin_trap();
    }
    for (uint32_t p : pixels) {
        int32_t index = GifQuantise_Lookup(&q, int32_t((p >> 16) & 0xFF), int32_t((p >> 8) & 0xFF), int32_t(p & 0xFF));
        if (index < 0 || index >= GIFQ_NET_SIZE)
            __builtin_trap();
    }
    return 0;
}
