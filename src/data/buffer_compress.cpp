// zlib compression of a buffer's used region and inflation of a whole buffer, with a bounded output.
#include <cstring>

#include <zlib.h>

#include "core/console.h"
#include "core/memory_manager.h"
#include "data/buffer.h"
#include "data/buffer_region.h"

// Turns a buffer's bytes into a new zlib stream, or a zlib stream back into bytes. Both directions
// return a fresh MemoryManager block that the caller must free, with its size in *length; on
// failure they return null with *length at 0. Inflation gives zlib this allocator pair, grows its
// output block as needed and sends failures after setup through one helper that reports the error
// and releases stream and block.
static voidpf Buffer_ZAlloc(voidpf, uInt items, uInt size)
{
    size_t bytes;
    if (__builtin_mul_overflow(size_t{items}, size_t{size}, &bytes))
        return Z_NULL;
    return MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
}

static void Buffer_ZFree(voidpf, voidpf block)
{
    MemoryManager::Free(block);
}

uint8_t* IBuffer::Compress(int32_t offset, int32_t count, int32_t* length)
{
    *length = 0;
    // Clips the region to the used bytes, so a negative count means everything from the offset to
    // the used end.
    BufferRegion_Used(this, &offset, &count);
    if (count <= 0 || !m_data)
        return nullptr;
    // Room for the worst case, as incompressible data comes out slightly larger: 1000 bytes give
    // 1000 + 10 + 12 = 1022, raised to zlib's own bound if that is higher.
    uLongf capacity = uLongf(count) + uLongf(count) / 100 + 12;
    if (capacity < compressBound(uLong(count)))
        capacity = compressBound(uLong(count));
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
    if (!block)
        return nullptr;
    // compress takes capacity as the room available and overwrites it with the size produced,
    // which must still fit one buffer.
    if (compress(block, &capacity, m_data + offset, uLong(count)) != Z_OK || capacity > uLongf(BUFFER_MAX_SIZE)) {
        MemoryManager::Free(block);
        return nullptr;
    }
    *length = int32_t(capacity);
    return block;
}

static uint8_t* Buffer_InflateFailed(z_stream* z, int status, uint8_t* block)
{
    g_pLogConsole->Output("inflate failed with error:%d %s\n", status, z->msg ? z->msg : "");
    inflateEnd(z);
    MemoryManager::Free(block);
    return nullptr;
}

uint8_t* IBuffer::Decompress(int32_t* length)
{
    *length = 0;
    if (!m_data || m_usedSize <= 0)
        return nullptr;
    z_stream z;
    std::memset(&z, 0, sizeof z);
    z.zalloc = Buffer_ZAlloc;
    z.zfree = Buffer_ZFree;
    int status = inflateInit(&z);
    if (status != Z_OK) {
        g_pLogConsole->Output("inflateInit failed with error:%d\n", status);
        return nullptr;
    }
    // Starts at twice the input but at least 8192: 100 used bytes give 8192, 10000 give 20000. The
    // 64-bit product cannot overflow.
    int64_t capacity = int64_t{m_usedSize} * 2 > 8192 ? int64_t{m_usedSize} * 2 : 8192;
    if (capacity > BUFFER_INFLATE_LIMIT)
        capacity = BUFFER_INFLATE_LIMIT;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, false));
    if (!block) {
        inflateEnd(&z);
        return nullptr;
    }
    z.next_in = m_data;
    z.avail_in = uInt(m_usedSize);
    z.next_out = block;
    z.avail_out = uInt(capacity);
    for (;;) {
        status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            break;
        if (status != Z_OK)
            return Buffer_InflateFailed(&z, status, block);
        if (z.avail_out > 0)
            return Buffer_InflateFailed(&z, Z_BUF_ERROR, block); // the input ended before the stream did
        // A small input must not become an unbounded output.
        if (capacity >= BUFFER_INFLATE_LIMIT)
            return Buffer_InflateFailed(&z, Z_MEM_ERROR, block);
        // Doubling keeps the copies of a large output linear in its size.
        int64_t grown = capacity * 2 < BUFFER_INFLATE_LIMIT ? capacity * 2 : BUFFER_INFLATE_LIMIT;
        // The result stays in its own pointer so that block can still be released on failure.
        auto* bigger = static_cast<uint8_t*>(MemoryManager::ReAlloc(block, size_t(grown), __FILE__, __LINE__));
        if (!bigger)
            return Buffer_InflateFailed(&z, Z_MEM_ERROR, block);
        block = bigger;
        // The block may have moved, and the old part is full, so output resumes at the old
        // capacity: growing 8192 to 16384 leaves 8192 bytes to fill.
        z.next_out = block + capacity;
        z.avail_out = uInt(grown - capacity);
        capacity = grown;
    }
    *length = int32_t(z.total_out);
    inflateEnd(&z);
    return block;
}
