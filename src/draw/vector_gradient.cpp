// Vector-sprite fills made into textures at load: gradient ramps (256 × 1 linear, 64 × 64 radial) and the
// inline bitmaps of older vector data (JPEG with or without an alpha plane, PNG, GIF, palette and raw).
#include <zlib.h>

#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "draw/vector_shapes.h"
#include "gpu/image.h"
#include "gpu/texture_page.h"
#include "script/runtime_error.h"

// Turns gradient records and stored bitmaps into arrays of 32-bit texels. VectorGradient_Colour
// samples a record list at one position; VectorGradient_Texels calls it for each texel, and
// VectorGradient_CreateTexture uploads the outcome through one static buffer. VectorBitmap_Decode
// is a separate path that picks a decoder by kind and returns a block the caller must free, or
// null.
uint32_t VectorGradient_Colour(const VectorGradientRecord* records, int32_t count, int32_t t)
{
    if (count <= 0)
        return 0;
    t = t < 0 ? 0 : t > 255 ? 255 : t;
    if (t < records[0].ratio)
        return records[0].colour;
    if (t >= records[count - 1].ratio)
        return records[count - 1].colour;
    // At least two records remain here, since a single one is settled by the two tests above.
    // Whatever the order of the ratios, the search ends with records[i - 1].ratio <= t <=
    // records[i].ratio, which keeps f within 0 to 256.
    int32_t i = 1;
    while (i < count - 1 && records[i].ratio < t)
        i++;
    // Ratios come from the data and need not be ordered: the blend is formed in 64 bits.
    const int64_t r0 = records[i - 1].ratio, r1 = records[i].ratio;
    const uint32_t c0 = records[i - 1].colour, c1 = records[i].colour;
    // Ratios 10, 10, 200 at t = 10 stop at i = 1 with r0 equal to r1; f = 0 then avoids the
    // division by zero and takes the first colour. Ratios 0 and 255 at t = 51 give 13056 / 255, so
    // f = 51.
    const int64_t f = r1 == r0 ? 0 : ((t - r0) * 256) / (r1 - r0);
    uint32_t out = 0;
    for (int32_t shift = 0; shift < 32; shift += 8) {
        const int64_t a = int64_t(c0 >> shift & 0xFF), b = int64_t(c1 >> shift & 0xFF);
        // Red and blue round each half down on its own; green and alpha blend in one sum, so that two
        // opaque records stay opaque between them.
        const bool oneSum = shift == 8 || shift == 24;
        // With both ends 255 and f = 100, the single sum gives 65280 >> 8 = 255, while the
        // separate halves give 99 + 155 = 254.
        const int64_t v = oneSum ? (f * b + a * (256 - f)) >> 8 : ((f * b) >> 8) + ((a * (256 - f)) >> 8);
        out |= uint32_t(v & 0xFF) << shift;
    }
    return out;
}

// The caller's buffer must hold 4096 words for the radial kind. Width and height are written only
// on success.
bool VectorGradient_Texels(const VectorFill* fill, uint32_t* texels, int32_t* width, int32_t* height)
{
    if (fill->recordCount <= 0 || fill->records == nullptr)
        return false;
    if (fill->gradientKind == 0) {
        *width = 256;
        *height = 1;
        for (int32_t i = 0; i < 256; i++)
            texels[i] = VectorGradient_Colour(fill->records, fill->recordCount, i);
        return true;
    }
    if (fill->gradientKind == 1) {
        *width = *height = 64;
        for (int32_t i = 0; i < 64; i++)
            for (int32_t j = 0; j < 64; j++) {
                // The centre is texel (31, 31) and a distance of 31 maps to position 255. The
                // corner (0, 0) lies about 43.8 away and comes to 360, which the sampler clamps to
                // 255.
                const float d = std::sqrt(float((j - 31) * (j - 31) + (i - 31) * (i - 31)));
                texels[i * 64 + j] = VectorGradient_Colour(fill->records, fill->recordCount, int32_t(d / 31 * 255));
            }
        return true;
    }
    return false;
}

void VectorGradient_CreateTexture(VectorFill* fill)
{
    // Sized for the radial case; a linear ramp fills just the first 256 words. Being shared
    // between calls, it must not be filled by two at once.
    static uint32_t texels[64 * 64];
    int32_t w, h;
    if (VectorGradient_Texels(fill, texels, &w, &h))
        fill->texture = Texture_CreateFromData(w, h, reinterpret_cast<const uint8_t*>(texels), int64_t(w) * h * 4);
}

