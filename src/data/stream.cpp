// CStream: the block, the cursor, raw bytes, the little-endian fields, strings and sub-streams.
#include "data/stream.h"

#include <cstring>
#include <new>

#include "core/memory_manager.h"

// Keeps a block, its size and one cursor shared by reading and writing. The field writers end in
// Stream_WriteBytes, which has Stream_Grow make room before it copies; reads measure what remains
// with Stream_Left and advance only by what they took. Since the cursor stands behind the bytes
// just written, it must be set back before they can be read. A stream has to be initialised before
// other use, because freeing and growing look at its pointer and ownership flag.
void Stream_Init(CStream* stream, int64_t capacity)
{
    stream->borrowed = false;
    stream->position = 0;
    stream->data = capacity > 0
                       ? static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true))
                       : nullptr;
    stream->size = stream->data ? capacity : 0;
}

// Clearing the fields makes a second call harmless and leaves an empty stream that can be written
// again.
void Stream_Free(CStream* stream)
{
    if (!stream->borrowed && stream->data)
        MemoryManager::Free(stream->data);
    stream->data = nullptr;
    stream->size = 0;
    stream->position = 0;
    stream->borrowed = false;
}

CStream* Stream_New(int64_t capacity)
{
    void* block = MemoryManager::Alloc(sizeof(CStream), __FILE__, __LINE__, true);
    CStream* stream = new (block) CStream;
    Stream_Init(stream, capacity);
    return stream;
}

void Stream_Delete(CStream* stream)
{
    if (!stream)
        return;
    // The block goes first, since its pointer is lost with the struct.
    Stream_Free(stream);
    MemoryManager::Free(stream);
}

void Stream_InitOver(CStream* stream, uint8_t* bytes, int64_t count)
{
    stream->borrowed = true;
    stream->data = bytes;
    stream->size = bytes && count > 0 ? count : 0;
    stream->position = 0;
}

void Stream_SetPosition(CStream* stream, int64_t position)
{
    stream->position = position;
}

int64_t Stream_Seek(CStream* stream, int64_t offset, int base)
{
    int64_t from;
    switch (base) {
    case 0:
        from = 0;
        break;
    case 1:
        from = stream->position;
        break;
    case 2:
        from = stream->size;
        break;
    default:
        return stream->position;
    }
    // The position is left where it lands, inside the block or not; only an overflow saturates.
    int64_t target;
    if (__builtin_add_overflow(from, offset, &target))
        target = offset < 0 ? INT64_MIN : INT64_MAX;
    stream->position = target;
    return stream->position;
}

// 0 for a position outside the block: reads there find nothing.
static int64_t Stream_Left(const CStream* stream)
{
    if (stream->position < 0)
        return 0;
    int64_t left = stream->size - stream->position;
    return left > 0 ? left : 0;
}

// Makes room for count bytes at the position: max(2 x size, position + count), the growth zeroed.
// A borrowed block is copied into one of the stream's own first.
static bool Stream_Grow(CStream* stream, int64_t count)
{
    // The bound keeps position + count from overflowing in the next step.
    if (stream->position < 0 || count < 0 || count > INT64_MAX / 4 - stream->position)
        return false;
    int64_t needed = stream->position + count;
    // A borrowed block is replaced even when the bytes would fit, so that a write never changes
    // the owner's data.
    if (needed <= stream->size && !(stream->borrowed && count > 0))
        return true;
    // With size 16 and position 10, 10 more bytes need 20 and get 32; 40 more need 50 and get
    // exactly 50.
    int64_t capacity = stream->size * 2 > needed ? stream->size * 2 : needed;
    uint8_t* block;
    if (stream->borrowed || !stream->data) {
        block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
        if (block && stream->data && stream->size > 0)
            std::memcpy(block, stream->data, static_cast<size_t>(stream->size));
    } else {
        block = static_cast<uint8_t*>(MemoryManager::ReAlloc(stream->data, static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    }
    if (!block)
        return false;
    // The fields change only once a block is in hand, so after a failed growth the stream still
    // describes its old one.
    stream->data = block;
    stream->size = capacity;
    stream->borrowed = false;
    return true;
}

int64_t Stream_WriteBytes(CStream* stream, const void* bytes, int64_t count)
{
    if (!bytes || count < 1 || stream->position < 0)
        return 0;
    // Bytes from the stream's own block are found again after the growth may have moved it.
    auto at = reinterpret_cast<uintptr_t>(bytes);
    auto base = reinterpret_cast<uintptr_t>(stream->data);
    bool own = stream->data && at >= base && at < base + static_cast<uintptr_t>(stream->size);
    if (!Stream_Grow(stream, count))
        return 0;
    if (own)
        bytes = stream->data + (at - base);
    // memmove, because a source inside this same block may overlap the target range.
    std::memmove(stream->data + stream->position, bytes, static_cast<size_t>(count));
    stream->position += count;
    return count;
}

// Makes the room without moving the cursor; a borrowed stream gets its own block here as well.
int64_t Stream_Reserve(CStream* stream, int64_t count)
{
    return count > 0 && Stream_Grow(stream, count) ? count : 0;
}

int64_t Stream_ReadBytes(CStream* stream, void* bytes, int64_t count)
{
    int64_t n = count < Stream_Left(stream) ? count : Stream_Left(stream);
    if (!bytes || n <= 0)
        return 0;
    std::memcpy(bytes, stream->data + stream->position, static_cast<size_t>(n));
    stream->position += n;
    return n;
}

// Fields are whole or not at all: with fewer bytes left than the width nothing is read.
static bool Stream_ReadField(CStream* stream, void* out, int64_t width)
{
    // Zeroing the output lets the typed readers ignore the result and return 0 for a missing
    // field.
    if (Stream_Left(stream) < width) {
        std::memset(out, 0, static_cast<size_t>(width));
        return false;
    }
    std::memcpy(out, stream->data + stream->position, static_cast<size_t>(width));
    stream->position += width;
    return true;
}

void Stream_WriteInteger(CStream* stream, int32_t value)
{
    // Copies the bytes as they lie in memory, so the stored order is little-endian only on a
    // little-endian host.
    Stream_WriteBytes(stream, &value, 4);
}

void Stream_WriteInt64(CStream* stream, int64_t value)
{
    Stream_WriteBytes(stream, &value, 8);
}

void Stream_WriteDouble(CStream* stream, double value)
{
    Stream_WriteBytes(stream, &value, 8);
}

void Stream_WriteBoolean(CStream* stream, bool value)
{
    // A boolean takes four bytes, as an integer does: true is 01 00 00 00.
    uint8_t bytes[4] = {static_cast<uint8_t>(value ? 1 : 0), 0, 0, 0};
    Stream_WriteBytes(stream, bytes, 4);
}

void Stream_WriteString(CStream* stream, const char* text)
{
    int64_t length = text ? static_cast<int64_t>(std::strlen(text)) : 0;
    if (length > INT32_MAX)
        length = INT32_MAX;
    Stream_WriteInteger(stream, static_cast<int32_t>(length));
    // No terminator is stored: "abc" takes 7 bytes, four of length and three of text.
    Stream_WriteBytes(stream, text, length);
}

int32_t Stream_ReadInteger(CStream* stream)
{
    int32_t value;
    Stream_ReadField(stream, &value, 4);
    return value;
}

int64_t Stream_ReadInt64(CStream* stream)
{
    int64_t value;
    Stream_ReadField(stream, &value, 8);
    return value;
}

double Stream_ReadDouble(CStream* stream)
{
    double value;
    Stream_ReadField(stream, &value, 8);
    return value;
}

bool Stream_ReadBoolean(CStream* stream)
{
    uint8_t bytes[4];
    Stream_ReadField(stream, bytes, 4);
    // Any non-zero byte means true, so a stored integer 256 also reads as true.
    return (bytes[0] | bytes[1] | bytes[2] | bytes[3]) != 0;
}

// The extra byte is the terminator; callers never write it and rely on the block arriving zeroed.
static char* Stream_NewText(int64_t length)
{
    return static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, true));
}

