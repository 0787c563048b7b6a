/*
 * Checks the table of builtin functions: adding rows, growing, finding by name, replacing, range
 * checks, cutting of long names and freeing. The tests add rows through Code_Function_Add, where
 * the position of the row is its index, and then look at them through the find and info calls or
 * straight in g_BuiltinFunctions. That table is shared by the whole process, so the literal
 * indices below hold only if a test starts with it empty. Scripts share the same index space from
 * 100000 upwards, and a lookup by name prefers them to builtins.
 */
#include "core/builtin_record.h"
#include "script/builtin_table.h"

#include <gtest/gtest.h>

#include <string>

#include "support/script_table_fixture.h"

namespace {

// These functions do nothing; the tests compare their addresses to see which one a row holds.
void BuiltinA(RValue&, CInstance*, CInstance*, int, RValue*) {}
void BuiltinB(RValue&, CInstance*, CInstance*, int, RValue*) {}
void BuiltinC(RValue&, CInstance*, CInstance*, int, RValue*) {}
void ScriptBody(CInstance*, CInstance*, RValue&, int, RValue**) {}

using BuiltinTable = ScriptTableFixture;

} // namespace

TEST_F(BuiltinTable, GrowsBy500AndKeepsEveryIndex)
{
    Code_Function_Add("f0", BuiltinA, 1, false);
    EXPECT_EQ(g_BuiltinFunctions.capacity, 500);
    const BuiltinFunctionRecord* firstRow = nullptr;
    // With f0 already in, 499 more rows make exactly 500: the table is full but must not have
    // grown yet.
    for (int i = 1; i < 500; i++)
        Code_Function_Add(("f" + std::to_string(i)).c_str(), i % 2 ? BuiltinB : BuiltinA, i, true);
    EXPECT_EQ(g_BuiltinFunctions.capacity, 500);
    // The 501st row is the first without room, so the capacity goes from 500 to 1000.
    Code_Function_Add("f500", BuiltinC, -1, false);
    EXPECT_EQ(g_BuiltinFunctions.capacity, 1000);
    EXPECT_EQ(Code_Function_Count(), 501);
    for (int i = 0; i <= 500; i++) {
        // -5 is neither a row nor the -1 of a failed lookup, so an index left unwritten would
        // show.
        int32_t index = -5;
        ASSERT_TRUE(Code_Function_Find(("f" + std::to_string(i)).c_str(), &index));
        EXPECT_EQ(index, i);
    }
    // The row is fetched after the growth, since growing may move the rows. Outputs the caller
    // does not want may be null.
    Function_GetInfo(0, &firstRow, nullptr, nullptr);
    ASSERT_NE(firstRow, nullptr);
    EXPECT_STREQ(firstRow->name, "f0");
    EXPECT_EQ(firstRow->function, BuiltinA);
    // An argument count of -1 is stored and handed back like any other number.
    EXPECT_EQ(Code_Function_GetArgCount(500), -1);
    EXPECT_EQ(Code_Function_GetArgCount(7), 7);
}

TEST_F(BuiltinTable, DuplicateNamesResolveToTheFirstRow)
{
    // This row pushes the first "dup" to index 1, so a result of 0 could not pass for a match.
    Code_Function_Add("other", BuiltinC, 0, false);
    Code_Function_Add("dup", BuiltinA, 1, false);
    Code_Function_Add("dup", BuiltinB, 2, false);
    int32_t index = -5;
    ASSERT_TRUE(Code_Function_Find("dup", &index));
    EXPECT_EQ(index, 1);

    // Replacing goes to the first of the equal names and swaps only its function: row 1 keeps its
    // argument count of 1, and row 2 stays as it was.
    Code_Function_Replace("dup", BuiltinC);
    EXPECT_EQ(g_BuiltinFunctions.rows[1].function, BuiltinC);
    EXPECT_EQ(g_BuiltinFunctions.rows[1].argCount, 1);
    EXPECT_EQ(g_BuiltinFunctions.rows[2].function, BuiltinB);

    // Replacing an unknown name neither changes a row nor adds one.
    Code_Function_Replace("missing", BuiltinA);
    EXPECT_EQ(g_BuiltinFunctions.rows[0].function, BuiltinC);
    EXPECT_EQ(g_BuiltinFunctions.rows[1].function, BuiltinC);
    EXPECT_EQ(g_BuiltinFunctions.rows[2].function, BuiltinB);
    EXPECT_EQ(Code_Function_Count(), 3);
}

TEST_F(BuiltinTable, FailedLookups)
{
    Code_Function_Add("known", BuiltinA, 0, false);
    // Names match in full and by case, so "Known" and "know" both fail. A failed lookup still
    // overwrites the index, here 1234 with -1.
    for (const char* name : {static_cast<const char*>(nullptr), "", "unknown", "Known", "know"}) {
        int32_t index = 1234;
        EXPECT_FALSE(Code_Function_Find(name, &index)) << (name ? name : "(null)");
        EXPECT_EQ(index, -1);
    }
}

