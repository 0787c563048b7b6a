/*
 * Tests the builtins that check, name and run a script given by a number or a function value. A
 * fixture registers two probe builtins and a script table with an empty middle slot; both kinds of
 * probe note what they were called with in one global record, which the tests then read. Some
 * tests call a builtin directly through a small helper, others go through the indexed builtin call
 * that compiled code uses, with and without a hand-on entry. Besides results and messages, they
 * check that the argument variables are put back, that reference counts balance and that refused
 * handles run nothing.
 */
#include "runner/script_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/function_object.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"
#include "script/vm_state.h"
#include "support/script_table_fixture.h"
#include "support/script_values.h"

namespace {

// What the last callee saw, and what the script is to answer.
struct Seen {
    int calls;
    // The count passed as a parameter; argumentCount below is the global variable read during the
    // same call, so the two can be compared.
    int argc;
    int32_t argumentCount;
    std::vector<double> numbers;
    RValue answer;   // copied into the script's result
    bool raise;
    bool overwrite;  // the script writes its arguments, through its pointers and the argument variables
};
// Global because the probes are plain function pointers with no place for test state; SetUp resets
// it before each test.
Seen g_seen;

// Copies the global argument count while the callee is still running, since the tests expect it to
// be back at its outer value once the call returns. An argument that is not a real is noted as
// -999, which keeps its position in the list.
void Record(int argc, RValue* const* values)
{
    g_seen.calls++;
    g_seen.argc = argc;
    g_seen.argumentCount = g_ArgumentCount;
    g_seen.numbers.clear();
    for (int i = 0; i < argc; i++)
        g_seen.numbers.push_back(RValue_Kind(values[i]) == VALUE_REAL ? values[i]->real : -999);
}

// A builtin: the argument count times 10 plus its first number.
void ProbeBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Builtins get an array of values and scripts an array of pointers; building pointers here
    // lets one Record serve both.
    std::vector<RValue*> pointers;
    for (int i = 0; i < argc; i++)
        pointers.push_back(&args[i]);
    Record(argc, pointers.data());
    RValue_Release(&result);
    // With the single argument 7 this gives 1 * 10 + 7 = 17; with no arguments, or a first one
    // that is not a real, just the count times 10.
    result = V_Real(argc * 10 + (argc > 0 && RValue_Kind(&args[0]) == VALUE_REAL ? args[0].real : 0));
}

// Stands in for a compiled script. It records before it overwrites, so the numbers noted are those
// handed in, and it raises after overwriting, so a raising case also shows whether the writes
// reached the caller.
void ProbeScript(CInstance*, CInstance*, RValue& result, int argc, RValue** args)
{
    Record(argc, args);
    for (int i = 0; g_seen.overwrite && i < argc; i++) {
        *args[i] = V_Real(-1);
        // A different number from the one written through the pointers, so a leaked value tells by
        // which way it got out.
        g_ArgumentValues[i] = V_Real(-2);
    }
    if (g_seen.raise)
        RaiseErrorText("inside");
    RValue_Release(&result);
    RValue_InitCopy(&result, &g_seen.answer);
}

class ScriptBuiltins : public ScriptTableFixture {
protected:
    void SetUp() override
    {
        ScriptTableFixture::SetUp();
        g_seen = Seen{};
        g_seen.answer = V_Real(5);
        // The order of registration matters: the tests expect "probe" at row 0 and "other_probe"
        // at row 1.
        Code_Function_Add("probe", ProbeBuiltin, 2, false);
        Code_Function_Add("other_probe", ProbeBuiltin, 0, false);
        // Slot 1 stays empty on purpose. A script's id is 100000 plus its slot, so these are
        // 100000 and 100002.
        SetScripts({"qsl_Script_go", nullptr, "qsl_Script_two"}, ProbeScript);
        // A marker that no call here passes as its own argument count, so finding 42 afterwards
        // shows that the outer value is in place.
        g_ArgumentCount = 42;
    }
    void TearDown() override
    {
        // The record outlives the test and its answer may hold a counted string, so the reference
        // is given back here.
        RValue_Release(&g_seen.answer);
        g_ArgumentCount = 0;
        ScriptTableFixture::TearDown();
    }

