// IBuffer: a block of bytes with a position, an alignment and a kind that decides what happens at its end;
// the table of buffers that scripts name by id, and the users of a buffer's bytes in place.
#pragma once
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/rvalue.h"

enum BufferDataType : int32_t {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,
    BUFFER_U64 = 12,
    BUFFER_TEXT = 13, // the characters without a terminator
};

enum BufferKind : int32_t {
    BUFFER_FIXED = 0,
    BUFFER_GROW = 1,
    BUFFER_WRAP = 2,
    BUFFER_FAST = 3,
    BUFFER_VBUFFER = 4,
};

enum BufferSeekBase : int32_t {
    BUFFER_SEEK_START = 0,
    BUFFER_SEEK_RELATIVE = 1,
    BUFFER_SEEK_END = 2,
};

// Status codes of the typed operations.
constexpr int32_t BUFFER_OK = 0;
constexpr int32_t BUFFER_BAD_TYPE = -1;  // unknown type, or a read that found nothing
constexpr int32_t BUFFER_NO_ROOM = -2;
constexpr int32_t BUFFER_BYTES_ONLY = -4; // a byte-only buffer got another type

// Positions and sizes stay 32-bit for scripts; no buffer grows past this, so size + alignment fits.
constexpr int64_t BUFFER_MAX_SIZE = int64_t{INT32_MAX} - 1024;
// A failed read leaves this real in the value it was reading into.
constexpr double BUFFER_READ_FAILED = -3.0;
// Decompression refuses to produce more than this.
constexpr int64_t BUFFER_INFLATE_LIMIT = int64_t{256} << 20;

class IBuffer {
public:
    // An empty growing buffer with no block: the target of loads that size it.
    IBuffer();
    // A zero-filled buffer; the alignment is rounded by Buffer_RoundAlignment. A size past
    // BUFFER_MAX_SIZE (or below 0) makes an empty buffer of the kind.
    IBuffer(int32_t size, int32_t type, int32_t alignment);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Over caller memory (not rounded); with owns the buffer frees it (a memory-manager block).
    void InitWithMemory(void* bytes, int32_t size, int32_t type, int32_t alignment, bool owns);

    // Typed access at the position, aligned; statuses BUFFER_OK and the negative codes. A number of a
    // fixed-size type in a plain buffer with room for it is encoded or decoded here, in the caller; every
    // other access goes to the kind's WriteItem or ReadItem.
    int32_t Write(int32_t type, const RValue* value);
    // out becomes the value (int32, int64, real or a new string); the caller releases it.
    int32_t Read(int32_t type, RValue* out);
    virtual int32_t WriteItem(int32_t type, const RValue* value);
    virtual int32_t ReadItem(int32_t type, RValue* out);
    // At an absolute offset: no alignment, growth or position change; failures leave out alone.
    virtual void Peek(int32_t offset, int32_t type, RValue* out);
    virtual void Poke(int32_t offset, int32_t type, const RValue* value);

    // Raw bytes at the position; type must be BUFFER_U8.
    int32_t WriteArray(int32_t type, const void* bytes, int32_t count);
    int32_t Seek(int32_t base, int32_t offset);
    // False for a size below 0 or past BUFFER_MAX_SIZE, or a failed allocation; nothing changes then.
    bool Resize(int64_t newSize);
    void Fill(int32_t offset, int32_t count, int32_t type, const RValue* value, int32_t stride, bool zeroGaps);
    // The destination offset after the last byte, or -1.
    int32_t Copy(int32_t srcOffset, int32_t count, IBuffer* destination, int32_t destOffset);
    // A new memory-manager block (the caller frees it) with a copy of a region in *bytes, its length in
    // *length: without wrap the used region's cut; with wrap from offset modulo size for count bytes
    // (count < 0: size), going on from the start past the end. False only when an out pointer is missing.
    bool CopyRegion(uint8_t** bytes, int32_t* length, int32_t offset, int32_t count, bool wrap) const;