namespace {

constexpr int64_t MAX_PIXELS = IMAGE_DECODE_MAX_PIXELS;

// The JPEG decoder raises on bytes libjpeg rejects; here such an image is only one that does not decode.
uint32_t* Vector_DecodeJPEG(const uint8_t* bytes, int64_t length, int32_t* w, int32_t* h)
{
    // Both globals are put back after the decode, so a rejected image leaves no error flag behind
    // for later code.
    const bool catching = g_ErrorCatching, flag = g_ErrorFlag;
    g_ErrorCatching = true;
    uint32_t* texels = JPEG_DecodeLimited(bytes, length, w, h, MAX_PIXELS);
    g_ErrorCatching = catching;
    g_ErrorFlag = flag;
    return texels;
}

// The source must hold w × h × 4 bytes without row padding, and both sizes must be positive. The
// product is formed in size_t, so it does not overflow 32 bits.
uint32_t* Vector_Copy(const uint8_t* pixels, int32_t w, int32_t h)
{
    auto* out = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(w) * size_t(h) * 4, __FILE__, __LINE__, false));
    std::memcpy(out, pixels, size_t(w) * size_t(h) * 4);
    return out;
}

} // namespace

// Only the palette and raw kinds use the width and height passed in; the others take their size
// from the decoder. The out sizes are written only when texels are returned.
uint32_t* VectorBitmap_Decode(int32_t kind, int32_t width, int32_t height, const uint8_t* tables, int64_t tablesSize,
    const uint8_t* image, int64_t imageSize, const uint8_t* alpha, int64_t alphaSize, const uint8_t* palette,
    int64_t paletteSize, int32_t* outWidth, int32_t* outHeight)
{
    int32_t w = 0, h = 0;
    uint32_t* texels = nullptr;
    switch (kind) {
    case 0: { // JPEG whose tables sit in the data's header
        if (tablesSize <= 0) {
            texels = Vector_DecodeJPEG(image, imageSize, &w, &h);
            break;
        }
        // The tables go in front of the image bytes because a JPEG decoder must meet them before
        // the scan that uses them.
        auto* joined = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(tablesSize + imageSize) + 1, __FILE__, __LINE__, false));
        std::memcpy(joined, tables, size_t(tablesSize));
        if (imageSize > 0)
            std::memcpy(joined + tablesSize, image, size_t(imageSize));
        texels = Vector_DecodeJPEG(joined, tablesSize + imageSize, &w, &h);
        MemoryManager::Free(joined);
        break;
    }
    case 1:
        texels = Vector_DecodeJPEG(image, imageSize, &w, &h);
        break;
    case 2: { // JPEG, then a zlib alpha plane with a byte per pixel
        texels = Vector_DecodeJPEG(image, imageSize, &w, &h);
        if (texels == nullptr)
            break;
        const uLongf pixels = uLongf(w) * uLongf(h);
        auto* plane = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(pixels) + 1, __FILE__, __LINE__, true));
        // Goes in as the room in the plane and comes out no larger, so the loop below stays inside
        // texels. Without alpha data, or on a data error, the JPEG's own alpha stays.
        uLongf produced = pixels;
        const int result = alphaSize > 0 ? uncompress(plane, &produced, alpha, uLong(alphaSize)) : Z_DATA_ERROR;
        if (result == Z_OK || result == Z_BUF_ERROR)
            for (uLongf i = 0; i < produced; i++)
                texels[i] = (texels[i] & 0x00FFFFFFu) | uint32_t(plane[i]) << 24;
        MemoryManager::Free(plane);
        break;
    }
    case 3: {
        uint8_t* decoded = PNG_Decode(image, imageSize, &w, &h, false);
        if (decoded && w > 0 && h > 0)
            texels = Vector_Copy(decoded, w, h);
        // Must follow the copy, which reads the decoder's buffer. It runs after a failed decode
        // too.
        PNG_FreeDecoded();
        break;
    }
    case 4:
        texels = GIF_DecodeLimited(image, imageSize, &w, &h, MAX_PIXELS);
        break;
    case 5:
    case 8: { // palette indices, rows padded to 4 bytes
        w = width;
        h = height;
        // A width of 5 gives a stride of 8; the palette holds four bytes per colour.
        const int64_t stride = (int64_t(w) + 3) & ~int64_t(3), colours = paletteSize / 4;
        if (w <= 0 || h <= 0 || int64_t(w) * h > MAX_PIXELS || imageSize < stride * h)
            return nullptr;
        texels = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(w) * size_t(h) * 4, __FILE__, __LINE__, false));
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
                const uint8_t index = image[stride * y + x];
                // One index past the palette rejects the whole image, so the block made above is
                // freed first.
                if (index >= colours) {
                    MemoryManager::Free(texels);
                    return nullptr;
                }
                std::memcpy(&texels[int64_t(y) * w + x], palette + 4 * int64_t(index), 4);
            }
        break;
    }
    case 6:
    case 7:
    case 9: // raw pixels as stored
        w = width;
        h = height;
        if (w <= 0 || h <= 0 || int64_t(w) * h > MAX_PIXELS || imageSize < int64_t(w) * h * 4)
            return nullptr;
        texels = Vector_Copy(image, w, h);
        break;
    default:
        return nullptr;
    }
    // Shared exit for the decoders: a block that came with an empty size is freed, not returned.
    if (texels == nullptr || w <= 0 || h <= 0) {
        MemoryManager::Free(texels);
        return nullptr;
    }
    *outWidth = w;
    *outHeight = h;
    return texels;
}
