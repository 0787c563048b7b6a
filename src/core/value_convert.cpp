// Conversions of single values to native numbers, bools and hash keys.
#include "core/rvalue.h"

#include <cstdlib>

#include "core/digest.h"
#include "core/string_parse.h"
#include "core/text.h"

namespace {
// The message words of one conversion.
struct ConversionNames {
    const char* arrayText;
    const char* undefinedText;
    const char* unsetText;
    // A printf-style format with one %d, which receives the kind number.
    const char* badKindFormat;
};
}

static const ConversionNames REAL_NAMES = {"REAL argument is array", "REAL argument is undefined",
                                           "REAL argument is unset", "REAL argument incorrect type %d"};
static const ConversionNames I32_NAMES = {"I32 argument is array", "I32 argument is undefined",
                                          "I32 argument is unset", "I32 argument incorrect type %d"};
static const ConversionNames I64_NAMES = {"INT64 argument is array", "I64 argument is undefined",
                                          "I64 argument is unset", "I64 argument incorrect type %d"};
static const ConversionNames PTR_NAMES = {"PTR argument is array", "PTR argument is undefined",
                                          "PTR argument is unset", "PTR argument incorrect type %d"};
// undefinedText is null because RValue_ToBool answers undefined with false before
// ValueConvert_Fail can be reached. Removing that case there would pass a null message on.
static const ConversionNames BOOL_NAMES = {"bool argument is array", nullptr, "bool argument is unset",
                                           "bool argument incorrect type %d"};

// Raises the message of a kind the conversion has no rule for.
static void ValueConvert_Fail(const RValue* v, const ConversionNames& names)
{
    switch (RValue_Kind(v)) {
    case VALUE_ARRAY: RaiseErrorText(names.arrayText); break;
    case VALUE_UNDEFINED: RaiseErrorText(names.undefinedText); break;
    case VALUE_UNSET: RaiseErrorText(names.unsetText); break;
    default: RaiseError(names.badKindFormat, static_cast<int>(RValue_Kind(v))); break;
    }
}

// Gives null both for a missing string and for a string without text; the callers then skip
// parsing and return zero or false without an error.
static const char* ValueConvert_Text(const RValue* v)
{
    return v->str ? v->str->text : nullptr;
}

static double ValueConvert_StructNumber(const RValue* v)
{
    return NumberConvert_ValueToNumber(v);
}

double RValue_ToReal(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: return v->real;
    case VALUE_INT32: return v->v32;
    case VALUE_INT64:
    // Above 2^53 a double cannot hold every integer, so 9007199254740993 becomes 9007199254740992.
    case VALUE_PTR: return static_cast<double>(v->v64);
    case VALUE_OBJECT: return ValueConvert_StructNumber(v);
    case VALUE_STRING: {
        const char* text = ValueConvert_Text(v);
        // Keeps its zero when the text is null, since the parse is skipped.
        double x = 0.0;
        if (text && !TryParseReal(text, &x))
            RaiseError("unable to convert string \"%s\" to number", text);
        return x;
    }
    default:
        ValueConvert_Fail(v, REAL_NAMES);
        return 0.0;
    }
}

int32_t RValue_ToInt32(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    // Real -3.7 gives -3. A real outside the range gives INT32_MIN instead of wrapping, so
    // 4294967297.0 becomes -2147483648.
    case VALUE_BOOL: return Number_TruncInt32(v->real);
    case VALUE_INT32: return v->v32;
    case VALUE_INT64:
    // Unlike a real, a wide integer is cut to its low half: int64 4294967297 gives 1.
    case VALUE_PTR: return Int64_Low32(v->v64);
    case VALUE_OBJECT: return Number_TruncInt32(ValueConvert_StructNumber(v));
    case VALUE_STRING: {
        const char* text = ValueConvert_Text(v);
        int32_t n = 0;
        if (text && !TryParseInt32(text, &n))
            RaiseError("unable to convert string \"%s\" to integer", text);
        return n;
    }
    default:
        ValueConvert_Fail(v, I32_NAMES);
        return 0;
    }
}

