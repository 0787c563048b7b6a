// String builtins that measure, search, count and cut text by character positions counted from 1.
#include <cstring>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "data/math_builtins.h"

// 1-based position of the first match at or after the character at `from` (position `first`), or 0.
static int32_t String_FindFrom(const char* from, int32_t first, const char* sub)
{
    // Utf8_CompareN is given a length in characters, so the search text is measured once before
    // the scan.
    int32_t m = Utf8_Length(sub);
    int32_t p = first;
    // q and p move together, one character a step, so p is always the position of q. Starting at
    // the first "l" of "hello" with first = 3, a search for "o" returns 5.
    for (const char* q = from; *q; Utf8_Decode(&q), p++)
        if (Utf8_CompareN(q, sub, m) == 0)
            return p;
    return 0;
}

// The last match at a position from 1 to last, or 0.
static int32_t String_FindLastUpTo(const char* str, const char* sub, int32_t last)
{
    int32_t m = Utf8_Length(sub);
    int32_t found = 0;
    int32_t p = 1;
    // Scans forward and remembers the latest match, since characters of varying width are stepped
    // from the front. In "abab", "ab" gives 3 with last 4, but 1 with last 2.
    for (const char* q = str; *q && p <= last; Utf8_Decode(&q), p++)
        if (Utf8_CompareN(q, sub, m) == 0)
            found = p;
    return found;
}

// Unlike the script builtins, this counts from 0 and returns -1 for no match or when either text
// is empty.
int32_t F_StringPos(const char* sub, const char* str)
{
    if (!*sub || !*str)
        return -1;
    return String_FindFrom(str, 1, sub) - 1;
}

void F_StringLength(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, Utf8_Length(ZyGetString(args, 0)));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, double(std::strlen(ZyGetString(args, 0))));
}

void F_StringPosBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* sub = ZyGetString(args, 0);
    const char* str = ZyGetString(args, 1);
    // Adding 1 turns the index into a script position and -1 into 0, the script's answer for not
    // found.
    MathResult_Real(result, F_StringPos(sub, str) + 1);
}

void F_StringPosExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* sub = ZyGetString(args, 0);
    const char* str = ZyGetString(args, 1);
    int32_t start = ZyGetInt32(args, 2);
    int32_t found = 0;
    if (*str && start >= 0) {
        // The start is the number of characters passed over, so the search begins at position
        // start + 1. For "l" in "hello", start 3 skips "hel" and finds position 4.
        const char* from = MathResult_Skip(str, start);
        if (*from)
            found = String_FindFrom(from, start + 1, sub);
    }
    MathResult_Real(result, found);
}

void F_StringLastPos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* sub = ZyGetString(args, 0);
    const char* str = ZyGetString(args, 1);
    // INT32_MAX as the last position lets the scan run to the end of the text.
    MathResult_Real(result, *str ? String_FindLastUpTo(str, sub, INT32_MAX) : 0);
}

// Start 0 lies before every position: nothing is found there.
void F_StringLastPosExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* sub = ZyGetString(args, 0);
    const char* str = ZyGetString(args, 1);
    int32_t start = ZyGetInt32(args, 2);
    int32_t n = Utf8_Length(str);
    int32_t m = Utf8_Length(sub);
    int32_t found = 0;
    if (start >= 0 && n >= m) {
        // No match can start after n - m + 1. With 5 characters and a search text of 2, start 3
        // stays 3 and start 9 becomes 4.
        int32_t last = start <= n - m ? start : n - m + 1;
        // An empty search text makes the bound n + 1, one past the last character, so it is pulled
        // back.
        if (last > n)
            last = n;
        found = String_FindLastUpTo(str, sub, last);
    }
    MathResult_Real(result, found);
}

void F_StringCount(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* sub = ZyGetString(args, 0);
    const char* str = ZyGetString(args, 1);
    double count = 0;
    if (*str && !*sub) {
        count = double(std::strlen(str));
    } else if (*str) {
        int32_t m = Utf8_Length(sub);
        // A match resumes at the character after its first, so overlapping matches all count.
        for (const char* q = str; *q; Utf8_Decode(&q))
            if (Utf8_CompareN(q, sub, m) == 0)
                count++;
    }
    MathResult_Real(result, count);
}