TEST_F(BuiltinTable, ScriptsHideBuiltinsAndTheLastScriptWins)
{
    Code_Function_Add("alpha", BuiltinA, 0, false);
    Code_Function_Add("beta", BuiltinA, 0, false);
    // A script's index is 100000 plus its slot. Slots 0 and 2 are both "alpha" and the later one
    // wins, giving 100002; the empty slot 1 is passed over but still counts, so "gamma" is 100003.
    SetScripts({"alpha", nullptr, "alpha", "gamma"}, ScriptBody);
    int32_t index = -5;
    ASSERT_TRUE(Code_Function_Find("alpha", &index));
    EXPECT_EQ(index, 100002);
    ASSERT_TRUE(Code_Function_Find("gamma", &index));
    EXPECT_EQ(index, 100003);
    ASSERT_TRUE(Code_Function_Find("beta", &index));
    EXPECT_EQ(index, 1);
    // Script_Find answers the bare slot, without the 100000.
    EXPECT_EQ(Script_Find("alpha"), 2);
    EXPECT_EQ(Script_Find("nothing"), -1);
}

TEST_F(BuiltinTable, InfoAndArgCountByRange)
{
    Code_Function_Add("one", BuiltinA, 3, false);
    // A marker address that is compared but not read through: it shows that an index outside the
    // builtin rows leaves the outputs alone.
    const BuiltinFunctionRecord* record = reinterpret_cast<const BuiltinFunctionRecord*>(0x10);
    BuiltinFunction function = BuiltinB;
    int32_t argCount = 99;
    for (int32_t index : {1, -1, 100000, 500000}) {
        Function_GetInfo(index, &record, &function, &argCount);
        EXPECT_EQ(record, reinterpret_cast<const BuiltinFunctionRecord*>(0x10)) << index;
        EXPECT_EQ(function, BuiltinB) << index;
        EXPECT_EQ(argCount, 99) << index;
    }
    Function_GetInfo(0, &record, &function, &argCount);
    EXPECT_EQ(record, &g_BuiltinFunctions.rows[0]);
    EXPECT_EQ(function, BuiltinA);
    EXPECT_EQ(argCount, 3);

    // There are three kinds of answer: the stored count for a builtin row, -1 for the script
    // indices 100000 and 100007, and -100 for the others, such as 1, which is just past the only
    // row.
    struct Case {
        int32_t index;
        int32_t expected;
    } cases[] = {{0, 3}, {-1, -100}, {-100000, -100}, {1, -100}, {99999, -100}, {100000, -1}, {100007, -1},
                 {500000, -100}};
    for (const Case& c : cases)
        EXPECT_EQ(Code_Function_GetArgCount(c.index), c.expected) << c.index;
}

// Every registered name fits whole (the longest has 65 characters); a longer one is cut, logged, and found
// by its cut form.
TEST_F(BuiltinTable, LongNamesFitWholeAndLongerOnesAreCut)
{
    // One byte of the name field goes to the terminator.
    const size_t keep = BUILTIN_NAME_SIZE - 1;
    std::string whole = "switch_irsensor_moment_config_set_preprocess_intensity_threshold";
    Code_Function_Add(whole.c_str(), BuiltinB, 0, false);
    std::string longName(BUILTIN_NAME_SIZE + 6, 'n');
    // The 'x' is the last character that fits, so a cut one place too early would lose it and fail
    // the comparison.
    longName[keep - 1] = 'x';
    testing::internal::CaptureStdout();
    Code_Function_Add(longName.c_str(), BuiltinA, 0, false);
    std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find(longName), std::string::npos) << "the long name is logged: " << logged;
    ASSERT_EQ(Code_Function_Count(), 2);
    EXPECT_EQ(std::string(g_BuiltinFunctions.rows[0].name), whole);
    EXPECT_EQ(std::string(g_BuiltinFunctions.rows[1].name), longName.substr(0, keep));
    int32_t index = -5;
    EXPECT_TRUE(Code_Function_Find(longName.substr(0, keep).c_str(), &index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(Code_Function_Find(whole.c_str(), &index));
    EXPECT_EQ(index, 0);

    // A name of exactly the greatest length is the boundary case and must stay whole.
    Code_Function_Add(std::string(keep, 'm').c_str(), BuiltinB, 0, false);
    EXPECT_EQ(std::string(g_BuiltinFunctions.rows[2].name), std::string(keep, 'm'));
}

TEST_F(BuiltinTable, FreeEmptiesTheTable)
{
    Code_Function_Add("a", BuiltinA, 0, false);
    Code_Function_Add("b", BuiltinB, 0, false);
    Code_Function_Free();
    EXPECT_EQ(Code_Function_Count(), 0);
    EXPECT_EQ(g_BuiltinFunctions.capacity, 0);
    EXPECT_EQ(g_BuiltinFunctions.rows, nullptr);
    int32_t index = 0;
    EXPECT_FALSE(Code_Function_Find("a", &index));
    // After freeing, the table can be used again and indices start from 0.
    Code_Function_Add("c", BuiltinC, 0, false);
    EXPECT_TRUE(Code_Function_Find("c", &index));
    EXPECT_EQ(index, 0);
    Code_Function_Free();
    EXPECT_EQ(Code_Function_Count(), 0);
}
