#include "script/builtin_call.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "core/rvalue.h"
#include "script/runtime_error.h"
#include "script/vm_state.h"
#include "support/script_table_fixture.h"
#include "support/script_values.h"

namespace {

// What the last builtin or script saw.
struct Seen {
    int calls;
    int argc;
    RValue* args;
    RValue values[40];
    uint32_t resultKind;
    int32_t stringCount;
    int32_t arrayCount;
    const BuiltinFunctionRecord* current;
    RValue* pointers[40]; // the argument pointers as the script saw them
    RValue* argumentValues;
    int32_t argumentCount;
};
Seen g_seen;

void RecordingBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_seen.calls++;
    g_seen.argc = argc;
    g_seen.args = args;
    for (int i = 0; i < argc && i < 40; i++)
        g_seen.values[i] = args[i];
    g_seen.resultKind = result.kind;
    if (argc >= 2 && RValue_Kind(&args[0]) == VALUE_STRING && RValue_Kind(&args[1]) == VALUE_ARRAY) {
        g_seen.stringCount = args[0].str->count;
        g_seen.arrayCount = args[1].arr->m_refCount;
    }
    g_seen.current = g_CurrentBuiltin;
    result = V_Real(argc);
}

void RecordingScript(CInstance*, CInstance*, RValue& result, int argc, RValue** args)
{
    g_seen.calls++;
    g_seen.argc = argc;
    for (int i = 0; i < argc && i < 40; i++) {
        g_seen.pointers[i] = args[i];
        g_seen.values[i] = *args[i];
    }
    g_seen.argumentValues = g_ArgumentValues;
    g_seen.argumentCount = g_ArgumentCount;
    result = V_Real(100.0 + argc);
}

void ThrowingBuiltin(RValue&, CInstance*, CInstance*, int argc, RValue*)
{
    RaiseError("inner failed with %d", argc);
}

// Compiled code that calls a builtin and may catch its error, as a script try/catch would.
int32_t g_innerIndex;
bool g_catchInner;
const BuiltinFunctionRecord* g_afterInner;

void CompiledCallback(CInstance* self, CInstance* other, RValue& result, int, RValue**)
{
    RValue inner = V_Real(0);
    try {
        CallBuiltinByIndex(self, other, inner, 0, g_innerIndex, nullptr);
    } catch (ZyQSLException& e) {
        if (!g_catchInner)
            throw;
        RValue_Release(&e.value);
    }
    g_afterInner = g_CurrentBuiltin;
    RValue_Release(&inner);
    result = V_Real(1);
}

void OuterBuiltin(RValue& result, CInstance* self, CInstance* other, int, RValue*)
{
    RValue scratch = V_Real(0);
    CompiledCallback(self, other, scratch, 0, nullptr);
    g_seen.current = g_CurrentBuiltin;
    result = scratch;
}

class BuiltinCall : public ScriptTableFixture {
protected:
    void SetUp() override
    {
        ScriptTableFixture::SetUp();
        g_seen = Seen{};
        g_CurrentBuiltin = nullptr;
    }
};

std::string CatchMessage(int32_t index)
{
    RValue result = V_Real(5);
    std::string message = Raised([&] { CallBuiltinByIndex(nullptr, nullptr, result, 0, index, nullptr); });
    return message == "<none>" ? "(no error)" : message;
}

} // namespace

TEST_F(BuiltinCall, ZeroArgumentsAndTheResultIsReleasedFirst)
{
    Code_Function_Add("rec", RecordingBuiltin, -1, false);
    RValue result;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    RValue_SetString(&result, "previous result"); // leaks unless released before the call
    RValue& returned = CallBuiltinByIndex(nullptr, nullptr, result, 0, 0, nullptr);
    EXPECT_EQ(&returned, &result);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.argc, 0);
    EXPECT_NE(g_seen.args, nullptr);
    EXPECT_EQ(g_seen.resultKind, uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(g_seen.current, &g_BuiltinFunctions.rows[0]);
    EXPECT_EQ(g_CurrentBuiltin, nullptr);
    EXPECT_EQ(result.real, 0.0);
}

