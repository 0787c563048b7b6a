// The data-type table of byte buffers: how one value becomes its little-endian bytes and back.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

// Encodes value for the type into scratch (8 bytes) or, for strings and texts, points at the text;
// *bytes is where the n bytes are. -1 for a type outside 1..13. With fill, types 3 to 6 all take the
// value as an int32.
int32_t Buffer_Encode(int32_t type, const RValue* value, uint8_t* scratch, const uint8_t** bytes, bool fill = false);
// out becomes the value of the bytes of a fixed-size type (1..10, 12): int32, int64 or real.
void Buffer_Decode(int32_t type, const uint8_t* bytes, RValue* out);
// out becomes a new string of length bytes.
void Buffer_StringValue(RValue* out, const uint8_t* bytes, int64_t length);

inline void Buffer_SetReal(RValue* out, double x)
{
    out->real = x;
    out->flags = 0;
    out->kind = VALUE_REAL;
}
