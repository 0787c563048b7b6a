// The maths family's registration: its rows in order with their counts, aliases, and the table it fills.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "data/math_builtins.h"
#include "instance/instance_setup.h"
#include "instance/method_builtins.h"
#include "support/script_values.h"
#include "script/builtin_table.h"
#include "data/data_setup.h"

namespace {

// Every row as "name count", in registration order.
const char* const kRows =
    "is_bool 1, is_real 1, is_numeric 1, is_string 1, is_array 1, is_undefined 1, is_int32 1, is_int64 1, "
    "is_ptr 1, is_vec3 1, is_vec4 1, is_matrix 1, is_struct 1, zyAsm 1, method 2, method_get_index 1, "
    "method_get_self 1, is_method 1, is_nan 1, is_infinity 1, typeof 1, instanceof 1, "
    "array_length 1, array_length_1d 1, array_length_2d 2, array_height_2d 1, array_get 2, array_set 3, "
    "array_set_pre 3, array_set_post 3, array_get_2D 3, array_set_2D 4, array_set_2D_pre 4, "
    "array_set_2D_post 4, array_equals 2, array_create -1, array_copy 5, array_resize 2, array_push -1, "
    "array_pop 1, array_insert -1, array_delete 3, array_sort 2, @@array_set_owner@@ 1, "
    "random 1, random_range 2, irandom 1, irandom_range 2, random_set_seed 1, random_get_seed 0, "
    "randomize 0, randomise 0, "
    "abs 1, round 1, floor 1, ceil 1, sign 1, frac 1, sqrt 1, sqr 1, exp 1, ln 1, log2 1, log10 1, "
    "sin 1, cos 1, tan 1, arcsin 1, arccos 1, arctan 1, arctan2 2, dsin 1, dcos 1, dtan 1, darcsin 1, "
    "darccos 1, darctan 1, darctan2 2, degtorad 1, radtodeg 1, power 2, logn 2, "
    "min -1, max -1, mean -1, median -1, choose -1, clamp 3, lerp 3, "
    "real 1, bool 1, string 1, int64 1, ptr 1, "
    "string_format 3, chr 1, ansi_char 1, ord 1, string_length 1, string_pos 2, string_pos_ext 3, "
    "string_last_pos 2, string_last_pos_ext 3, string_copy 3, string_char_at 2, string_ord_at 2, "
    "string_byte_length 1, string_byte_at 2, string_set_byte_at 3, string_delete 3, string_insert 3, "
    "string_lower 1, string_upper 1, string_repeat 2, string_letters 1, string_digits 1, "
    "string_lettersdigits 1, string_replace 3, string_replace_all 3, string_count 2, "
    "string_hash_to_newline 1, "
    "point_distance 4, point_direction 4, lengthdir_x 2, lengthdir_y 2, point_distance_3d 6, dot_product "
    "4, dot_product_normalised 4, dot_product_normalized 4, dot_product_3d 6, dot_product_3d_normalised "
    "6, dot_product_3d_normalized 6, "
    "math_set_epsilon 1, math_get_epsilon 0, angle_difference 2, weak_ref_create 1, weak_ref_alive 1, "
    "weak_ref_any_alive -1, ";

// Rebuilds the builtin table for each test. SetUp empties it and registers the family afresh, so
// row indices start at 0 and the tests can compare rows by position. TearDown empties it again, so
// these rows do not linger in the shared table for tests that run later in the same program.
struct MathRegistration : ::testing::Test {
    void SetUp() override
    {
        Code_Function_Free();
        // The start-up's "Math.." line: the family's first rows, instance/'s method rows, the rest.
        Math_RegisterTypeFunctions();
        // The order of the three calls is part of what is tested: kRows has method,
        // method_get_index, method_get_self and is_method in the middle of the type tests, so this
        // call must stand between the two maths calls.
        MethodBuiltins_Register();
        Math_RegisterFunctions();
    }
    void TearDown() override { Code_Function_Free(); }
    // Looks a row up by name. A name that is not found fails the expectation and gives null, so
    // the starting index of -1 is never used to read the table.
    static BuiltinFunction FunctionOf(const char* name)
    {
        int32_t index = -1;
        EXPECT_TRUE(Code_Function_Find(name, &index)) << name;
        return index >= 0 ? g_BuiltinFunctions.rows[index].function : nullptr;
    }
};

} // namespace

