// Fuzz target over buffer decompression: each input is loaded as buffer_load loads a file (into an
// empty growing buffer), inflated, and a successful result is walked with typed reads of every type
// and compressed back, which must inflate to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/buffer.h"

namespace {

// Reads every type from the start until the reads fail; strings and texts are released.
void ReadAll(IBuffer* buffer)
{
    for (int32_t type = BUFFER_U8; type <= BUFFER_TEXT; type++) {
        buffer->Seek(BUFFER_SEEK_START, type - 1);
        for (int i = 0; i < 64; i++) {
            RValue out;
            int32_t status = buffer->Read(type, &out);
            RValue_Release(&out);
            if (status != BUFFER_OK)
                break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IBuffer loaded;
    if (!loaded.LoadFromMemory(data, int64_t(size), 0, -1, 0))
        return 0;
    int32_t length = 0;
    uint8_t* inflated = loaded.Decompress(&length);
    if (!inflated)
        return 0;
    IBuffer result;
    result.InitWithMemory(inflated, length, BUFFER_WRAP, 4, true);
    result.m_usedSize = length;
    ReadAll(&result);

    int32_t packedLength = 0;
    uint8_t* packed = result.Compress(0, -1, &packedLength);
    if (length > 0 && !packed)
        std::abort();
    if (packed) {
        IBuffer again;
        again.InitWithMemory(packed, packedLength, BUFFER_FIXED, 1, true);
        again.m_usedSize = packedLength;
        int32_t backLength = 0;
        uint8_t* back = again.Decompress(&backLength);
        if (!back || backLength != length || std::memcmp(back, result.m_data, size_t(length)) != 0)
            std::abort();
        MemoryManager::Free(back);
    }
    return 0;
}
