// The table of byte buffers that scripts name by index.
#pragma once
#include <cstdint>

class IBuffer;

// A new empty growing buffer at the lowest free index.
int32_t Buffer_New();
// The buffer of an index, or null when the index is outside the table or its slot is empty.
IBuffer* Buffer_Get(int32_t index);
void Buffer_Free(int32_t index);
void Buffer_FreeAll();
