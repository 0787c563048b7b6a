// PNG decoding through libpng's simplified reader.
#include "draw/png_decode.h"

#include <png.h>

#include "core/memory_manager.h"

// Decodes in two stages: libpng first reads the header for the size, then writes the pixels into a
// new block that the caller owns.
uint8_t* PNG_DecodeRGBA(const uint8_t* data, int64_t size, int32_t* width, int32_t* height)
{
    if (data == nullptr || size <= 0)
        return nullptr;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, static_cast<size_t>(size)))
        return nullptr;
    image.format = PNG_FORMAT_RGBA;
    size_t bytes = PNG_IMAGE_SIZE(image);
    // The side limit caps the block at 16384 × 16384 × 4 bytes, 1 GiB.
    if (bytes == 0 || image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        return nullptr;
    }
    uint8_t* pixels = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
        png_image_free(&image);
        MemoryManager::Free(pixels);
        return nullptr;
    }
    *width = static_cast<int32_t>(image.width);
    *height = static_cast<int32_t>(image.height);
    // Width and height are written just on success.
    return pixels;
}
