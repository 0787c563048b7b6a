// Texture sources as the game data hands them over: PNG decoding at a scale the input picks, the PNG
// header read, and the RAW and "PVR!" header reads.
#include <cstddef>
#include <cstdint>

#include "gpu/image.h"
#include "gpu/texture_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GLTexture_SetMaxSize(2048);
    int32_t w, h, format = 0;
    GLTexture_ReadSourceInfo(data, int64_t(size), &w, &h, &format);
    GLTexture* texture = GLTexture_CreateFromData(data, int64_t(size), nullptr, 0, true);
    GLTexture_Destroy(texture);
    // The last byte picks the texture global scale, so halving sees odd and small images too.
    g_TextureGlobalScale = size > 0 ? data[size - 1] % 5 : 1;
    const uint8_t* texels = PNG_Decode(data, int64_t(size), &w, &h, true);
    if (texels != nullptr) {
        // Every texel the answer promises is there.
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < size_t(w) * size_t(h) * 4; i += 997)
            sum = uint8_t(sum + texels[i]);
        if (w > 0 && h > 0)
            sum = uint8_t(sum + texels[size_t(w) * size_t(h) * 4 - 1]);
    }
    PNG_FreeDecoded();
    return 0;
}
