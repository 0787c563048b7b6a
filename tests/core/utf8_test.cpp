// UTF-8 primitives: decoding by lead byte, encoding lengths, counting, comparing, searching, cut-short texts.
#include <gtest/gtest.h>

#include <string>

#include "core/memory_manager.h"
#include "core/text.h"

namespace {

struct DecodeCase {
    const char* bytes;
    uint32_t codePoint;
    int32_t consumed;
};

TEST(Utf8, DecodeFollowsTheLeadByte)
{
    const DecodeCase cases[] = {
        { "A", 0x41, 1 },
        { "\xC3\xA9", 0xE9, 2 },
        { "\xE2\x82\xAC", 0x20AC, 3 },
        { "\xF0\x90\x80\x80", 0x10000, 4 },
        { "\x81" "A", 0x41, 2 },             // a lone continuation byte leads a 2-byte character
        { "\xC0\x80" "x", 0, 2 },            // over-long forms decode to their value
        { "\xA0\x81\x82", 0x42, 3 },         // 0xA0..0xBF lead 3 bytes
        { "\xFF\x81\x82", 0xF042, 3 },       // so do 0xF8..0xFF
        { "\xF7\xBF\xBF\xBF", 0x1FFFFF, 4 }, // the largest decodable value
        // Cut short by the terminator: one character from the bytes present, never read past the end.
        { "\xE2\x82", 0x2080, 2 },
        { "\xF0\x90", 0x10000, 2 },
        { "\xC3", 0xC0, 1 },
    };
    for (const DecodeCase& c : cases) {
        const char* p = c.bytes;
        EXPECT_EQ(Utf8_Decode(&p), c.codePoint) << c.bytes;
        EXPECT_EQ(p - c.bytes, c.consumed) << c.bytes;
        EXPECT_EQ(Utf8_DecodeAt(c.bytes), c.codePoint) << c.bytes;
    }
    const char* end = "";
    EXPECT_EQ(Utf8_Decode(&end), 0u);
    EXPECT_EQ(*end, '\0'); // the terminator is not stepped over
}

TEST(Utf8, EncodeWritesTheShortestFormAndRoundTrips)
{
    const struct {
        uint32_t codePoint;
        const char* bytes;
    } cases[] = {
        { 0x7F, "\x7F" }, { 0x80, "\xC2\x80" }, { 0x7FF, "\xDF\xBF" }, { 0x800, "\xE0\xA0\x80" },
        { 0xFFFF, "\xEF\xBF\xBF" }, { 0x10000, "\xF0\x90\x80\x80" }, { 0x10FFFF, "\xF4\x8F\xBF\xBF" },
        { 0xD800, "\xED\xA0\x80" }, // surrogates are encoded like any other value
    };
    for (const auto& c : cases) {
        char buffer[8] = { 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z' };
        char* out = buffer;
        Utf8_Encode(&out, c.codePoint);
        std::string written(buffer, size_t(out - buffer));
        EXPECT_EQ(written, c.bytes) << std::hex << c.codePoint;
        EXPECT_EQ(Utf8_EncodedLength(c.codePoint), int32_t(written.size()));
        EXPECT_EQ(buffer[written.size()], 'z'); // no terminator
        EXPECT_EQ(Utf8_DecodeAt(written.c_str()), c.codePoint);
    }
}

TEST(Utf8, LengthCountsCharactersUpToTheTerminator)
{
    EXPECT_EQ(Utf8_Length("h\xC3\xA9llo"), 5);
    EXPECT_EQ(Utf8_Length(""), 0);
    EXPECT_EQ(Utf8_Length("\x81" "A" "b"), 2);
    EXPECT_EQ(Utf8_Length("ab\xE2\x82"), 3); // the cut fragment is one character
}

TEST(Utf8, Comparisons)
{
    const struct {
        const char* a;
        const char* b;
        int32_t n; // -1: Utf8_Compare
        int32_t expected;
    } cases[] = {
        { "abc", "abd", 2, 0 },
        { "abc", "abd", 3, -1 },
        { "ab", "abc", 3, -99 },
        { "abc", "ab", 3, 99 },
        { "ab", "ab", 5, 0 },   // both end before n
        { "x", "y", 0, 0 },     // nothing to compare
        { "abc", "abc", -1, 0 },
        { "abc", "abd", -1, -1 },
        { "", "a", -1, -97 },
        { "\xC3\xA9", "e", -1, 0xE9 - 'e' },
        { "\xE2\x82", "\xE2\x82\xAC", -1, 0x2080 - 0x20AC },
    };
    for (const auto& c : cases) {
        int32_t got = c.n < 0 ? Utf8_Compare(c.a, c.b) : Utf8_CompareN(c.a, c.b, c.n);
        EXPECT_EQ(got, c.expected) << c.a << " / " << c.b << " n=" << c.n;
    }
    EXPECT_GT(Utf8_CompareNoCase("a", "B"), 0); // folded unequal: the raw code points decide
    EXPECT_EQ(Utf8_CompareNoCase("/MNT/A.TXT", "/mnt/a.txt"), 0);
    EXPECT_NE(Utf8_CompareNoCase("\xC3\x84", "\xC3\xA4"), 0); // only single-byte letters fold
    EXPECT_EQ(Utf8_CompareNoCase("AbC", "aBc"), 0);
    EXPECT_LT(Utf8_CompareNoCase("Ab", "abc"), 0);
}

TEST(Utf8, FindReturnsTheFirstCharacterPosition)
{
    const char* text = "abc";
    EXPECT_EQ(Utf8_Find(text, ""), text);
    EXPECT_EQ(Utf8_Find(text, "bc"), text + 1);
    EXPECT_EQ(Utf8_Find(text, "bcd"), nullptr);
    EXPECT_EQ(Utf8_Find("", ""), nullptr);
    const char* wide = "\xC3\xA9\xC3\xA9x";
    EXPECT_EQ(Utf8_Find(wide, "\xC3\xA9x"), wide + 2);
    EXPECT_EQ(Utf8_Find("\xE2\x82", "\xE2"), nullptr); // cut fragments differ by their present bits
}

TEST(Utf8, FindLastOfStepsBackByCharacters)
{
    const char* path = "dir/sub/file";
    EXPECT_EQ(Utf8_FindLastOf(path, '/', '\\'), path + 7);
    const char* mixed = "a\\b/c\\d";
    EXPECT_EQ(Utf8_FindLastOf(mixed, '/', '\\'), mixed + 5);
    EXPECT_EQ(Utf8_FindLastOf("file", '/', '\\'), nullptr);
    const char* first = "/x";
    EXPECT_EQ(Utf8_FindLastOf(first, '/', '/'), first);
    const char* terminator = "ab";
    EXPECT_EQ(Utf8_FindLastOf(terminator, 0, '/'), terminator + 2);
    const char* wide = "\xC3\xA9/\xE2\x82\xAC";
    EXPECT_EQ(Utf8_FindLastOf(wide, '/', '/'), wide + 2);
    // A byte above 127 taken as a signed char never matches a character.
    EXPECT_EQ(Utf8_FindLastOf("\xE9", char(0xE9), char(0xE9)), nullptr);
}

TEST(Utf8, ToAsciiAndCopyAllocateThroughTheMemoryManager)
{
    EXPECT_EQ(Utf8_ToAscii(nullptr), nullptr);
    EXPECT_EQ(Utf8_ToAscii(""), nullptr);
    char* ascii = Utf8_ToAscii("h\xC3\xA9llo\xE2\x82\xAC!");
    ASSERT_NE(ascii, nullptr);
    EXPECT_STREQ(ascii, "hllo!");
    // A memory-manager block: resizing within its size keeps it (a foreign block would abort).
    EXPECT_EQ(MemoryManager::ReAlloc(ascii, 1, __FILE__, __LINE__), ascii);
    MemoryManager::Free(ascii);
    char* copy = Utf8_Copy("h\xC3\xA9");
    EXPECT_STREQ(copy, "h\xC3\xA9");
    MemoryManager::Free(copy);
    EXPECT_EQ(Utf8_Copy(nullptr), nullptr);
}

} // namespace
