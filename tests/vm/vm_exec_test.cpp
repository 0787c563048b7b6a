// Runs of bytecode: results, arguments, restored state, frames, recursion, nesting and interpreter errors.
#include <gtest/gtest.h>

#include "core/array.h"
#include "core/gc.h"
#include "core/object_base.h"
#include "core/run_state.h"
#include "core/memory_manager.h"
#include "script/stack_trace.h"
#include "vm/vm_stack.h"
#include "support/vm_fixture.h"

namespace {

class VMExecTest : public VMFixture {};

// The argument of slot n through the enclosing-arguments target at depth 0.
void PushArgument(GDBytecode& a, int n)
{
    a.PushVar(-13, n);
}

// Three arguments are declared, so slots 0 to 2 are all within the count. The run adds 1 and 2 to
// get 3, adds 3, and returns the top item, 6.
TEST_F(VMExecTest, AUnitSumsItsArguments)
{
    GDBytecode a;
    PushArgument(a, 0);
    PushArgument(a, 1);
    a.Add();
    PushArgument(a, 2);
    a.Add();
    a.Ret(GD_V);
    CCode* code = Unit(a, 3);
    EXPECT_EQ(RunReal(code, {V_Real(1), V_Real(2), V_Real(3)}), 6.0);
}

TEST_F(VMExecTest, ReturningAtDepthZeroReplacesTheResultAndFallingOffLeavesIt)
{
    GDBytecode returns;
    returns.PushD(7.5);
    returns.Ret(GD_V);
    CCode* code = Unit(returns);
    RValue result = V_String("old content"); // released by the run, or the leak check fails
    VM_ExecCode(code, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
    EXPECT_EQ(result.real, 7.5);

    // This unit pops what it pushed and runs off its end without a Ret, so nothing writes the
    // result. The -12345 is what the result holds when a run leaves it untouched.
    GDBytecode silent;
    silent.PushImmediate(1);
    silent.Popz(GD_I);
    EXPECT_EQ(RunReal(Unit(silent)), -12345.0);

    // A typed top comes back as a whole value.
    GDBytecode typed;
    typed.PushImmediate(-4);
    typed.Ret(GD_I);
    RValue r = RunUnit(Unit(typed));
    EXPECT_EQ(RValue_Kind(&r), VALUE_INT32);
    EXPECT_EQ(r.v32, -4);
}

TEST_F(VMExecTest, MissingArgumentsAreUndefinedAndTheCallerGetsTheFinalValuesBack)
{
    // Three arguments are declared but one is passed. Slot 2 is within the declared count and
    // beyond the passed one, so reading it gives undefined instead of raising.
    GDBytecode reads;
    PushArgument(reads, 2);
    reads.Ret(GD_V);
    RValue r = RunUnit(Unit(reads, 3), {V_Real(1)});
    EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);
}

// A builtin that replaces argument 0 of the running code, then raises when asked.
bool g_RaiseAfterWrite;
// Writes through g_ArgumentValues, which during the call still points at the calling unit's
// arguments. The old value is released before the slot is overwritten, or its string would leak.
// The raise comes last, so the slot has already changed when the error leaves.
void ReplaceArgument(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&g_ArgumentValues[0]);
    g_ArgumentValues[0] = V_String("replaced");
    result = V_Real(1);
    if (g_RaiseAfterWrite)
        RaiseError("after the write");
}

TEST_F(VMExecTest, TheCallerGetsItsArgumentsFinalValuesBackOnlyWhenNoErrorEndsTheRun)
{
    Code_Function_Add("replace_argument", ReplaceArgument, 0, false);
    GDBytecode a;
    a.Call(0, 0);
    a.Ret(GD_V);
    CCode* code = Unit(a, 3);
    for (bool raise : {false, true}) {
        g_RaiseAfterWrite = raise;
        // The caller's value must outlive what happens to the run's slot. With raise false the
        // slot is handed back and args[0] reads "replaced"; with raise true nothing is handed
        // back, and "original" must still be readable although the builtin released the value in
        // the slot.
        RValue args[1] = {V_String("original")};
        RValue result = V_Real(0);
        std::string message = Raised([&] { VM_ExecCode(code, nullptr, nullptr, &result, nullptr, 1, args, nullptr); });
        EXPECT_EQ(message, raise ? "after the write" : "<none>");
        ASSERT_EQ(RValue_Kind(&args[0]), VALUE_STRING);
        EXPECT_EQ(V_Text(args[0]), raise ? "original" : "replaced");
        RValue_Release(&args[0]);
        RValue_Release(&result);
    }
    g_RaiseAfterWrite = false;
}

