// The bounds-checked reader of the loaded game-file image: every chunk reader reads and patches through it.
#pragma once
#include <cstdint>

// A view of the image and of the chunk being read. The first read or patch outside the file (or
// outside the chunk, for reads relative to it) prints one main-console line naming the chunk and the
// file offset and fails the reader; every later call fails without printing.
struct GameReader {
    uint8_t* file;     // the image; fix-ups patch it in place
    int64_t size;
    uint32_t chunkId;  // the chunk being read, as its four bytes read little-endian
    int64_t chunk;     // file offset of the chunk's data
    int64_t length;    // the chunk's data length
    bool failed;
    const char* what;  // the file's kind in the fault line: "game file" unless set
};

// Four ASCII bytes as the little-endian number the walk compares ids with.
constexpr uint32_t ChunkId(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16
           | uint32_t(uint8_t(id[3])) << 24;
}

void GameReader_Init(GameReader* r, uint8_t* file, int64_t size);
void GameReader_SetChunk(GameReader* r, uint32_t id, int64_t data, int64_t length);
// Fails the reader at file offset `at`; prints the line only for the first fault. Returns false.
bool GameReader_Fault(GameReader* r, int64_t at);
// The fault line of a file of that kind, for a fault found after the walk, at file offset `at` of the chunk.
void GameReader_ReportFault(const char* what, uint32_t chunkId, int64_t at);
// True when [at, at + bytes) lies inside the file.
bool GameReader_Check(GameReader* r, int64_t at, int64_t bytes);
// True when [at, at + bytes) lies inside the chunk (at is a file offset).
bool GameReader_CheckChunk(GameReader* r, int64_t at, int64_t bytes);

// Reads at absolute file offsets.
bool GameReader_U8(GameReader* r, int64_t at, uint8_t* out);
bool GameReader_I16(GameReader* r, int64_t at, int16_t* out);
bool GameReader_U32(GameReader* r, int64_t at, uint32_t* out);
bool GameReader_I32(GameReader* r, int64_t at, int32_t* out);
bool GameReader_U64(GameReader* r, int64_t at, uint64_t* out);
bool GameReader_F32(GameReader* r, int64_t at, float* out);
bool GameReader_PatchU32(GameReader* r, int64_t at, uint32_t value);
bool GameReader_PatchI16(GameReader* r, int64_t at, int16_t value);
// A text offset: 0 gives null ("none"); otherwise the text must end with a NUL inside the file.
bool GameReader_Text(GameReader* r, int64_t at, const char** out);

// Reads at offsets relative to the chunk's data, inside the chunk.
bool GameReader_ChunkU32(GameReader* r, int64_t offset, uint32_t* out);
bool GameReader_ChunkI32(GameReader* r, int64_t offset, int32_t* out);
// `count` items of `itemBytes` each, starting `offset` bytes into the chunk, fit inside it.
bool GameReader_CountFits(GameReader* r, uint32_t count, int64_t offset, int64_t itemBytes);
// The text offset stored at `offset` bytes into the chunk, resolved as GameReader_Text does.
bool GameReader_ChunkText(GameReader* r, int64_t offset, const char** out);

// Checks the container ("FORM" in either byte order, body length = size - 8), then hands every chunk,
// zero-length ones too, to the visitor in file order with the reader set to it. Stops at the first
// fault (a chunk header or length running past the end); false when there was one.
using ChunkVisitor = void (*)(GameReader* reader, void* context);
bool GameReader_WalkChunks(GameReader* reader, ChunkVisitor visit, void* context);
