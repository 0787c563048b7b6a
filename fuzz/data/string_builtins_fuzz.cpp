// Fuzz target over the string builtins: arbitrary bytes (cut UTF-8 sequences, over-long forms, stray
// continuation bytes) as text, searched text and positions. No builtin may read past a terminator,
// and positions and counts must stay inside the text they describe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/rvalue.h"
#include "core/text.h"
#include "data/math_builtins.h"
#include "script/runtime_error.h"

namespace {

RValue Text(const char* text)
{
    RValue v{};
    RValue_InitString(&v, text);
    return v;
}

RValue Number(double x)
{
    RValue v{};
    v.real = x;
    v.kind = VALUE_REAL;
    return v;
}

// The caller owns the result and must release it unless it is a plain number. It starts undefined,
// so a builtin that stores nothing is seen as such by RealOf.
RValue Run(BuiltinFunction f, RValue* args, int argc)
{
    RValue result{{0}, 0, VALUE_UNDEFINED};
    f(result, nullptr, nullptr, argc, args);
    return result;
}

// Aborts on any other kind, so nothing needs releasing: a number holds no reference.
double RealOf(BuiltinFunction f, RValue* args, int argc)
{
    RValue r = Run(f, args, argc);
    if (RValue_Kind(&r) != VALUE_REAL)
        std::abort();
    return r.real;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // Signed bytes give -128 to 127, so positions and counts are also tried at zero, below it and
    // past the end of short texts.
    int32_t a = int8_t(data[0]);
    int32_t b = int8_t(data[1]);
    // Ten input bytes give a split of 0 to 7 over the seven text bytes; three give 0 and two empty
    // texts.
    size_t split = data[2] % (size - 2);
    // Two texts in exact-size blocks, so a read past either terminator is an ASan report.
    const uint8_t* rest = data + 3;
    size_t restSize = size - 3;
    if (split > restSize)
        split = restSize;
    char* str = static_cast<char*>(std::malloc(split + 1));
    std::memcpy(str, rest, split);
    str[split] = 0;
    char* sub = static_cast<char*>(std::malloc(restSize - split + 1));
    std::memcpy(sub, rest + split, restSize - split);
    sub[restSize - split] = 0;
    g_ErrorCatching = true;

    // Taken from the terminated text, not from split: a NUL among the input bytes ends str early,
    // and the bounds below must follow what the builtins see.
    int32_t n = Utf8_Length(str);
    size_t bytes = std::strlen(str);
    RValue args[3] = {Text(sub), Text(str), Number(a)};
    double pos = RealOf(F_StringPosBuiltin, args, 2);
    Check(pos >= 0 && pos <= n);
    // The builtin counts from 1 with 0 for no match, the direct call from 0 with -1: a match at
    // the third character is 3 against 2.
    Check(F_StringPos(sub, str) == int32_t(pos) - 1);
    pos = RealOf(F_StringPosExt, args, 3);
    Check(pos >= 0 && pos <= n);
    pos = RealOf(F_StringLastPos, args, 2);
    Check(pos >= 0 && pos <= n);
    pos = RealOf(F_StringLastPosExt, args, 3);
    Check(pos >= 0 && pos <= n);
    double count = RealOf(F_StringCount, args, 2);
    // Bounded by bytes, not characters, as a match of non-empty text takes up at least one byte.
    Check(count >= 0 && count <= double(bytes));
    RValue inserted = Run(F_StringInsert, args, 3);
    RValue_Release(&inserted);

    RValue cut[3] = {Text(str), Number(a), Number(b)};
    const BuiltinFunction cutters[] = {F_StringCopy, F_StringDelete, F_StringSetByteAt, F_StringCharAt,
                                       F_StringOrdAt, F_StringByteAtBuiltin, F_StringRepeat};
    for (BuiltinFunction f : cutters) {
        RValue r = Run(f, cut, 3);
        // Checked before the release, which may free the string whose length is read.
        if (f == F_StringCopy)
            Check(RValue_Kind(&r) == VALUE_STRING && size_t(r.str->length) <= bytes);
        RValue_Release(&r);
    }
    const BuiltinFunction whole[] = {F_StringLower, F_StringUpper, F_StringLetters, F_StringDigits,
                                     F_StringLettersDigits, F_StringHashToNewline, F_StringLength, F_Ord};
    for (BuiltinFunction f : whole) {
        RValue r = Run(f, cut, 1);
        RValue_Release(&r);
    }
    // The replacement is the first two bytes of a three-byte UTF-8 sequence, so each substitution
    // puts a cut character into the result.
    RValue replace[3] = {Text(str), Text(sub), Text("\xE2\x82")};
    for (BuiltinFunction f : {F_StringReplace, F_StringReplaceAll}) {
        RValue r = Run(f, replace, 3);
        RValue_Release(&r);
    }
    // Values run from -128128 to 127127; a = -2 and b = 5 give -1995, with -2 and 5 as the other
    // two arguments.
    RValue format[3] = {Number(a * 1e3 + b), Number(a), Number(b)};
    RValue formatted = Run(F_StringFormat, format, 3);
    RValue_Release(&formatted);

    for (RValue* group : {args, cut, replace, format})
        for (int i = 0; i < 3; i++)
            RValue_Release(&group[i]);
    g_ErrorCatching = false;
    g_ErrorFlag = false;
    std::free(str);
    std::free(sub);
    return 0;
}