// Records the state a builtin sees inside a run.
struct Seen {
    int32_t argCount;
    int64_t owner;
    VMExec* exec;
};
Seen g_execSeen;
// Copies the globals at the moment of the call, because after the run they hold the outer values
// again.
void Observe(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_execSeen = Seen{g_ArgumentCount, g_CurrentArrayOwner, g_pCurrentExec};
    result = V_Real(0);
}
void Fail(RValue&, CInstance*, CInstance*, int, RValue*)
{
    RaiseError("failing");
}

TEST_F(VMExecTest, ArgumentStateAndCurrentRunComeBackOnEveryExitWhileTheArrayOwnerStaysTheRunsSelf)
{
    Code_Function_Add("observe", Observe, 0, false);
    Code_Function_Add("fail", Fail, 0, false);
    // Row 0 is Observe and row 1 is Fail. Both rounds call Observe first, so the state inside the
    // run is recorded even when the second call raises, and the same checks then cover a normal
    // return and an exit by error.
    for (int32_t builtin : {0, 1}) {
        GDBytecode a;
        a.Call(0, 0);
        a.Popz(GD_V);
        a.Call(builtin, 0);
        a.Ret(GD_V);
        CCode* code = Unit(a, 2);
        RValue outerArgs[1] = {V_Real(9)};
        // The planted outer state differs from what the run sets: one argument against the two the
        // unit declares, and owner 777 against the address of self. The arguments must come back,
        // while 777 must be gone afterwards.
        g_ArgumentValues = outerArgs;
        g_ArgumentCount = 1;
        g_CurrentArrayOwner = 777;
        // A real object: the run marks its self when the builtin's error collects.
        ZyObjectBase* selfObject = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        GCLocalRoot keepSelf(&selfObject);
        auto* self = reinterpret_cast<CInstance*>(selfObject);
        const auto selfOwner = int64_t(reinterpret_cast<intptr_t>(self));
        std::string message = Raised([&] {
            RValue r = V_Real(0);
            VM_ExecCode(code, self, nullptr, &r, nullptr, 0, nullptr, nullptr);
        });
        EXPECT_EQ(message, builtin == 1 ? "failing" : "<none>");
        EXPECT_EQ(g_execSeen.argCount, 2);
        EXPECT_EQ(g_execSeen.owner, selfOwner);
        EXPECT_NE(g_execSeen.exec, nullptr);
        EXPECT_EQ(g_ArgumentValues, outerArgs);
        EXPECT_EQ(g_ArgumentCount, 1);
        EXPECT_EQ(g_CurrentArrayOwner, selfOwner);
        EXPECT_EQ(g_pCurrentExec, nullptr);
    }
    // outerArgs is a local of the loop body, so the global pointer would dangle from here on if it
    // were not cleared.
    g_ArgumentValues = nullptr;
    g_ArgumentCount = 0;
    g_CurrentArrayOwner = 0;
}

TEST_F(VMExecTest, TheEndOfARunFreesTheScratchArea)
{
    // The unit needs no scratch memory itself; the block taken before the run is what counts. If
    // the run did not free the area, the second allocation would land behind that block and give
    // another address.
    GDBytecode a;
    a.PushImmediate(3);
    a.Ret(GD_I);
    CCode* code = Unit(a);
    ZyScratch_Reset();
    char* first = ZyScratch_Alloc(16);
    EXPECT_EQ(RunReal(code), 3.0);
    EXPECT_EQ(ZyScratch_Alloc(16), first);
    ZyScratch_Reset();
}

TEST_F(VMExecTest, UnderTheArgumentsOptionTheFirstLocalSlotHoldsTheArgumentsObject)
{
    // 100000 is the id of the first local slot, and the unit has no arguments and two locals. The
    // four rounds combine the option with a locals object passed in or left null; the expected
    // outcome depends on the option alone.
    GDBytecode a;
    a.PushLocal(100000);
    a.Ret(GD_V);
    CCode* code = Unit(a, 0, 2);
    ZyObjectBase* arguments = NewLocalsObject(1);
    for (bool option : {true, false}) {
        GameData_ScriptObjects = option;
        for (bool supplied : {false, true}) {
            ZyObjectBase* locals = supplied ? NewLocalsObject(2) : nullptr;
            RValue result = V_Real(-1);
            std::string message = Raised([&] {
                VM_ExecCode(code, nullptr, nullptr, &result, locals, 0, nullptr, arguments);
            });
            if (option) {
                EXPECT_EQ(message, "<none>");
                ASSERT_EQ(RValue_Kind(&result), VALUE_OBJECT);
                EXPECT_EQ(result.obj, arguments);
                EXPECT_EQ(result.flags, 5u);
            } else {
                // No such slot: reading it is the not-set error.
                EXPECT_NE(message.find("not set before reading it"), std::string::npos) << message;
            }
            RValue_Release(&result);
        }
    }
    GameData_ScriptObjects = false;
}

