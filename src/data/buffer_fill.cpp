// IBuffer::Fill: a value repeated over a region, on the alignment grid or at a stride, with the gaps
// between the elements zeroed or left alone.
#include <cstring>

#include "data/buffer.h"
#include "data/buffer_encoding.h"

namespace {
struct FillRegion {
    IBuffer* buffer;
    bool wrap;
};
}

// n bytes from bytes (zeros when null) at the offset, reduced round the end of a wrap buffer.
static void Fill_Put(const FillRegion& r, int64_t offset, const uint8_t* bytes, int64_t n)
{
    IBuffer* b = r.buffer;
    int64_t at = offset % b->m_size;
    for (int64_t done = 0; done < n;) {
        int64_t piece = b->m_size - at < n - done ? b->m_size - at : n - done;
        if (bytes)
            std::memcpy(b->m_data + at, bytes + done, size_t(piece));
        else
            std::memset(b->m_data + at, 0, size_t(piece));
        done += piece;
        at += piece;
        if (at >= b->m_size) {
            at = 0;
            b->m_usedSize = b->m_size; // a fill that went round has touched every byte
        }
        if (at > b->m_usedSize)
            b->m_usedSize = int32_t(at);
    }
}

// A gap: zeroed, or only counted as used.
static void Fill_Gap(const FillRegion& r, int64_t from, int64_t to, bool zeroGaps)
{
    if (to <= from)
        return;
    if (zeroGaps) {
        Fill_Put(r, from, nullptr, to - from);
        return;
    }
    // A gap that passes the end has gone round a wrap buffer: all of it counts as used.
    int64_t end = from % r.buffer->m_size + (to - from);
    if (end > r.buffer->m_size)
        end = r.buffer->m_size;
    if (end > r.buffer->m_usedSize)
        r.buffer->m_usedSize = int32_t(end);
}

void IBuffer::Fill(int32_t offset, int32_t count, int32_t type, const RValue* value, int32_t stride, bool zeroGaps)
{
    if (m_size <= 0 || type < BUFFER_U8 || type > BUFFER_TEXT)
        return;
    uint8_t scratch[8];
    const uint8_t* bytes;
    int64_t n = Buffer_Encode(type, value, scratch, &bytes, true);
    if (n <= 0)
        return;
    FillRegion region{this, m_type == BUFFER_WRAP};
    int64_t start = offset;
    int64_t length = count < 0 ? m_size : count;
    if (region.wrap) {
        start %= m_size;
        if (start < 0)
            start += m_size;
    } else {
        if (start < 0 || start >= m_size)
            return;
        if (length > m_size - start)
            length = m_size - start;
    }
    int64_t w = stride > 0 && stride < n ? stride : n;
    bool strideMode = stride >= 1;
    int64_t a = m_alignment;
    int64_t end = start + length;
    int64_t cursor = start;
    bool valueNext = length >= w && (strideMode || cursor % a == 0);
    if (!valueNext && !strideMode) {
        int64_t gapEnd = (cursor + a - 1) / a * a;
        gapEnd = gapEnd < end ? gapEnd : end;
        Fill_Gap(region, cursor, gapEnd, zeroGaps);
        cursor = gapEnd;
        valueNext = cursor + w <= end;
    }
    while (valueNext) {
        Fill_Put(region, cursor, bytes, w);
        int64_t elementStart = cursor;
        cursor += w;
        int64_t gapEnd = strideMode ? elementStart + stride : (cursor + a - 1) / a * a;
        gapEnd = gapEnd < end ? gapEnd : end;
        Fill_Gap(region, cursor, gapEnd, zeroGaps);
        cursor = gapEnd > cursor ? gapEnd : cursor;
        valueNext = cursor + w <= end;
    }
    // The tail shorter than one element is a gap of its own, taken once.
    Fill_Gap(region, cursor, end, zeroGaps);
}
