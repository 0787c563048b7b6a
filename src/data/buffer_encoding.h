// The data-type table of byte buffers: how one value becomes its little-endian bytes and back. The
// common cases are inline: typed access runs them for every value.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/rvalue.h"
#include "data/buffer.h"

// Every other kind of value, and strings and texts.
int32_t Buffer_EncodeOther(int32_t type, const RValue* value, uint8_t* scratch, const uint8_t** bytes, bool fill);

// Encodes value for the type into scratch (8 bytes) or, for strings and texts, points at the text;
// *bytes is where the n bytes are. -1 for a type outside 1..13. With fill, types 3 to 6 all take the
// value as an int32.
inline int32_t Buffer_Encode(int32_t type, const RValue* value, uint8_t* scratch, const uint8_t** bytes, bool fill = false)
{
    *bytes = scratch;
    if (RValue_Kind(value) == VALUE_REAL && type != BUFFER_STRING && type != BUFFER_TEXT)
        return Buffer_EncodeReal(type, value->real, scratch, fill);
    return Buffer_EncodeOther(type, value, scratch, bytes, fill);
}

// out becomes a new string of length bytes.
void Buffer_StringValue(RValue* out, const uint8_t* bytes, int64_t length);
