/*
 * Holds reads of numbers and text references to the chunk the reader is on. The typed reads pass
 * through ChunkRead_Fits first, which returns false without a new report once the reader has
 * failed. Refusals go through ChunkRead_Refuse, which moves the offset into the chunk before
 * reporting it.
 */
#include "anim/chunk_read.h"

#include <cstring>

#include "format/game_reader.h"

bool ChunkRead_Refuse(GameReader* r, int64_t at)
{
    int64_t last = r->length > 0 ? r->chunk + r->length - 1 : r->chunk;
    return GameReader_Fault(r, at < r->chunk ? r->chunk : at > last ? last : at);
}

bool ChunkRead_Fits(GameReader* r, int64_t at, int64_t bytes)
{
    if (r->failed)
        return false;
    // Compares by subtraction, so a huge `bytes` cannot overflow a sum of offset and size.
    if (at < r->chunk || bytes < 0 || at - r->chunk > r->length || bytes > r->length - (at - r->chunk))
        return ChunkRead_Refuse(r, at);
    return true;
}

bool ChunkRead_I32(GameReader* r, int64_t at, int32_t* out)
{
    return ChunkRead_Fits(r, at, 4) && GameReader_I32(r, at, out);
}

bool ChunkRead_U32(GameReader* r, int64_t at, uint32_t* out)
{
    return ChunkRead_Fits(r, at, 4) && GameReader_U32(r, at, out);
}

bool ChunkRead_F32(GameReader* r, int64_t at, float* out)
{
    return ChunkRead_Fits(r, at, 4) && GameReader_F32(r, at, out);
}

bool ChunkRead_Text(GameReader* r, int64_t at, const char** out)
{
    uint32_t text;
    *out = nullptr;
    if (!ChunkRead_U32(r, at, &text))
        return false;
    if (text == 0)
        return true;
    // The text may lie outside the chunk, but its closing zero must come before the end of the
    // file.
    if (int64_t(text) >= r->size || !std::memchr(r->file + text, 0, size_t(r->size - int64_t(text))))
        return ChunkRead_Refuse(r, at);
    *out = reinterpret_cast<const char*>(r->file + text);
    return true;
}
