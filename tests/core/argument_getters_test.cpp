// Argument getters and value conversions: the conversion tables, their messages and out-of-range values.
#include "core/builtin_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "script/builtin_call.h"
#include "support/script_values.h"

namespace {

// Getter messages name the builtin being called.
class ArgumentGetters : public ::testing::Test {
protected:
    // The getters take the builtin's name for their messages from g_CurrentBuiltin, so it must
    // point at a filled row before any getter can raise.
    void SetUp() override
    {
        std::strcpy(m_row.name, "draw_thing");
        g_CurrentBuiltin = &m_row;
    }
    // The pointer is cleared because m_row dies with the fixture, and the reset lets the next test
    // reuse the space of the scratch texts.
    void TearDown() override
    {
        g_CurrentBuiltin = nullptr;
        ZyScratch_Reset();
    }
    BuiltinFunctionRecord m_row = {};
};

// ZyGetReal takes a string as a number only when it starts with a digit: "12" gives 12, "1abc"
// passes that check but yields NaN without an error, and "-5" is refused. ZyGetFloat accepts "-5".
// Indices are zero-based, while the messages count arguments from 1.
TEST_F(ArgumentGetters, RealFromNumbersAndDigitFirstStrings)
{
    RValue args[] = {V_String("12"), V_String("abc"), V_String("1abc"), V_String("-5"), V_Int64(-3), V_Int32(4)};
    EXPECT_EQ(ZyGetReal(args, 0), 12.0);
    EXPECT_EQ(Raised([&] { ZyGetReal(args, 1); }),
              "draw_thing argument 2 incorrect type (string) expecting a Number (ZyGR)");
    EXPECT_EQ(Raised([&] { EXPECT_TRUE(std::isnan(ZyGetReal(args, 2))); }), "<none>");
    EXPECT_EQ(Raised([&] { ZyGetReal(args, 3); }),
              "draw_thing argument 4 incorrect type (string) expecting a Number (ZyGR)");
    EXPECT_EQ(ZyGetFloat(args, 3), -5.0f);
    EXPECT_EQ(ZyGetReal(args, 4), -3.0);
    EXPECT_EQ(ZyGetReal(args, 5), 4.0);
    {
        // Inside a CatchingScope the error sets g_ErrorFlag and the getter still returns, with 0.
        CatchingScope catching;
        EXPECT_EQ(ZyGetReal(args, 1), 0.0);
        EXPECT_TRUE(g_ErrorFlag);
    }
    RValue undefined = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(Raised([&] { ZyGetFloat(&undefined, 0); }),
              "draw_thing argument 1 incorrect type (undefined) expecting a Number (ZyGF)");
    for (RValue& a : args)
        RValue_Release(&a);
}

// Casting a real that does not fit the integer type is undefined in C++, so the awkward values
// here pin down what the getters return instead.
TEST_F(ArgumentGetters, IntegerGettersTruncateWithoutUndefinedCasts)
{
    RValue args[] = {V_Real(4294967297.0), V_Real(-1.0), V_Real(4294967295.0), V_Real(1e300),
                     V_Real(NAN),          V_Real(-7.9), V_Int64(INT64_MIN),    V_Real(-1e300)};
    // 2^32 + 1 goes through int64 and keeps its low 32 bits, which are 1.
    EXPECT_EQ(ZyGetInt32(args, 0), 1);
    EXPECT_EQ(ZyGetUint32(args, 1), 4294967295u);
    EXPECT_EQ(ZyGetUint32(args, 2), 4294967295u);
    EXPECT_EQ(ZyGetInt32(args, 3), 0);           // beyond int64: -2^63, whose low 32 bits are 0
    EXPECT_EQ(ZyGetInt64(args, 3), INT64_MIN);
    EXPECT_EQ(ZyGetInt32(args, 4), 0);
    // Truncation is towards zero; rounding down would give -8.
    EXPECT_EQ(ZyGetInt32(args, 5), -7);
    EXPECT_EQ(ZyGetInt64(args, 5), -7);
    // An int64 argument keeps its low 32 bits, 0 here, while the real -1e300 below takes another
    // path and ends at -2^31.
    EXPECT_EQ(ZyGetUint32(args, 6), 0u);
    EXPECT_EQ(ZyGetUint32(args, 7), 0x80000000u); // below int32: -2^31 reinterpreted
    EXPECT_EQ(ZyGetPtrOrInt(args, 5), -7);
}

TEST_F(ArgumentGetters, IntegerFromStrings)
{
    RValue args[] = {V_String("1abc"), V_String("42"), V_String("x")};
    // The leading digit lets "1abc" past the type check, and the NaN it converts to is then
    // refused, so the message differs from the one for "x".
    EXPECT_EQ(Raised([&] { ZyGetInt32(args, 0); }),
              "draw_thing argument 1 unable to convert to integer from provided string (1abc), result is nan");
    EXPECT_EQ(ZyGetInt32(args, 1), 42);
    EXPECT_EQ(ZyGetUint32(args, 1), 42u);
    EXPECT_EQ(Raised([&] { ZyGetInt32(args, 2); }),
              "draw_thing argument 3 incorrect type (string) expecting a Number (ZyGI32)");
    EXPECT_EQ(Raised([&] { ZyGetUint32(args, 2); }),
              "draw_thing argument 3 incorrect type (string) expecting a Number (ZyGU32)");
    EXPECT_EQ(Raised([&] { ZyGetInt64(args, 2); }), "draw_thing argument 3 incorrect type (string) expecting a Number");
    {
        CatchingScope catching;
        EXPECT_EQ(ZyGetInt32(args, 0), 0);
    }
    for (RValue& a : args)
        RValue_Release(&a);
}

// A number is true only above 0.5, not merely when it is non-zero: 0.5 and -1 are false, 0.6 and 1
// are true. Undefined is false without an error, but a string raises.
TEST_F(ArgumentGetters, BoolPtrAndPtrOrInt)
{
    int target = 0;
    RValue args[] = {V_Real(0.5), V_Real(0.6), V_Int32(1), V_Int32(-1), V_Kind(VALUE_UNDEFINED),
                     V_Bool(true), V_Ptr(&target), V_String("t")};
    EXPECT_FALSE(ZyGetBool(args, 0));
    EXPECT_TRUE(ZyGetBool(args, 1));
    EXPECT_TRUE(ZyGetBool(args, 2));
    EXPECT_FALSE(ZyGetBool(args, 3));
    EXPECT_EQ(Raised([&] { EXPECT_FALSE(ZyGetBool(args, 4)); }), "<none>");
    EXPECT_TRUE(ZyGetBool(args, 5));
    EXPECT_EQ(Raised([&] { ZyGetBool(args, 7); }),
              "draw_thing argument 8 incorrect type (string) expecting a Boolean (ZyGB)");
    EXPECT_EQ(Raised([&] { ZyGetPtrOrInt(args, 5); }),
              "draw_thing argument 6 incorrect type (bool) expecting a Number or Pointer");
    {
        CatchingScope catching;
        // A failed ZyGetPtrOrInt returns -1, where the number getters return 0.
        EXPECT_EQ(ZyGetPtrOrInt(args, 5), -1);
    }
    EXPECT_EQ(ZyGetPtrOrInt(args, 6), reinterpret_cast<intptr_t>(&target));
    EXPECT_EQ(ZyGetPtr(args, 6), &target);
    EXPECT_EQ(Raised([&] { ZyGetPtr(args, 2); }), "draw_thing argument 3 incorrect type (int32) expecting a Pointer");
    RValue_Release(&args[7]);
}

// A number or bool is formatted into the scratch area, where the text stays put until a reset. A
// string argument hands out its own text, so that pointer lasts only as long as the argument does.
TEST_F(ArgumentGetters, StringsOfOtherKindsLiveInTheScratchArea)
{
    RValue args[] = {V_Real(2.5), V_Int64(-9), V_Bool(true), V_String("as is"), V_Kind(VALUE_UNDEFINED)};
    const char* first = ZyGetString(args, 0);
    EXPECT_STREQ(first, "2.50");
    EXPECT_STREQ(ZyGetString(args, 1), "-9");
    EXPECT_STREQ(ZyGetString(args, 2), "1");
    EXPECT_EQ(ZyGetString(args, 3), args[3].str->text);
    EXPECT_EQ(Raised([&] { ZyGetString(args, 4); }),
              "draw_thing argument 5 incorrect type (undefined) expecting a String (ZyGS)");
    // Many more texts than the first chunk holds: the early ones stay where they were.
    const char* texts[2000];
    // At five and three bytes with their terminators, 1000 texts of each kind take at least 8000
    // bytes.
    for (int i = 0; i < 2000; i++)
        texts[i] = ZyGetString(args, i % 2);
    EXPECT_STREQ(first, "2.50");
    // Checked only after all 2000 requests, so a text that a later one moved or overwrote would
    // show.
    for (int i = 0; i < 2000; i++)
        ASSERT_STREQ(texts[i], i % 2 ? "-9" : "2.50");
    RValue_Release(&args[3]);
}

TEST(ScratchArea, LargeRequestsNeverMoveEarlierTexts)
{
    // The last check compares with this address, so the area must be empty here; the fixture above
    // resets it after each of its tests.
    char* small = ZyScratch_Alloc(8);
    std::strcpy(small, "keep me");
    char* big = ZyScratch_Alloc(1 << 20);
    std::memset(big, 'x', 1 << 20);
    char* next = ZyScratch_Alloc(16);
    std::strcpy(next, "after");
    EXPECT_STREQ(small, "keep me");
    EXPECT_STREQ(next, "after");
    ZyScratch_Reset();
    EXPECT_EQ(ZyScratch_Alloc(8), small); // the area is reused from its start after a reset
    ZyScratch_Free();
}

// These conversions are looser than the getters: "12abc" is read up to its first odd character and
// gives 12, with no NaN and no error, while "x" raises.
TEST(ValueConversions, StringsAndOutOfRangeNumbers)
{
    RValue texts[] = {V_String("12abc"), V_String("x"), V_String("ff"), V_String("TRUE"), V_String("0.7z"), V_String("")};
    EXPECT_EQ(RValue_ToInt32(&texts[0]), 12);
    EXPECT_EQ(RValue_ToInt64(&texts[0]), 12);
    EXPECT_EQ(RValue_ToReal(&texts[0]), 12.0);
    EXPECT_EQ(Raised([&] { RValue_ToInt32(&texts[1]); }), "unable to convert string \"x\" to integer");
    EXPECT_EQ(Raised([&] { RValue_ToInt64(&texts[1]); }), "unable to convert string \"x\" to int64");
    EXPECT_EQ(Raised([&] { RValue_ToReal(&texts[1]); }), "unable to convert string \"x\" to number");
    EXPECT_EQ(Raised([&] { RValue_ToBool(&texts[1]); }), "unable to convert string \"x\" to bool");
    {
        CatchingScope catching;
        EXPECT_EQ(RValue_ToInt32(&texts[1]), 0);
    }
    // Text is read as hexadecimal for a pointer: 15 × 16 + 15 = 255.
    EXPECT_EQ(RValue_ToPtr(&texts[2]), 255);
    EXPECT_TRUE(RValue_ToBool(&texts[3]));
    EXPECT_TRUE(RValue_ToBool(&texts[4]));
    EXPECT_EQ(RValue_ToHash(&texts[5]), 0xFFFFFFFFu);

    RValue wide = V_Real(4294967297.0);
    EXPECT_EQ(RValue_ToInt32(&wide), INT32_MIN); // unlike ZyGetInt32, which keeps the low bits
    RValue nan = V_Real(NAN);
    EXPECT_EQ(RValue_ToInt32(&nan), INT32_MIN);
    EXPECT_EQ(RValue_ToInt64(&nan), INT64_MIN);
    EXPECT_EQ(RValue_ToHash(&wide), 0x80000000u);
    RValue half = V_Real(0.5);
    EXPECT_FALSE(RValue_ToBool(&half));
    // Made from the kind alone, with no text attached; it converts to 0 and hashes to 0 without an
    // error.
    RValue nullText = V_Kind(VALUE_STRING);
    EXPECT_EQ(Raised([&] { EXPECT_EQ(RValue_ToInt32(&nullText), 0); }), "<none>");
    EXPECT_EQ(RValue_ToHash(&nullText), 0u);
    for (RValue& t : texts)
        RValue_Release(&t);
}

struct KindRow {
    uint32_t kind;
    const char* real;
    const char* i32;
    const char* i64;
    const char* ptr;
    const char* boolean;
};

TEST(ValueConversions, KindsWithoutARuleRaise)
{
    // The wording is not uniform, so each text is spelt out: the int64 conversion says INT64 for
    // an array but I64 for the other kinds here. The numbers 4 and 12 are the kinds themselves.
    const KindRow rows[] = {
        {VALUE_ARRAY, "REAL argument is array", "I32 argument is array", "INT64 argument is array",
         "PTR argument is array", "bool argument is array"},
        {VALUE_UNDEFINED, "REAL argument is undefined", "I32 argument is undefined", "I64 argument is undefined",
         "PTR argument is undefined", "<none>"},
        {VALUE_UNSET, "REAL argument is unset", "I32 argument is unset", "I64 argument is unset",
         "PTR argument is unset", "bool argument is unset"},
        {VALUE_VEC3, "REAL argument incorrect type 4", "I32 argument incorrect type 4", "I64 argument incorrect type 4",
         "PTR argument incorrect type 4", "bool argument incorrect type 4"},
        {VALUE_NULL, "REAL argument incorrect type 12", "I32 argument incorrect type 12",
         "I64 argument incorrect type 12", "PTR argument incorrect type 12", "bool argument incorrect type 12"},
    };
    for (const KindRow& row : rows) {
        RValue v = V_Kind(row.kind);
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(Raised([&] { RValue_ToReal(&v); }), row.real);
        EXPECT_EQ(Raised([&] { RValue_ToInt32(&v); }), row.i32);
        EXPECT_EQ(Raised([&] { RValue_ToInt64(&v); }), row.i64);
        EXPECT_EQ(Raised([&] { RValue_ToPtr(&v); }), row.ptr);
        EXPECT_EQ(Raised([&] { RValue_ToBool(&v); }), row.boolean);
    }
    RValue ptr = V_Ptr(nullptr);
    EXPECT_EQ(Raised([&] { RValue_ToBool(&ptr); }), "bool argument is ptr");
    RValue undefined = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(RValue_ToHash(&undefined), 1u);
    RValue unset = V_Kind(VALUE_UNSET);
    EXPECT_EQ(Raised([&] { RValue_ToHash(&unset); }), "HASH argument is unset");
}

} // namespace