    // The preset is what the result slot holds before the call. A test that gets it back unchanged
    // knows that the builtin did not write a result.
    static RValue Call(void (*f)(RValue&, CInstance*, CInstance*, int, RValue*), std::vector<RValue> args,
                       RValue preset = V_Kind(VALUE_UNDEFINED))
    {
        f(preset, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return preset;
    }
    // Takes over the value: the text is copied out before the release, so the caller must not
    // release it again.
    static std::string Text(RValue v)
    {
        std::string text = RValue_Kind(&v) == VALUE_STRING ? V_Text(v) : "<not a string>";
        RValue_Release(&v);
        return text;
    }
    // An array of the numbers; the caller releases it.
    static RValue Numbers(std::vector<double> numbers)
    {
        RValue v = V_Kind(VALUE_ARRAY);
        v.arr = RefDynamicArrayOfRValue::Create();
        RefDynamicArrayOfRValue::Grow(v.arr, static_cast<int64_t>(numbers.size()));
        for (size_t i = 0; i < numbers.size(); i++)
            v.arr->m_items[i] = V_Real(numbers[i]);
        return v;
    }
};

// The two builtins read small numbers differently: existence looks at script slots, names at
// builtin rows. From 100000 up both mean the script in slot index - 100000, so 100002 is slot 2,
// whose name comes back without its "qsl_Script_" prefix.
TEST_F(ScriptBuiltins, ExistsAndNamesBySlotOrScriptId)
{
    struct Case {
        double index;
        bool exists;
        const char* name;
    } cases[] = {
        {0, true, "probe"},            // a slot exists, but an index below 100000 names a builtin row
        {100000, true, "go"},
        {100002, true, "two"},
        {100001, false, "<undefined>"}, // empty slot
        {1, false, "other_probe"},
        {2, true, "<unknown>"},         // past the builtin rows: slot 2 exists all the same
        {99999, false, "<unknown>"},
        {-1, false, "<unknown>"},
    };
    for (const Case& c : cases) {
        RValue exists = Call(F_ScriptExists, {V_Real(c.index)});
        EXPECT_EQ(exists.real, c.exists ? 1.0 : 0.0) << c.index;
        EXPECT_EQ(Text(Call(F_ScriptGetName, {V_Real(c.index)})), c.name) << c.index;
    }
}

TEST_F(ScriptBuiltins, ExecuteOfABuiltinRowIsTheBuiltinItself)
{
    RValue direct = Call(ProbeBuiltin, {V_Real(7)});
    // The handle is taken off before the call, so the row sees one argument and both ways give 17.
    RValue through = Call(F_ScriptExecute, {V_Real(0), V_Real(7)});
    EXPECT_EQ(through.real, direct.real);
    EXPECT_EQ(g_seen.argc, 1);
    // The recorded count of the row (0) is not checked.
    RValue three = Call(F_ScriptExecute, {V_Real(1), V_Real(4), V_Real(5), V_Real(6)});
    // Three arguments, the first being 4: 3 * 10 + 4.
    EXPECT_EQ(three.real, 34);
    EXPECT_EQ(g_seen.numbers, (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(g_ArgumentCount, 42);
}

TEST_F(ScriptBuiltins, ExecuteOfAScriptSetsTheArgumentCountAndHandsTheResultOver)
{
    RValue shared = V_String("kept");
    // The real set by SetUp is released before the slot is filled with a counted reference to the
    // string.
    RValue_Release(&g_seen.answer);
    RValue_InitCopy(&g_seen.answer, &shared); // test, answer
    RValue result = Call(F_ScriptExecute, {V_Real(100002), V_Real(1), V_Real(2)});
    EXPECT_EQ(g_seen.argc, 2);
    EXPECT_EQ(g_seen.argumentCount, 2);
    EXPECT_EQ(g_seen.numbers, (std::vector<double>{1, 2}));
    EXPECT_EQ(g_ArgumentCount, 42);
    ASSERT_EQ(RValue_Kind(&result), VALUE_STRING);
    // Compares the pointers: the result must share the same string object, not hold an equal copy.
    EXPECT_EQ(result.str, shared.str);
    EXPECT_EQ(shared.str->count, 3); // test, answer, result: the scratch let its own go
    RValue_Release(&result);
    RValue_Release(&shared);

    g_seen.raise = true;
    EXPECT_EQ(Raised([&] { Call(F_ScriptExecute, {V_Real(100000), V_Real(9)}); }), "inside");
    // The script saw its own count of 1 before it raised, and the outer 42 must return on that
    // path too.
    EXPECT_EQ(g_seen.argumentCount, 1);
    EXPECT_EQ(g_ArgumentCount, 42);
}

// Each list runs twice, first with the error raised to the test, then with errors caught. The
// empty list has no handle at all and gives the same message.
TEST_F(ScriptBuiltins, ExecuteOfNothingRaisesAndCallsNothing)
{
    std::vector<std::vector<RValue>> calls = {
        {V_Real(100001)}, {V_Real(100003)}, {V_Real(-5)}, {V_Real(50000)}, {},
    };
    for (const std::vector<RValue>& args : calls) {
        EXPECT_EQ(Raised([&] { Call(F_ScriptExecute, args); }), "Trying to execute non-existing script.");
        CatchingScope catching;
        RValue result = Call(F_ScriptExecute, args, V_Real(77));
        EXPECT_TRUE(g_ErrorFlag);
        // Called directly, the builtin leaves the result slot alone after a caught error. Through
        // the indexed call the same kind of handle ends as undefined, as the next test shows.
        EXPECT_EQ(result.real, 77);
    }
    EXPECT_EQ(g_seen.calls, 0);
}

// Handles that name no runnable script, called as compiled code calls script_execute, with and without
// its hand-on entry: each keeps its message. With errors caught, a bad number leaves the result undefined
// and calls nothing; a handle that is no number converts to 0 after its error, so builtin row 0 runs
// with the remaining arguments.
TEST_F(ScriptBuiltins, ExecuteThroughTheCallRoadRefusesBadHandles)
{
    int32_t execute = -1;
    Code_Function_Add("script_execute", F_ScriptExecute, -1, false);
    ASSERT_TRUE(Code_Function_Find("script_execute", &execute));
    // Slot 2 as a script freed since its id was taken.
    g_Scripts.scripts[2] = nullptr;
    RValue method = V_Kind(VALUE_OBJECT);
    method.obj = FunctionObject_NewNative(ProbeBuiltin, 0);
    const char* missing = "Trying to execute non-existing script.";
    // The handle 3e9 is above the int32 maximum of 2147483647, so it must be refused rather than
    // wrap round to some other index.
    struct Case {
        const char* what;
        RValue handle;
        const char* message;
        bool caughtRunsRowZero;
    } cases[] = {
        {"negative", V_Real(-5), missing, false},
        {"negative id", V_Real(-100000), missing, false},
        {"past the end", V_Real(100003), missing, false},
        {"past the int32 range", V_Real(3e9), missing, false},
        {"empty slot", V_Real(100001), missing, false},
        {"freed script", V_Real(100002), missing, false},
        {"between rows and scripts", V_Real(50000), missing, false},
        {"text", V_String("go"), "script_execute argument 1 incorrect type (string) expecting a Number (ZyGI32)", true},
        {"method", method, "script_execute argument 1 unable to convert to integer, result is nan", true},
        {"undefined", V_Kind(VALUE_UNDEFINED),
         "script_execute argument 1 incorrect type (undefined) expecting a Number (ZyGI32)", true},
    };
    // The plain builtin has to come first: the hand-on entry set in the second pass is not taken
    // away again within the test.
    for (bool handOn : {false, true}) {
        if (handOn)
            Code_Function_SetHandOn("script_execute", F_ScriptExecuteHandOn);
        SCOPED_TRACE(handOn ? "hand-on entry" : "builtin");
        for (Case& c : cases) {
            RValue nine = V_Real(9);
            RValue* pointers[2] = {&c.handle, &nine};
            RValue result = V_Real(77);
            // The record is not reset between cases and the handles that are no number add calls,
            // so each case counts from here.
            int calls = g_seen.calls;
            EXPECT_EQ(Raised([&] { CallBuiltinByIndex(nullptr, nullptr, result, 2, execute, pointers); }), c.message)
                << c.what;
            EXPECT_EQ(g_seen.calls, calls) << c.what;
            CatchingScope catching;
            // Set again so that the caught call starts from a known real; an undefined result then
            // proves that the call itself wrote it.
            result = V_Real(77);
            CallBuiltinByIndex(nullptr, nullptr, result, 2, execute, pointers);
            EXPECT_TRUE(g_ErrorFlag) << c.what;
            if (c.caughtRunsRowZero) {
                EXPECT_EQ(g_seen.calls, calls + 1) << c.what;
                EXPECT_EQ(g_seen.numbers, (std::vector<double>{9})) << c.what;
                ASSERT_EQ(RValue_Kind(&result), VALUE_REAL) << c.what;
                // Row 0 ran with the 9 alone: 1 * 10 + 9.
                EXPECT_EQ(result.real, 19) << c.what;
            } else {
                EXPECT_EQ(g_seen.calls, calls) << c.what;
                EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED) << c.what;
            }
            EXPECT_EQ(g_ArgumentCount, 42) << c.what;
        }
    }
    // Index 7 is the "text" case, whose string this test made. Adding a case above it means
    // changing the index.
    RValue_Release(&cases[7].handle);
}

// script_execute as compiled code calls it, with and without its hand-on entry: the script sees the
// caller's values as they were, also when the result slot is one of them (x = script_execute(s, x)),
// and what it writes to its arguments never reaches the caller; the argument variables are put back,
// also when the script raises.
TEST_F(ScriptBuiltins, ExecuteThroughTheCallRoadHandsTheScriptCopies)
{
    int32_t execute = -1;
    Code_Function_Add("script_execute", F_ScriptExecute, -1, false);
    ASSERT_TRUE(Code_Function_Find("script_execute", &execute));
    g_seen.overwrite = true;
    struct Case {
        const char* what;
        int resultAt; // the argument that is also the result slot, or -1
        bool scattered; // the pointers name the values in another order
        bool raise;
    } cases[] = {
        {"one array", -1, false, false},
        {"result is an argument", 2, false, false},
        {"result is the handle", 0, false, false},
        {"scattered", -1, true, false},
        {"raising", -1, false, true},
        {"raising with the result an argument", 3, false, true},
    };
    // Keeps the pointer, not the values behind it, to check that the variable points to the same
    // place after each call.
    RValue* outerValues = g_ArgumentValues;
    for (bool handOn : {false, true}) {
        if (handOn)
            Code_Function_SetHandOn("script_execute", F_ScriptExecuteHandOn);
        SCOPED_TRACE(handOn ? "hand-on entry" : "builtin");
        for (const Case& c : cases) {
            // Built anew for each case, since a result slot inside this array is written by the
            // call.
            RValue values[4] = {V_Real(100002), V_Real(1), V_Real(2), V_Real(3)};
            RValue outside = V_Real(77);
            RValue* pointers[4] = {&values[0], &values[1], &values[2], &values[3]};
            // Swapping the second and last pointers makes the script see 3, 2, 1 while the values
            // stay where they are, so a callee that walked the array instead of the pointers would
            // be noticed.
            if (c.scattered)
                std::swap(pointers[1], pointers[3]);
            // A reference, so with resultAt 2 the call gets the very same slot as its argument 2
            // and as its result.
            RValue& result = c.resultAt >= 0 ? values[c.resultAt] : outside;
            g_seen.raise = c.raise;
            g_seen.calls = 0;
            EXPECT_EQ(Raised([&] { CallBuiltinByIndex(nullptr, nullptr, result, 4, execute, pointers); }),
                      c.raise ? "inside" : "<none>")
                << c.what;
            EXPECT_EQ(g_seen.calls, 1) << c.what;
            std::vector<double> expected = c.scattered ? std::vector<double>{3, 2, 1} : std::vector<double>{1, 2, 3};
            EXPECT_EQ(g_seen.numbers, expected) << c.what;
            // The handle does not count: four values go in and the script has three arguments.
            EXPECT_EQ(g_seen.argumentCount, 3) << c.what;
            // The result's own slot is left out, as the call may write it. The others must still
            // hold 100002, 1, 2 or 3; a -1 or -2 would be a write by the script that got through.
            for (int i = 0; i < 4; i++)
                if (i != c.resultAt) {
                    EXPECT_EQ(values[i].real, i == 0 ? 100002 : i) << c.what << " " << i;
                }
            // After a raise nothing is asserted about the result slot.
            if (!c.raise) {
                ASSERT_EQ(RValue_Kind(&result), VALUE_REAL) << c.what;
                EXPECT_EQ(result.real, 5) << c.what;
            }
            EXPECT_EQ(g_ArgumentCount, 42) << c.what;
            EXPECT_EQ(g_ArgumentValues, outerValues) << c.what;
        }
    }
}

// A script slot whose script has neither a compiled function nor code runs nothing and raises nothing.
TEST_F(ScriptBuiltins, ExecuteOfAnUnboundScriptRunsNothing)
{
    CScript unbound;
    g_Scripts.scripts[1] = &unbound;
    RValue result = Call(F_ScriptExecute, {V_Real(100001), V_Real(3)}, V_Real(77));
    // The table points to a local object, so the slot is emptied before that object goes out of
    // scope and before the fixture is torn down.
    g_Scripts.scripts[1] = nullptr;
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
    // Zero, not the preset 77: the result is written here, unlike with a handle that names no
    // script.
    EXPECT_EQ(result.real, 0);
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_EQ(g_ArgumentCount, 42);
}

// The arguments are handle, array, offset and count. Offset 2 with count 10 is cut to the three
// elements left, 12 to 14; offset 5, the array's length, is allowed and passes none. A negative
// count, a second argument that is not an array or no array at all also mean a call without
// arguments.
TEST_F(ScriptBuiltins, ExecuteExtTakesItsArgumentsFromAnArray)
{
    RValue five = Numbers({10, 11, 12, 13, 14});
    struct Case {
        std::vector<RValue> args;
        std::vector<double> passed;
    } cases[] = {
        {{V_Real(100000), five}, {10, 11, 12, 13, 14}},
        {{V_Real(100000), five, V_Real(2), V_Real(10)}, {12, 13, 14}},
        {{V_Real(100000), five, V_Real(1), V_Real(2)}, {11, 12}},
        {{V_Real(100000), five, V_Real(5)}, {}},
        {{V_Real(100000), five, V_Real(0), V_Real(-3)}, {}},
        {{V_Real(100000), V_Real(3)}, {}},
        {{V_Real(100000)}, {}},
    };
    for (const Case& c : cases) {
        // Several cases in a row expect a count of 0, so the old value is replaced by one that no
        // call can leave.
        g_seen.argumentCount = -1;
        Call(F_ScriptExecuteExt, c.args);
        EXPECT_EQ(g_seen.numbers, c.passed) << c.args.size();
        EXPECT_EQ(g_seen.argumentCount, static_cast<int32_t>(c.passed.size()));
        EXPECT_EQ(g_ArgumentCount, 42);
    }
    // A builtin row gets the array, offset and count themselves.
    RValue row = Call(F_ScriptExecuteExt, {V_Real(0), five, V_Real(1), V_Real(2)});
    EXPECT_EQ(g_seen.argc, 3);
    // The first argument is the array and not a real, so it adds nothing to 3 * 10.
    EXPECT_EQ(row.real, 30);
    // The plain copies of the value in the case table take no reference, so 1 means that the calls
    // kept none either.
    EXPECT_EQ(five.arr->m_refCount, 1);
    RValue_Release(&five);
}

TEST_F(ScriptBuiltins, ExecuteExtCopiesLeaveTheElementsAsTheyWere)
{
    RValue text = V_String("element");
    RValue list = Numbers({1, 2});
    // The element held a plain real, so there is nothing to release before the string goes in; the
    // string now has two owners.
    RValue_InitCopy(&list.arr->m_items[1], &text);
    Call(F_ScriptExecuteExt, {V_Real(100000), list});
    EXPECT_EQ(g_seen.argc, 2);
    EXPECT_EQ(text.str->count, 2); // the test's and the element's: the copy went with the call
    RValue_Release(&list.arr->m_items[1]);
    RValue_Release(&list);
    RValue_Release(&text);
}

// For five elements the offsets 0 to 5 are accepted, the last giving an empty list, so 6 and -1
// are the nearest ones outside.
TEST_F(ScriptBuiltins, ExecuteExtOffsetOutsideTheArrayRaisesAndCallsNothing)
{
    RValue five = Numbers({1, 2, 3, 4, 5});
    for (double offset : {6.0, -1.0}) {
        std::string expected = "array base offset " + std::to_string(static_cast<int>(offset)) + " is out of range 0..5";
        EXPECT_EQ(Raised([&] { Call(F_ScriptExecuteExt, {V_Real(100000), five, V_Real(offset)}); }), expected);
        CatchingScope catching;
        RValue result = Call(F_ScriptExecuteExt, {V_Real(100000), five, V_Real(offset)}, V_Real(8));
        // The preset 8 is still there: with the error caught, the builtin returns without writing
        // a result.
        EXPECT_EQ(result.real, 8);
    }
    EXPECT_EQ(g_seen.calls, 0);
    // A valid array does not help a handle to an empty slot, and an empty argument list gets the
    // same message.
    EXPECT_EQ(Raised([&] { Call(F_ScriptExecuteExt, {V_Real(100001), five}); }),
              "Trying to execute non-existing script.");
    EXPECT_EQ(Raised([&] { Call(F_ScriptExecuteExt, {}); }), "Trying to execute non-existing script.");
    RValue_Release(&five);
}

TEST_F(ScriptBuiltins, FunctionValuesGiveTheirNameAndAreCalledWithTheList)
{
    RValue function = V_Kind(VALUE_OBJECT);
    function.obj = FunctionObject_NewNative(ProbeBuiltin, 0);
    auto* ref = static_cast<CScriptRef*>(function.obj);
    ref->m_name = "named";
    EXPECT_EQ(Text(Call(F_ScriptGetName, {function})), "named");
    ref->m_name = nullptr;
    // Without a name the builtin leaves the result as it was, so the preset 3 comes back.
    RValue kept = Call(F_ScriptGetName, {function}, V_Real(3));
    EXPECT_EQ(RValue_Kind(&kept), VALUE_REAL);
    EXPECT_EQ(kept.real, 3);

    RValue five = Numbers({10, 11, 12, 13, 14});
    GameData_ScriptObjects = true;
    RValue result = Call(F_ScriptExecuteExt, {function, five, V_Real(1), V_Real(2)});
    // A global switch, turned off before the checks so that it does not stay on for later tests.
    GameData_ScriptObjects = false;
    EXPECT_EQ(g_seen.numbers, (std::vector<double>{11, 12}));
    // The function gets the elements themselves, 2 * 10 + 11, where a builtin row given by number
    // gets the array, offset and count.
    EXPECT_EQ(result.real, 31);
    RValue_Release(&five);
}

}  // namespace
