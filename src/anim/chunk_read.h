// Reads of sequence and curve records, held to the chunk being read: a record that runs past its chunk
// is damage, and the fault line names an offset inside the chunk that holds the damaged record.
#pragma once
#include <cstdint>

struct GameReader;

// Fails the reader at `at`, brought inside the chunk (its last byte when past the end). Returns false.
bool ChunkRead_Refuse(GameReader* r, int64_t at);
// True when [at, at + bytes) lies inside the chunk; otherwise refuses at `at`.
bool ChunkRead_Fits(GameReader* r, int64_t at, int64_t bytes);
bool ChunkRead_I32(GameReader* r, int64_t at, int32_t* out);
bool ChunkRead_U32(GameReader* r, int64_t at, uint32_t* out);
bool ChunkRead_F32(GameReader* r, int64_t at, float* out);
// The string reference stored at `at`: null for 0; a reference to no text inside the file is refused
// at the reference itself, not at the place it points to.
bool ChunkRead_Text(GameReader* r, int64_t at, const char** out);