TEST_F(VMExecTest, CalledScriptsReturnZeroOffTheirEndAndUndefinedOnExit)
{
    // The first script drops its 5 before running off the end, while the second still has its 5 on
    // the stack when it exits. That item must be discarded, not returned.
    GDBytecode fallsOff;
    fallsOff.PushImmediate(5);
    fallsOff.Popz(GD_I);
    int32_t offEnd = AddScript(Unit(fallsOff));
    GDBytecode exits;
    exits.PushImmediate(5);
    exits.Exit();
    int32_t exiting = AddScript(Unit(exits));

    GDBytecode a;
    a.Call(offEnd, 0);
    a.Call(exiting, 0);
    a.Ret(GD_V); // undefined from exit; the 0 below it is left
    RValue r = RunUnit(Unit(a));
    EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);

    // The order is swapped so that the 0 is on top at Ret. Popz removes the undefined from the
    // first call, which works because a call leaves one item even when the script exits without a
    // value.
    GDBytecode b;
    b.Call(exiting, 0);
    b.Popz(GD_V);
    b.Call(offEnd, 0);
    b.Ret(GD_V);
    RValue zero = RunUnit(Unit(b));
    EXPECT_EQ(RValue_Kind(&zero), VALUE_REAL);
    EXPECT_EQ(zero.real, 0.0);
}

// f(n) = n <= 0 ? 0 : f(n - 1) + 1
int32_t AddCountdown(VMFixture& f, CCode** unit)
{
    // Registered without code, because the body needs the id for its own recursive call. The
    // finished unit is put into the table afterwards at id - 100000, as script ids start at
    // 100000.
    int32_t id = f.AddScript(nullptr, "countdown");
    GDBytecode a;
    int recurse = a.NewLabel();
    PushArgument(a, 0);
    a.PushImmediate(0);
    // Kind 2 is "less than or equal", and the type of the top item is named first. For n = 2 the
    // test fails for 2 and 1, so Bf goes to recurse; f(0) returns 0 and the two pending additions
    // give 1 and then 2.
    a.Set(2, GD_I, GD_V);
    a.Bf(recurse);
    a.PushImmediate(0);
    a.Ret(GD_I);
    a.Bind(recurse);
    PushArgument(a, 0);
    a.PushImmediate(1);
    a.Sub(GD_I, GD_V);
    a.Call(id, 1);
    a.PushImmediate(1);
    a.Add(GD_I, GD_V);
    a.Ret(GD_V);
    *unit = f.Unit(a, 1);
    g_Scripts.scripts[id - 100000]->m_code = *unit;
    return id;
}

TEST_F(VMExecTest, DeepRecursionMovesTheStackAndKeepsEveryFrame)
{
    // Each addition waits until the callee has returned, so 5000 comes out only if the pending
    // frames survive the moves of the stack with their arguments and return positions intact.
    CCode* countdown;
    AddCountdown(*this, &countdown);
    EXPECT_EQ(RunReal(countdown, {V_Real(5000)}), 5000.0);
    // The stack went back where it came from.
    EXPECT_EQ(g_InterpreterStackPool.inUse, 0);
}

// The stack's size and the slots in use below its top, seen from the deepest call.
int32_t g_StackSlots;
int64_t g_StackUsed;
// The stack fills from its high end down: pStackBase plus stackSlots is one past the highest slot,
// and pStack is the current top. With 1000 slots and pStack at base + 900, 100 slots are in use.
void ObserveStack(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_StackSlots = g_pCurrentExec->stackSlots;
    g_StackUsed = g_pCurrentExec->pStackBase + g_pCurrentExec->stackSlots - g_pCurrentExec->pStack;
    result = V_Real(0);
}

