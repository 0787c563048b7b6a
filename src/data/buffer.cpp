// IBuffer: construction, typed access with alignment and wrap-around, seeking and resizing.
#include "data/buffer.h"

#include <atomic>
#include <cstring>

#include "core/memory_manager.h"
#include "data/buffer_encoding.h"

// Keeps a block of bytes with a position, and moves typed values in and out of it as script
// values. Reads and writes first align the position, then copy directly when the value fits, and
// otherwise wrap, grow or fail according to the buffer's type. Peeks and pokes use an explicit
// offset and leave the position alone. Wrap buffers also carry a phase that records how the
// alignment grid has shifted against the start of the block, so code that moves the position round
// the end must update both.
static const char BUFFER_TAG[] = "Files/Buffer/IBuffer";

// Starts at 1, which leaves 0 free to mean "no buffer" for holders of a serial. Relaxed order is
// enough because only uniqueness matters.
static uint64_t Buffer_NextSerial()
{
    static std::atomic<uint64_t> s_next{1};
    return s_next.fetch_add(1, std::memory_order_relaxed);
}

// Gives the scratch value a valid number, so that releasing it is well defined even if it was
// never used.
IBuffer::IBuffer() : m_serial(Buffer_NextSerial())
{
    m_scratch.v64 = 0;
    m_scratch.flags = 0;
    m_scratch.kind = VALUE_REAL;
}

// The alignment must be set before resizing, which uses it to pad and place the block. A size out
// of range gives an empty buffer instead of failing.
IBuffer::IBuffer(int32_t size, int32_t type, int32_t alignment) : IBuffer()
{
    m_type = type;
    m_alignment = Buffer_RoundAlignment(alignment);
    Resize(size >= 0 && size <= BUFFER_MAX_SIZE ? size : 0);
}

IBuffer::~IBuffer()
{
    if (m_ownsMemory)
        MemoryManager::Free(m_block);
    Buffer_FreeKeptBlocks(this);
    RValue_Release(&m_scratch);
    m_block = nullptr;
    m_data = nullptr;
    m_size = 0;
    m_blockSize = 0;
    m_usedSize = 0;
}

// Adopts the caller's bytes as they lie, without moving them to an aligned address. The used size
// starts at 0 even though the bytes may hold content, and with owns false the destructor leaves
// the memory alone.
void IBuffer::InitWithMemory(void* bytes, int32_t size, int32_t type, int32_t alignment, bool owns)
{
    if (m_ownsMemory)
        Buffer_RetireBlock(this, m_block);
    m_block = static_cast<uint8_t*>(bytes);
    m_data = m_block;
    m_blockSize = size;
    m_size = size;
    m_type = type;
    m_alignment = Buffer_RoundAlignment(alignment);
    m_position = 0;
    m_usedSize = 0;
    m_wrapPhase = 0;
    m_ownsMemory = owns;
}

int32_t IBuffer::Remaining() const
{
    // The position may lie beyond the used bytes: used 4 and position 10 gives 0, not -6.
    return m_usedSize > m_position ? m_usedSize - m_position : 0;
}

// Rounds the position up on the alignment grid, measured from the wrap phase instead of the block
// start. With alignment 4, size 6, phase 0 and position 5, the grid point is 8; in a wrap buffer
// that is one turn, so the phase becomes 6 % 4 = 2 and the position 2, and 2 + 2 is again a
// multiple of 4.
bool IBuffer::Align()
{
    int64_t a = m_alignment;
    // Masking with -a rounds correctly only when the alignment is a power of two.
    int64_t p = ((m_wrapPhase + a + int64_t{m_position} - 1) & -a) - m_wrapPhase;
    if (m_type == BUFFER_WRAP && m_size > 0 && p >= m_size) {
        int64_t turns = p / m_size;
        m_wrapPhase = int32_t((m_wrapPhase + turns * m_size) % a);
        p -= turns * m_size;
    }
    if (p > INT32_MAX)
        return false;
    m_position = int32_t(p);
    return true;
}

