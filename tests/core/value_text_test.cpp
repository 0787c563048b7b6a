// Value to text: numbers, strings and the other scalar kinds, and the two growable texts.
#include "core/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <unistd.h>

#include "core/memory_manager.h"
#include "support/script_values.h"

namespace {

// The returned text is a block the caller owns, so it is copied into a std::string before being
// freed.
std::string TextOf(const RValue& v)
{
    char* text = RValue_ToNewText(&v);
    std::string s = text;
    MemoryManager::Free(text);
    return s;
}

TEST(ValueText, Numbers)
{
    // Whole numbers that fit in int64 print without decimals, and other finite numbers get two.
    // The edge is 2^63: the double just below it prints as an integer, while 2^63 itself does not
    // fit and ends in ".00". Negative zero loses its sign, and -2.126 rounds to -2.13.
    const struct {
        double x;
        const char* text;
    } rows[] = {
        {3, "3"}, {2.5, "2.50"}, {-0.0, "0"}, {1e15, "1000000000000000"}, {1e20, "100000000000000000000.00"},
        {NAN, "NaN"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}, {-2.126, "-2.13"}, {-9223372036854775808.0, "-9223372036854775808"},
        {0, "0"}, {-7, "-7"}, {10, "10"}, {-100, "-100"}, {9223372036854774784.0, "9223372036854774784"},
        {9223372036854775808.0, "9223372036854775808.00"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TextOf(V_Real(row.x)), row.text) << row.x;
}

TEST(ValueText, OtherScalarKinds)
{
    EXPECT_EQ(TextOf(V_Int32(-12)), "-12");
    EXPECT_EQ(TextOf(V_Int64(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(TextOf(V_Bool(true)), "1");
    EXPECT_EQ(TextOf(V_Bool(false)), "0");
    EXPECT_EQ(TextOf(V_Kind(VALUE_UNDEFINED)), "undefined");
    EXPECT_EQ(TextOf(V_Ptr(nullptr)), "null");
    EXPECT_EQ(TextOf(V_Kind(VALUE_OBJECT)), "null");
    // The null kind gives empty text, unlike a null pointer or an object value without an object,
    // which give the word "null".
    EXPECT_EQ(TextOf(V_Kind(VALUE_NULL)), "");
    EXPECT_EQ(TextOf(V_Kind(VALUE_VEC4)), "");
    RValue s = V_String("top level");
    EXPECT_EQ(TextOf(s), "top level");
    RValue_Release(&s);
    EXPECT_EQ(Raised([] { TextOf(V_Kind(VALUE_UNSET)); }), "STRING argument is unset");
}

TEST(ValueText, TextBufferGrowsFromASmallBlock)
{
    // Four bytes hold three digits and the NUL, so the block has to grow early and repeatedly.
    int32_t capacity = 4;
    char* base = static_cast<char*>(MemoryManager::Alloc(4, __FILE__, __LINE__, true));
    char* cursor = base;
    for (int i = 0; i < 100; i++) {
        RValue v = V_Int32(i % 10);
        RValue_AppendText(&cursor, &base, &capacity, &v);
    }
    // The cursor must follow the block each time it moves, otherwise this difference would not be
    // 100. The capacity has to cover the 100 digits and the NUL.
    ASSERT_EQ(cursor - base, 100);
    EXPECT_EQ(std::string(base).substr(0, 12), "012345678901");
    EXPECT_GE(capacity, 101);
    MemoryManager::Free(base);
}

TEST(ValueText, StringBuilderAppendsValues)
{
    // A zeroed builder is a valid empty one: its text reads as "" before anything has been
    // allocated.
    StringBuilder b = {};
    EXPECT_STREQ(StringBuilder_Text(&b), "");
    RValue s = V_String("x=");
    StringBuilder_AppendValue(&b, &s);
    RValue n = V_Real(1.5);
    for (int i = 0; i < 50; i++)
        StringBuilder_AppendValue(&b, &n);
    EXPECT_EQ(std::string(StringBuilder_Text(&b)).substr(0, 10), "x=1.501.50");
    // "x=" is 2 characters and each "1.50" is 4, so the length is 202.
    EXPECT_EQ(b.length, 2 + 50 * 4);
    RValue undefined = V_Kind(VALUE_UNDEFINED);
    // Undefined converts to text by itself but is refused here, and the refused append must leave
    // the length alone.
    EXPECT_EQ(Raised([&] { StringBuilder_AppendValue(&b, &undefined); }), "unable to add undefined to a string");
    EXPECT_EQ(b.length, 2 + 50 * 4);
    StringBuilder_Free(&b);
    RValue_Release(&s);
}

TEST(ValueText, StringBuilderGrowsBeforeFillingItsLastByte)
{
    StringBuilder b = {};
    // Null text is ignored and allocates nothing.
    StringBuilder_AppendText(&b, nullptr);
    EXPECT_EQ(b.capacity, 0);
    StringBuilder_AppendText(&b, "abcd"); // capacity (4 + 1) x 3 / 2
    ASSERT_EQ(b.capacity, 7);
    StringBuilder_AppendText(&b, "ef"); // length 6 = capacity - 1: the NUL would not fit
    EXPECT_EQ(b.capacity, 10);
    EXPECT_STREQ(StringBuilder_Text(&b), "abcdef");
    StringBuilder_AppendText(&b, std::string(100, 'g').c_str()); // 3/2 of 10 is too small
    // Growing 10 by half gives 15, short of the 107 bytes needed, so the size is worked out from
    // the need instead: 107 x 3 / 2 = 160.
    EXPECT_EQ(b.capacity, (6 + 100 + 1) * 3 / 2);
    EXPECT_EQ(b.length, 106);
    StringBuilder_Free(&b);
}

// Ten more characters would take the length past INT32_MAX. The real block is only 16 bytes, so a
// late check would write far outside it. The code runs in a child process, where reaching _Exit(0)
// means that no check fired and the test fails.
TEST(ValueTextDeathTest, StringBuilderPastTwoGigabytesIsOutOfMemory)
{
    // The builder claims to hold 2^31 - 8 bytes; the check comes before any byte is copied.
    EXPECT_EXIT(
        {
            dup2(2, 1); // the report goes to the log console's stdout
            StringBuilder b = {};
            b.text = static_cast<char*>(MemoryManager::Alloc(16, __FILE__, __LINE__, true));
            b.capacity = INT32_MAX - 4;
            b.length = INT32_MAX - 8;
            StringBuilder_AppendText(&b, "0123456789");
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), "Memory allocation failed: Attempting to allocate");
}

} // namespace
