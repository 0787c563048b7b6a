// Byte copies into and out of buffers: the one copying routine with its wrap rules, Copy, WriteBytes
// and ReadBytes.
#include <cstring>

#include "core/memory_manager.h"
#include "data/buffer.h"
#include "data/buffer_region.h"

namespace {
// The pieces of one copy: as long as the room before the destination's end, the bytes left and the
// bytes before the source's end allow. used, when given, follows every piece.
struct CopyRun {
    uint8_t* dest;
    // 64-bit, because ReadBytes passes elementSize * count as the length here, and WriteBytes does
    // so for the source.
    int64_t destLength;
    const uint8_t* source;
    int64_t sourceLength;
    // On reaching its end, a wrapping side continues at offset 0; a side that does not wrap ends
    // the copy there, even with bytes left to copy.
    bool wrapDestination;
    bool wrapSource;
};
}

// The destination offset after the last byte (reduced when wrapping); marks each piece's end in
// buffer when one is given.
static int64_t Copy_Pieces(const CopyRun& run, int64_t sourceOffset, int64_t count, int64_t destOffset, IBuffer* buffer)
{
    // Both offsets must start below their lengths. Otherwise a piece would be empty and the loop
    // would make no progress.
    while (count > 0) {
        // With a wrapping destination of 8 bytes, offset 6 and count 5, the pieces are 2 bytes at
        // 6 and 3 bytes at 0, and the result is 3.
        int64_t piece = count;
        if (run.destLength - destOffset < piece)
            piece = run.destLength - destOffset;
        if (run.sourceLength - sourceOffset < piece)
            piece = run.sourceLength - sourceOffset;
        // Source and destination can lie in the same buffer, so the pieces may overlap and memcpy
        // would not do.
        std::memmove(run.dest + destOffset, run.source + sourceOffset, size_t(piece));
        count -= piece;
        destOffset += piece;
        sourceOffset += piece;
        // Must run before the offset is reset below: a piece that ends exactly at the buffer's end
        // then marks the whole size as used.
        if (buffer && destOffset > buffer->m_usedSize)
            buffer->m_usedSize = int32_t(destOffset < buffer->m_size ? destOffset : buffer->m_size);
        if (destOffset >= run.destLength) {
            if (!run.wrapDestination)
                break;
            destOffset = 0;
        }
        if (sourceOffset >= run.sourceLength) {
            if (!run.wrapSource)
                break;
            sourceOffset = 0;
        }
    }
    return run.wrapDestination && run.destLength > 0 ? destOffset % run.destLength : destOffset;
}

// The source rules shared by both routines; false when nothing can be copied.
static bool Copy_Source(const void* source, int64_t sourceLength, int64_t* sourceOffset, int64_t* count, bool wrapSource)
{
    if (!source || sourceLength < 1)
        return false;
    // A negative count asks for one whole source length; without wrapping it is cut below to what
    // follows the offset.
    if (*count < 0)
        *count = sourceLength;
    // A wrapping source keeps its count and may repeat its bytes. The remainder can be negative,
    // hence the correction: offset -3 in 10 bytes becomes 7.
    if (wrapSource) {
        *sourceOffset %= sourceLength;
        if (*sourceOffset < 0)
            *sourceOffset += sourceLength;
    } else {
        *sourceOffset = *sourceOffset < 0 ? 0 : (*sourceOffset > sourceLength - 1 ? sourceLength - 1 : *sourceOffset);
        // An offset past the end was moved to the last byte, so offset 20 in 10 bytes becomes 9
        // and at most one byte is copied.
        if (*count > sourceLength - *sourceOffset)
            *count = sourceLength - *sourceOffset;
    }
    return true;
}

// The destination rules; false for a destination that cannot take the copy.
static bool Copy_Destination(int64_t destLength, int64_t* destOffset, int64_t* count, bool wrapDestination)
{
    if (destLength < 1)
        return false;
    if (wrapDestination) {
        *destOffset %= destLength;
        if (*destOffset < 0)
            *destOffset += destLength;
        return true;
    }
    // Unlike a source offset, one past the end is refused rather than clamped. Negative offsets do
    // not get here, since both callers raise them to 0 first when not wrapping.
    if (*destOffset >= destLength)
        return false;
    if (*count > destLength - *destOffset)
        *count = destLength - *destOffset;
    return true;
}

// Returns the destination offset after the last byte copied, or -1 when the copy is refused. The
// source rules run first, so that the count used to decide on growth is already the clipped one.
int32_t IBuffer_CopyMemory(IBuffer* destination, const void* source, int32_t sourceLength, int32_t sourceOffset,
                           int32_t count, int32_t destOffset, bool grow, bool wrapDestination, bool wrapSource)
{
    int64_t from = sourceOffset, n = count, to = destOffset;
    if (!destination || !Copy_Source(source, sourceLength, &from, &n, wrapSource))
        return -1;
    if (!wrapDestination && to < 0)
        to = 0;
    // Growth needs both the flag and the BUFFER_GROW type. With 16 bytes, offset 12 and 10 bytes
    // to copy, the buffer is resized to 22.
    if (grow && destination->m_type == BUFFER_GROW && !wrapDestination && to + n > destination->m_size) {
        if (!destination->Resize(to + n))
            return -1;
    }
    if (!Copy_Destination(destination->m_size, &to, &n, wrapDestination))
        return -1;
    // Built after any Resize, so that it holds the data pointer and size the buffer has now.
    CopyRun run{destination->m_data, destination->m_size, static_cast<const uint8_t*>(source), sourceLength,
                wrapDestination, wrapSource};
    return int32_t(Copy_Pieces(run, from, n, to, destination));
}

