// The data-type table of byte buffers: sizes, the value getters of each type, binary16 and decoding.
#include "data/buffer_encoding.h"

#include <cstring>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/buffer.h"

// Converts between script values and the byte forms of the buffer types. Fixed-size types are
// written into the caller's scratch bytes, while strings and texts are returned as a pointer to
// their characters, so callers must read through *bytes. The binary16 pair works on the bits of a
// float, and a helper turns raw bytes back into a string value.
int32_t Buffer_RoundAlignment(int32_t request)
{
    int32_t alignment = 1;
    // Rounds up to a power of two, at most 1024: 5 gives 8, 5000 gives 1024, and zero or less
    // gives 1.
    while (alignment < request && alignment < 1024)
        alignment *= 2;
    return alignment;
}

uint16_t Buffer_HalfFromReal(double value)
{
    float f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    uint32_t sign = (bits >> 16) & 0x8000u;
    uint32_t e = (bits >> 23) & 0xFFu;
    uint32_t m = bits & 0x7FFFFFu;
    if (e == 0xFF && (m & 0x400000u))
        return static_cast<uint16_t>(sign | 0x7E00u);
    // Bit 12 is the highest of the 13 bits to be dropped; adding it again one place up carries
    // into the kept bits when it is set.
    uint32_t rounded = m + ((m & 0x1000u) << 1); // ties away from zero
    uint32_t half;
    // Exponent 143 stands for 65536, too large for a half, so it becomes infinity. From 113 up the
    // result is normal: 1.0 has exponent 127 and gives 15 << 10 = 0x3C00. A rounding carry raises
    // the exponent, so 65520 also becomes infinity. Below 113 the hidden bit is shifted into a
    // subnormal, and shifts of 32 or more, undefined in C++, give 0.
    if (e >= 143)
        half = 0x7C00u;
    else if (e >= 113)
        half = (rounded & 0x800000u) ? (e - 111) << 10 : ((e - 112) << 10) | (rounded >> 13);
    else
        half = 126 - e < 32 ? (rounded | 0x800000u) >> (126 - e) : 0;
    return static_cast<uint16_t>(sign | half);
}

double Buffer_RealFromHalf(uint16_t h)
{
    uint32_t sign = uint32_t(h & 0x8000u) << 16;
    uint32_t e = (h >> 10) & 0x1Fu;
    uint32_t m = h & 0x3FFu;
    uint32_t bits;
    if (e == 0x1F) {
        bits = sign | 0x7F800000u | (m << 13);
    } else if (e != 0) {
        // Moves the exponent bias from 15 to 127, a difference of 112.
        bits = sign | ((e + 112) << 23) | (m << 13);
    } else if (m == 0) {
        bits = sign;
    } else {
        // A subnormal half is normal as a float: shift the leading 1 into the hidden bit.
        int shift = 0;
        // For m = 1 this shifts 10 times, and exponent 113 - 10 = 103 stands for 2^-24, the
        // smallest half.
        while (!(m & 0x400u)) {
            m <<= 1;
            ++shift;
        }
        bits = sign | (uint32_t(113 - shift) << 23) | ((m & 0x3FFu) << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

int32_t Buffer_EncodeOther(int32_t type, const RValue* value, uint8_t* scratch, const uint8_t** bytes, bool fill)
{
    *bytes = scratch;
    switch (type) {
    case BUFFER_U8:
    case BUFFER_S8: return Buffer_Put(scratch, uint8_t(ZyGetInt32(value, 0)));
    case BUFFER_U16: return Buffer_Put(scratch, uint16_t(fill ? uint32_t(ZyGetInt32(value, 0)) : ZyGetUint32(value, 0)));
    case BUFFER_S16: return Buffer_Put(scratch, uint16_t(ZyGetInt32(value, 0)));
    case BUFFER_U32: return Buffer_Put(scratch, fill ? uint32_t(ZyGetInt32(value, 0)) : ZyGetUint32(value, 0));
    case BUFFER_S32: return Buffer_Put(scratch, ZyGetInt32(value, 0));
    case BUFFER_F16: return Buffer_Put(scratch, Buffer_HalfFromReal(ZyGetReal(value, 0)));
    case BUFFER_F32: return Buffer_Put(scratch, ZyGetFloat(value, 0));
    case BUFFER_F64: return Buffer_Put(scratch, ZyGetReal(value, 0));
    case BUFFER_BOOL: return Buffer_Put(scratch, uint8_t(ZyGetBool(value, 0) ? 1 : 0));
    case BUFFER_U64: return Buffer_Put(scratch, RValue_ToInt64(value));
    case BUFFER_STRING:
    case BUFFER_TEXT: {
        const char* text = ZyGetString(value, 0);
        if (!text)
            text = "";
        *bytes = reinterpret_cast<const uint8_t*>(text);
        size_t length = std::strlen(text);
        // A text too long for one buffer can never fit: report it as one no buffer has room for.
        if (length >= size_t(BUFFER_MAX_SIZE))
            length = size_t(BUFFER_MAX_SIZE);
        // A string includes its terminator and a text does not: "abc" takes 4 bytes or 3.
        return int32_t(length) + (type == BUFFER_STRING ? 1 : 0);
    }
    default: return -1;
    }
}

// Nothing held by out is released on the success path, so it must not own anything on entry. If no
// record can be created, out becomes the number 0.
void Buffer_StringValue(RValue* out, const uint8_t* bytes, int64_t length)
{
    RefString* record = RefString_CreateInline(size_t(length));
    if (!record) {
        Buffer_SetReal(out, 0);
        return;
    }
    if (length > 0)
        std::memcpy(record->text, bytes, size_t(length));
    out->str = record;
    out->flags = 0;
    out->kind = VALUE_STRING;
}