// The bytes of up to count characters from start, ending early at a character that decodes to 0.
static const char* String_TakeChars(const char* start, int64_t count)
{
    const char* end = start;
    for (int64_t i = 0; i < count && *end; i++) {
        // Decoded through a second pointer, so that end stays in front of a character that decodes
        // to 0 and leaves it out.
        const char* next = end;
        if (Utf8_Decode(&next) == 0)
            break;
        end = next;
    }
    return end;
}

void F_StringCopy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* str = ZyGetString(args, 0);
    int32_t index = ZyGetInt32(args, 1);
    int32_t count = ZyGetInt32(args, 2);
    if (index < 1)
        index = 1;
    if (count < 0)
        count = 0;
    // The position counts from 1 and becomes a number of characters to skip. In "hello", index 2
    // and count 3 skip one and take "ell".
    const char* start = MathResult_Skip(str, int64_t(index) - 1);
    const char* end = String_TakeChars(start, count);
    MathResult_StringBytes(result, start, size_t(end - start));
}

void F_StringCharAt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* str = ZyGetString(args, 0);
    int32_t index = ZyGetInt32(args, 1);
    const char* at = MathResult_Skip(str, index > 1 ? int64_t(index) - 1 : 0);
    // Positions below 1 read the first character. The end of the text gives code 0.
    uint32_t codePoint = *at ? Utf8_DecodeAt(at) : 0;
    // Text shown a letter at a time asks for one every frame: the common ones are shared, not made.
    if (RefString* shared = RefString_OneByte(codePoint)) {
        RValue_SetStringRecord(&result, shared);
        return;
    }
    // Other characters are encoded into a small buffer and made into a new string.
    char one[5] = {0};
    char* out = one;
    Utf8_Encode(&out, codePoint);
    MathResult_String(result, one);
}

void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* str = ZyGetString(args, 0);
    int32_t index = ZyGetInt32(args, 1);
    const char* at = MathResult_Skip(str, index > 1 ? int64_t(index) - 1 : 0);
    // -1 marks a position beyond the text, since no character has that code.
    MathResult_Real(result, *at ? double(Utf8_DecodeAt(at)) : -1.0);
}

// The index counts bytes from 1 and is pulled into the text: for "abc", index 0 reads "a" and
// index 9 reads "c". Empty text gives 0.
int32_t F_StringByteAt(const char* str, int32_t index)
{
    size_t length = std::strlen(str);
    if (length == 0)
        return 0;
    size_t i = index > 1 ? size_t(index) : 1;
    if (i > length)
        i = length;
    // Read as unsigned, so bytes from 128 up do not come out negative.
    return uint8_t(str[i - 1]);
}

void F_StringByteAtBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* str = ZyGetString(args, 0);
    MathResult_Real(result, F_StringByteAt(str, ZyGetInt32(args, 1)));
}

// Here start counts characters from 0. Negative values of start and count are taken as 0.
void String_CopyRange(char** buffer, const char* str, int32_t start, int32_t count)
{
    // The old buffer goes before str is read, so str must not point into it. The buffer must hold
    // null or a block from the memory manager.
    MemoryManager::Free(*buffer);
    const char* from = MathResult_Skip(str, start > 0 ? start : 0);
    const char* end = String_TakeChars(from, count > 0 ? count : 0);
    size_t n = size_t(end - from);
    char* copy = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, from, n);
    copy[n] = 0;
    *buffer = copy;
}

// A null buffer counts as empty text. The caller owns the new block, which replaces the old one.
void String_Append(char** buffer, const char* str)
{
    const char* old = *buffer ? *buffer : "";
    size_t a = std::strlen(old);
    size_t b = std::strlen(str);
    char* joined = static_cast<char*>(MemoryManager::Alloc(a + b + 1, __FILE__, __LINE__, false));
    std::memcpy(joined, old, a);
    // The extra byte copies the terminating zero of str along with its text.
    std::memcpy(joined + a, str, b + 1);
    // Freed only after both copies, so str may point into the old buffer, as when a text is
    // appended to itself.
    MemoryManager::Free(*buffer);
    *buffer = joined;
}
