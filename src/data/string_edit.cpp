// String builtins that build new text: splicing, replacing, filtering, repeating, characters and formats.
#include <cstdio>
#include <cstring>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/support.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "data/math_builtins.h"
#include "script/runtime_error.h"

// Repeated text beyond this many bytes is refused: string values count their bytes in 31 bits.
constexpr uint64_t STRING_MAX_BYTES = 0x7FFFFFFEu;
// Widths and decimals of string_format beyond this are cut to it.
constexpr int32_t STRING_FORMAT_LIMIT = 1000000;

// The characters from text to its end (or `count` of them), each written again in canonical form.
static void String_Reencode(TextOut* out, const char* text, int64_t count)
{
    // A negative count lifts the limit, and the terminating zero ends the loop either way.
    // Utf8_Decode moves text forward itself, so i only counts characters.
    for (int64_t i = 0; (count < 0 || i < count) && *text; i++)
        TextOut_Char(out, Utf8_Decode(&text));
}

// The index counts bytes from 1, not characters, so it can address one byte inside a multi-byte
// character. The change is made on a private copy, which leaves the argument's own text alone. An
// index outside the text raises an error and the result is the unchanged text.
void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* str = ZyGetString(args, 0);
    int32_t index = ZyGetInt32(args, 1);
    int32_t byte = ZyGetInt32(args, 2);
    char* copy = Utf8_Copy(str);
    size_t length = std::strlen(copy);
    if (index >= 1 && size_t(index) <= length)
        copy[index - 1] = char(byte & 0xFF);
    else
        RaiseError("string_set_byte_at : index beyond end of string");
    MathResult_String(result, copy);
    MemoryManager::Free(copy);
}

// The text without its count characters from character index on (both within the text): the
// characters after the run, each decoded and encoded again, follow the ones before it.
static void String_DeleteChars(TextOut* out, const char* str, int32_t index, int32_t count)
{
    // The index here counts from 0: F_StringDelete passes its own index less one, so it equals the
    // number of characters kept in front. Those are copied byte for byte.
    const char* start = MathResult_Skip(str, index);
    TextOut_Bytes(out, str, size_t(start - str));
    String_Reencode(out, MathResult_Skip(start, count), -1);
}

void F_StringDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* str = ZyGetString(args, 0);
    int32_t index = ZyGetInt32(args, 1);
    int32_t count = ZyGetInt32(args, 2);
    int32_t n = Utf8_Length(str);
    // With nothing to remove, the text comes back as it is, without being encoded again.
    if (count <= 0 || index < 1 || index > n) {
        MathResult_String(result, str);
        return;
    }
    // For "hello" with index 4 and count 9 the count becomes 2, leaving "hel". The index is
    // already known to lie from 1 to n, so this form cannot overflow where index + count could.
    if (count > n - index + 1)
        count = n - index + 1;
    TextOut out{};
    String_DeleteChars(&out, str, index - 1, count);
    TextOut_Finish(&out, result);
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* sub = ZyGetString(args, 0);
    const char* str = ZyGetString(args, 1);
    int32_t index = ZyGetInt32(args, 2);
    int32_t n = Utf8_Length(str);
    // The number of characters that stay in front of the insertion. For "abcd", index 3 gives 2
    // and inserts between b and c, 0 inserts at the front and 9 at the end.
    int32_t k = index < 1 ? 0 : (index - 1 < n ? index - 1 : n);
    TextOut out{};
    String_Reencode(&out, str, k);
    // The inserted text is copied byte for byte, while the text around it is decoded and encoded
    // again.
    TextOut_Bytes(&out, sub, std::strlen(sub));
    String_Reencode(&out, MathResult_Skip(str, k), -1);
    TextOut_Finish(&out, result);
}

void F_Chr(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t code = ZyGetInt32(args, 0);
    // Room for the longest UTF-8 sequence, four bytes, and the terminating zero.
    char one[5] = {0};
    char* out = one;
    // From 128 up the code is written as UTF-8, so 233 becomes the bytes C3 A9. Below that one
    // byte is enough; the mask also turns a negative code into a 7-bit value, -1 into 127.
    if (code >= 128)
        Utf8_Encode(&out, uint32_t(code));
    else
        *out = char(code & 0x7F);
    MathResult_String(result, one);
}

void F_AnsiChar(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Keeps the low 8 bits as one raw byte: 233 gives the single byte E9, where F_Chr gives a
    // two-byte sequence.
    char one[2] = {char(ZyGetInt32(args, 0) & 0xFF), 0};
    MathResult_String(result, one);
}

void F_Ord(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, Utf8_DecodeAt(ZyGetString(args, 0)));
}

// Only ASCII letters and digits can pass; accented letters are dropped. From "a1-B2" the letters
// are "aB", the digits "12" and both together "a1B2".
static void String_Filter(RValue& result, const char* text, bool letters, bool digits)
{
    TextOut out{};
    TextOut_Bytes(&out, "", 0);
    while (*text) {
        uint32_t c = Utf8_Decode(&text);
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        bool digit = c >= '0' && c <= '9';
        if ((letters && letter) || (digits && digit)) {
            // A character that passed the test is below 128, so one byte holds it whole.
            char byte = char(c);
            TextOut_Bytes(&out, &byte, 1);
        }
    }
    TextOut_Finish(&out, result);
}