void Stream_ReadString(CStream* stream, char** out)
{
    int32_t length;
    // A missing length leaves the cursor in place, while a negative one has already been consumed.
    if (!Stream_ReadField(stream, &length, 4) || length < 0) {
        *out = Stream_NewText(0);
        return;
    }
    if (length == 0) {
        *out = nullptr;
        return;
    }
    // Clamped before allocating, so a stored length never asks for more than the stream holds.
    int64_t n = length < Stream_Left(stream) ? length : Stream_Left(stream);
    *out = Stream_NewText(n);
    // A stored length of 10 with 4 bytes left gives a 4-character text and leaves the cursor at
    // the end.
    Stream_ReadBytes(stream, *out, n);
}

char* Stream_ReadNewString(CStream* stream)
{
    char* text;
    Stream_ReadString(stream, &text);
    return text;
}

int64_t Stream_CopyFrom(CStream* destination, CStream* source, int64_t count, bool borrow)
{
    // The view keeps a bare pointer into the source's block, so it must not be used after the
    // source frees or regrows that block.
    if (borrow) {
        // A view: of the whole source for count 0, else of at most the bytes left.
        int64_t n = count == 0 ? source->size : count < Stream_Left(source) ? count : Stream_Left(source);
        if (n < 0)
            n = 0;
        // With nothing to view the source's position may lie outside its block, so it is not added
        // to the pointer.
        int64_t from = count == 0 || n == 0 ? 0 : source->position;
        Stream_Free(destination);
        destination->borrowed = true;
        destination->data = source->data ? source->data + from : nullptr;
        destination->size = n;
        // The view's cursor starts at its end, as after a copy, so a reader has to rewind it
        // first.
        destination->position = n;
        if (count == 0)
            source->position = n;
        else
            source->position += n;
        return n;
    }
    if (count == 0) {
        int64_t n = Stream_WriteBytes(destination, source->data, source->size);
        source->position = source->size;
        return n;
    }
    int64_t n = count < Stream_Left(source) ? count : Stream_Left(source);
    // The source advances only after the write succeeded, so a failed copy can be tried again from
    // the same place.
    if (n <= 0 || Stream_WriteBytes(destination, source->data + source->position, n) == 0)
        return 0;
    source->position += n;
    return n;
}

int64_t Stream_CopyBytes(CStream* destination, CStream* source, int64_t count)
{
    return Stream_CopyFrom(destination, source, count, false);
}

CStream* Stream_ReadSubStream(CStream* stream)
{
    int32_t n = Stream_ReadInteger(stream);
    CStream* sub = Stream_New(0);
    // The guard matters because Stream_CopyFrom takes a count of 0 as the whole source.
    if (n > 0)
        Stream_CopyFrom(sub, stream, n, false);
    // Copying left the cursor behind the last byte; readers expect the start.
    sub->position = 0;
    return sub;
}

int64_t Stream_SkipBlock(CStream* stream)
{
    // The length is read before Stream_Seek looks at the position, so the skip counts from the
    // byte after it: a length of 20 stored at 10 leads to 34.
    return Stream_Seek(stream, Stream_ReadInteger(stream), 1);
}

