// Builtin variable table: registration order, lookups, the row limit and handed-over accessors.
#include "script/builtin_variable.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "core/hash_map.h"
#include "core/rvalue.h"

namespace {

// Accessors must be handed over before Variable_BuiltIn_Init, which builds the rows from them, so
// they are cleared on both sides of a test. Shutting down afterwards empties the table as well.
class BuiltinVariables : public ::testing::Test {
protected:
    void SetUp() override { BuiltinVariable_ClearProvided(); }
    void TearDown() override
    {
        BuiltinVariable_ClearProvided();
        Variable_Shutdown();
    }
};

// Writes only the number and the kind, and returns true to say that a value was read.
bool GetSeven(CInstance*, int, RValue* out)
{
    out->real = 7;
    out->kind = VALUE_REAL;
    return true;
}
bool SetAny(CInstance*, int, const RValue*)
{
    return true;
}

} // namespace

TEST_F(BuiltinVariables, RowsFollowTheRegistrationOrder)
{
    Variable_BuiltIn_Init();
    EXPECT_EQ(g_BuiltinVariables.count, 213);
    // firstGlobal is the id of "argument_relative"; the rows 0 to 88 before it end with
    // "sequence_instance".
    EXPECT_EQ(g_BuiltinVariables.firstGlobal, 89);
    // Samples around the places where an inserted or dropped row would shift the ids. argument0 to
    // argument15 take the sixteen ids 91 to 106 in one run, and 212 is the last of the 213 rows.
    const std::pair<const char*, int> rows[] = {
        {"x", 0},           {"y", 1},         {"alarm", 16},          {"sequence_instance", 88},
        {"argument_relative", 89}, {"argument", 90}, {"argument0", 91}, {"argument15", 106},
        {"argument_count", 107},   {"NaN", 112},     {"room", 114},     {"background_colour", 138},
        {"os_type", 207},          {"browser_height", 212},
    };
    for (const auto& [name, id] : rows) {
        EXPECT_EQ(Variable_BuiltIn_Find(name), id) << name;
        EXPECT_STREQ(Variable_BuiltIn_GetName(id), name);
    }
    // Lookups are by case and by whole name: "nan" is not "NaN", and "browser" is only the start
    // of real names.
    for (const char* unknown : {"nan", "X", "", "argument16", "browser"})
        EXPECT_EQ(Variable_BuiltIn_Find(unknown), -1) << unknown;
    EXPECT_EQ(Variable_BuiltIn_Find(nullptr), -1);
    // 213 is the first unfilled row, 499 the last one the table has room for and 500 the first
    // beyond it. -1 is what a failed lookup gives, so its result can be passed on here.
    for (int id : {-1, 213, 499, 500, 9999})
        EXPECT_STREQ(Variable_BuiltIn_GetName(id), "<unknown built-in variable>") << id;
}

TEST_F(BuiltinVariables, HandedOverAccessorsAndReadOnlyRows)
{
    EXPECT_TRUE(BuiltinVariable_Provide("x", GetSeven, SetAny));
    EXPECT_TRUE(BuiltinVariable_Provide("id", GetSeven, SetAny));
    EXPECT_TRUE(BuiltinVariable_Provide("background_color", GetSeven, SetAny));
    EXPECT_TRUE(BuiltinVariable_Provide("background_colour", GetSeven, SetAny));
    // A name that belongs to no builtin is refused, and the caller learns it from the result.
    EXPECT_FALSE(BuiltinVariable_Provide("no_such_variable", GetSeven, SetAny));
    Variable_BuiltIn_Init();

    const BuiltinVariable& x = g_BuiltinVariables.rows[0];
    EXPECT_EQ(x.getter, GetSeven);
    EXPECT_EQ(x.setter, SetAny);
    EXPECT_EQ(x.settable, 1);
    // "id" is read-only: the setter handed over is not taken.
    const BuiltinVariable& id = g_BuiltinVariables.rows[Variable_BuiltIn_Find("id")];
    EXPECT_EQ(id.getter, GetSeven);
    EXPECT_EQ(id.setter, nullptr);
    EXPECT_EQ(id.settable, 0);
    const BuiltinVariable& color = g_BuiltinVariables.rows[Variable_BuiltIn_Find("background_color")];
    const BuiltinVariable& colour = g_BuiltinVariables.rows[Variable_BuiltIn_Find("background_colour")];
    EXPECT_EQ(color.getter, colour.getter);
    EXPECT_EQ(color.setter, colour.setter);

    // Nobody provided "speed": it reads nothing and has no setter.
    const BuiltinVariable& speed = g_BuiltinVariables.rows[Variable_BuiltIn_Find("speed")];
    // A row without accessors still has a callable getter; it reports failure through its result
    // and leaves the output untouched, as the unset kind below shows.
    ASSERT_NE(speed.getter, nullptr);
    RValue out{};
    out.kind = VALUE_UNSET;
    EXPECT_FALSE(speed.getter(nullptr, 0, &out));
    EXPECT_EQ(out.kind, VALUE_UNSET);
    EXPECT_EQ(speed.setter, nullptr);
    EXPECT_EQ(speed.settable, 0);
}

