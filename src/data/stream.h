// CStream: the growable little-endian byte stream with one cursor, its fields, blocks and hex text.
#pragma once
#include <cstdint>

struct CStream {
    bool borrowed;    // the bytes belong to another stream; freeing leaves them alone
    int64_t size;     // written: the allocated capacity; read: the end of the readable bytes
    int64_t position; // bytes written, or the next byte to read; may lie outside [0, size]
    uint8_t* data;
};

// Inflating one compressed block stops with -1 beyond this many bytes.
constexpr int64_t STREAM_INFLATE_LIMIT = int64_t(256) << 20;

void Stream_Init(CStream* stream, int64_t capacity);
void Stream_Free(CStream* stream);
// A stream on the heap, for the readers that hand one back; Stream_Delete frees both.
CStream* Stream_New(int64_t capacity);
void Stream_Delete(CStream* stream);
// Views bytes it does not own.
void Stream_InitOver(CStream* stream, uint8_t* bytes, int64_t count);

inline int64_t Stream_GetSize(const CStream* stream) { return stream->size; }
inline int64_t Stream_GetPosition(const CStream* stream) { return stream->position; }
inline uint8_t* Stream_GetData(const CStream* stream) { return stream->data; }
// Positions are not clamped: reads outside [0, size) find nothing (fields read 0), writes at a negative
// position write nothing, and a write past the size grows the block, zero-filling the gap.
void Stream_SetPosition(CStream* stream, int64_t position);
// base 0 from the start, 1 from the position, 2 from the size; an overflow saturates.
int64_t Stream_Seek(CStream* stream, int64_t offset, int base);

// Appends at the position, growing the block; 0 for nothing to write or a failed growth.
int64_t Stream_WriteBytes(CStream* stream, const void* bytes, int64_t count);
int64_t Stream_Reserve(CStream* stream, int64_t count);
// min(count, bytes left) bytes; 0 when nothing is left or there is no destination.
int64_t Stream_ReadBytes(CStream* stream, void* bytes, int64_t count);

void Stream_WriteInteger(CStream* stream, int32_t value);
void Stream_WriteInt64(CStream* stream, int64_t value);
void Stream_WriteDouble(CStream* stream, double value);
void Stream_WriteBoolean(CStream* stream, bool value);
// The byte count and the bytes; a null text writes length 0.
void Stream_WriteString(CStream* stream, const char* text);

// A field with fewer bytes left than its width reads as 0 and keeps the position.
int32_t Stream_ReadInteger(CStream* stream);
int64_t Stream_ReadInt64(CStream* stream);
double Stream_ReadDouble(CStream* stream);
bool Stream_ReadBoolean(CStream* stream);
// *out becomes a new memory-manager text: null for a stored length of 0, "" when no length is
// left to read or the length is negative; a length past the end takes the bytes that are left.
void Stream_ReadString(CStream* stream, char** out);
char* Stream_ReadNewString(CStream* stream);

// Count 0: the whole source from its first byte. Otherwise at most the bytes left, copied or, with
// borrow, viewed in place. Returns the bytes taken.
int64_t Stream_CopyFrom(CStream* destination, CStream* source, int64_t count, bool borrow);
int64_t Stream_CopyBytes(CStream* destination, CStream* source, int64_t count);
// A length-prefixed block as a new heap stream at position 0; a length below 1 gives an empty one.
CStream* Stream_ReadSubStream(CStream* stream);
int64_t Stream_SkipBlock(CStream* stream);

// A length-prefixed zlib block inflated into a new heap stream at position 0, or null.
CStream* Stream_ReadCompressed(CStream* stream);
// Appends the source's whole block (its capacity) deflated, with the compressed stream's capacity as length.
void Stream_WriteCompressed(CStream* stream, CStream* source);
// zlib status (0 done); -1 for a failed growth or output past STREAM_INFLATE_LIMIT.
int ZDecompressStream(CStream* source, CStream* destination);
int ZCompressStream(CStream* source, CStream* destination, int level);

// The value of a hex digit of either case, or -1.
int Stream_HexDigit(char c);
// *out: a new text of two upper-case hex digits per byte of [0, position), bytes past the size as 00;
// null when empty or too long to hold.
void Stream_ToHex(const CStream* stream, char** out);
// Replaces the block by the bytes of the leading run of hex digit pairs; an empty text changes nothing.
void Stream_FromHex(CStream* stream, const char* text);

// Byte substitution undone from start for count bytes (count <= 0: up to the size).
void Stream_Unsubstitute(CStream* stream, uint32_t seed, int64_t start, int64_t count);
// The same, byte i also minus i.
void Stream_UnsubstituteIndexed(CStream* stream, uint32_t seed, int64_t start, int64_t count);
void Stream_InitSubstitution(uint32_t seed);
// A scrambled container that carries its own permutation: counts a and b, a integers skipped, the
// 256-byte permutation, b integers skipped, a length n and n scrambled bytes (as many as there are).
// The bytes come back as a new heap stream at position 0: the neighbour chain undone from the last byte
// (byte i = inverse[byte i] - byte i - 1, byte 0 = inverse[byte 0]), then the swaps undone from the last
// byte (byte i with byte permutation[i mod 256] mod n). Null without a whole permutation.
CStream* Stream_ReadScrambled(CStream* stream);

// Replaces the block by the whole file (save area first, then bundle) without its first skip bytes,
// position 0; a missing file leaves the stream empty.
void Stream_LoadFile(CStream* stream, const char* name, int64_t skip);
// The first position bytes (no more than the size) into the save area, through a temporary file that
// replaces the old one only once it is complete; false when the write failed, the old file intact.
bool Stream_SaveFile(const CStream* stream, const char* path);

