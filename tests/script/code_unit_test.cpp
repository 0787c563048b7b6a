// Code units, the code table, the link record and the frame guard of compiled functions.
#include "script/code_unit.h"

#include <gtest/gtest.h>

#include "core/array.h"
#include "core/memory_manager.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "script/link_record.h"
#include "script/script.h"
#include "support/gc_test_roots.h"
#include "support/script_values.h"

namespace {

// What Recorder saw on its latest call, with a running count of the calls.
struct Call {
    int count;
    CInstance* self;
    CInstance* other;
    int argc;
    RValue** args;
};
Call g_call;

void Recorder(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args)
{
    g_call = Call{g_call.count + 1, self, other, argc, args};
    // The number lets a test see that the compiled function's result reached the caller.
    result = V_Real(42);
}

class CodeUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_call = Call{};
        for (int i = 0; i < 4; i++)
            m_functions[i] = GameFunctionEntry{m_names[i], Recorder, nullptr};
        m_record.gameFunctionCount = 4;
        m_record.gameFunctions = m_functions;
        // The installed record points into the fixture, so TearDown has to take it out again
        // before the fixture is destroyed.
        LinkRecord_Install(&m_record);
    }
    void TearDown() override
    {
        Code_FreeTable();
        LinkRecord_Install(nullptr);
        // Tests switch these globals themselves and may stop early at a failed assert, so they are
        // reset here.
        g_CodeRunEnabled = true;
        g_ErrorFlag = false;
    }

    const char* m_names[4] = {"f0", "f1", "f2", "qsl_Script_three"};
    GameFunctionEntry m_functions[4];
    CompiledCodeLinkRecord m_record{};
};

TEST_F(CodeUnit, TableAndUnits)
{
    // -1 takes a position in the table but makes no unit, so position 0 exists and still gives
    // null.
    int32_t empty = Code_Add(-1, 0);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(Code_Get(empty), nullptr);
    EXPECT_EQ(Code_Get(-1), nullptr);

    int32_t liveBefore = g_CodeList.count;
    // The top bit is dropped from a code index: 0x80000003 becomes 3 and picks the fourth game
    // function.
    int32_t position = Code_Add(static_cast<int32_t>(0x80000003u), 1);
    CCode* code = Code_Get(position);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->m_index, 3);
    EXPECT_EQ(code->m_compiled, &m_functions[3]);
    EXPECT_STREQ(code->m_name, "qsl_Script_three");
    // The kind is one more than the second argument of Code_Add: 1 gives 2 here, and 2 gives 3 in
    // the Execution test.
    EXPECT_EQ(code->m_kind, 2);
    EXPECT_STREQ(code->GetSourceText(), "");
    EXPECT_EQ(g_CodeList.head, code);
    EXPECT_EQ(g_CodeList.count, liveBefore + 1);
    // The count is the first position past the end.
    EXPECT_EQ(Code_Get(g_CodeTable.count), nullptr);

    // Code indices at or past the game-function count get no compiled entry.
    EXPECT_EQ(Code_Get(Code_Add(4, 0))->m_compiled, nullptr);
    // The largest index still makes a unit, unlike -1; it merely has no compiled function.
    EXPECT_EQ(Code_Get(Code_Add(0x7FFFFFFF, 0))->m_compiled, nullptr);

    // Growth keeps every position valid; a zero game-function count still gives room.
    Code_FreeTable();
    m_record.gameFunctionCount = 0;
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(Code_Add(-1, 0), i);
    EXPECT_GE(g_CodeTable.capacity, 100);
    EXPECT_EQ(Code_Get(99), nullptr);
}

// A table that cannot grow adds nothing and answers no position: 0 would name the first unit.
TEST_F(CodeUnit, RefusedGrowthAddsNothing)
{
    m_record.gameFunctionCount = 0;
    // Fills the table until count and capacity are equal, so that the next add has to grow it.
    while (g_CodeTable.count < 100 || g_CodeTable.count < g_CodeTable.capacity)
        ASSERT_GE(Code_Add(-1, 0), 0);
    int32_t count = g_CodeTable.count;
    // The hook is taken out first so that the failed allocation comes back to Code_Add as null;
    // EndProcess is put back only once the heap works again.
    MemoryManager::SetFailureHook(nullptr);
    MemoryManager::SetSystemHeap([](size_t) -> void* { return nullptr; }, nullptr);
    int32_t position = Code_Add(1, 0);
    MemoryManager::SetSystemHeap(nullptr, nullptr);
    MemoryManager::SetFailureHook(MemoryManager::EndProcess);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(Code_Get(position), nullptr);
    EXPECT_EQ(g_CodeTable.count, count);
    EXPECT_GE(Code_Add(1, 0), 0) << "the table grows again once memory is there";
}

