// Bounds-checked reads and patches of the game-file image.
#include "format/game_reader.h"

#include <cstring>

#include "core/console.h"

// Reads and patches a game-file image held in memory, with every access passing a range check
// first. The reader carries the image, the current chunk and a sticky failed flag: the first fault
// prints one line, and later checks fail silently, so callers can chain reads and test the outcome
// once. Absolute reads are checked against the file, chunk-relative ones against the chunk and
// then the file. The walk checks the container, then sets the reader to one chunk after another
// and calls the visitor.
void GameReader_Init(GameReader* r, uint8_t* file, int64_t size)
{
    *r = GameReader{file, file ? size : 0, ChunkId("FORM"), 0, file ? size : 0, false, "game file"};
}

void GameReader_SetChunk(GameReader* r, uint32_t id, int64_t data, int64_t length)
{
    r->chunkId = id;
    r->chunk = data;
    r->length = length;
}

void GameReader_ReportFault(const char* what, uint32_t chunkId, int64_t at)
{
    char id[5];
    for (int i = 0; i < 4; i++) {
        char c = static_cast<char>(chunkId >> (8 * i));
        id[i] = c >= 32 && c < 127 ? c : '?';
    }
    id[4] = 0;
    g_pLogConsole->Output("Damaged %s: chunk %s, file offset %lld\n", what, id, static_cast<long long>(at));
}

bool GameReader_Fault(GameReader* r, int64_t at)
{
    if (!r->failed)
        GameReader_ReportFault(r->what, r->chunkId, at);
    r->failed = true;
    return false;
}

bool GameReader_Check(GameReader* r, int64_t at, int64_t bytes)
{
    if (r->failed)
        return false;
    // Comparing with size - at avoids the overflow that at + bytes could have. With size 100, 4
    // bytes at 96 pass and at 97 fail, as only 3 remain; 0 bytes at 100 pass.
    if (at < 0 || bytes < 0 || at > r->size || bytes > r->size - at)
        return GameReader_Fault(r, at);
    return true;
}

bool GameReader_CheckChunk(GameReader* r, int64_t at, int64_t bytes)
{
    if (r->failed)
        return false;
    if (at < r->chunk || bytes < 0 || at - r->chunk > r->length || bytes > r->length - (at - r->chunk))
        return GameReader_Fault(r, at);
    // The chunk's bounds are whatever GameReader_SetChunk was given, so the file's end is checked
    // as well.
    return GameReader_Check(r, at, bytes);
}

template <typename T>
static bool GameReader_Read(GameReader* r, int64_t at, T* out)
{
    // On failure the output is left untouched, so callers must test the result before using it.
    if (!GameReader_Check(r, at, sizeof(T)))
        return false;
    std::memcpy(out, r->file + at, sizeof(T)); // the image is little-endian, as is the host
    return true;
}

bool GameReader_U8(GameReader* r, int64_t at, uint8_t* out) { return GameReader_Read(r, at, out); }
bool GameReader_I16(GameReader* r, int64_t at, int16_t* out) { return GameReader_Read(r, at, out); }
bool GameReader_U32(GameReader* r, int64_t at, uint32_t* out) { return GameReader_Read(r, at, out); }
bool GameReader_I32(GameReader* r, int64_t at, int32_t* out) { return GameReader_Read(r, at, out); }
bool GameReader_U64(GameReader* r, int64_t at, uint64_t* out) { return GameReader_Read(r, at, out); }
bool GameReader_F32(GameReader* r, int64_t at, float* out) { return GameReader_Read(r, at, out); }

bool GameReader_PatchU32(GameReader* r, int64_t at, uint32_t value)
{
    if (!GameReader_Check(r, at, 4))
        return false;
    std::memcpy(r->file + at, &value, 4);
    return true;
}

bool GameReader_PatchI16(GameReader* r, int64_t at, int16_t value)
{
    if (!GameReader_Check(r, at, 2))
        return false;
    std::memcpy(r->file + at, &value, 2);
    return true;
}

bool GameReader_Text(GameReader* r, int64_t at, const char** out)
{
    *out = nullptr;
    // Tested before the offset, so that even offset 0 fails on a reader that has already failed.
    if (r->failed)
        return false;
    if (at == 0)
        return true;
    // Proves that at lies below size, so the search for the NUL has at least one byte to look at.
    if (!GameReader_Check(r, at, 1))
        return false;
    if (!std::memchr(r->file + at, 0, static_cast<size_t>(r->size - at)))
        return GameReader_Fault(r, at);
    *out = reinterpret_cast<const char*>(r->file + at);
    return true;
}

bool GameReader_ChunkU32(GameReader* r, int64_t offset, uint32_t* out)
{
    return GameReader_CheckChunk(r, r->chunk + offset, 4) && GameReader_U32(r, r->chunk + offset, out);
}

bool GameReader_ChunkI32(GameReader* r, int64_t offset, int32_t* out)
{
    return GameReader_CheckChunk(r, r->chunk + offset, 4) && GameReader_I32(r, r->chunk + offset, out);
}

bool GameReader_CountFits(GameReader* r, uint32_t count, int64_t offset, int64_t itemBytes)
{
    // The count is widened before multiplying: 0x40000000 items of 4 bytes would wrap to 0 in 32
    // bits and seem to fit.
    return GameReader_CheckChunk(r, r->chunk + offset, static_cast<int64_t>(count) * itemBytes);
}

bool GameReader_ChunkText(GameReader* r, int64_t offset, const char** out)
{
    uint32_t at;
    *out = nullptr;
    // The stored number is an offset from the start of the file, not of the chunk.
    return GameReader_ChunkU32(r, offset, &at) && GameReader_Text(r, at, out);
}

// Magic in either byte order and a body length of exactly size - 8.
static bool GameReader_CheckContainer(GameReader* r)
{
    uint32_t body = 0;
    if (!GameReader_Check(r, 0, 8))
        return false;
    if (std::memcmp(r->file, "FORM", 4) != 0 && std::memcmp(r->file, "MROF", 4) != 0)
        return GameReader_Fault(r, 0);
    // The result needs no test, because the 8 bytes checked above include these four.
    GameReader_U32(r, 4, &body);
    if (static_cast<int64_t>(body) != r->size - 8)
        return GameReader_Fault(r, 4);
    return true;
}

// Hands every chunk (zero-length ones too) to the visitor, in file order, until the first fault.
bool GameReader_WalkChunks(GameReader* r, ChunkVisitor visit, void* context)
{
    if (!GameReader_CheckContainer(r))
        return false;
    int64_t at = 8;
    while (at < r->size && !r->failed) {
        uint32_t id = 0, length;
        // The id is read ahead of the header check so that a fault names this chunk; with fewer
        // than 4 bytes left it stays 0.
        if (r->size - at >= 4)
            std::memcpy(&id, r->file + at, 4);
        GameReader_SetChunk(r, id, at + 8, 0);
        if (!GameReader_Check(r, at, 8) || !GameReader_U32(r, at + 4, &length)
            || !GameReader_Check(r, at + 8, length))
            return false;
        GameReader_SetChunk(r, id, at + 8, length);
        visit(r, context);
        // A chunk at 8 with 12 data bytes puts the next one at 28. The check above keeps this at
        // or below size, and the 8 header bytes make every round advance.
        at += 8 + int64_t(length);
    }
    // A fault raised by the last visitor ends the loop normally, so the flag decides the result.
    return !r->failed;
}
