// The data-type table of byte buffers: how one value becomes its little-endian bytes and back. The
// common cases are inline: typed access runs them for every value.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/rvalue.h"
#include "core/value_convert.h"
#include "data/buffer.h"

inline void Buffer_SetReal(RValue* out, double x)
{
    out->real = x;
    out->flags = 0;
    out->kind = VALUE_REAL;
}

template <typename T>
inline int32_t Buffer_Put(uint8_t* scratch, T v)
{
    std::memcpy(scratch, &v, sizeof v);
    return int32_t(sizeof v);
}

// A real, the common case, converted as the argument getters convert it, without their calls.
inline int32_t Buffer_EncodeReal(int32_t type, double x, uint8_t* scratch, bool fill)
{
    switch (type) {
    case BUFFER_U8:
    case BUFFER_S8: return Buffer_Put(scratch, uint8_t(Int64_Low32(Number_TruncInt64(x))));
    case BUFFER_S16: return Buffer_Put(scratch, uint16_t(Int64_Low32(Number_TruncInt64(x))));
    case BUFFER_S32: return Buffer_Put(scratch, Int64_Low32(Number_TruncInt64(x)));
    case BUFFER_U16:
    case BUFFER_U32: {
        // A fill takes every integer type as an int32; a write takes these two as unsigned.
        uint32_t u = fill ? uint32_t(Int64_Low32(Number_TruncInt64(x)))
                   : x < 0 ? uint32_t(Number_TruncInt32(x)) : uint32_t(uint64_t(Number_TruncInt64(x)));
        return type == BUFFER_U16 ? Buffer_Put(scratch, uint16_t(u)) : Buffer_Put(scratch, u);
    }
    case BUFFER_F16: return Buffer_Put(scratch, Buffer_HalfFromReal(x));
    case BUFFER_F32: return Buffer_Put(scratch, float(x));
    case BUFFER_F64: return Buffer_Put(scratch, x);
    case BUFFER_BOOL: return Buffer_Put(scratch, uint8_t(x > 0.5 ? 1 : 0));
    case BUFFER_U64: return Buffer_Put(scratch, Number_TruncInt64(x));
    default: return -1;
    }
}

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

template <typename T>
inline T Buffer_Get(const uint8_t* bytes)
{
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

inline void Buffer_SetInt32(RValue* out, int32_t v)
{
    out->v64 = 0;
    out->v32 = v;
    out->flags = 0;
    out->kind = VALUE_INT32;
}

inline void Buffer_SetInt64(RValue* out, int64_t v)
{
    out->v64 = v;
    out->flags = 0;
    out->kind = VALUE_INT64;
}

// out becomes the value of the bytes of a fixed-size type (1..10, 12): int32, int64 or real.
inline void Buffer_Decode(int32_t type, const uint8_t* bytes, RValue* out)
{
    switch (type) {
    case BUFFER_U8: Buffer_SetInt32(out, bytes[0]); break;
    case BUFFER_S8: Buffer_SetInt32(out, int8_t(bytes[0])); break;
    case BUFFER_U16: Buffer_SetInt32(out, Buffer_Get<uint16_t>(bytes)); break;
    case BUFFER_S16: Buffer_SetInt32(out, Buffer_Get<int16_t>(bytes)); break;
    case BUFFER_U32: Buffer_SetInt64(out, Buffer_Get<uint32_t>(bytes)); break;
    case BUFFER_S32: Buffer_SetInt32(out, Buffer_Get<int32_t>(bytes)); break;
    case BUFFER_F16: Buffer_SetReal(out, Buffer_RealFromHalf(Buffer_Get<uint16_t>(bytes))); break;
    case BUFFER_F32: Buffer_SetReal(out, Buffer_Get<float>(bytes)); break;
    case BUFFER_F64: Buffer_SetReal(out, Buffer_Get<double>(bytes)); break;
    case BUFFER_BOOL: Buffer_SetInt32(out, bytes[0]); break;
    case BUFFER_U64: Buffer_SetInt64(out, Buffer_Get<int64_t>(bytes)); break;
    default: Buffer_SetReal(out, 0); break;
    }
}

// out becomes a new string of length bytes.
void Buffer_StringValue(RValue* out, const uint8_t* bytes, int64_t length);