// Applies the same rules to plain memory: nothing grows, and with a null buffer passed on, no used
// size is updated.
int32_t Memory_CopyWrapped(void* dest, int32_t destLength, const void* source, int32_t sourceLength, int32_t sourceOffset,
                           int32_t count, int32_t destOffset, bool wrapDestination, bool wrapSource)
{
    int64_t from = sourceOffset, n = count, to = destOffset;
    if (!dest || !Copy_Source(source, sourceLength, &from, &n, wrapSource))
        return -1;
    if (!wrapDestination && to < 0)
        to = 0;
    if (!Copy_Destination(destLength, &to, &n, wrapDestination))
        return -1;
    CopyRun run{static_cast<uint8_t*>(dest), destLength, static_cast<const uint8_t*>(source), sourceLength,
                wrapDestination, wrapSource};
    return int32_t(Copy_Pieces(run, from, n, to, nullptr));
}

bool IBuffer::CopyRegion(uint8_t** bytes, int32_t* length, int32_t offset, int32_t count, bool wrap) const
{
    if (!bytes || !length)
        return false;
    int64_t start = offset, n = count;
    // Without wrap the region is clipped to the used bytes. With wrap it is measured against the
    // full size, so bytes beyond the used size are included.
    if (!wrap) {
        BufferRegion_Used(this, &offset, &count);
        start = offset;
        n = count;
    } else if (m_size <= 0 || !m_data) {
        n = 0;
    } else {
        // The second remainder brings a negative offset into range: -3 in 10 bytes gives (-3 + 10)
        // % 10 = 7.
        start = ((start % m_size) + m_size) % m_size;
        if (n < 0)
            n = m_size;
    }
    if (n > BUFFER_MAX_SIZE)
        n = BUFFER_MAX_SIZE;
    // At least one byte is requested, so an empty region also asks for a real block and reports
    // length 0.
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(n > 0 ? n : 1), __FILE__, __LINE__, false));
    // A wrapped copy goes round the end of the buffer as often as the count asks.
    for (int64_t done = 0; done < n;) {
        int64_t at = wrap ? (start + done) % m_size : start + done;
        // With 10 bytes, start 8 and n 15, the pieces are 2, 10 and 3 bytes long.
        int64_t piece = wrap ? m_size - at : n;
        if (piece > n - done)
            piece = n - done;
        std::memcpy(copy + done, m_data + at, size_t(piece));
        done += piece;
    }
    *bytes = copy;
    *length = int32_t(n);
    return true;
}

int32_t IBuffer::Copy(int32_t srcOffset, int32_t count, IBuffer* destination, int32_t destOffset)
{
    if (!destination)
        return -1;
    bool grow = destination->m_type == BUFFER_GROW || destination->m_size == 0;
    // The source region is bounded by the full size, not the used size, and each side wraps
    // according to its own buffer's type.
    return IBuffer_CopyMemory(destination, m_data, m_size, srcOffset, count, destOffset, grow,
                              destination->m_type == BUFFER_WRAP, m_type == BUFFER_WRAP);
}

int32_t IBuffer::WriteBytes(const void* bytes, int32_t elementSize, int32_t count)
{
    // Multiplied in 64 bits, as two int32 factors can exceed an int32.
    int64_t n = int64_t{elementSize} * count;
    if (n <= 0 || !bytes) {
        // An empty write still counts the bytes before the position as used.
        MarkUsed(m_position);
        return 0;
    }
    int64_t at = m_position > 0 ? m_position : 0;
    if (m_type == BUFFER_WRAP) {
        if (m_size < 1)
            return 0;
        // The data is the source and is read once; Copy_Pieces updates the used size and returns
        // the next position. If n exceeds the buffer's size, later bytes overwrite earlier ones.
        CopyRun run{m_data, m_size, static_cast<const uint8_t*>(bytes), n, true, false};
        m_position = int32_t(Copy_Pieces(run, 0, n, at % m_size, this));
        return int32_t(n);
    }
    // The result of Resize is not needed: the checks below go by the size the buffer then has and
    // shorten the write to fit.
    if (m_type == BUFFER_GROW && at + n > m_size && at + n <= BUFFER_MAX_SIZE)
        Resize(at + n);
    if (m_size < 1 || at >= m_size)
        return 0;
    if (n > m_size - at)
        n = m_size - at;
    std::memcpy(m_data + at, bytes, size_t(n));
    m_position = int32_t(at + n);
    MarkUsed(m_position);
    return int32_t(n);
}

int32_t IBuffer::ReadBytes(void* bytes, int32_t elementSize, int32_t count)
{
    int64_t n = int64_t{elementSize} * count;
    if (n <= 0 || !bytes)
        return 0;
    if (m_type == BUFFER_WRAP) {
        if (m_size < 1)
            return 0;
        // Reading round the end may repeat the buffer's bytes.
        CopyRun run{static_cast<uint8_t*>(bytes), n, m_data, m_size, false, true};
        // With 4 bytes, position 3 and n 6, the pieces are 1, 4 and 1 bytes, and the position ends
        // at (3 + 6) % 4 = 1.
        int64_t at = (m_position > 0 ? m_position : 0) % m_size;
        Copy_Pieces(run, at, n, 0, nullptr);
        m_position = int32_t((at + n) % m_size);
        return int32_t(n > INT32_MAX ? INT32_MAX : n);
    }
    int64_t at = m_position > 0 ? m_position : 0;
    if (at >= m_size)
        return 0;
    // The limit is the buffer's size, not its used size, so a read can go past the last byte
    // written.
    if (n > m_size - at)
        n = m_size - at;
    std::memcpy(bytes, m_data + at, size_t(n));
    m_position = int32_t(at + n);
    return int32_t(n);
}
