// The UTF-8 text primitives every text user in the runtime decodes, counts and compares with.
#include "core/text.h"

#include <cctype>
#include <cstring>

#include "core/memory_manager.h"

// Bytes in the character that starts with lead.
static int32_t Utf8_LeadLength(uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // Stray continuation bytes and leads from 0xF8 up land here as well: 0x80 counts as 2 bytes,
    // 0xA0 and 0xFF as 3.
    return (lead & 0x20) ? 3 : 2;
}

uint32_t Utf8_Decode(const char** text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(*text);
    if (s[0] == 0)
        return 0;
    int32_t length = Utf8_LeadLength(s[0]);
    // Bytes that are missing stay zero: E2 82 followed by the terminator decodes as 0x2080.
    uint32_t bits[4] = { s[0], 0, 0, 0 };
    int32_t present = 1;
    while (present < length && s[present] != 0) {
        bits[present] = s[present] & 0x3F;
        present++;
    }
    *text += present;
    switch (length) {
    case 1:
        return bits[0];
    case 4:
        return ((bits[0] & 0x07) << 18) | (bits[1] << 12) | (bits[2] << 6) | bits[3];
    // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
    case 3:
        return ((bits[0] & 0x0F) << 12) | (bits[1] << 6) | bits[2];
    default:
        return ((bits[0] & 0x1F) << 6) | bits[1];
    }
}

// The parameter is a local copy of the pointer, so the caller's position does not move.
uint32_t Utf8_DecodeAt(const char* text) { return Utf8_Decode(&text); }

void Utf8_Encode(char** out, uint32_t c)
{
    auto* p = reinterpret_cast<uint8_t*>(*out);
    int32_t length = Utf8_EncodedLength(c);
    if (length == 1) {
        p[0] = uint8_t(c);
    } else if (length == 2) {
        p[0] = uint8_t(0xC0 | ((c >> 6) & 0x1F));
        p[1] = uint8_t(0x80 | (c & 0x3F));
    } else if (length == 3) {
        p[0] = uint8_t(0xE0 | ((c >> 12) & 0x0F));
        p[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
        p[2] = uint8_t(0x80 | (c & 0x3F));
    } else {
        // The mask keeps bits 18 to 20; higher bits of the code point are dropped.
        p[0] = uint8_t(0xF0 | ((c >> 18) & 0x07));
        p[1] = uint8_t(0x80 | ((c >> 12) & 0x3F));
        p[2] = uint8_t(0x80 | ((c >> 6) & 0x3F));
        p[3] = uint8_t(0x80 | (c & 0x3F));
    }
    *out += length;
}

int32_t Utf8_EncodedLength(uint32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

int32_t Utf8_Length(const char* text)
{
    int32_t count = 0;
    // A non-zero byte makes Utf8_Decode advance by at least one, so the loop reaches the
    // terminator.
    while (*text) {
        Utf8_Decode(&text);
        count++;
    }
    return count;
}

// tolower is only defined on unsigned-char values; larger code points never fold.
static uint32_t Utf8_Fold(uint32_t c) { return c <= 0xFF ? uint32_t(std::tolower(int(c))) : c; }

// Walks a and b together for at most limit characters (negative: no limit).
static int32_t Utf8_Walk(const char* a, const char* b, int32_t limit, bool fold)
{
    for (int32_t i = 0; limit < 0 || i < limit; i++) {
        // Noted before decoding moves the pointers. It ends an unlimited walk when both texts
        // finish together, where the difference is 0; "ab" against "abc" gives 0 - 99 = -99.
        bool ended = *a == 0 || *b == 0;
        uint32_t ca = Utf8_Decode(&a);
        uint32_t cb = Utf8_Decode(&b);
        // Folding decides equality only: "a" against "B" returns 97 - 66 = 31.
        bool same = fold ? Utf8_Fold(ca) == Utf8_Fold(cb) : ca == cb;
        if (ended || !same)
            return int32_t(ca - cb);
    }
    return 0;
}

int32_t Utf8_Compare(const char* a, const char* b) { return Utf8_Walk(a, b, -1, false); }
int32_t Utf8_CompareNoCase(const char* a, const char* b) { return Utf8_Walk(a, b, -1, true); }
// Utf8_Walk takes a negative limit as no limit, so a negative n has to be caught here.
int32_t Utf8_CompareN(const char* a, const char* b, int32_t n) { return n <= 0 ? 0 : Utf8_Walk(a, b, n, false); }

const char* Utf8_Find(const char* text, const char* sub)
{
    // Counted in characters, not bytes, because that is the unit Utf8_CompareN limits by.
    int32_t m = Utf8_Length(sub);
    for (const char* p = text; *p; Utf8_Decode(&p))
        if (Utf8_CompareN(p, sub, m) == 0)
            return p;
    return nullptr;
}

const char* Utf8_FindLastOf(const char* text, char c1, char c2)
{
    // Signed 8-bit, so only characters below 128 can ever match.
    int64_t want1 = static_cast<signed char>(c1);
    int64_t want2 = static_cast<signed char>(c2);
    const char* p = text + std::strlen(text);
    for (;;) {
        // The code point widens to a non-negative number, so a wanted byte of 0x80 or more,
        // negative as a signed char, matches nothing. The first pass looks at the terminator
        // itself.
        int64_t c = Utf8_DecodeAt(p);
        if (c == want1 || c == want2)
            return p;
        if (p == text)
            return nullptr;
        p--;
        // Steps back over continuation bytes (10xxxxxx) to the lead byte; the test against text
        // stops a run of them at the start.
        while (p > text && (uint8_t(*p) & 0xC0) == 0x80)
            p--;
    }
}

char* Utf8_ToAscii(const char* text)
{
    if (text == nullptr || *text == 0)
        return nullptr;
    // One byte per character is enough, as each kept character takes one. A text with no character
    // below 128 yields an empty block, not null.
    char* copy = static_cast<char*>(MemoryManager::Alloc(size_t(Utf8_Length(text)) + 1, __FILE__, __LINE__, false));
    char* out = copy;
    while (*text) {
        uint32_t c = Utf8_Decode(&text);
        if (c < 0x80)
            *out++ = char(c);
    }
    *out = 0;
    return copy;
}

char* Utf8_Copy(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    std::memcpy(copy, text, size);
    return copy;
}
