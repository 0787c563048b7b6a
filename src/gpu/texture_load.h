// The page ids the "TXTR" chunk made, which the texture groups are remapped by.
#pragma once
#include <cstdint>

// True once the texture chunk's pages are made; the page id made for each texture of the chunk, by position
// (−1 for a record without an image).
bool Texture_PageIdsKnown();
const int32_t* Texture_PageIds(int32_t* count);
