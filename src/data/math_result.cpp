// Result setters and the growable text the maths family's builtins share.
#include "data/builtin_result.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/text.h"

// Puts text into script results, either straight from a C string or a byte range, or built up
// piece by piece in a TextOut. The append functions reserve room first and leave the text
// zero-terminated after each call; TextOut_Finish then hands it to the result and frees the
// buffer.
void MathResult_String(RValue& result, const char* text)
{
    RValue_SetString(&result, text);
}

void MathResult_StringBytes(RValue& result, const char* text, size_t length)
{
    RefString* record = RefString_CreateInline(length);
    if (length > 0)
        std::memcpy(record->text, text, length);
    // Released only after the copy, since text may point into the string result still holds.
    RValue_Release(&result);
    result.str = record;
    result.kind = VALUE_STRING;
}

static void TextOut_Reserve(TextOut* out, size_t n)
{
    size_t needed = out->length + n + 1;
    if (needed <= out->capacity)
        return;
    size_t capacity = out->capacity + out->capacity / 2;
    // An empty buffer asked for 4 bytes needs 5 with the terminator; that gives 5 + 2 = 7, which
    // the minimum raises to 16.
    if (capacity < needed)
        capacity = needed + needed / 2;
    if (capacity < 16)
        capacity = 16;
    out->text = static_cast<char*>(out->text ? MemoryManager::ReAlloc(out->text, capacity, __FILE__, __LINE__)
                                             : MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
    out->capacity = capacity;
}

void TextOut_Bytes(TextOut* out, const char* bytes, size_t n)
{
    TextOut_Reserve(out, n);
    if (n > 0)
        std::memcpy(out->text + out->length, bytes, n);
    out->length += n;
    out->text[out->length] = 0;
}

void TextOut_Char(TextOut* out, uint32_t codePoint)
{
    // Four bytes is the longest UTF-8 sequence.
    TextOut_Reserve(out, 4);
    char* at = out->text + out->length;
    Utf8_Encode(&at, codePoint);
    out->length = size_t(at - out->text);
    out->text[out->length] = 0;
}

void TextOut_Finish(TextOut* out, RValue& result)
{
    // A decoded zero written back ends the text there, as every reader of it will see it.
    MathResult_String(result, out->text ? out->text : "");
    TextOut_Free(out);
}

void TextOut_Free(TextOut* out)
{
    MemoryManager::Free(out->text);
    *out = TextOut{};
}

const char* MathResult_Skip(const char* text, int64_t count)
{
    // Stops at the terminator, so a count past the end yields the end.
    while (count-- > 0 && *text)
        Utf8_Decode(&text);
    return text;
}