TEST_F(BuiltinCall, BuiltinSeesTheCallersValuesContiguouslyWithCountsUnchanged)
{
    Code_Function_Add("pad", RecordingBuiltin, -1, false);
    Code_Function_Add("rec", RecordingBuiltin, 3, false);
    RValue text;
    text.flags = 0;
    text.kind = VALUE_UNDEFINED;
    RValue_SetString(&text, "argument");
    RefDynamicArrayOfRValue array;
    RValue arrayValue;
    arrayValue.arr = &array;
    arrayValue.flags = 0;
    arrayValue.kind = VALUE_ARRAY;
    RValue number = V_Real(2.5);
    number.kind |= 0x40000000u;
    RValue* args[] = {&text, &arrayValue, &number};
    RValue result = V_Real(0);

    CallBuiltinByIndex(nullptr, nullptr, result, 3, 1, args);
    EXPECT_EQ(g_seen.argc, 3);
    EXPECT_EQ(g_seen.stringCount, 1);
    EXPECT_EQ(g_seen.arrayCount, 1);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(std::memcmp(&g_seen.values[i], args[i], sizeof(RValue)), 0) << "argument " << i;
    EXPECT_EQ(text.str->count, 1);
    EXPECT_EQ(array.m_refCount, 1);
    EXPECT_STREQ(text.str->text, "argument");
    EXPECT_EQ(result.real, 3.0);
    RValue_Release(&text);
}

TEST_F(BuiltinCall, ManyArgumentsStillArriveInOrder)
{
    Code_Function_Add("rec", RecordingBuiltin, -1, false);
    RValue values[40];
    RValue* args[40];
    for (int i = 0; i < 40; i++) {
        values[i] = V_Real(i);
        args[39 - i] = &values[i];
    }
    RValue result = V_Real(0);
    CallBuiltinByIndex(nullptr, nullptr, result, 40, 0, args);
    ASSERT_EQ(g_seen.argc, 40);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(g_seen.values[i].real, 39 - i);
}

// Every length up to and past the short road's limit (each short length enters the copies at its own
// place), into a result holding a number (the short road) or a string (released first, the longer road),
// arrives whole and in order.
TEST_F(BuiltinCall, EveryArgumentCountAndResultTakeTheSameRoad)
{
    Code_Function_Add("rec", RecordingBuiltin, -1, false);
    RValue values[17];
    RValue* args[17];
    for (int i = 0; i < 17; i++) {
        values[i] = V_Real(100 + i);
        args[i] = &values[i];
    }
    for (int argc = 0; argc <= 17; argc++) {
        for (bool stringResult : {false, true}) {
            RValue result = V_Real(5);
            if (stringResult)
                RValue_SetString(&result, "held"); // leaks unless released before the call
            g_seen = {};
            CallBuiltinByIndex(nullptr, nullptr, result, argc, 0, args);
            ASSERT_EQ(g_seen.calls, 1) << argc;
            ASSERT_EQ(g_seen.argc, argc);
            EXPECT_EQ(g_seen.resultKind, uint32_t(VALUE_UNDEFINED)) << argc << " " << stringResult;
            EXPECT_EQ(g_seen.current, &g_BuiltinFunctions.rows[0]);
            EXPECT_EQ(g_CurrentBuiltin, nullptr);
            for (int i = 0; i < argc; i++)
                EXPECT_EQ(g_seen.values[i].real, 100 + i) << argc << " " << i;
        }
    }
}

TEST_F(BuiltinCall, NestedCallsRestoreTheOuterBuiltin)
{
    Code_Function_Add("outer", OuterBuiltin, 0, false);
    Code_Function_Add("inner", RecordingBuiltin, 0, false);
    Code_Function_Add("thrower", ThrowingBuiltin, 0, false);
    const BuiltinFunctionRecord* outer = &g_BuiltinFunctions.rows[0];

    for (bool throws : {false, true}) {
        g_innerIndex = throws ? 2 : 1;
        g_catchInner = true;
        g_afterInner = nullptr;
        g_seen.current = nullptr;
        RValue result = V_Real(0);
        CallBuiltinByIndex(nullptr, nullptr, result, 0, 0, nullptr);
        EXPECT_EQ(g_afterInner, outer) << (throws ? "after a caught error" : "after a normal return");
        EXPECT_EQ(g_seen.current, outer);
        EXPECT_EQ(g_CurrentBuiltin, nullptr);
        EXPECT_EQ(result.real, 1.0);
    }

    // An error that nobody catches unwinds through both calls and still restores the pointer.
    g_innerIndex = 2;
    g_catchInner = false;
    EXPECT_EQ(CatchMessage(0), "inner failed with 0");
    EXPECT_EQ(g_CurrentBuiltin, nullptr);
}