bool IBuffer::Resize(int64_t newSize)
{
    if (newSize < 0 || newSize > BUFFER_MAX_SIZE)
        return false;
    // The extra bytes leave room to slide the data start up to an aligned address: with alignment
    // 8 and a block address ending in 4, the data begins 4 bytes in.
    int64_t blockSize = newSize + m_alignment;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(blockSize), BUFFER_TAG, __LINE__, true));
    if (!block)
        return false;
    uintptr_t mask = uintptr_t(m_alignment) - 1;
    auto* data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) + mask) & ~mask);
    int64_t keep = newSize < m_size ? newSize : m_size;
    if (keep > 0 && m_data)
        std::memcpy(data, m_data, size_t(keep));
    // Done after the copy, because the old data lies inside this block.
    if (m_ownsMemory)
        Buffer_RetireBlock(this, m_block);
    m_block = block;
    m_blockSize = int32_t(blockSize);
    m_data = data;
    m_size = int32_t(newSize);
    m_ownsMemory = true;
    // A position at or past the new end restarts at 0: shrinking from 16 to 8 with the position at
    // 8 rewinds it. A non-empty write that grows the buffer asks for a size beyond its position,
    // so it is not rewound.
    if (m_position >= m_size) {
        m_position = 0;
        m_wrapPhase = 0;
    }
    if (m_usedSize > m_size)
        m_usedSize = m_size;
    MarkUsed(m_position);
    return true;
}

// Typed values are 1, 2, 4 or 8 bytes: copies of a known size need no library call.
static inline void Buffer_CopySmall(uint8_t* to, const uint8_t* from, int32_t n)
{
    switch (n) {
    case 1: *to = *from; break;
    case 2: std::memcpy(to, from, 2); break;
    case 4: std::memcpy(to, from, 4); break;
    case 8: std::memcpy(to, from, 8); break;
    default:
        if (n > 0)
            std::memcpy(to, from, size_t(n));
        break;
    }
}

// Byte by byte round the end of a wrap buffer, moving the position and the alignment grid with it.
static void Buffer_WrapTransfer(IBuffer* b, uint8_t* bytes, int32_t n, bool write)
{
    // The position must be inside the buffer on entry. Each pass over the end adds the size to the
    // phase: with size 6 and alignment 4 it goes 0, 2, 0.
    for (int32_t i = 0; i < n; i++) {
        if (write)
            b->m_data[b->m_position] = bytes[i];
        else
            bytes[i] = b->m_data[b->m_position];
        if (++b->m_position >= b->m_size) {
            b->m_position = 0;
            b->m_wrapPhase = int32_t((int64_t{b->m_size} + b->m_wrapPhase) % b->m_alignment);
        }
    }
}

// Aligns before checking the room and the type, so a refused write can still have moved the
// position.
int32_t IBuffer::WriteItem(int32_t type, const RValue* value)
{
    if (NeedsAlign() && !Align())
        return BUFFER_NO_ROOM;
    if (m_position >= m_size && m_type != BUFFER_GROW)
        return BUFFER_NO_ROOM;
    if (type < BUFFER_U8 || type > BUFFER_TEXT)
        return BUFFER_BAD_TYPE;
    uint8_t scratch[8];
    const uint8_t* bytes;
    int32_t n = Buffer_Encode(type, value, scratch, &bytes);
    int64_t end = int64_t{m_position} + n;
    if (end > m_size)
        return WriteEncoded(bytes, n);
    Buffer_CopySmall(m_data + m_position, bytes, n);
    m_position = int32_t(end);
    MarkUsed(end);
    return BUFFER_OK;
}

int32_t IBuffer::WriteEncoded(const uint8_t* bytes, int32_t n)
{
    int64_t end = int64_t{m_position} + n;
    if (end > m_size) {
        if (m_type == BUFFER_WRAP) {
            // The value reached the end: the bytes up to it count as used, as a poke round the end does.
            Buffer_WrapTransfer(this, const_cast<uint8_t*>(bytes), n, true);
            MarkUsed(m_size);
            return BUFFER_OK;
        }
        if (m_type != BUFFER_GROW || end > BUFFER_MAX_SIZE)
            return BUFFER_NO_ROOM;
        // Doubles until the value fits: size 4, position 4 and 8 new bytes need 12, so 4 becomes
        // 8, then 16. An empty buffer starts from 1, since doubling 0 would loop for ever.
        int64_t grown = m_size > 0 ? m_size : 1;
        while (grown < end)
            grown *= 2;
        if (!Resize(grown < BUFFER_MAX_SIZE ? grown : BUFFER_MAX_SIZE))
            return BUFFER_NO_ROOM;
    }
    Buffer_CopySmall(m_data + m_position, bytes, n);
    m_position = int32_t(end);
    MarkUsed(m_position);
    return BUFFER_OK;
}

// The bytes before the first 0 in [from, size), or all of them.
static int64_t Buffer_StringLength(const IBuffer* b, int64_t from)
{
    const void* zero = std::memchr(b->m_data + from, 0, size_t(b->m_size - from));
    return zero ? static_cast<const uint8_t*>(zero) - (b->m_data + from) : b->m_size - from;
}