TEST_F(VMExecTest, TheStackGrowsOneStackAtATime)
{
    Code_Function_Add("observe_stack", ObserveStack, 0, false);
    int32_t id = AddScript(nullptr, "down");
    // The script calls itself with n - 1 until n is 0 and then observes from the deepest frame.
    // The observer's 0 is passed back through the frames, so the result is 0 at all depths.
    GDBytecode a;
    int recurse = a.NewLabel();
    PushArgument(a, 0);
    a.PushImmediate(0);
    a.Set(2, GD_I, GD_V);
    a.Bf(recurse);
    a.Call(0, 0);
    a.Ret(GD_V);
    a.Bind(recurse);
    PushArgument(a, 0);
    a.PushImmediate(1);
    a.Sub(GD_I, GD_V);
    a.Call(id, 1);
    a.Ret(GD_V);
    CCode* code = Unit(a, 1);
    g_Scripts.scripts[id - 100000]->m_code = code;
    for (double depth : {10.0, 150.0, 400.0, 500.0, 700.0, 900.0, 1700.0}) {
        EXPECT_EQ(RunReal(code, {V_Real(depth)}), 0.0);
        EXPECT_EQ(g_StackSlots % VM_STACK_SLOTS, 0) << depth;
        // Never more than one stack's worth beyond what a call may ask for.
        EXPECT_LT(g_StackSlots, g_StackUsed + VM_CALL_HEADROOM + VM_FRAME_SLOTS + VM_STACK_SPARE + VM_STACK_SLOTS)
            << depth;
        // Shows that growth really took place at the larger depths. Without this, the checks above
        // could pass on a stack that had been large enough from the start.
        if (depth >= 900) {
            EXPECT_GT(g_StackSlots, VM_STACK_SLOTS) << depth;
        }
    }
    EXPECT_EQ(g_InterpreterStackPool.inUse, 0);
}

TEST_F(VMExecTest, EndlessRecursionOverflowsTheStack)
{
    int32_t id = AddScript(nullptr, "forever");
    // Nothing stops this recursion, so Ret is not reached and the run ends when the stack may grow
    // no further. The pool count then shows that the error path gave the stack back too.
    GDBytecode a;
    a.PushImmediate(1);
    a.Call(id, 1);
    a.Ret(GD_V);
    CCode* code = Unit(a);
    g_Scripts.scripts[id - 100000]->m_code = code;
    EXPECT_EQ(RunError(code), "VM_CallScript :: stack overflow");
    EXPECT_EQ(g_InterpreterStackPool.inUse, 0);
}

// A builtin that runs the nesting unit again until 32 runs are open.
CCode* g_Nesting;
int g_Depth;
int32_t g_MostInUse;
// The count is taken on entry, while the calling run holds its stack. The k-th call returns k - 1
// and sets g_Depth to k: calls 1 to 31 start another run and call 32 returns, so 32 runs are open
// at the deepest point. The outermost call therefore gives 0.
void Nest(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (g_InterpreterStackPool.inUse > g_MostInUse)
        g_MostInUse = g_InterpreterStackPool.inUse;
    result = V_Real(g_Depth);
    if (++g_Depth >= 32)
        return;
    RValue inner = V_Real(0);
    VM_ExecCode(g_Nesting, nullptr, nullptr, &inner, nullptr, 0, nullptr, nullptr);
    RValue_Release(&inner);
}

TEST_F(VMExecTest, ThirtyTwoNestedRunsHoldThirtyTwoStacks)
{
    Code_Function_Add("nest", Nest, 0, false);
    GDBytecode a;
    a.Call(0, 0);
    a.Ret(GD_V);
    g_Nesting = Unit(a);
    g_Depth = 0;
    g_MostInUse = 0;
    int32_t before = g_InterpreterStackPool.inUse;
    EXPECT_EQ(RunReal(g_Nesting), 0.0);
    EXPECT_EQ(g_MostInUse - before, 32);
    EXPECT_EQ(g_InterpreterStackPool.inUse, before);
#if !VANTREL_CHECKED_HEAP
    // 31 elements to a page: the 32nd needs a second one.
    int pages = 0;
    for (uint8_t* p = g_InterpreterStackPool.page; p; p = *reinterpret_cast<uint8_t**>(p))
        pages++;
    EXPECT_GE(pages, 2);
#endif
}