TEST_F(BuiltinCall, ScriptIdsRunTheScriptWithTheContiguousCopy)
{
    Code_Function_Add("rec", RecordingBuiltin, -1, false);
    SetScripts({"first", nullptr, "third"}, RecordingScript);
    RValue a = V_Real(1);
    RValue b = V_Real(2);
    RValue c = V_Real(3);
    RValue* args[] = {&c, &a, &b};
    RValue result = V_Real(0);
    RValue outerValue = V_Real(9);
    g_ArgumentValues = &outerValue;
    g_ArgumentCount = 1;

    CallBuiltinByIndex(nullptr, nullptr, result, 3, 100002, args);
    ASSERT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.argc, 3);
    EXPECT_EQ(g_seen.values[0].real, 3.0);
    EXPECT_EQ(g_seen.values[1].real, 1.0);
    EXPECT_EQ(g_seen.values[2].real, 2.0);
    // The script's argument pointers point into one contiguous copy, which is also its argument state.
    EXPECT_EQ(g_seen.pointers[1], g_seen.pointers[0] + 1);
    EXPECT_EQ(g_seen.pointers[2], g_seen.pointers[0] + 2);
    EXPECT_NE(g_seen.pointers[0], &c);
    EXPECT_EQ(g_seen.argumentValues, g_seen.pointers[0]);
    EXPECT_EQ(g_seen.argumentCount, 3);
    EXPECT_EQ(g_ArgumentValues, &outerValue);
    EXPECT_EQ(g_ArgumentCount, 1);
    EXPECT_EQ(result.real, 103.0);
    g_ArgumentValues = nullptr;
    g_ArgumentCount = 0;
}

TEST_F(BuiltinCall, InvalidIndicesRaiseAndCallNothing)
{
    Code_Function_Add("rec", RecordingBuiltin, -1, false);
    Code_Function_Add("rec2", RecordingBuiltin, -1, false);
    SetScripts({"first", nullptr, "third"}, RecordingScript);
    for (int32_t index : {-1, -2, 2, 99999, 100001, 100003, 200000, 499999, 500000, 500001, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(CatchMessage(index),
                  "attempting to call invalid function with script index " + std::to_string(index));
    }
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_EQ(g_CurrentBuiltin, nullptr);

    // Without any script table, script ids name nothing either.
    g_Scripts = ScriptTable{};
    EXPECT_EQ(CatchMessage(100000), "attempting to call invalid function with script index 100000");
    EXPECT_EQ(g_seen.calls, 0);
}

namespace {

// Upper-cases its string argument into the result, reading the argument after the result was reset.
void UpperBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ASSERT_EQ(argc, 2);
    ASSERT_EQ(RValue_Kind(&args[1]), uint32_t(VALUE_STRING));
    std::string text = args[1].str->text;
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    RValue_SetString(&result, text.c_str());
    if (args[0].real != 0)
        RaiseError("upper failed");
}

} // namespace

// x = f(x): the result slot is also an argument, so its old string must outlive the call (the checked
// build reports a use after free otherwise) and still be released once, also when the builtin raises.
TEST_F(BuiltinCall, AResultThatIsAlsoAnArgumentKeepsItsOldContentForTheCall)
{
    Code_Function_Add("upper", UpperBuiltin, 2, false);
    for (bool raises : {false, true}) {
        RValue flag = V_Real(raises ? 1 : 0);
        RValue x;
        x.flags = 0;
        x.kind = VALUE_UNDEFINED;
        RValue_SetString(&x, "quiet");
        RValue* args[] = {&flag, &x};
        if (raises) {
            EXPECT_NE(Raised([&] { CallBuiltinByIndex(nullptr, nullptr, x, 2, 0, args); }), "<none>");
        } else {
            CallBuiltinByIndex(nullptr, nullptr, x, 2, 0, args);
        }
        ASSERT_EQ(RValue_Kind(&x), uint32_t(VALUE_STRING));
        EXPECT_STREQ(x.str->text, "QUIET");
        EXPECT_EQ(x.str->count, 1);
        RValue_Release(&x);
    }
}