TEST_F(CodeUnit, Execution)
{
    CCode* code = Code_Get(Code_Add(1, 0));
    // Two distinct addresses serve as instances. Recorder only stores them, so nothing is read
    // through them.
    auto* self = reinterpret_cast<CInstance*>(&m_record);
    auto* other = reinterpret_cast<CInstance*>(&m_functions[0]);
    RValue result = V_String("old");
    g_ErrorFlag = true;
    // The compiled function gets no arguments, whatever the last parameter is: the call passes 5,
    // yet argc is 0 and args is null. Running also clears the error flag set above.
    EXPECT_TRUE(Code_Execute(self, other, code, &result, 5));
    EXPECT_EQ(g_call.count, 1);
    EXPECT_EQ(g_call.self, self);
    EXPECT_EQ(g_call.other, other);
    EXPECT_EQ(g_call.argc, 0);
    EXPECT_EQ(g_call.args, nullptr);
    EXPECT_FALSE(g_ErrorFlag);
    EXPECT_EQ(result.real, 42.0);

    // With game code switched off nothing runs, not even the flag reset.
    g_CodeRunEnabled = false;
    g_ErrorFlag = true;
    EXPECT_TRUE(Code_ExecuteScript(self, other, code, &result, 0));
    EXPECT_EQ(g_call.count, 1);
    EXPECT_TRUE(g_ErrorFlag);
    g_CodeRunEnabled = true;

    // A kind-3 unit hands out a copy of its value each time.
    CCode* constant = Code_Get(Code_Add(2, 2));
    EXPECT_EQ(constant->m_kind, 3);
    RValue_InitString(&constant->m_value, "stored");
    // One target holds a number and the other a string, so both kinds of old value are replaced.
    RValue first = V_Real(1), second = V_String("released first");
    Code_ExecuteUnit(nullptr, nullptr, constant, &first, 0);
    Code_ExecuteUnit(nullptr, nullptr, constant, &second, 0);
    EXPECT_EQ(V_Text(first), "stored");
    EXPECT_EQ(V_Text(second), "stored");
    // The copies share one string: the unit's own reference and two copies make 3, and releasing
    // the first leaves 2 with the second still readable.
    EXPECT_EQ(constant->m_value.str->count, 3);
    RValue_Release(&first);
    EXPECT_EQ(V_Text(second), "stored");
    EXPECT_EQ(constant->m_value.str->count, 2);
    RValue_Release(&second);
    // Still the one call from the start of the test: a kind-3 unit runs no compiled function.
    EXPECT_EQ(g_call.count, 1);
}

// A compiled function that pushes its frame, records the state it sees and may throw.
StackTraceFrame* g_head;
// In these arrays, entry 0 is what Outer saw and entry 1 what Inner saw.
StackTraceFrame* g_seenHead[2];
StackTraceFrame* g_seenOuterNext;
StackTraceFrame* g_seenInnerNext;
int32_t g_seenInnerLine;
int64_t g_seenOwner[2];

void Inner(CInstance* self, CInstance*, RValue&, int, RValue**)
{
    // The guard pushes a frame onto g_head and makes self the current array owner. Its destructor
    // puts both back, which is the only clean-up that runs when the error below leaves the
    // function.
    ScriptFrameGuard frame(&g_head, "inner", self);
    frame.SetLine(4);
    g_seenHead[1] = g_head;
    g_seenInnerLine = g_head->line;
    g_seenInnerNext = g_head->next;
    g_seenOwner[1] = g_CurrentArrayOwner;
    RaiseError("thrown inside");
}

void Outer(CInstance* self, CInstance* other, RValue& result, int, RValue**)
{
    ScriptFrameGuard frame(&g_head, "outer", self);
    g_seenHead[0] = g_head;
    g_seenOuterNext = g_head->next;
    g_seenOwner[0] = g_CurrentArrayOwner;
    // self and other change places, so the two functions see different owners.
    Inner(other, self, result, 0, nullptr);
}

TEST_F(CodeUnit, ExceptionThroughTwoFramesRestoresHeadAndOwner)
{
    StackTraceFrame base{nullptr, "base", 0};
    g_head = &base;
    // The base frame and the owner 77 are recognisable starting values; both must be back after
    // the error has passed through the two guards.
    g_CurrentArrayOwner = 77;
    int a = 0, b = 0;
    RValue result = V_Real(0);
    EXPECT_EQ(Raised([&] {
                  Outer(reinterpret_cast<CInstance*>(&a), reinterpret_cast<CInstance*>(&b), result, 0, nullptr);
              }),
              "thrown inside");
    EXPECT_EQ(g_head, &base);
    EXPECT_EQ(g_CurrentArrayOwner, 77);
    EXPECT_EQ(g_seenOuterNext, &base);
    // By now both frames are gone, so their saved addresses may be compared but not read through.
    EXPECT_EQ(g_seenInnerNext, g_seenHead[0]);
    EXPECT_EQ(g_seenInnerLine, 4);
    EXPECT_EQ(g_seenOwner[0], reinterpret_cast<int64_t>(&a));
    EXPECT_EQ(g_seenOwner[1], reinterpret_cast<int64_t>(&b));
    g_CurrentArrayOwner = 0;
}

