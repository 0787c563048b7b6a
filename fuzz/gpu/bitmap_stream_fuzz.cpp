// Fuzz target over the 32-bit bitmap's stream form: any input either leaves the bitmap invalid or gives
// width × height pixels that save and load back to the same bitmap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/stream.h"
#include "gpu/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CStream in;
    Stream_InitOver(&in, const_cast<uint8_t*>(data), int64_t(size));
    CBitmap32 bitmap;
    bitmap.LoadFromStream(&in);
    Stream_Free(&in);
    if (!bitmap.m_valid) {
        if (bitmap.m_pixels || bitmap.m_byteLength)
            std::abort();
        return 0;
    }
    if (int64_t(bitmap.m_byteLength) != int64_t(bitmap.m_width) * bitmap.m_height * 4 || !bitmap.m_pixels)
        std::abort();
    CStream out;
    Stream_Init(&out, 0);
    bitmap.SaveToStream(&out);
    out.size = out.position;
    out.position = 0;
    CBitmap32 back;
    back.LoadFromStream(&out);
    Stream_Free(&out);
    if (!back.m_valid || back.m_width != bitmap.m_width || back.m_height != bitmap.m_height
        || std::memcmp(back.m_pixels, bitmap.m_pixels, bitmap.m_byteLength) != 0)
        std::abort();
    return 0;
}
