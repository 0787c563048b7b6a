// The texture chunks: "TPAG" items (remembered) and "TXTR" pages (created), fixed up together.
#pragma once
#include <cstdint>

struct GameReader;

// The remembered TPAG chunk (file offset of its data), -1 when none.
bool TPAG_Remember(GameReader* reader);
// The TXTR reader: one texture page per record; then the texture groups are remapped, and the items fixed up
// if the TPAG chunk is known (otherwise TPAG_Remember does it when it comes).
bool Texture_Load(GameReader* reader);
// True once the texture chunk's pages are made; the page id made for each texture of the chunk, by position
// (−1 for a record without an image).
bool Texture_PageIdsKnown();
const int32_t* Texture_PageIds(int32_t* count);
// The header pass's look at the TXTR chunk: its PNG images start decoding on worker threads, for the
// pages Texture_Load makes of them later (gpu/texture_decode.h).
void Texture_DecodeAhead(const GameReader* reader);
// Forgets the remembered chunks and the page-id table.
void Texture_Reset();