TEST_F(VMExecTest, ABranchToItselfSpinsUntilTheBudgetEnds)
{
    GDBytecode a;
    // The label is bound at the branch itself, which jumps to its own offset 0. Without the budget
    // of 1000 the test would hang.
    int self = a.NewLabel();
    a.Bind(self);
    a.B(self);
    CCode* code = Unit(a);
    g_VMInstructionBudget = 1000;
    EXPECT_EQ(RunError(code), "VM_RunLoop :: instruction budget exhausted");
}

// Interpreter errors: a try record of this run or of an outer one catches them; otherwise the caller does.
TEST_F(VMExecTest, InterpreterErrorsReachTheNativeCallerOrEndTheRunWhileCaught)
{
    GDBytecode a;
    a.PushImmediate(1);
    a.Call(100099, 1); // no such script
    a.Ret(GD_V);
    CCode* code = Unit(a);
    EXPECT_EQ(RunError(code), "call to non-existent script\n");
    // The same unit runs again with errors being caught: the interpreter now sets g_ErrorFlag and
    // ends the run instead of raising to the native caller.
    g_ErrorCatching = true;
    g_ErrorFlag = false;
    RValue r = RunUnit(code);
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL); // the run ended without a result
    EXPECT_EQ(r.real, -12345.0);
}

// The try hook's arguments: the catch offset on top, the finally offset below.
void PushTry(GDBytecode& a, int32_t catchOffset)
{
    // The programs using this have no finally block and pass -1 for it. The four instructions take
    // 1 + 2 + 2 + 1 = 6 words, a size the caller's catch offset depends on.
    a.PushImmediate(-1);
    a.PushI(catchOffset);
    a.Call(2, 2); // @@try_hook@@
    a.Popz(GD_V);
}

CCode* g_InnerFailing;
void RunInner(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    VM_ExecCode(g_InnerFailing, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
}

TEST_F(VMExecTest, ATryRecordOfThisRunOrAnOuterOneCatchesAndTheRunResumesWithTheValue)
{
    Code_Function_Add("fail", Fail, 0, false);
    Code_Function_Add("run_inner", RunInner, 0, false);
    Code_Function_Add("@@try_hook@@", F_JS_TryHook, 2, false);
    GDBytecode inner;
    inner.PushImmediate(3);
    inner.Call(0, 0); // raises inside the inner run, which has no try record
    inner.Ret(GD_V);
    g_InnerFailing = Unit(inner);

    // Row 0 raises in this run itself; row 1 starts the inner unit, which raises one run further
    // in. The record set here must catch both, so in the second round the inner run has to be left
    // as well.
    for (int32_t failing : {0, 1}) {
        GDBytecode a;
        int caught = a.NewLabel();
        // The catch is the last word: 6 words of try set-up, 5 of the guarded code.
        PushTry(a, 4 * 11);
        a.PushImmediate(5); // an item the handler's resumption must release
        a.Call(failing, 0);
        // Skipped when the catch works. Had the failing call returned, the result would be the
        // int32 1 and the kind check would fail.
        a.PushImmediate(1);
        a.Ret(GD_I);
        a.Bind(caught);
        a.Ret(GD_V);
        std::vector<uint32_t> words = a.Finish();
        // Guards the catch offset computed by hand: 11 words, or 44 bytes, before the handler, and
        // one word for its Ret. If an instruction changed size, the offset would point elsewhere.
        ASSERT_EQ(words.size(), 12u);
        CCode* code = UnitOfWords(words);
        (void)caught;
        RValue r = RunUnit(code);
        ASSERT_EQ(RValue_Kind(&r), VALUE_OBJECT) << failing;
        EXPECT_STREQ(r.obj->m_className, "ZyQSLException");
        EXPECT_EQ(g_pCurrentExec, nullptr);
        // Cleared so that the second round does not start with the first round's exception still
        // marked active.
        JS_ExceptionActive = false;
    }
}

} // namespace