// The result starts as 0, which is what an unknown type leaves behind; a read with no bytes left
// stores the failure value instead.
int32_t IBuffer::ReadItem(int32_t type, RValue* out)
{
    int32_t n = Buffer_SizeOf(type);
    Buffer_SetReal(out, 0);
    if ((NeedsAlign() && !Align()) || m_position >= m_size) {
        Buffer_SetReal(out, BUFFER_READ_FAILED);
        return BUFFER_BAD_TYPE;
    }
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        int64_t length = Buffer_StringLength(this, m_position);
        Buffer_StringValue(out, m_data + m_position, length);
        // Steps over the terminator as well: "ab" and its 0 read from position 0 leave the
        // position at 3.
        m_position = int32_t(m_position + length + 1);
        return BUFFER_OK;
    }
    if (n == 0)
        return BUFFER_BAD_TYPE;
    if (int64_t{m_position} + n <= m_size) {
        Buffer_Decode(type, m_data + m_position, out);
        m_position += n;
        return BUFFER_OK;
    }
    if (m_type != BUFFER_WRAP) {
        Buffer_SetReal(out, BUFFER_READ_FAILED);
        return BUFFER_BAD_TYPE;
    }
    uint8_t scratch[8];
    Buffer_WrapTransfer(this, scratch, n, false);
    Buffer_Decode(type, scratch, out);
    return BUFFER_OK;
}

// Copies n bytes between the buffer at offset and bytes, round the end of a wrap buffer.
static void Buffer_AtOffset(IBuffer* b, int64_t offset, uint8_t* bytes, int64_t n, bool write)
{
    // Copies up to the end, then goes on from 0: size 8, offset 6 and 4 bytes give two pieces of
    // 2. A value longer than the buffer takes several turns. The size must be above 0, or no piece
    // would make progress.
    for (int64_t done = 0; done < n;) {
        int64_t piece = b->m_size - offset < n - done ? b->m_size - offset : n - done;
        if (write)
            std::memcpy(b->m_data + offset, bytes + done, size_t(piece));
        else
            std::memcpy(bytes + done, b->m_data + offset, size_t(piece));
        done += piece;
        offset = 0;
    }
}

// An offset out of range returns with the caller's value untouched, so the caller must set it
// beforehand. Wrap buffers fold the offset instead: 10 in a buffer of 8 reads at 2.
void IBuffer::Peek(int32_t offset, int32_t type, RValue* out)
{
    if (offset < 0)
        return;
    int64_t at = offset;
    if (m_type == BUFFER_WRAP) {
        if (m_size <= 0)
            return;
        at %= m_size;
    } else if (at > int64_t{m_size} - Buffer_SizeOf(type)) {
        return;
    }
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        // At the very end there is nothing before the terminator: the empty text.
        Buffer_StringValue(out, m_data + at, at < m_size ? Buffer_StringLength(this, at) : 0);
        return;
    }
    int32_t n = Buffer_SizeOf(type);
    if (n == 0) {
        Buffer_SetReal(out, 0);
        return;
    }
    uint8_t scratch[8];
    Buffer_AtOffset(this, at, scratch, n, false);
    Buffer_Decode(type, scratch, out);
}

void IBuffer::Poke(int32_t offset, int32_t type, const RValue* value)
{
    if (offset < 0 || type < BUFFER_U8 || type > BUFFER_TEXT)
        return;
    uint8_t scratch[8];
    const uint8_t* bytes;
    int64_t n = Buffer_Encode(type, value, scratch, &bytes);
    int64_t at = offset;
    if (n <= 0)
        return;
    if (m_type == BUFFER_WRAP) {
        if (m_size <= 0)
            return;
        at %= m_size;
        // A poke round the end touches the last byte, so the whole buffer counts as used.
        if (at + n > m_size) {
            Buffer_AtOffset(this, at, const_cast<uint8_t*>(bytes), n, true);
            MarkUsed(m_size);
            return;
        }
    } else if (at > int64_t{m_size} - n) {
        return;
    }
    std::memcpy(m_data + at, bytes, size_t(n));
    MarkUsed(at + n);
}

// Copies raw bytes at the position without aligning, and only a grow buffer may pass its end.
// Growth takes the larger of double the size and the end needed: from size 100 and position 90, 20
// bytes grow it to 200 and 300 bytes to 390.
int32_t IBuffer::WriteArray(int32_t type, const void* bytes, int32_t count)
{
    if (type != BUFFER_U8)
        return BUFFER_BYTES_ONLY;
    if (count <= 0) {
        MarkUsed(m_position);
        return BUFFER_OK;
    }
    int64_t end = int64_t{m_position} + count;
    if (end > m_size) {
        int64_t doubled = int64_t{m_size} * 2;
        int64_t grown = doubled > end ? doubled : end;
        if (grown > BUFFER_MAX_SIZE)
            grown = BUFFER_MAX_SIZE;
        if (m_type != BUFFER_GROW || end > BUFFER_MAX_SIZE || !Resize(grown))
            return BUFFER_NO_ROOM;
    }
    std::memcpy(m_data + m_position, bytes, size_t(count));
    m_position = int32_t(end);
    MarkUsed(m_position);
    return BUFFER_OK;
}

