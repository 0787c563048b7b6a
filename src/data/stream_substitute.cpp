// CStream byte unsubstitution through the seeded permutation tables.
#include "data/stream.h"
#include "data/stream_substitution.h"

// Rebuilt on every call; the routines must not run on two threads at once.
static uint8_t s_substitutionTable[256];
static uint8_t s_substitutionInverse[256];

void Stream_InitSubstitution(uint32_t seed)
{
    Substitution_Build(seed, s_substitutionTable, s_substitutionInverse);
}

// Works in place on bytes start to end - 1. A start outside the stream, or a stream without data,
// changes nothing, though the shared tables have been rebuilt by then.
static void Stream_UndoSubstitution(CStream* stream, uint32_t seed, int64_t start, int64_t count, bool indexed)
{
    Stream_InitSubstitution(seed);
    if (start < 0 || start >= stream->size || !stream->data)
        return;
    // With 10 bytes and start 4, a count of 3 ends at 7, while 0 or 20 ends at 10. Comparing
    // against size - start keeps start + count from overflowing.
    int64_t end = count <= 0 || count > stream->size - start ? stream->size : start + count;
    for (int64_t i = start; i < end; ++i) {
        // The index counts from the start of the stream, not of the range, and only its low 8 bits
        // matter: byte 258 has 2 subtracted.
        uint8_t byte = s_substitutionInverse[stream->data[i]];
        stream->data[i] = indexed ? static_cast<uint8_t>(byte - static_cast<uint8_t>(i)) : byte;
    }
}

// Skips count integers, or everything left for a count the stream cannot hold.
static void Stream_SkipIntegers(CStream* stream, int32_t count)
{
    int64_t left = stream->size - stream->position;
    int64_t bytes = count > 0 ? int64_t(count) * 4 : 0;
    stream->position += bytes < left ? bytes : (left > 0 ? left : 0);
}

// The block holds two counts, filler integers, a 256-byte permutation, more filler, then a length
// and the scrambled bytes. The caller owns the returned stream; a length of zero or less gives an
// empty one.
CStream* Stream_ReadScrambled(CStream* stream)
{
    if (!stream)
        return nullptr;
    int32_t before = Stream_ReadInteger(stream);
    int32_t after = Stream_ReadInteger(stream);
    Stream_SkipIntegers(stream, before);
    uint8_t permutation[256], inverse[256];
    if (Stream_ReadBytes(stream, permutation, 256) != 256)
        return nullptr;
    Stream_SkipIntegers(stream, after);
    for (int32_t i = 0; i < 256; i++)
        inverse[permutation[i]] = uint8_t(i);
    int32_t length = Stream_ReadInteger(stream);
    CStream* out = Stream_New(0);
    if (length > 0)
        Stream_CopyBytes(out, stream, length);
    int64_t n = out->position;
    uint8_t* b = out->data;
    // Runs from the end down because each step needs the still scrambled byte before it. If the
    // inverse gives 5 and that byte is 250, the result wraps to 11.
    for (int64_t i = n - 1; i > 0; i--)
        b[i] = uint8_t(inverse[b[i]] - b[i - 1]);
    if (n > 0)
        b[0] = inverse[b[0]];
    // The swaps are undone from the last index to the first; the other direction would give a
    // different order. With n = 10 and permutation[3] = 27, bytes 3 and 7 change places.
    for (int64_t i = n - 1; i >= 0; i--) {
        int64_t j = permutation[i & 255] % n;
        uint8_t swap = b[i];
        b[i] = b[j];
        b[j] = swap;
    }
    out->size = n;
    out->position = 0;
    return out;
}

void Stream_Unsubstitute(CStream* stream, uint32_t seed, int64_t start, int64_t count)
{
    Stream_UndoSubstitution(stream, seed, start, count, false);
}

void Stream_UnsubstituteIndexed(CStream* stream, uint32_t seed, int64_t start, int64_t count)
{
    Stream_UndoSubstitution(stream, seed, start, count, true);
}