TEST_F(MathRegistration, RowsFollowTheFixedOrderAndCounts)
{
    std::istringstream rows(kRows);
    std::string entry;
    int32_t index = 0;
    // Splitting at commas leaves a blank in front of each name, which the stream extraction below
    // skips.
    while (std::getline(rows, entry, ',')) {
        std::istringstream fields(entry);
        std::string name;
        int count = 0;
        // The text of kRows ends in a comma and a blank, so the last entry has no name. It is
        // skipped here without being counted in index.
        if (!(fields >> name >> count))
            continue;
        // An assertion rather than an expectation: if the table is shorter than kRows, the test
        // stops before it reads past the last row.
        ASSERT_LT(index, g_BuiltinFunctions.count);
        EXPECT_STREQ(g_BuiltinFunctions.rows[index].name, name.c_str()) << index;
        // A count of -1 stands on rows that accept varying numbers of arguments, such as min, max
        // and median.
        EXPECT_EQ(g_BuiltinFunctions.rows[index].argCount, count) << name;
        EXPECT_NE(g_BuiltinFunctions.rows[index].function, nullptr) << name;
        index++;
    }
    // Both totals are needed. index shows that the whole of kRows was compared, and the table's
    // own count shows that no further rows follow.
    EXPECT_EQ(index, 138);
    EXPECT_EQ(g_BuiltinFunctions.count, 138);
    EXPECT_STREQ(g_BuiltinFunctions.rows[137].name, "weak_ref_any_alive");
}

TEST_F(MathRegistration, AliasPairsShareOneNativeFunctionAndOthersDoNot)
{
    const char* aliases[][2] = {{"array_length", "array_length_1d"},
                                {"randomize", "randomise"},
                                {"dot_product_normalised", "dot_product_normalized"},
                                {"dot_product_3d_normalised", "dot_product_3d_normalized"}};
    for (const auto& pair : aliases)
        EXPECT_EQ(FunctionOf(pair[0]), FunctionOf(pair[1])) << pair[0];
    // Starting j at i + 1 visits each pair of rows once and never pairs a row with itself. Four
    // separate alias pairs therefore add up to 4, while one function shared by three rows would
    // add 3.
    int32_t shared = 0;
    for (int32_t i = 0; i < g_BuiltinFunctions.count; i++)
        for (int32_t j = i + 1; j < g_BuiltinFunctions.count; j++)
            shared += g_BuiltinFunctions.rows[i].function == g_BuiltinFunctions.rows[j].function;
    EXPECT_EQ(shared, 4) << "only the alias pairs share a native function";
}

TEST(MathDirectForms, ValueFormsEqualTheirBuiltins)
{
    // The list mixes kinds with awkward numbers: NaN, negative zero, infinity and 1e20, which is
    // beyond the int64 range.
    RValue values[] = {V_Real(0.5), V_Real(3), V_Real(NAN), V_Real(-0.0), V_Real(-120), V_Real(1e20), V_Real(INFINITY),
                       V_String("abc"), V_String("12"), V_Bool(true), V_Int64(-7)};
    for (RValue& v : values) {
        RValue args[1];
        // The builtin gets its own counted copy, because v is still needed for the direct forms
        // below. Both are released at the end of the pass.
        RValue_InitCopy(&args[0], &v);
        RValue text{{0}, 0, VALUE_UNDEFINED};
        F_StringBuiltin(text, nullptr, nullptr, 1, args);
        // F_String hands back a plain character buffer that the caller owns, unlike the builtin,
        // which fills a value. It has to go back through MemoryManager::Free.
        char* direct = F_String(&v);
        EXPECT_STREQ(direct, text.str->text);
        // The record keeps its length apart from the characters, so equal text alone would not
        // show that the length is right.
        EXPECT_EQ(size_t(text.str->length), std::strlen(direct));
        MemoryManager::Free(direct);
        RValue nan{{0}, 0, VALUE_UNDEFINED};
        F_IsNanBuiltin(nan, nullptr, nullptr, 1, args);
        EXPECT_EQ(F_IsNan(&v), nan.real == 1.0) << text.str->text;
        RValue_Release(&text);
        RValue_Release(&args[0]);
        RValue_Release(&v);
    }
}