    // Digests of [0, size) (a wrap buffer's region goes round its end) and the encodings and files of
    // the used region [0, usedSize).
    bool Save(const char* name, int32_t offset, int32_t count);
    bool Load(const char* name, int32_t sourceOffset, int32_t sourceCount, int32_t destOffset);
    bool LoadFromMemory(const void* bytes, int64_t length, int32_t sourceOffset, int32_t sourceCount, int32_t destOffset);
    void Base64Encode(RValue* out, int32_t offset, int32_t count);
    bool Base64Decode(const char* text, int32_t destOffset, int32_t count);
    void MD5(RValue* out, int32_t offset, int32_t count);
    void SHA1(RValue* out, int32_t offset, int32_t count);
    void CRC32(RValue* out, int32_t offset, int32_t count);
    // New memory-manager blocks the caller owns, or null; *length their byte count.
    uint8_t* Compress(int32_t offset, int32_t count, int32_t* length);
    uint8_t* Decompress(int32_t* length);
    // The surface's RGBA rows written at the position (WriteArray per row); nothing for a missing surface.
    void GetSurface(int32_t surface);
    // The surface's pixels replaced by w × h × 4 bytes from offset, when the buffer holds them all.
    void SetSurface(int32_t surface, int32_t offset);

    // A Write of BUFFER_STRING; a null text is written as the one-byte text 4.
    int32_t WriteString(const char* text);
    // A new memory-manager copy of the string at the position, or null when nothing was read.
    char* ReadString();
    // A BUFFER_TEXT item without building a value.
    int32_t WriteText(const char* text, int32_t length);
    // Stream-style raw transfer of elementSize * count bytes at the position, no alignment; the bytes moved.
    int32_t WriteBytes(const void* bytes, int32_t elementSize, int32_t count);
    int32_t ReadBytes(void* bytes, int32_t elementSize, int32_t count);
    // A BUFFER_S32 item from and to a plain integer; 0 and false when nothing was read.
    int32_t WriteInt32(int32_t v);
    bool ReadInt32(int32_t* v);
    // Written bytes not yet read: usedSize - position, at least 0.
    int32_t Remaining() const;

    uint8_t* m_block = nullptr;
    int32_t m_blockSize = 0;
    uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_alignment = 1;
    int32_t m_type = BUFFER_GROW;
    int32_t m_position = 0;
    int32_t m_usedSize = 0;
    int32_t m_wrapPhase = 0; // how far a wrap buffer's alignment grid has shifted by wrap-arounds
    RValue m_scratch;
    bool m_ownsMemory = true;
    int32_t m_asyncUserCount = 0; // pending loads and sounds reading the bytes in place; such a buffer cannot be deleted
    // Blocks replaced while users read them in place, and whether the table already let go of the buffer
    // (Buffer_AddUser below): both wait for the last user.
    struct BufferKeptBlock* m_keptBlocks = nullptr;
    bool m_detached = false;
    // Process-wide, never reused: tells a buffer from a later one in the same slot and memory.
    const uint64_t m_serial;

protected:
    // Fixed, grow and vertex kinds with alignment 1: typed access never moves, wraps or refuses the
    // position before it reaches the end.
    bool IsPlain() const
    {
        return m_alignment == 1 && m_type != BUFFER_WRAP && m_type != BUFFER_FAST;
    }
    void MarkUsed(int64_t end)
    {
        if (end > m_usedSize)
            m_usedSize = int32_t(end < m_size ? end : m_size);
    }
    // n encoded bytes at the aligned position: grown, wrapped round or refused by the kind.
    int32_t WriteEncoded(const uint8_t* bytes, int32_t n);
    // Alignment 1 leaves every position as it is, except a wrap buffer's past its end.
    bool NeedsAlign() const { return m_alignment > 1 || m_type == BUFFER_WRAP; }
    // The position aligned for a typed access (a wrap buffer brought inside); false when it would
    // pass INT32_MAX.
    bool Align();
};

// Kinds fixed, grow, wrap and vertex: every operation as IBuffer has it.
class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
};

