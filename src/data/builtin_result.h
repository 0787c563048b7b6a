// Result setters the builtins share: a number, a boolean or a struct handed back to the script; and the
// maths family's setters and the growable text its builtins build a string result in.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/rvalue.h"

inline void BuiltinResult_Real(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

inline void BuiltinResult_Bool(RValue& result, bool value)
{
    RValue_Release(&result);
    result.real = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

inline void BuiltinResult_Object(RValue& result, ZyObjectBase* object)
{
    RValue_Release(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

// The maths family's setters, which leave the flags alone.
inline void MathResult_Real(RValue& result, double x)
{
    RValue_Release(&result);
    result.real = x;
    result.kind = VALUE_REAL;
}

inline void MathResult_Bool(RValue& result, bool b)
{
    RValue_Release(&result);
    result.real = b ? 1.0 : 0.0;
    result.kind = VALUE_BOOL;
}

// A new string value holding text (cut at its first NUL).
void MathResult_String(RValue& result, const char* text);
// A new string value holding exactly length bytes of text, which holds no NUL among them.
void MathResult_StringBytes(RValue& result, const char* text, size_t length);

// A memory-manager text that grows to 1.5 times its size when an append would not fit.
struct TextOut {
    char* text;
    size_t length;
    size_t capacity;
};

void TextOut_Bytes(TextOut* out, const char* bytes, size_t n);
// The code point in its canonical UTF-8 form.
void TextOut_Char(TextOut* out, uint32_t codePoint);
// Hands the text over as the string result and frees the buffer.
void TextOut_Finish(TextOut* out, RValue& result);
void TextOut_Free(TextOut* out);

// The text of a string argument after `count` characters (stopping at the terminator).
const char* MathResult_Skip(const char* text, int64_t count);