TEST_F(BuiltinVariables, The501stRowIsRefused)
{
    Variable_BuiltIn_Init();
    // This adds 287 rows, from 213 to 499, each named after the id it should get, so the last is
    // "extra499".
    for (int i = g_BuiltinVariables.count; i < BUILTIN_VARIABLE_MAX_ROWS; i++)
        Variable_BuiltIn_Add(("extra" + std::to_string(i)).c_str(), GetSeven, nullptr);
    ASSERT_EQ(g_BuiltinVariables.count, 500);
    EXPECT_EQ(Variable_BuiltIn_Find("extra499"), 499);

    testing::internal::CaptureStdout();
    // The table is full: the row is dropped with a message, and neither the count nor the last row
    // changes.
    Variable_BuiltIn_Add("one_too_many", GetSeven, SetAny);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ShowMessage: INTERNAL ERROR: Adding too many variables\n");
    EXPECT_EQ(g_BuiltinVariables.count, 500);
    EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);
    EXPECT_STREQ(Variable_BuiltIn_GetName(499), "extra499");
}

TEST_F(BuiltinVariables, ANameSharingABuiltinsHashIsNotThatBuiltin)
{
    Variable_BuiltIn_Init();
    // Maps each hash back to the id of the builtin that has it, so a candidate needs one lookup
    // and not 213 comparisons.
    std::unordered_map<uint32_t, int> hashes;
    for (int id = 0; id < g_BuiltinVariables.count; id++)
        hashes[CHashMap_StringHash(g_BuiltinVariables.rows[id].name)] = id;

    // Each candidate matches one of 213 hashes with chance 213 / 2^31: about ten million tries.
    char name[16] = "u";
    int builtin = -1;
    for (uint32_t n = 0; builtin < 0; n++) {
        // Writes n as eight hex digits, highest first: n = 26 is 0x1a and gives "u0000001a". Each
        // n therefore makes a different name.
        for (int i = 0; i < 8; i++)
            name[1 + i] = "0123456789abcdef"[(n >> (28 - 4 * i)) & 15];
        auto hit = hashes.find(CHashMap_StringHash(name));
        if (hit != hashes.end())
            builtin = hit->second;
        // Ends the search with a failure before n can wrap to 0 and the loop start over.
        ASSERT_NE(n, 0xFFFFFFFFu);
    }
    ASSERT_STRNE(name, g_BuiltinVariables.rows[builtin].name);
    EXPECT_EQ(CHashMap_StringHash(name), CHashMap_StringHash(g_BuiltinVariables.rows[builtin].name));
    // An equal hash alone must not count as a match; the name has to be compared too. The real
    // builtin must still be found by its own name.
    EXPECT_EQ(Variable_BuiltIn_Find(name), -1) << name << " collides with " << g_BuiltinVariables.rows[builtin].name;
    EXPECT_EQ(Variable_BuiltIn_Find(g_BuiltinVariables.rows[builtin].name), builtin);
}

TEST_F(BuiltinVariables, ShutdownEmptiesTheTable)
{
    Variable_BuiltIn_Init();
    Variable_Shutdown();
    EXPECT_EQ(g_BuiltinVariables.count, 0);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), -1);
    EXPECT_STREQ(Variable_BuiltIn_GetName(0), "<unknown built-in variable>");
    // The table can be filled again after a shutdown, and its ids start from 0 as before.
    Variable_BuiltIn_Init();
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
}