// Kind fast: single bytes only, without alignment, growth or wrap-around.
class Buffer_Fast : public IBuffer {
public:
    Buffer_Fast(int32_t size, int32_t alignment) : IBuffer(size, BUFFER_FAST, alignment) {}
    int32_t WriteItem(int32_t type, const RValue* value) override;
    int32_t ReadItem(int32_t type, RValue* out) override;
    void Peek(int32_t offset, int32_t type, RValue* out) override;
    void Poke(int32_t offset, int32_t type, const RValue* value) override;
};

// Bytes per item for types 1..12 but 11; 0 for strings, texts and everything else.
inline constexpr int8_t BUFFER_ITEM_SIZES[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8};
inline int32_t Buffer_SizeOf(int32_t type)
{
    return type >= 1 && type <= 12 ? BUFFER_ITEM_SIZES[type] : 0;
}
// 1 for requests up to 1, else the next power of two, at most 1024.
int32_t Buffer_RoundAlignment(int32_t request);
// IEEE 754 binary16 from a real, ties away from zero, and back exactly.
uint16_t Buffer_HalfFromReal(double value);
double Buffer_RealFromHalf(uint16_t half);
// The one copying routine behind Copy, loads, Base64 decoding and vertex copies: the destination
// offset after the last byte, or -1.
int32_t IBuffer_CopyMemory(IBuffer* destination, const void* source, int32_t sourceLength, int32_t sourceOffset,
                           int32_t count, int32_t destOffset, bool grow, bool wrapDestination, bool wrapSource);
// The same rules between two plain blocks, without used-size bookkeeping.
int32_t Memory_CopyWrapped(void* dest, int32_t destLength, const void* source, int32_t sourceLength, int32_t sourceOffset,
                           int32_t count, int32_t destOffset, bool wrapDestination, bool wrapSource);

// The fixed-size items of the data-type table: a number to its little-endian bytes and back, inline
// because typed access runs them for every value.
inline void Buffer_SetReal(RValue* out, double x)
{
    out->real = x;
    out->flags = 0;
    out->kind = VALUE_REAL;
}

template <typename T>
inline int32_t Buffer_Put(uint8_t* scratch, T v)
{
    std::memcpy(scratch, &v, sizeof v);
    return int32_t(sizeof v);
}

// A real, the common case, converted as the argument getters convert it, without their calls.
inline int32_t Buffer_EncodeReal(int32_t type, double x, uint8_t* scratch, bool fill)
{
    switch (type) {
    case BUFFER_U8:
    case BUFFER_S8: return Buffer_Put(scratch, uint8_t(Int64_Low32(Number_TruncInt64(x))));
    case BUFFER_S16: return Buffer_Put(scratch, uint16_t(Int64_Low32(Number_TruncInt64(x))));
    case BUFFER_S32: return Buffer_Put(scratch, Int64_Low32(Number_TruncInt64(x)));
    case BUFFER_U16:
    case BUFFER_U32: {
        // A fill takes every integer type as an int32; a write takes these two as unsigned.
        uint32_t u = fill ? uint32_t(Int64_Low32(Number_TruncInt64(x)))
                   : x < 0 ? uint32_t(Number_TruncInt32(x)) : uint32_t(uint64_t(Number_TruncInt64(x)));
        return type == BUFFER_U16 ? Buffer_Put(scratch, uint16_t(u)) : Buffer_Put(scratch, u);
    }
    case BUFFER_F16: return Buffer_Put(scratch, Buffer_HalfFromReal(x));
    case BUFFER_F32: return Buffer_Put(scratch, float(x));
    case BUFFER_F64: return Buffer_Put(scratch, x);
    case BUFFER_BOOL: return Buffer_Put(scratch, uint8_t(x > 0.5 ? 1 : 0));
    case BUFFER_U64: return Buffer_Put(scratch, Number_TruncInt64(x));
    default: return -1;
    }
}

