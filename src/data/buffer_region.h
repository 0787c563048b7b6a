// The used region [0, usedSize) that saving, Base64 and compression cut their offset and count from.
#pragma once
#include <cstdint>

class IBuffer;

// offset clamped to [0, usedSize - 1], count < 0 meaning usedSize, cut to usedSize - offset.
void BufferRegion_Used(const IBuffer* b, int32_t* offset, int32_t* count);
// A new memory-manager block (the caller frees it) with a copy of a region in *bytes, its length in
// *length: without wrap the used region's cut; with wrap from offset modulo size for count bytes
// (count < 0: size), going on from the start past the end. False only when an out pointer is missing.
bool Buffer_CopyRegion(const IBuffer* b, uint8_t** bytes, int32_t* length, int32_t offset, int32_t count, bool wrap);