int64_t RValue_ToInt64(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    // The range check sits in Number_TruncInt64, because casting an out-of-range double is
    // undefined: 1e19 gives INT64_MIN.
    case VALUE_BOOL: return Number_TruncInt64(v->real);
    case VALUE_INT32: return v->v32;
    case VALUE_INT64:
    case VALUE_PTR: return v->v64;
    case VALUE_OBJECT: return Number_TruncInt64(ValueConvert_StructNumber(v));
    case VALUE_STRING: {
        const char* text = ValueConvert_Text(v);
        int64_t n = 0;
        if (text && !TryParseInt64(text, &n))
            RaiseError("unable to convert string \"%s\" to int64", text);
        return n;
    }
    default:
        ValueConvert_Fail(v, I64_NAMES);
        return 0;
    }
}

int64_t RValue_ToPtr(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: return Number_TruncInt64(v->real);
    case VALUE_INT32: return v->v32;
    case VALUE_INT64:
    case VALUE_PTR:
    // A struct shares the 64-bit read with the integers, so its payload is taken as the address
    // and no numeric conversion is asked of the object, unlike in RValue_ToInt64.
    case VALUE_OBJECT: return v->v64;
    case VALUE_STRING: {
        const char* text = ValueConvert_Text(v);
        // "1F" and "0x1F" both give 31. Reading stops at the first character that is not a hex
        // digit, and text without digits gives 0, so bad text raises nothing here. Values above
        // INT64_MAX are clamped to it.
        return text ? std::strtoll(text, nullptr, 16) : 0;
    }
    default:
        ValueConvert_Fail(v, PTR_NAMES);
        return 0;
    }
}

bool RValue_ToBool(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    // The threshold is not zero: 0.5 is false and 0.51 is true. Negative numbers and NaN are false
    // as well, and the integer cases below treat -1 as false in the same way.
    case VALUE_BOOL: return v->real > 0.5;
    case VALUE_INT32: return v->v32 > 0;
    case VALUE_INT64: return v->v64 > 0;
    // Any struct that is present counts as true; its numeric value is not consulted.
    case VALUE_OBJECT: return v->obj != nullptr;
    case VALUE_UNDEFINED: return false;
    case VALUE_PTR: RaiseErrorText("bool argument is ptr"); return false;
    case VALUE_STRING: {
        const char* text = ValueConvert_Text(v);
        bool b = false;
        if (text && !TryParseBool(text, &b))
            RaiseError("unable to convert string \"%s\" to bool", text);
        return b;
    }
    default:
        ValueConvert_Fail(v, BOOL_NAMES);
        return false;
    }
}

uint32_t RValue_ToHash(const RValue* v)
{
    switch (RValue_Kind(v)) {
    // The fraction is dropped, so 1.2 and 1.9 share the key 1. Users of the hash still have to
    // compare the values themselves.
    case VALUE_REAL: return static_cast<uint32_t>(Number_TruncInt32(v->real));
    case VALUE_STRING: return v->str ? CRC32_String(v->str->text) : 0;
    case VALUE_ARRAY:
        // The key is the low 32 bits of the address of the element storage, not a digest of the
        // elements. It therefore changes if that storage moves, and an empty or missing array
        // gives 0.
        return v->arr && v->arr->m_length > 0 && v->arr->m_items ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->arr->m_items)) : 0;
    // A fixed key, which undefined shares with the real 1.
    case VALUE_UNDEFINED: return 1;
    case VALUE_UNSET:
        RaiseErrorText("HASH argument is unset");
        return static_cast<uint32_t>(v->v64);
    // The remaining kinds use the low 32 bits of the raw payload, so pointers that differ only in
    // the upper half get the same key.
    default: return static_cast<uint32_t>(v->v64);
    }
}
