// The saved-font stream form: versions, glyph records and the alpha sheet checked against its block.
#include <cstddef>
#include <cstdint>

#include "data/stream.h"
#include "draw/font.h"

// Loads a font straight from the input; if it loads, its pixels are sampled, a text is measured
// and a copy is made and deleted before the original. The volatile sum keeps the reads, and a
// refused font is deleted too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CStream stream;
    Stream_InitOver(&stream, const_cast<uint8_t*>(data), int64_t(size));
    CFontQM* font = CFontQM::Create();
    if (font->LoadFromStream(&stream)) {
        volatile int64_t sum = 0;
        for (int64_t i = 0; i < font->m_pixelBytes; i += 31)
            sum = sum + font->m_alphaPixels[i];
        const uint32_t text[] = {'A', 0x25AF, 200, 0};
        sum = sum + font->TextWidth(text) + font->TextHeight(text);
        CFontQM* copy = CFontQM::Create();
        copy->CopyFrom(font);
        CFontQM::Delete(copy);
    }
    CFontQM::Delete(font);
    return 0;
}