// Returns the new position, which is not limited to the size for start seeks or for relative seeks
// in buffers that do not wrap.
int32_t IBuffer::Seek(int32_t base, int32_t offset)
{
    switch (base) {
    case BUFFER_SEEK_START:
        m_position = offset > 0 ? offset : 0;
        m_wrapPhase = 0;
        break;
    case BUFFER_SEEK_RELATIVE: {
        int64_t p = int64_t{m_position} + offset;
        if (m_type == BUFFER_WRAP && m_size > 0) {
            int64_t a = m_alignment;
            // Rounds the turns up so the position lands at 0 or above. With size 6, alignment 4,
            // phase 0 and position 1, an offset of -3 gives -2: one turn makes the position 4, and
            // the phase 0 - 2 is lifted to 2.
            if (p < 0) {
                int64_t turns = (-p + m_size - 1) / m_size;
                int64_t phase = (m_wrapPhase - (turns % a) * (m_size % a)) % a;
                m_wrapPhase = int32_t(phase < 0 ? phase + a : phase);
                p += turns * m_size;
            } else if (p >= m_size) {
                int64_t turns = p / m_size;
                m_wrapPhase = int32_t((m_wrapPhase + (turns % a) * (m_size % a)) % a);
                p -= turns * m_size;
            }
        }
        if (p < 0)
            p = 0;
        m_position = int32_t(p > INT32_MAX ? INT32_MAX : p);
        break;
    }
    case BUFFER_SEEK_END: {
        int32_t back = offset > 0 ? offset : 0;
        // The offset counts back from the end: with size 10, 3 gives 7, 25 stops at 0 and a
        // negative one stays at 10.
        m_position = m_size - (back < m_size ? back : m_size);
        m_wrapPhase = 0;
        break;
    }
    default: break;
    }
    return m_position;
}

int32_t IBuffer::WriteString(const char* text)
{
    // Null text is written as a one-character string holding byte 4, which keeps it distinct from
    // an empty string.
    static const char missing[] = {4, 0};
    RValue_Release(&m_scratch);
    RValue_InitString(&m_scratch, text ? text : missing);
    int32_t status = Write(BUFFER_STRING, &m_scratch);
    RValue_Release(&m_scratch);
    m_scratch.v64 = 0;
    m_scratch.flags = 0;
    m_scratch.kind = VALUE_UNDEFINED;
    return status;
}

// Returns a new copy the caller must free, or null when the read fails. The copy is needed because
// the text belongs to the scratch value, which is released before returning.
char* IBuffer::ReadString()
{
    RValue_Release(&m_scratch);
    char* copy = nullptr;
    if (Read(BUFFER_STRING, &m_scratch) == BUFFER_OK && RValue_Kind(&m_scratch) == VALUE_STRING) {
        size_t length = size_t(m_scratch.str->length);
        copy = static_cast<char*>(MemoryManager::Alloc(length + 1, BUFFER_TAG, __LINE__, false));
        if (copy)
            std::memcpy(copy, m_scratch.str->text, length + 1);
    }
    RValue_Release(&m_scratch);
    m_scratch.v64 = 0;
    m_scratch.flags = 0;
    m_scratch.kind = VALUE_UNDEFINED;
    return copy;
}

// Writes the characters without a terminator, so a reader needs the length from elsewhere. A
// negative length counts as 0.
int32_t IBuffer::WriteText(const char* text, int32_t length)
{
    if (!Align() || (m_position >= m_size && m_type != BUFFER_GROW))
        return BUFFER_NO_ROOM;
    return WriteEncoded(reinterpret_cast<const uint8_t*>(text), length > 0 ? length : 0);
}

int32_t IBuffer::WriteInt32(int32_t v)
{
    RValue number;
    // Clears all 64 bits first, as the next line sets only 32 of them.
    number.v64 = 0;
    number.v32 = v;
    number.flags = 0;
    number.kind = VALUE_INT32;
    return Write(BUFFER_S32, &number);
}

bool IBuffer::ReadInt32(int32_t* v)
{
    RValue number;
    // Both the status and the kind must fit; otherwise the caller gets 0 and false.
    bool ok = Read(BUFFER_S32, &number) == BUFFER_OK && RValue_Kind(&number) == VALUE_INT32;
    *v = ok ? number.v32 : 0;
    RValue_Release(&number);
    return ok;
}