namespace {

class VMMalformedTest : public VMFixture {};

void Sum2(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result = V_Real(0);
}

// Code that cannot run is refused or raises, never reaching outside its code, stack and arguments.
TEST_F(VMMalformedTest, EveryKindIsRefusedOrRaises)
{
    // Fills builtin row 0, so the case passing it four arguments from a one-item stack is refused
    // for its depth and not for a missing row. Row 5 stays empty for the case that needs that.
    Code_Function_Add("sum", Sum2, -1, false);
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        int32_t entry;
        const char* message;
    };
    auto assemble = [](void (*emit)(GDBytecode&)) {
        GDBytecode a;
        emit(a);
        return a.Finish();
    };
    // The offsets are byte positions of the offending instruction. With more pops than pushes, the
    // push is at 0, the first Popz at 4 and the second, which finds nothing, at 8. Entry 4 is
    // refused because PushD's 8-byte operand covers bytes 4 to 11, so no instruction starts there.
    const Case cases[] = {
        {"operand past the end", {0xC0000000u, 0}, 0, "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 0"},
        {"branch out of the code", {0xB6000005u}, 0, "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 0"},
        {"unknown opcode", {0x84020001u, 0x01000000u}, 0, "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 4"},
        {"entry inside an operand", assemble([](GDBytecode& a) { a.PushD(1); a.Ret(GD_V); }), 4,
         "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 4"},
        {"call of no builtin row", {0xD9020000u, 5}, 0, "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 0"},
        {"more pops than pushes", assemble([](GDBytecode& a) { a.PushImmediate(1); a.Popz(GD_V); a.Popz(GD_V); }), 0,
         "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 8"},
        {"a builtin's arguments beyond the stack", assemble([](GDBytecode& a) { a.PushImmediate(1); a.Call(0, 4); }), 0,
         "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 4"},
        {"dup beyond the stack", assemble([](GDBytecode& a) { a.PushImmediate(1); a.Dup(GD_V, 3); }), 0,
         "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 4"},
        {"swap beyond the stack", assemble([](GDBytecode& a) { a.PushImmediate(1); a.Swap(GD_V, 1, 2); }), 0,
         "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 4"},
        {"rotate beyond the stack", assemble([](GDBytecode& a) { a.PushImmediate(1); a.Rotate(GD_V, 8, 0); }), 0,
         "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 4"},
        {"return without a value", assemble([](GDBytecode& a) { a.Ret(GD_V); }), 0,
         "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 0"},
        {"branch without a condition", assemble([](GDBytecode& a) { int l = a.NewLabel(); a.Bind(l); a.Bt(l); }), 0,
         "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 0"},
        {"popenv without a record", assemble([](GDBytecode& a) { a.PushImmediate(1); a.PopEnvExit(); }), 0,
         "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 4"},
        // Its type carries no operand bytes, so the code ends with the word: nothing after it is read.
        {"a pop of a type without operand bytes, last in the code", {0x455FFFF9u}, 0,
         "VM_ExecCode :: malformed bytecode in qsl_Script_test at offset 0"},
    };
    for (const Case& c : cases) {
        CCode* code = UnitOfWords(c.words, 0, 0, 0, "qsl_Script_test", c.entry);
        EXPECT_EQ(RunError(code), c.message) << c.what;
    }
}

TEST_F(VMMalformedTest, AllDeclaredArgumentsFitOnTheStack)
{
    GDBytecode a;
    a.PushVar(-13, 255); // the last slot the enclosing-argument form can name
    a.Ret(GD_V);
    CCode* code = Unit(a, 8191);
    RValue r = RunUnit(code, {V_Real(1)});
    EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);
    // A called script declaring as many: the frame is laid out after the stack has room.
    int32_t id = AddScript(code, "wide");
    GDBytecode caller;
    caller.PushD(4);
    caller.Call(id, 1);
    caller.Ret(GD_V);
    RValue called = RunUnit(Unit(caller));
    EXPECT_EQ(RValue_Kind(&called), VALUE_UNDEFINED);
}

} // namespace

namespace {

class VMTraceTest : public VMFixture {};

TEST_F(VMTraceTest, TheTraceNamesEveryRunAndEveryScriptCall)
{
    // The script is registered as "callee" while its unit is named qsl_Script_callee; the expected
    // log shows that the trace prints the unit's name.
    GDBytecode callee;
    callee.Exit();
    int32_t id = AddScript(UnitOfWords(callee.Finish(), 0, 0, 0, "qsl_Script_callee"), "callee");
    GDBytecode a;
    a.Call(id, 0);
    a.Ret(GD_V);
    CCode* code = UnitOfWords(a.Finish(), 0, 0, 0, "qsl_Script_caller");
    g_VMTrace = true;
    testing::internal::CaptureStdout();
    RValue r = RunUnit(code);
    EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);
    // Text still in the C output buffer would miss the capture, so it is flushed before the log is
    // fetched.
    std::fflush(stdout);
    std::string log = testing::internal::GetCapturedStdout();
    g_VMTrace = false;
    EXPECT_EQ(log, "script = qsl_Script_caller\nscript call = qsl_Script_callee\n");
}

} // namespace
