/*
 * Runs the core text, path, power-of-two and precision helpers against expected results, mostly
 * from tables of cases that a loop feeds to one function. Both hash tests pass their cases through
 * one shared checker, and the global GameData_NewFormat decides whether the text is rewritten or
 * only counted. That flag and g_DsPrecision outlive a test, so the tests that change them put the
 * usual value back at the end.
 */
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "core/support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Support, IntToTextInEveryBase)
{
    const struct {
        int32_t value;
        int base;
        const char* text;
    } cases[] = {
        {255, 16, "ff"},
        {-255, 2, "-11111111"},
        {0, 10, "0"},
        {-2147483648, 10, "-2147483648"},
        {-2147483648, 2, "-10000000000000000000000000000000"},
        {-2147483648, 16, "-80000000"},
        {2147483647, 36, "zik0zj"},
        {-35, 36, "-z"},
        {1234567890, 10, "1234567890"},
        {7, 1, ""},
        {7, 37, ""},
        {7, 0, ""},
        {7, -10, ""},
    };
    for (const auto& c : cases) {
        // The longest result fills this exactly: -2147483648 in base 2 takes a sign, 32 digits and
        // the terminator, 34 bytes in all.
        char buffer[34];
        // The filler shows whether a terminator was written. For a base outside 2 to 36 the
        // expected text is empty, which holds only if the first byte was overwritten with NUL.
        std::memset(buffer, 'Q', sizeof buffer);
        EXPECT_EQ(Common_IntToText(c.value, buffer, c.base), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value << " base " << c.base;
    }
}

struct HashCase {
    const char* in;
    const char* out;
    int count;
};

static void CheckHashToNewline(const HashCase& c)
{
    std::string text(c.in);
    text.push_back('\0');
    text.append("#Z");  // bytes beyond the NUL must be neither read as text nor changed
    // The count is of characters after conversion: the six of a#b\#c become five, because the
    // escaped hash loses its backslash.
    EXPECT_EQ(String_HashToNewline(text.data()), c.count) << c.in;
    EXPECT_STREQ(text.c_str(), c.out) << c.in;
    EXPECT_EQ(text.substr(std::strlen(c.in) + 1), "#Z") << c.in;
}

TEST(Support, HashToNewlineOldFormat)
{
    GameData_NewFormat = false;
    const HashCase cases[] = {
        {"a#b\\#c", "a\nb#c", 5},
        {"\xC3\xA9#", "\xC3\xA9\n", 2},
        {"", "", 0},
        {"##", "\n\n", 2},
        {"\\\\#", "\\#", 2},
        {"#\\", "\n\\", 2},
        // malformed UTF-8 stays byte for byte; only non-continuation bytes count
        {"\xE2\x82#", "\xE2\x82\n", 2},
        {"\xF0#\x80\x80", "\xF0\n\x80\x80", 2},
        {"\xFF\xFE", "\xFF\xFE", 2},
    };
    for (const HashCase& c : cases)
        CheckHashToNewline(c);
    EXPECT_EQ(String_HashToNewline(nullptr), 0);
}

TEST(Support, HashToNewlineNewFormatOnlyCounts)
{
    GameData_NewFormat = true;
    const HashCase cases[] = {
        {"a#b\\#c", "a#b\\#c", 6},
        {"\xC3\xA9#", "\xC3\xA9#", 2},
        {"\xE2\x82\xAC", "\xE2\x82\xAC", 1},
    };
    for (const HashCase& c : cases)
        CheckHashToNewline(c);
    EXPECT_EQ(String_HashToNewline(nullptr), 0);
    GameData_NewFormat = false;
}

TEST(Support, NextPowerOfTwo)
{
    const uint32_t cases[][2] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {1000, 1024}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}, {0xFFFFFFFFu, 0},
    };
    // Zero and exact powers stay as they are. Above 0x80000000 the next power would be 2^32, which
    // 32 bits cannot hold, and the result is 0.
    for (const auto& c : cases)
        EXPECT_EQ(Support_NextPowerOfTwo(c[0]), c[1]) << c[0];
}

// Vertex buffers keep this little-endian platform's byte order as they are written.
TEST(Support, VertexDataIsNeverByteSwapped)
{
    EXPECT_FALSE(Support_NeedsByteSwap());
}

TEST(Support, PathGetDirectory)
{
    const struct {
        const char* path;
        uint8_t keep;
        const char* directory;
    } cases[] = {
        {"a/b/c.txt", 0, "a/b"},
        {"a/b/c.txt", 1, "a/b/"},
        {"a\\b", 0, "a"},
        {"a\\b", 1, "a\\"},
        {"a/b\\c", 0, "a/b"},
        {"c.txt", 0, ""},
        {"c.txt", 1, ""},
        {"/c.txt", 0, ""},
        {"/c.txt", 1, "/"},
        {"dir/", 0, "dir"},
        {"\xC3\xA9t\xC3\xA9/\xE2\x82\xAC.txt", 1, "\xC3\xA9t\xC3\xA9/"},
        {"", 1, ""},
        {nullptr, 1, ""},
    };
    for (const auto& c : cases) {
        // The caller owns the result and frees it through MemoryManager, even when it is empty
        // because the path was null or had no separator.
        char* directory = Path_GetDirectory(c.path, c.keep);
        ASSERT_NE(directory, nullptr);
        EXPECT_STREQ(directory, c.directory) << (c.path ? c.path : "(null)") << " flag " << int(c.keep);
        MemoryManager::Free(directory);
    }
}

TEST(Support, DataStructurePrecisionIsTheOneTheContainersCompareWith)
{
    EXPECT_EQ(g_DsPrecision, 1e-08);
    RValue a = {}, b = {};
    a.real = 1.0;
    b.real = 1.25;
    EXPECT_EQ(RValue_Compare(&a, &b, false, g_DsPrecision), -1);
    // The sign is dropped, so the precision becomes 0.5 and the 0.25 between the operands counts
    // as equal.
    DS_SetPrecision(-0.5);
    EXPECT_EQ(g_DsPrecision, 0.5);
    EXPECT_EQ(RValue_Compare(&a, &b, false, g_DsPrecision), 0);
    DS_SetPrecision(0.125);
    EXPECT_EQ(g_DsPrecision, 0.125);
    DS_SetPrecision(1e-08);
}
