// Digests and Base64 text of buffer regions: MD5, SHA-1 and CRC-32 over [0, size), Base64 over the used region.
#include <cstdio>
#include <cstring>

#include "core/digest.h"
#include "core/memory_manager.h"
#include "data/buffer.h"
#include "data/buffer_region.h"

// Clips a requested region to a buffer, runs its bytes through a digest or Base64 coder and stores
// the result in a script value. Two clipping rules exist: one bounded by the used size, which
// other buffer code shares, and one bounded by the full size, which lets wrap buffers go round.
// Digest and checksum state is carried across the pieces, so a region that goes round its end is
// processed as one run of bytes. Decoding goes the other way, through a temporary block and the
// common copy routine.
void BufferRegion_Used(const IBuffer* b, int32_t* offset, int32_t* count)
{
    int64_t used = b->m_usedSize;
    int64_t at = *offset < 0 ? 0 : *offset;
    // An offset past the used end moves to the last used byte; with nothing used it becomes 0 and
    // the count ends as 0.
    if (at > used - 1)
        at = used > 0 ? used - 1 : 0;
    // With 10 used bytes, offset 4 and count -1, the count becomes 10 and is then cut to 6.
    int64_t n = *count < 0 ? used : *count;
    if (n > used - at)
        n = used - at;
    *offset = int32_t(at);
    *count = int32_t(n > 0 ? n : 0);
}

// The sized region: a wrap buffer keeps the count and goes round its end as often as it asks.
static void BufferRegion_Sized(const IBuffer* b, int32_t* offset, int64_t* count)
{
    int64_t size = b->m_size;
    int64_t n = *count < 0 ? size : *count;
    int64_t at = *offset;
    // Only the offset is reduced here: with 8 bytes, -2 becomes 6, and a count of 20 stays 20.
    if (b->m_type == BUFFER_WRAP && size > 0) {
        at %= size;
        if (at < 0)
            at += size;
    } else {
        at = at < 0 ? 0 : (at > size - 1 ? (size > 0 ? size - 1 : 0) : at);
        if (n > size - at)
            n = size - at;
    }
    *offset = int32_t(at);
    *count = n > 0 ? n : 0;
}

// Calls feed for each contiguous piece of the region.
template <typename Feed>
static void BufferRegion_Walk(const IBuffer* b, int32_t offset, int64_t count, Feed feed)
{
    int64_t at = offset;
    // With 8 bytes, offset 6 and count 5, feed gets 2 bytes and then 3 from the start. The size
    // test prevents an endless run of empty pieces on an empty buffer.
    while (count > 0 && b->m_size > 0) {
        int64_t piece = b->m_size - at < count ? b->m_size - at : count;
        feed(b->m_data + at, uint32_t(piece));
        count -= piece;
        at = 0;
    }
}

static void BufferDigest_SetText(RValue* out, const char* text)
{
    RValue_Release(out);
    RValue_InitString(out, text);
}

void IBuffer::MD5(RValue* out, int32_t offset, int32_t count)
{
    // An empty buffer leaves out as it was, while SHA1 stores the digest of no bytes.
    if (m_size <= 0 || !out)
        return;
    int64_t n = count;
    BufferRegion_Sized(this, &offset, &n);
    MD5Context context;
    MD5_Init(&context);
    BufferRegion_Walk(this, offset, n, [&](const uint8_t* bytes, uint32_t length) { MD5_Update(&context, bytes, length); });
    MD5_Final(&context);
    // 32 hex digits and the terminator. Each snprintf writes two digits and a terminator that the
    // next one overwrites.
    char text[33];
    for (int i = 0; i < 16; i++)
        std::snprintf(text + 2 * i, 3, "%02x", context.digest[i]);
    BufferDigest_SetText(out, text);
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t count)
{
    if (!out)
        return;
    int64_t n = count;
    BufferRegion_Sized(this, &offset, &n);
    SHA1Context context;
    SHA1_Init(&context);
    BufferRegion_Walk(this, offset, n, [&](const uint8_t* bytes, uint32_t length) { SHA1_Update(&context, bytes, length); });
    SHA1_Final(&context);
    char text[41];
    // Five words of eight digits make 40 characters. Printing them as numbers puts the high digits
    // first on any byte order.
    for (int i = 0; i < 5; i++)
        std::snprintf(text + 8 * i, 9, "%08x", context.state[i]);
    BufferDigest_SetText(out, text);
}

// A wrap buffer's region goes round its end here too, as it does for the two digests.
void IBuffer::CRC32(RValue* out, int32_t offset, int32_t count)
{
    if (!out)
        return;
    uint32_t crc = 0xFFFFFFFFu;
    // A count of zero or less feeds nothing and leaves the start value as the result; a negative
    // count does not mean the whole buffer here.
    if (count > 0) {
        int64_t n = count;
        BufferRegion_Sized(this, &offset, &n);
        BufferRegion_Walk(this, offset, n, [&](const uint8_t* bytes, uint32_t length) {
            crc = CRC32_BufferFrom(bytes, int(length), crc);
        });
    }
    RValue_Release(out);
    // A double holds any 32-bit value exactly.
    out->real = crc;
    out->flags = 0;
    out->kind = VALUE_REAL;
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t count)
{
    if (!out)
        return;
    BufferRegion_Used(this, &offset, &count);
    // Four characters for each started group of three bytes, plus the terminator: 10 bytes give 12
    // / 3 * 4 + 1 = 17.
    int64_t capacity = (int64_t{count} + 2) / 3 * 4 + 1;
    char* text = static_cast<char*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, false));
    if (!text)
        return;
    Base64_Encode(m_data ? m_data + offset : nullptr, count, text);
    BufferDigest_SetText(out, text);
    MemoryManager::Free(text);
}

bool IBuffer::Base64Decode(const char* text, int32_t destOffset, int32_t count)
{
    int32_t length = text ? Base64_DecodedLength(text) : 0;
    if (length <= 0)
        return false;
    auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(length), __FILE__, __LINE__, true));
    if (!bytes)
        return false;
    // The whole decoded size is copied: bytes after a character that stopped the decoding stay zero.
    Base64_Decode(text, length, bytes, false);
    // The decoded bytes are a source that does not wrap, so count is cut to their length and a
    // negative count copies them all.
    IBuffer_CopyMemory(this, bytes, length, 0, count, destOffset, m_type == BUFFER_GROW || m_size == 0,
                       m_type == BUFFER_WRAP, false);
    MemoryManager::Free(bytes);
    return true;
}
