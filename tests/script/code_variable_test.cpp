// Variable names and ids: registration by the loader, run-time slots and reverse lookup.
#include "script/code_variable.h"

#include <gtest/gtest.h>

#include <string>

#include "core/string_record.h"
#include "format/game_file.h"
#include "script/builtin_variable.h"

namespace {

class CodeVariables : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameData_NewLayout = true;
        Variable_BuiltIn_Init();
        Code_Variable_Free();
    }
    void TearDown() override
    {
        Code_Variable_Free();
        Variable_Shutdown();
        GameData_NewLayout = true;
    }
};

} // namespace

TEST_F(CodeVariables, RegisteringPastTheEndLeavesHolesThatSlotsFill)
{
    Code_Variable_Init(0, 0, 0);
    EXPECT_EQ(Code_Variable_Register("score", -1, 5), 100005);
    EXPECT_EQ(g_CodeVariables.instances.count, 6);
    for (int p = 0; p < 5; p++)
        EXPECT_EQ(g_CodeVariables.instances.entries[p], nullptr) << p;
    EXPECT_EQ(Code_Variable_Find("score"), 100005);

    EXPECT_EQ(Code_Variable_FindOrAddSlot(nullptr, "fresh"), 100000);
    EXPECT_EQ(Code_Variable_FindOrAddSlot(nullptr, "fresh"), 100000);
    EXPECT_EQ(Code_Variable_FindOrAddSlot(nullptr, "second"), 100001);
    // Holes give the unknown text, never a null.
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 100002), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 100005), "score");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 100000), "fresh");
}

TEST_F(CodeVariables, SlotsAppendAndGrowPastTheCapacity)
{
    Code_Variable_Init(0, 2, 0);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(Code_Variable_FindOrAddSlot(nullptr, ("v" + std::to_string(i)).c_str()), 100000 + i);
    EXPECT_EQ(g_CodeVariables.instances.count, 40);
    EXPECT_GE(g_CodeVariables.instances.capacity, 40);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(Code_Variable_GetName(nullptr, 0, 100000 + i), "v" + std::to_string(i));
    // Builtin names are not consulted: "x" becomes a user variable.
    EXPECT_EQ(Code_Variable_FindOrAddSlot(nullptr, "x"), 100040);
    EXPECT_EQ(Code_Variable_Find("x"), 100040);
    EXPECT_EQ(Code_Variable_FindSlot(nullptr, "missing"), -1);
}

// New slots take the lowest hole whichever way the positions around it were filled: by the loader's
// indices, by earlier slots, or by the loader again after slots.
TEST_F(CodeVariables, SlotsTakeTheLowestHoleLeftByEveryKindOfFilling)
{
    struct Step {
        const char* name;
        int32_t index; // the loader's index, or -1 for a new slot
        int32_t id;
    };
    const Step steps[] = {
        {"a", 0, 100000},
        {"b", 1, 100001},
        {"c", 3, 100003},
        {"d", 6, 100006},
        {"s0", -1, 100002},
        {"e", 5, 100005}, // the hole after the slot, filled by the loader
        {"s1", -1, 100004},
        {"s2", -1, 100007},
        {"f", 10, 100010},
        {"g", 8, 100008}, // a hole below the end, filled before any slot reaches it
        {"s3", -1, 100009},
        {"s4", -1, 100011},
        {"s0", -1, 100002}, // a known name keeps its slot
        {"b", 1, 100001},
        {"h", 1, 100012}, // an index another name holds: a fresh slot
        {"s5", -1, 100013},
    };
    Code_Variable_Init(0, 4, 0);
    for (const Step& step : steps) {
        int32_t id = step.index >= 0 ? Code_Variable_Register(step.name, -1, step.index)
                                     : Code_Variable_FindOrAddSlot(nullptr, step.name);
        EXPECT_EQ(id, step.id) << step.name;
    }
    for (const Step& step : steps)
        EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, step.id), step.name) << step.id;
    EXPECT_EQ(g_CodeVariables.instances.count, 14);

    // Once freed and made anew, slots start at the front again.
    Code_Variable_Free();
    Code_Variable_Init(0, 0, 0);
    EXPECT_EQ(Code_Variable_Register("late", -1, 2), 100002);
    EXPECT_EQ(Code_Variable_FindOrAddSlot(nullptr, "first"), 100000);
    EXPECT_EQ(Code_Variable_FindOrAddSlot(nullptr, "second"), 100001);
    EXPECT_EQ(Code_Variable_FindOrAddSlot(nullptr, "third"), 100003);
}

TEST_F(CodeVariables, BuiltinEntriesOfTheGameFile)
{
    Code_Variable_Init(2, 4, 0);
    Code_Variable_AddGlobalName("g0");
    Code_Variable_AddGlobalName("shared");
    EXPECT_EQ(Code_Variable_Register("y", -6, -6), 1);
    EXPECT_EQ(Code_Variable_Register("browser_height", -6, -6), 212);
    // A name of the global list is a user id, not its bare position (a builtin row).
    EXPECT_EQ(Code_Variable_Register("shared", -6, -6), 100001);
    EXPECT_EQ(Code_Variable_Register("hp", -1, 2), 100002);
    EXPECT_EQ(Code_Variable_Register("hp", -6, -6), 100002);

    EXPECT_EQ(Code_Variable_Register("mystery", -6, -6), 999994);
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 999994), "mystery");
    EXPECT_EQ(Code_Variable_Register("mystery", -6, -6), 999994);
    // A second unknown name never shares the id.
    int32_t other = Code_Variable_Register("enigma", -6, -6);
    EXPECT_NE(other, 999994);
    EXPECT_GT(other, 100000);
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, other), "enigma");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 999994), "mystery");
    // Nothing was stored at a negative position.
    EXPECT_EQ(g_CodeVariables.instances.count, 3);
}

