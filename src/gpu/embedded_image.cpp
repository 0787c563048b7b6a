// The embedded image table: particle shapes, the glyph sheet of the "debug" font and two PNG images.
#include <cstring>

#include "gpu/texture_page.h"

namespace {

uint32_t Embedded_Word(int64_t at)
{
    uint32_t value;
    memcpy(&value, g_EmbeddedImageTable + at, 4);
    return value;
}

uint32_t Embedded_Count()
{
    return Embedded_Word(0);
}

} // namespace

const uint8_t* EmbeddedImage_GetData(int32_t index)
{
    if (index < 0 || uint32_t(index) >= Embedded_Count())
        return nullptr;
    return g_EmbeddedImageTable + int32_t(Embedded_Word(8 + 8 * int64_t(index)));
}

uint32_t EmbeddedImage_GetSize(int32_t index)
{
    if (index < 0 || uint32_t(index) >= Embedded_Count())
        return 0;
    return Embedded_Word(4 + 8 * int64_t(index));
}

GLTexture* EmbeddedImage_CreateTexture(int32_t index)
{
    return GLTexture_CreateFromData(EmbeddedImage_GetData(index), EmbeddedImage_GetSize(index), nullptr,
        GLTEX_FORMAT_RGBA8, false);
}

// Up to the end of the image that ends last: the sum of the sizes alone would leave out the table's own
// header, so pointers into the last images would not count as embedded.
bool EmbeddedImage_Contains(const void* p)
{
    static const uint8_t* const end = [] {
        int64_t last = 0;
        for (uint32_t i = 0; i < Embedded_Count(); i++) {
            const int64_t imageEnd = int64_t(int32_t(Embedded_Word(8 + 8 * int64_t(i)))) + Embedded_Word(4 + 8 * int64_t(i));
            if (imageEnd > last)
                last = imageEnd;
        }
        return g_EmbeddedImageTable + last;
    }();
    const uint8_t* at = static_cast<const uint8_t*>(p);
    return at >= g_EmbeddedImageTable && at < end;
}