// A string comes back as the record it was given; later edits of either side must not reach the other.
TEST(MathDirectForms, TheStringOfAStringSharesItsTextUntilEitherSideChanges)
{
    RValue args[1] = {V_String("abc")};
    RValue text{{0}, 0, VALUE_UNDEFINED};
    F_StringBuiltin(text, nullptr, nullptr, 1, args);
    ASSERT_EQ(RValue_Kind(&text), uint32_t(VALUE_STRING));
    // Comparing the record pointers, not the characters, shows that no copy was made.
    EXPECT_EQ(text.str, args[0].str);
    RValue tail = V_String("def");
    // The append has to give text a record of its own, since args[0] still holds the shared one.
    // Writing in place would turn args[0] into "abcdef" as well.
    RValue_AddAssign(&text, &tail);
    EXPECT_STREQ(text.str->text, "abcdef");
    EXPECT_STREQ(args[0].str->text, "abc");
    EXPECT_EQ(args[0].str->length, 3);
    // With the original gone, text must still be whole and able to grow. Appending tail a second
    // time also shows that the first append left its operand intact.
    RValue_Release(&args[0]);
    RValue_AddAssign(&text, &tail);
    EXPECT_STREQ(text.str->text, "abcdefdef");
    RValue_Release(&tail);
    RValue_Release(&text);
}

// A text with a NUL inside is cut at the NUL, as the copy through the text buffer always did.
TEST(MathDirectForms, TheStringOfATextWithANulInsideEndsAtTheNul)
{
    RefString* record = RefString_CreateInline(5);
    // Five bytes are copied by count, since a string copy would stop at the NUL after "ab". The
    // record's length is then 5 while its C string has length 2.
    std::memcpy(record->text, "ab\0cd", 5);
    RValue args[1] = {{{0}, 0, VALUE_STRING}};
    // The value takes over the record, so releasing args[0] at the end of the test is what lets it
    // go.
    args[0].str = record;
    RValue text{{0}, 0, VALUE_UNDEFINED};
    F_StringBuiltin(text, nullptr, nullptr, 1, args);
    ASSERT_EQ(RValue_Kind(&text), uint32_t(VALUE_STRING));
    // Sharing is not possible here: the shared record would keep its length of 5, but the result
    // must have length 2.
    EXPECT_NE(text.str, record);
    EXPECT_STREQ(text.str->text, "ab");
    EXPECT_EQ(text.str->length, 2);
    RValue_Release(&text);
    RValue_Release(&args[0]);
}

#if VANTREL_CHECKED_HEAP
// The game turns numbers and texts into text every frame (pop-ups, shadowed labels): a number takes the
// result's one block, a string none, other kinds their text buffer and the result.
TEST(MathDirectForms, TheStringOfAValueTakesTheFewestBlocksItsKindAllows)
{
    struct Case {
        RValue value;
        int64_t requests;
    } cases[] = {{V_Real(-70), 1}, {V_Real(12.5), 1}, {V_Real(0), 1}, {V_String("shown text"), 0},
                 {V_Int64(-7), 2}, {V_Bool(true), 2}};
    for (Case& c : cases) {
        RValue text{{0}, 0, VALUE_UNDEFINED};
        // The count is a running total for this thread, so the two readings must enclose nothing
        // but the builtin call. Anything else that requests memory between them would be added to
        // the case's number.
        int64_t before = MemoryManager::ThreadRequestCount();
        F_StringBuiltin(text, nullptr, nullptr, 1, &c.value);
        EXPECT_EQ(MemoryManager::ThreadRequestCount() - before, c.requests) << RValue_Kind(&c.value);
        RValue_Release(&text);
        RValue_Release(&c.value);
    }
}
#endif

TEST(MathDirectForms, ArrayOwnerIsSetByBothForms)
{
    // 1 << 40 does not fit in 32 bits, so an owner id narrowed on its way would fail the
    // comparison. id is both the argument and the result here, which means the builtin must read
    // it before it writes any result.
    RValue id = V_Int64(int64_t(1) << 40);
    F_ArraySetOwnerBuiltin(id, nullptr, nullptr, 1, &id);
    EXPECT_EQ(g_CurrentArrayOwner, int64_t(1) << 40);
    F_ArraySetOwner(12);
    EXPECT_EQ(g_CurrentArrayOwner, 12);
    // The owner is a global, so it is put back to 0 for the tests that follow.
    F_ArraySetOwner(0);
}