namespace {

// Records what it saw, then overwrites its first argument, as a builtin that hands its arguments on to
// game code may have them written.
void OverwritingBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RecordingBuiltin(result, self, other, argc, args);
    if (argc > 0)
        args[0] = V_Real(-1);
}

} // namespace

// A list laid out as one array may reach the builtin as it is: every argument must still be the one its
// pointer names, wherever one pointer leaves the array (each length checks each place of its own).
TEST_F(BuiltinCall, AListWithOneArgumentElsewhereArrivesAsItsPointersSay)
{
    Code_Function_Add("rec", RecordingBuiltin, -1, false);
    for (int argc = 1; argc <= 9; argc++) {
        for (int moved = -1; moved < argc; moved++) {
            RValue values[9];
            RValue elsewhere = V_Real(-7);
            RValue* args[9];
            for (int i = 0; i < argc; i++) {
                values[i] = V_Real(10 + i);
                args[i] = i == moved ? &elsewhere : &values[i];
            }
            RValue result = V_Real(0);
            g_seen = {};
            CallBuiltinByIndex(nullptr, nullptr, result, argc, 0, args);
            ASSERT_EQ(g_seen.argc, argc);
            for (int i = 0; i < argc; i++)
                EXPECT_EQ(g_seen.values[i].real, i == moved ? -7 : 10 + i)
                    << argc << " arguments, moved " << moved << ", argument " << i;
            EXPECT_EQ(result.real, argc);
        }
    }
}

// x = f(x) with a number: the result is preset to undefined before the builtin runs, yet the builtin
// reads the number the argument held, wherever the result sits in the caller's array. A result just
// past the array is no argument and is written as any result.
TEST_F(BuiltinCall, AResultInsideTheCallersArrayIsReadAsItWasBeforeTheCall)
{
    Code_Function_Add("rec", RecordingBuiltin, -1, false);
    for (int argc = 1; argc <= 8; argc++) {
        for (int at = 0; at <= argc; at++) {
            RValue values[9];
            RValue* args[8];
            for (int i = 0; i <= argc; i++)
                values[i] = V_Real(20 + i);
            for (int i = 0; i < argc; i++)
                args[i] = &values[i];
            g_seen = {};
            CallBuiltinByIndex(nullptr, nullptr, values[at], argc, 0, args);
            ASSERT_EQ(g_seen.argc, argc);
            for (int i = 0; i < argc; i++) {
                ASSERT_EQ(RValue_Kind(&g_seen.values[i]), uint32_t(VALUE_REAL)) << argc << " at " << at << " " << i;
                EXPECT_EQ(g_seen.values[i].real, 20 + i) << argc << " at " << at << " " << i;
            }
            EXPECT_EQ(values[at].real, argc);
        }
    }
}

// Rows that hand their arguments on to game code (which may write them) or release or clear one get
// copies even of a list laid out as one array: the caller's values stay as they were.
TEST_F(BuiltinCall, RowsThatHandTheirArgumentsOnNeverWriteTheCallersValues)
{
    const char* names[] = {"script_execute", "@@new@@", "@@NewQSLObject@@", "@@delete@@", "@@ForInIteratorDelete@@"};
    for (const char* name : names)
        Code_Function_Add(name, OverwritingBuiltin, -1, false);
    Code_Function_Add("plain_reader", OverwritingBuiltin, -1, false);
    for (int32_t row = 0; row < Code_Function_Count(); row++) {
        bool handsOn = row < int32_t(std::size(names));
        EXPECT_EQ(g_BuiltinFunctions.rows[row].handsOnArguments, handsOn) << g_BuiltinFunctions.rows[row].name;
        for (int argc : {1, 3, 8}) {
            RValue values[8];
            RValue* args[8];
            for (int i = 0; i < argc; i++) {
                values[i] = V_Real(30 + i);
                args[i] = &values[i];
            }
            RValue result = V_Real(0);
            CallBuiltinByIndex(nullptr, nullptr, result, argc, row, args);
            EXPECT_EQ(g_seen.values[0].real, 30) << g_BuiltinFunctions.rows[row].name;
            if (handsOn) {
                EXPECT_EQ(values[0].real, 30) << g_BuiltinFunctions.rows[row].name << " " << argc;
            }
        }
    }
}