void F_StringLetters(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    String_Filter(result, ZyGetString(args, 0), true, false);
}

void F_StringDigits(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    String_Filter(result, ZyGetString(args, 0), false, true);
}

void F_StringLettersDigits(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    String_Filter(result, ZyGetString(args, 0), true, true);
}

// Matches never overlap: the scan resumes after the replaced text and never searches it again.
static void String_Replace(RValue& result, const char* str, const char* sub, const char* with, bool all)
{
    size_t subLength = std::strlen(sub);
    // An empty search text would match at every place without moving str forward, so the loop
    // below would never end when replacing all.
    if (subLength == 0) {
        MathResult_String(result, str);
        return;
    }
    size_t withLength = std::strlen(with);
    TextOut out{};
    TextOut_Bytes(&out, "", 0);
    while (*str) {
        // The comparison is by bytes, but tried only where a character or a finished match ends.
        // Replacing "aa" by "b" in "aaa" gives "ba".
        if (std::strncmp(str, sub, subLength) != 0) {
            TextOut_Char(&out, Utf8_Decode(&str));
            continue;
        }
        TextOut_Bytes(&out, with, withLength);
        str += subLength;
        if (!all) {
            // After the single replacement the remainder is copied as bytes, not encoded again.
            TextOut_Bytes(&out, str, std::strlen(str));
            break;
        }
    }
    TextOut_Finish(&out, result);
}

void F_StringReplace(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* str = ZyGetString(args, 0);
    const char* sub = ZyGetString(args, 1);
    String_Replace(result, str, sub, ZyGetString(args, 2), false);
}

void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* str = ZyGetString(args, 0);
    const char* sub = ZyGetString(args, 1);
    String_Replace(result, str, sub, ZyGetString(args, 2), true);
}

// "#" becomes CR LF unless a backslash stands before it; the backslash is kept.
void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    char* made = nullptr;
    const char* text;
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        text = args[0].str && args[0].str->text ? args[0].str->text : "";
    } else {
        // For other kinds made owns the converted text and text walks through it, so it is freed
        // only after the loop.
        ZyValueToNewString(&args[0], 1024, &made);
        text = made;
    }
    TextOut out{};
    TextOut_Bytes(&out, "", 0);
    bool escaped = false;
    while (*text) {
        uint32_t c = Utf8_Decode(&text);
        if (c == '#' && !escaped)
            TextOut_Bytes(&out, "\r\n", 2);
        else
            TextOut_Char(&out, c);
        // Only the character directly before counts: a "#" after two backslashes is still kept as
        // "#".
        escaped = c == '\\';
    }
    MemoryManager::Free(made);
    TextOut_Finish(&out, result);
}

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* str = ZyGetString(args, 0);
    int32_t n = ZyGetInt32(args, 1);
    size_t length = std::strlen(str);
    if (n < 1 || length == 0) {
        MathResult_String(result, "");
        return;
    }
    // Multiplied in 64 bits, since 100000 copies of 50000 bytes make 5000000000, which would wrap
    // in 32 bits and slip past the limit.
    uint64_t total = uint64_t(n) * uint64_t(length);
    if (total > STRING_MAX_BYTES) {
        MathResult_String(result, "");
        RaiseError("unable to repeat string: result too long");
        return;
    }
    // Made in place in the new record: one copy per repetition, by length.
    RefString* record = RefString_CreateInline(size_t(total));
    for (int32_t i = 0; i < n; i++)
        std::memcpy(record->text + size_t(i) * length, str, length);
    // The old value is released only after the copying, so str stays readable even if the result
    // slot was what held it.
    RValue_Release(&result);
    result.str = record;
    result.kind = VALUE_STRING;
}

void F_StringFormat(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A string argument is returned as it is; width and decimals do not apply to it.
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        RValue_Release(&result);
        RValue_InitCopy(&result, &args[0]);
        return;
    }
    double value = ZyGetReal(args, 0);
    int32_t total = ZyGetInt32(args, 1);
    int32_t decimals = ZyGetInt32(args, 2);
    int32_t d = decimals < 0 ? 0 : decimals > STRING_FORMAT_LIMIT ? STRING_FORMAT_LIMIT : decimals;
    int32_t t = total < 0 ? 0 : total > STRING_FORMAT_LIMIT ? STRING_FORMAT_LIMIT : total;
    // The total counts places before the point, so the field adds the decimals and the point
    // itself. Total 3 and decimals 2 give width 6, and 3.14159 becomes two spaces and "3.14". The
    // cuts above keep the sum at 2000001 or less.
    int32_t width = t + d + (decimals > 0 ? 1 : 0);
    // Sized exactly: wide fields and huge numbers are never cut.
    int needed = std::snprintf(nullptr, 0, "%*.*f", width, d, value);
    if (needed < 0) {
        MathResult_String(result, "");
        return;
    }
    // snprintf's count leaves out the terminating zero, hence the extra byte.
    char* text = static_cast<char*>(MemoryManager::Alloc(size_t(needed) + 1, __FILE__, __LINE__, false));
    std::snprintf(text, size_t(needed) + 1, "%*.*f", width, d, value);
    MathResult_String(result, text);
    MemoryManager::Free(text);
}
