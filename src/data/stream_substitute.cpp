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

static void Stream_UndoSubstitution(CStream* stream, uint32_t seed, int64_t start, int64_t count, bool indexed)
{
    Stream_InitSubstitution(seed);
    if (start < 0 || start >= stream->size || !stream->data)
        return;
    int64_t end = count <= 0 || count > stream->size - start ? stream->size : start + count;
    for (int64_t i = start; i < end; ++i) {
        uint8_t byte = s_substitutionInverse[stream->data[i]];
        stream->data[i] = indexed ? static_cast<uint8_t>(byte - static_cast<uint8_t>(i)) : byte;
    }
}

void Stream_Unsubstitute(CStream* stream, uint32_t seed, int64_t start, int64_t count)
{
    Stream_UndoSubstitution(stream, seed, start, count, false);
}

void Stream_UnsubstituteIndexed(CStream* stream, uint32_t seed, int64_t start, int64_t count)
{
    Stream_UndoSubstitution(stream, seed, start, count, true);
}