namespace {

RValue** g_handedOn;

// A hand-on entry: records what it saw through the caller's pointers, and the pointers themselves.
void RecordingHandOn(RValue& result, CInstance*, CInstance*, int argc, RValue** args)
{
    g_handedOn = args;
    g_seen.calls++;
    g_seen.argc = argc;
    for (int i = 0; i < argc; i++)
        g_seen.values[i] = *args[i];
    g_seen.resultKind = result.kind;
    g_seen.current = g_CurrentBuiltin;
    result = V_Real(-argc);
}

} // namespace

// A row's hand-on entry gets the caller's pointers themselves and a result it has not touched, only on
// the short road; a long list, a result to release and a row that hands nothing on take the builtin.
TEST_F(BuiltinCall, AHandOnEntryTakesTheCallersPointersOnTheShortRoadOnly)
{
    Code_Function_Add("script_execute", RecordingBuiltin, -1, false);
    Code_Function_Add("plain_reader", RecordingBuiltin, -1, false);
    Code_Function_SetHandOn("script_execute", RecordingHandOn);
    Code_Function_SetHandOn("plain_reader", RecordingHandOn);
    EXPECT_EQ(g_BuiltinFunctions.rows[0].handOn, RecordingHandOn);
    EXPECT_EQ(g_BuiltinFunctions.rows[1].handOn, nullptr);
    RValue values[CALL_SHORT_ARGS + 1];
    RValue* args[CALL_SHORT_ARGS + 1];
    for (int i = 0; i <= CALL_SHORT_ARGS; i++) {
        values[i] = V_Real(40 + i);
        args[i] = &values[i];
    }
    struct Case {
        const char* what;
        int32_t row;
        int argc;
        bool text; // a result holding a string
        bool handedOn;
    } cases[] = {
        {"short list", 0, 3, false, true},
        {"no arguments", 0, 0, false, true},
        {"longest short list", 0, CALL_SHORT_ARGS, false, true},
        {"long list", 0, CALL_SHORT_ARGS + 1, false, false},
        {"result to release", 0, 3, true, false},
        {"row handing nothing on", 1, 3, false, false},
    };
    for (const Case& c : cases) {
        g_seen = Seen{};
        g_handedOn = nullptr;
        RValue result = c.text ? V_String("previous") : V_Real(7);
        CallBuiltinByIndex(nullptr, nullptr, result, c.argc, c.row, args);
        EXPECT_EQ(g_seen.calls, 1) << c.what;
        EXPECT_EQ(g_seen.argc, c.argc) << c.what;
        EXPECT_EQ(g_seen.current, &g_BuiltinFunctions.rows[c.row]) << c.what;
        EXPECT_EQ(g_CurrentBuiltin, nullptr) << c.what;
        for (int i = 0; i < c.argc; i++)
            EXPECT_EQ(g_seen.values[i].real, 40 + i) << c.what << " " << i;
        if (c.handedOn) {
            EXPECT_EQ(g_handedOn, args) << c.what;
            EXPECT_EQ(g_seen.resultKind, uint32_t(VALUE_REAL)) << c.what;
            EXPECT_EQ(result.real, -c.argc) << c.what;
        } else {
            EXPECT_EQ(g_handedOn, nullptr) << c.what;
            EXPECT_EQ(g_seen.resultKind, uint32_t(VALUE_UNDEFINED)) << c.what;
            EXPECT_EQ(result.real, c.argc) << c.what;
        }
    }
}