// The record of a tiny compiled game: two own variables, one builtin variable name, references to
// a script, a builtin and an unknown name, and a game function per script.
// The static object is rooted before the toString it holds is made, so a collection then frees neither.
TEST_F(CodeUnit, AStaticObjectLivesThroughACollectionAtEveryAllocationWhileItIsMade)
{
    GCTestRootContainer roots;
    CCode code(0, 0);
    // The lambda ends the stress scope as soon as the object is made, so the checks below run
    // outside it.
    ZyObjectBase* statics = [&] {
        GCStressScope stress(1);
        return CCode::GetStaticObject(&code);
    }();
    ASSERT_NE(statics, nullptr);
    EXPECT_STREQ(statics->m_className, "[[Method]]");
    RValue* toString = statics->FindValue("toString");
    ASSERT_NE(toString, nullptr);
    ASSERT_EQ(RValue_Kind(toString), uint32_t{VALUE_OBJECT});
    EXPECT_EQ(toString->obj->m_objectKind, OBJECT_KIND_SCRIPTREF);
    EXPECT_NE(g_GCRootContainer->m_objects->Find(statics), nullptr);
    code.m_staticObject = nullptr;
}

TEST(LinkRecord, NamesResolveAtLoad)
{
    VariableNamesScope names;
    // Emptying the table first makes show_debug_message row 0, the index expected at the end.
    Code_Function_Free();
    Code_Function_Add("show_debug_message", nullptr, 1, false);
    // The own variables come with their ids; x has -1 because, as a builtin, it gets its row only
    // at registration.
    VariableNameEntry hp{"hp", 100000}, speedBonus{"speed_bonus", 100001}, x{"x", -1};
    // The name and reference lists have no stored length for the reader to use here: a null entry
    // ends them.
    VariableNameEntry* variableNames[] = {&hp, &speedBonus, &x, nullptr};
    FunctionRefEntry toScript{"qsl_Script_move", 0}, toBuiltin{"show_debug_message", 0}, unknown{"no_such", 0};
    FunctionRefEntry* functionRefs[] = {&toScript, &toBuiltin, &unknown, nullptr};
    // Both ids start out different from the final ones, so the checks show that resolving rewrites
    // them.
    ScriptIdEntry moveId{"move", 100001}, jumpId{"jump", 100000};
    GameFunctionEntry functions[] = {
        {"qsl_Script_jump", Recorder, &jumpId},
        {"qsl_Script_move", Recorder, &moveId},
        {"qsl_GlobalScript_0", Recorder, nullptr},
    };
    StackTraceFrame* head = nullptr;
    CompiledCodeLinkRecord record{nullptr, 0, 2, 2, 3, variableNames, functionRefs, functions, &head};

    LinkRecord_Install(&record);
    EXPECT_EQ(g_pStackTraceHead, &head);
    LinkRecord_RegisterVariables(&record);
    int32_t xRow = Variable_BuiltIn_Find("x");
    ASSERT_GE(xRow, 0);
    EXPECT_EQ(x.id, xRow);

    // The script table of the game file: move sits in slot 0, jump in slot 2.
    char* scriptNames[] = {const_cast<char*>("qsl_Script_move"), nullptr, const_cast<char*>("qsl_Script_jump")};
    CScript move, jump;
    CScript* scripts[] = {&move, nullptr, &jump};
    // A script's id is 100000 plus its slot, and the empty slot counts: move gets 100000 and jump
    // 100002.
    g_Scripts = ScriptTable{scripts, scriptNames, 3};

    LinkRecord_Resolve(&record);
    EXPECT_EQ(hp.id, 100000);
    EXPECT_EQ(speedBonus.id, 100001);
    EXPECT_EQ(x.id, xRow);
    // A reference resolves to a script id, to a row of the builtin table, or to -1 when the name
    // is in neither.
    EXPECT_EQ(toScript.index, 100000);
    EXPECT_EQ(toBuiltin.index, 0);
    EXPECT_EQ(unknown.index, -1);
    EXPECT_EQ(moveId.id, 100000);
    EXPECT_EQ(jumpId.id, 100002);

    // The script table and the record point at locals of this test, so both are taken out before
    // it returns.
    g_Scripts = ScriptTable{};
    LinkRecord_Install(nullptr);
    EXPECT_EQ(g_pStackTraceHead, nullptr);
    Code_Function_Free();
}

} // namespace
