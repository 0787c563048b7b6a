// The used region [0, usedSize) that saving, Base64 and compression cut their offset and count from.
#pragma once
#include <cstdint>

class IBuffer;

// offset clamped to [0, usedSize - 1], count < 0 meaning usedSize, cut to usedSize - offset.
void BufferRegion_Used(const IBuffer* b, int32_t* offset, int32_t* count);
