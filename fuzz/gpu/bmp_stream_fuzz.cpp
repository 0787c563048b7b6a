// BMP blocks as streams hand them over, plain or (first byte odd) as a flagged compressed block; every row
// the bitmap then promises is read.
#include <cstddef>
#include <cstdint>

#include "data/stream.h"
#include "gpu/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CStream stream;
    Stream_InitOver(&stream, const_cast<uint8_t*>(data + 1), int64_t(size - 1));
    TBitmap* bitmap = nullptr;
    if ((data[0] & 1) != 0) {
        bitmap = Stream_ReadBitmap(&stream);
    } else {
        bitmap = TBitmap::Create();
        bitmap->LoadFromStream(&stream);
    }
    if (bitmap != nullptr && bitmap->m_pixels != nullptr) {
        volatile uint8_t sum = 0;
        for (int32_t row = 0; row < bitmap->GetHeight(); row++) {
            uint8_t* line = nullptr;
            int32_t pitch = 0;
            bitmap->GetScanLine(row, &line, &pitch);
            sum = uint8_t(sum + line[0] + line[pitch - 1]);
        }
        TBitmap* copy = TBitmap::Create();
        copy->Assign(bitmap);
        TBitmap::Delete(copy);
    }
    TBitmap::Delete(bitmap);
    return 0;
}