template <typename T>
inline T Buffer_Get(const uint8_t* bytes)
{
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

inline void Buffer_SetInt32(RValue* out, int32_t v)
{
    out->v64 = 0;
    out->v32 = v;
    out->flags = 0;
    out->kind = VALUE_INT32;
}

inline void Buffer_SetInt64(RValue* out, int64_t v)
{
    out->v64 = v;
    out->flags = 0;
    out->kind = VALUE_INT64;
}

// out becomes the value of the bytes of a fixed-size type (1..10, 12): int32, int64 or real.
inline void Buffer_Decode(int32_t type, const uint8_t* bytes, RValue* out)
{
    switch (type) {
    case BUFFER_U8: Buffer_SetInt32(out, bytes[0]); break;
    case BUFFER_S8: Buffer_SetInt32(out, int8_t(bytes[0])); break;
    case BUFFER_U16: Buffer_SetInt32(out, Buffer_Get<uint16_t>(bytes)); break;
    case BUFFER_S16: Buffer_SetInt32(out, Buffer_Get<int16_t>(bytes)); break;
    case BUFFER_U32: Buffer_SetInt64(out, Buffer_Get<uint32_t>(bytes)); break;
    case BUFFER_S32: Buffer_SetInt32(out, Buffer_Get<int32_t>(bytes)); break;
    case BUFFER_F16: Buffer_SetReal(out, Buffer_RealFromHalf(Buffer_Get<uint16_t>(bytes))); break;
    case BUFFER_F32: Buffer_SetReal(out, Buffer_Get<float>(bytes)); break;
    case BUFFER_F64: Buffer_SetReal(out, Buffer_Get<double>(bytes)); break;
    case BUFFER_BOOL: Buffer_SetInt32(out, bytes[0]); break;
    case BUFFER_U64: Buffer_SetInt64(out, Buffer_Get<int64_t>(bytes)); break;
    default: Buffer_SetReal(out, 0); break;
    }
}

// Bytes of a fixed-size type, as a constant for the typed fast paths.
template <int32_t Type>
constexpr int32_t Buffer_FixedSize = BUFFER_ITEM_SIZES[Type];

// op (the type as a constant) for a fixed-size type; false for any other type.
template <typename Op>
[[gnu::always_inline]] inline bool Buffer_WithFixedType(int32_t type, Op op)
{
    switch (type) {
    case BUFFER_U8: return op(std::integral_constant<int32_t, BUFFER_U8>{});
    case BUFFER_S8: return op(std::integral_constant<int32_t, BUFFER_S8>{});
    case BUFFER_U16: return op(std::integral_constant<int32_t, BUFFER_U16>{});
    case BUFFER_S16: return op(std::integral_constant<int32_t, BUFFER_S16>{});
    case BUFFER_U32: return op(std::integral_constant<int32_t, BUFFER_U32>{});
    case BUFFER_S32: return op(std::integral_constant<int32_t, BUFFER_S32>{});
    case BUFFER_F16: return op(std::integral_constant<int32_t, BUFFER_F16>{});
    case BUFFER_F32: return op(std::integral_constant<int32_t, BUFFER_F32>{});
    case BUFFER_F64: return op(std::integral_constant<int32_t, BUFFER_F64>{});
    case BUFFER_BOOL: return op(std::integral_constant<int32_t, BUFFER_BOOL>{});
    case BUFFER_U64: return op(std::integral_constant<int32_t, BUFFER_U64>{});
    default: return false;
    }
}

// A number as an item of a fixed-size type into a plain buffer at the position, when it fits wholly
// inside: each type's size is a constant, so a write is one bound check and one encoding.
template <int32_t Type>
inline bool Buffer_WritePlain(IBuffer* b, double x)
{
    constexpr int32_t n = Buffer_FixedSize<Type>;
    int64_t at = b->m_position;
    if (uint64_t(at) + n > uint64_t(b->m_size))
        return false;
    Buffer_EncodeReal(Type, x, b->m_data + at, false);
    b->m_position = int32_t(at + n);
    // Inside the block, so the used size cannot pass the end.
    if (b->m_position > b->m_usedSize)
        b->m_usedSize = b->m_position;
    return true;
}

[[gnu::always_inline]] inline int32_t IBuffer::Write(int32_t type, const RValue* value)
{
    if (IsPlain() && RValue_Kind(value) == VALUE_REAL) {
        double x = value->real;
        if (Buffer_WithFixedType(type, [&](auto fixed) { return Buffer_WritePlain<fixed()>(this, x); }))
            return BUFFER_OK;
    }
    return WriteItem(type, value);
}

// One item of a fixed-size type of a plain buffer at the position, when it lies wholly inside: each
// type's size is a constant, so a read is one bound check and one decode.
template <int32_t Type>
inline bool Buffer_ReadPlain(IBuffer* b, RValue* out)
{
    constexpr int32_t n = Buffer_FixedSize<Type>;
    int64_t at = b->m_position;
    if (uint64_t(at) + n > uint64_t(b->m_size))
        return false;
    Buffer_Decode(Type, b->m_data + at, out);
    b->m_position = int32_t(at + n);
    return true;
}

[[gnu::always_inline]] inline int32_t IBuffer::Read(int32_t type, RValue* out)
{
    if (IsPlain() && Buffer_WithFixedType(type, [&](auto fixed) { return Buffer_ReadPlain<fixed()>(this, out); }))
        return BUFFER_OK;
    return ReadItem(type, out);
}

// The table of byte buffers that scripts name by id: reservation, creation, lookup and release.
// The lowest empty slot, marked reserved, under "Buffer_Alloc"; the table grows (32 slots, then
// doubling) when none is empty. A reserved slot reads as empty until its buffer is stored.
int32_t Buffer_ReserveIndex();
// A zero-filled buffer of the kind in a new slot; an unknown kind raises and leaves no slot taken.
int32_t Buffer_New(int32_t size, int32_t type, int32_t alignment);
// A buffer over the bytes (kinds other than fast: in place, owned when owns is set; fast: copied, the
// position left at the end, the bytes freed when owned); usedSize is the length.
int32_t Buffer_CreateFromData(uint8_t* bytes, int32_t length, bool owns, int32_t type, int32_t alignment);
// Stores a finished buffer (made with Buffer_Make) in a new slot and returns its id.
int32_t Buffer_Adopt(IBuffer* buffer);
// A buffer of the kind on the memory manager (Buffer_Fast for kind fast), or null for an unknown kind;
// Buffer_Destroy ends one that never reached the table.
IBuffer* Buffer_Make(int32_t size, int32_t type, int32_t alignment);
IBuffer* Buffer_MakeEmpty();
void Buffer_Destroy(IBuffer* buffer);
// The buffer of an id, or null for ids outside the table, empty and reserved slots.
IBuffer* Buffer_Get(int32_t id);
// As Buffer_Get, raising "Illegal Buffer Index %d" before it gives null.
IBuffer* Buffer_GetOrError(int32_t id);
// Destroys the slot's buffer, if any, and empties the slot.
void Buffer_Free(int32_t id);
int32_t Buffer_CountLive();
int32_t Buffer_GetTableSize();
// At shutdown: every buffer destroyed, the table back to no slots.
void Buffer_FreeAll();

// Write on a buffer by id, for compiled code and the secure map save; a bad id raises
// "Illegal Buffer Index %d" and gives -1.
int32_t F_BufferWrite(int32_t id, int32_t type, const RValue* value);
// WriteArray of bytes on a buffer by id, for the GIF writer; a bad id raises as above and gives -1.
int32_t Buffer_WriteArrayAt(int32_t id, const void* bytes, int32_t count);

// Users of a buffer's bytes in place (a sound the mixer plays from them, a pending load): while any remains,
// no block of the buffer is freed. A replaced block is kept until the last user goes, and a buffer the table
// lets go of stays alive, detached, until then.
void Buffer_AddUser(IBuffer* buffer);
// Drops one user; the last one frees the kept blocks and destroys a detached buffer.
void Buffer_ReleaseUser(IBuffer* buffer);
// A block the buffer no longer uses: freed at once without users, else kept.
void Buffer_RetireBlock(IBuffer* buffer, void* block);
// For the table's free: true (the buffer now detached, its users destroy it) when it has users.
bool Buffer_DetachIfUsed(IBuffer* buffer);
// Frees every kept block now; for the buffer's own end.
void Buffer_FreeKeptBlocks(IBuffer* buffer);