TEST_F(CodeVariables, TheArgumentsIndexIsKeptInTheMapOnly)
{
    Code_Variable_Init(0, 3, 0);
    EXPECT_EQ(Code_Variable_Register("arguments", -1, 10000000), 10100000);
    EXPECT_EQ(Code_Variable_Register("arguments", -6, 10000000), 10100000);
    EXPECT_EQ(Code_Variable_Find("arguments"), 10100000);
    EXPECT_EQ(g_CodeVariables.instances.count, 0);
    EXPECT_EQ(g_CodeVariables.instances.capacity, 3);
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 10100000), "arguments");
    // Slots after it start at the front of the list.
    EXPECT_EQ(Code_Variable_FindOrAddSlot(nullptr, "a"), 100000);
    // Another name at the same far index gets an id of its own.
    int32_t clash = Code_Variable_Register("other", -1, 10000000);
    EXPECT_NE(clash, 10100000);
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, clash), "other");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 10100000), "arguments");
    // Indices whose id would not fit are refused.
    EXPECT_EQ(Code_Variable_Register("huge", -1, 2147483000), -1);
    // A negative index from a damaged file names no user variable: it must not land on a builtin row.
    EXPECT_EQ(Code_Variable_Register("below", -1, -99999), -1);
    EXPECT_EQ(Code_Variable_Register("below", -5, -1), -1);
    EXPECT_EQ(Code_Variable_Register("below", 3, -99999), -1);
    EXPECT_EQ(Code_Variable_Find("below"), -1);
}

TEST_F(CodeVariables, OneIdNeverNamesTwoVariables)
{
    Code_Variable_Init(0, 4, 0);
    EXPECT_EQ(Code_Variable_Register("a", -1, 1), 100001);
    int32_t b = Code_Variable_Register("b", -1, 1);
    EXPECT_NE(b, 100001);
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 100001), "a");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, b), "b");
    EXPECT_EQ(Code_Variable_Register("a", -5, 1), 100001);
    EXPECT_EQ(Code_Variable_Register("local", 3, 7), 100007);
    EXPECT_EQ(Code_Variable_Find("local"), -1);
}

TEST_F(CodeVariables, NamesOfIdsOutsideEveryList)
{
    Code_Variable_Init(0, 1, 0);
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 0), "x");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 99999), "<unknown built-in variable>");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, -7), "<unknown built-in variable>");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 100000), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 5000000), "<unknown variable>");
}

TEST_F(CodeVariables, AddResolvesBuiltinsAndKnownNames)
{
    Code_Variable_Init(0, 2, 0);
    EXPECT_EQ(Code_Variable_Register("late", -1, 1), 100001);
    EXPECT_EQ(Code_Variable_Add("speed"), 9);
    EXPECT_EQ(Code_Variable_Add("late"), 100001);
    EXPECT_EQ(Code_Variable_Add("early"), 100000);
    EXPECT_EQ(Code_Variable_Add("early"), 100000);

    GameData_NewLayout = false;
    EXPECT_EQ(Code_Variable_Add("first"), 100000);
    EXPECT_EQ(Code_Variable_Add("second"), 100001);
    EXPECT_EQ(Code_Variable_Add("first"), 100000);
    EXPECT_EQ(Code_Variable_Add("x"), 0);
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 100001), "second");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 100002), "<unknown variable>");
}

TEST_F(CodeVariables, DebuggerLookupsByScope)
{
    Code_Variable_Init(0, 2, 0);
    Code_Variable_Register("hp", -1, 0);
    EXPECT_EQ(Code_Variable_FindForDebugger("room", 2), 114);
    for (int scope : {0, 1, 4})
        EXPECT_EQ(Code_Variable_FindForDebugger("hp", scope), 100000) << scope;
    EXPECT_EQ(Code_Variable_FindForDebugger("hp", 2), -1);
    EXPECT_EQ(Code_Variable_FindForDebugger("nothing", 4), -1);
}

TEST_F(CodeVariables, NameStringsAreSharedUntilTheNamesGo)
{
    int32_t id = Code_Variable_FindOrAddSlot(nullptr, "shared");
    RefString* first = Code_Variable_GetNameString(id);
    RefString* second = Code_Variable_GetNameString(id);
    EXPECT_STREQ(first->text, "shared");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->count, 3); // the table's and the two callers'
    RefString_Release(first);
    RefString_Release(second);
    // Ids below the user range get a record of their own each time.
    RefString* builtin = Code_Variable_GetNameString(Variable_BuiltIn_Find("x"));
    EXPECT_STREQ(builtin->text, "x");
    EXPECT_EQ(builtin->count, 1);
    RefString_Release(builtin);
    // Once the names are made anew, the same id names what it names now.
    Code_Variable_Free();
    Code_Variable_Init(0, 0, 0);
    ASSERT_EQ(Code_Variable_FindOrAddSlot(nullptr, "other"), id);
    RefString* renamed = Code_Variable_GetNameString(id);
    EXPECT_STREQ(renamed->text, "other");
    RefString_Release(renamed);
}
