// Kind tests, typeof and instanceof, method values over builtins and scripts, calls of function
// indices, and weak references through real collections.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/collector_fixture.h"
#include "core/function_object.h"
#include "core/script_ref.h"
#include "core/rvalue.h"
#include "instance/instance.h"
#include "data/math_builtins.h"
#include "instance/method_builtins.h"
#include "math_call.h"
#include "object/js_call.h"
#include "script/builtin_table.h"
#include "script/link_record.h"
#include "instance/method_call.h"
#include "script/script.h"

using namespace mathtest;

namespace {

// Checks the builtins against a fixture that fills the builtin and script tables with known
// entries, so an index leads to a known function. SetUp adds these on top of the collector
// fixture, and TearDown empties the tables before handing back to it. Values go in through Call,
// Text and Real, or straight to CallMethodValue, and error messages are read through Raised. The
// weak-reference test roots and unroots objects around full collections to decide which of them
// survive.
RValue Arr(std::initializer_list<RValue> values)
{
    RValue v = V_Kind(VALUE_ARRAY);
    v.arr = RefDynamicArrayOfRValue::Create();
    // Growing first gives m_items the slots that the loop writes. An empty list is allowed, and
    // the matrix checks then grow the array themselves.
    RefDynamicArrayOfRValue::Grow(v.arr, int64_t(values.size()));
    int32_t i = 0;
    for (const RValue& x : values)
        v.arr->m_items[i++] = x;
    return v;
}

// Global, so SetUp resets it; otherwise calls made in one test would be counted in the next.
int g_scriptCalls;
void ScriptEnemy(CInstance*, CInstance*, RValue& result, int argc, RValue**)
{
    g_scriptCalls++;
    // The result carries the argument count, so 1001 shows both that this script ran and that it
    // received one argument.
    result = Num(1000 + argc);
}
void ScriptOther(CInstance*, CInstance*, RValue&, int, RValue**) {}

void Doubler(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Reads the double directly without conversion, so callers must pass a real number.
    result = Num(2 * args[0].real);
}

// Two scripts (slots 0 and 1, code records 5 and 6), three builtin rows, a collector in play.
class TypeMethod : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        // Emptying the table first makes the added rows 0, 1 and 2. The tests use these numbers: 1
        // is Doubler, and 2 is the row with three arguments.
        Code_Function_Free();
        Code_Function_Add("zero", F_IsReal, 1, true);
        Code_Function_Add("doubler", Doubler, 1, true);
        Code_Function_Add("three_args", F_Clamp, 3, true);
        m_functions[0] = GameFunctionEntry{"qsl_Script_Enemy", ScriptEnemy, nullptr};
        m_functions[1] = GameFunctionEntry{"qsl_Script_other", ScriptOther, nullptr};
        for (int i = 0; i < 2; i++) {
            m_scripts[i] = new CScript();
            m_scripts[i]->m_name = m_functions[i].name;
            // Points into the fixture's own array, so a script must not be called once the fixture
            // is gone.
            m_scripts[i]->m_function = &m_functions[i];
            // Gives each script a second number: slot 1 is reached by id 100001 and by code record
            // 6.
            m_scripts[i]->m_codeIndex = 5 + i;
        }
        // The table refers to the fixture's arrays, and its count of 2 makes 100002 the first id
        // without a script.
        g_Scripts = ScriptTable{m_scripts, m_names, 2};
        g_scriptCalls = 0;
    }
    // The global table is cleared before the scripts are deleted, so it never holds pointers to
    // freed scripts. The collector fixture goes last, mirroring SetUp.
    void TearDown() override
    {
        g_Scripts = ScriptTable{};
        for (CScript* s : m_scripts)
            delete s;
        Code_Function_Free();
        CollectorTest::TearDown();
    }
    static void Collect() { GC_CollectAll(); }

    GameFunctionEntry m_functions[2];
    // Null from the start, so the deletes in TearDown are harmless even if SetUp stops before
    // creating the scripts.
    CScript* m_scripts[2] = {};
    // The casts only satisfy the table's char* type; the names are literals and must not be
    // written to.
    char* m_names[2] = {const_cast<char*>("qsl_Script_Enemy"), const_cast<char*>("qsl_Script_other")};
};

} // namespace

TEST_F(TypeMethod, KindTestsAndKindNames)
{
    ZyObjectBase* plain = NewStruct();
    RValue method = Object(JS_NewBuiltinFunction(Doubler, 1, false));
    struct {
        RValue v;
        const char* type;
        // The tests go by kind, not content: int64, int32 and bool are numeric but not real, and
        // the text "1" is neither.
        bool real, numeric, isStruct, isMethod;
    } cases[] = {
        {Num(1), "number", true, true, false, false},
        {V_Int64(5), "int64", false, true, false, false},
        {V_Int32(5), "int32", false, true, false, false},
        {V_Bool(true), "bool", false, true, false, false},
        {S("1"), "string", false, false, false, false},
        {Object(plain), "struct", false, false, true, false},
        {method, "method", false, false, false, true},
        {V_Kind(VALUE_UNDEFINED), "undefined", false, false, false, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Text(F_Typeof, {Copy(c.v)}), c.type);
        EXPECT_EQ(mathtest::Real(F_IsReal, {Copy(c.v)}), c.real) << c.type;
        EXPECT_EQ(mathtest::Real(F_IsNumeric, {Copy(c.v)}), c.numeric) << c.type;
        EXPECT_EQ(mathtest::Real(F_IsStruct, {Copy(c.v)}), c.isStruct) << c.type;
        EXPECT_EQ(mathtest::Real(F_IsMethod, {Copy(c.v)}), c.isMethod) << c.type;
        // Each check above was given its own Copy, so the row's value is still held here and is
        // released once.
        RValue_Release(&c.v);
    }
    RValue sixteen = Arr({});
    // Freshly grown slots already pass as numbers, so sixteen of them make a matrix without being
    // filled.
    RefDynamicArrayOfRValue::Grow(sixteen.arr, 16);
    EXPECT_EQ(mathtest::Real(F_IsMatrix, {Copy(sixteen)}), 1);
    sixteen.arr->m_items[15] = V_Int64(3);
    EXPECT_EQ(mathtest::Real(F_IsMatrix, {Copy(sixteen)}), 1);
    // A bool in one slot is enough to fail, although is_numeric accepts a bool on its own; the
    // int64 in slot 15 did no harm.
    sixteen.arr->m_items[3] = V_Bool(false);
    EXPECT_EQ(mathtest::Real(F_IsMatrix, {Copy(sixteen)}), 0);
    RValue fifteen = Arr({});
    RefDynamicArrayOfRValue::Grow(fifteen.arr, 15);
    EXPECT_EQ(mathtest::Real(F_IsMatrix, {Copy(fifteen)}), 0);
    EXPECT_EQ(mathtest::Real(F_IsMatrix, {V_Kind(VALUE_VEC44)}), 1);

    // is_nan reads quietly: no error, and both error flags come back as they were.
    for (bool catching : {false, true}) {
        // Both flags start with the same value, and the loop tries false and true, so a call that
        // simply cleared or set them would be noticed.
        g_ErrorCatching = catching;
        g_ErrorFlag = catching;
        EXPECT_EQ(mathtest::Real(F_IsNanBuiltin, {S("abc")}), 0);
        EXPECT_EQ(g_ErrorCatching, catching);
        EXPECT_EQ(g_ErrorFlag, catching);
    }
    // The last round leaves both globals true, which would change how the later checks handle
    // errors.
    g_ErrorCatching = g_ErrorFlag = false;
    EXPECT_EQ(mathtest::Real(F_IsNanBuiltin, {Num(NAN)}), 1);
    EXPECT_TRUE(F_IsNan(&fifteen.arr->m_items[0]) == false);
    RValue nan = Num(NAN);
    EXPECT_TRUE(F_IsNan(&nan));
    EXPECT_EQ(mathtest::Real(F_IsInfinity, {Num(1.0 / 0.0)}), 1);
    EXPECT_EQ(mathtest::Real(F_IsInfinity, {S("x")}), 0);
}

TEST_F(TypeMethod, InstanceofNamesTheClassOrTheObjectKind)
{
    ZyObjectBase* enemy = NewStruct();
    // The qsl_Script_ prefix is dropped from the answer, leaving "Enemy". A name starting with
    // ___struct___ is reported as "struct", and an object without a class name as "<unknown>".
    enemy->m_className = "qsl_Script_Enemy";
    ZyObjectBase* literal = NewStruct();
    literal->m_className = "___struct___17";
    ZyObjectBase* nameless = NewStruct();
    RValue weak = Call(F_WeakRefCreate, {Object(enemy)});
    EXPECT_EQ(Text(F_Instanceof, {Object(enemy)}), "Enemy");
    EXPECT_EQ(Text(F_Instanceof, {Object(literal)}), "struct");
    EXPECT_EQ(Text(F_Instanceof, {Object(nameless)}), "<unknown>");
    // Answers for the reference itself, not for the Enemy struct it points to.
    EXPECT_EQ(Text(F_Instanceof, {Copy(weak)}), "weakref");
    EXPECT_EQ(Text(F_Instanceof, {Object(JS_NewBuiltinFunction(Doubler, 1, false))}), "function");
    auto* instance = new CInstance(0, 0, 4321, -1, false);
    // The cast does not adjust the pointer, so it relies on the object part lying at the
    // instance's own address.
    EXPECT_EQ(Text(F_Instanceof, {Object(reinterpret_cast<ZyObjectBase*>(instance))}), "instance");
    RValue number = Call(F_Instanceof, {Num(3)});
    EXPECT_TRUE(Builtin_GivesUndefined(number));
    // Exactly one argument is accepted; two and none raise the same message.
    EXPECT_EQ(Raised([&] { Call(F_Instanceof, {Object(enemy), Num(1)}); }), "too many arguments to instanceof");
    EXPECT_EQ(Raised([&] { Call(F_Instanceof, {}); }), "too many arguments to instanceof");
    delete instance;
}

TEST_F(TypeMethod, MethodBindsScriptsAndMakesFunctionObjectsOfBuiltins)
{
    // Script ids from 100000 and code record indices both name scripts; no self is bound.
    for (double index : {100001.0, 6.0}) {
        RValue m = Call(F_Method, {V_Kind(VALUE_UNDEFINED), Num(index)});
        ASSERT_EQ(RValue_Kind(&m), VALUE_OBJECT) << index;
        EXPECT_EQ(Text(F_Typeof, {Copy(m)}), "method");
        // 6 is a code record index, but the answer is always the script id, so both rounds expect
        // 100001.
        EXPECT_EQ(mathtest::Real(F_MethodGetIndexBuiltin, {Copy(m)}), 100001) << index;
        RValue self = Call(F_MethodGetSelf, {Copy(m)});
        EXPECT_TRUE(Builtin_GivesUndefined(self));
        EXPECT_STREQ(static_cast<CScriptRef*>(m.obj)->m_staticObject->m_className, "qsl_Script_other");
    }
    // A struct self is bound and handed back.
    ZyObjectBase* owner = NewStruct();
    RValue bound = Call(F_Method, {Object(owner), Num(100000)});
    RValue self = Call(F_MethodGetSelf, {Copy(bound)});
    EXPECT_EQ(RValue_Kind(&self), VALUE_OBJECT);
    EXPECT_EQ(self.obj, owner);
    // A method value names its script; a function object of a builtin its row.
    RValue again = Call(F_Method, {V_Kind(VALUE_UNDEFINED), bound});
    EXPECT_EQ(F_MethodGetIndex(&again), 100000);

    RValue builtin = Call(F_Method, {V_Kind(VALUE_UNDEFINED), Num(2)});
    ASSERT_EQ(RValue_Kind(&builtin), VALUE_OBJECT);
    EXPECT_EQ(builtin.flags, 1u);
    RValue* length = builtin.obj->FindValue("length");
    ASSERT_NE(length, nullptr);
    // The argument count registered for row 2 in SetUp appears as the function object's length.
    EXPECT_EQ(RValue_ToInt32(length), 3);
    EXPECT_EQ(mathtest::Real(F_MethodGetIndexBuiltin, {Copy(builtin)}), 2);
    RValue none = Call(F_MethodGetSelf, {Copy(builtin)});
    EXPECT_TRUE(Builtin_GivesUndefined(none));

    // Bit 24 is checked before the builtin range; missing scripts and non-callables give undefined.
    for (double index : {double(1 << 24), double((1 << 24) + 1), 100002.0, 99999.0}) {
        RValue missing = Call(F_Method, {V_Kind(VALUE_UNDEFINED), Num(index)});
        EXPECT_TRUE(Builtin_GivesUndefined(missing)) << index;
    }
    RValue notCallable = Builtin_AsCalled(Call(F_MethodGetIndexBuiltin, {Num(3)}));
    EXPECT_TRUE(Builtin_GivesUndefined(notCallable));
    // The direct form reports a non-callable as -1 where the builtin gives undefined.
    EXPECT_EQ(F_MethodGetIndex(&notCallable), -1);
    EXPECT_EQ(Raised([] { Call(F_Method, {Num(999999), Num(0)}); }), "Unable to find instance for id 999999");
    // With errors caught from here on, a failed instance lookup would show in g_ErrorFlag instead
    // of ending the call.
    CatchingScope catching;
    RValue noSelf = Call(F_Method, {Num(-16), Num(1)});
    EXPECT_FALSE(g_ErrorFlag) << "-16 names no instance without an error";
    EXPECT_EQ(RValue_Kind(&noSelf), VALUE_OBJECT);
}

TEST_F(TypeMethod, CallingAFunctionIndexMakesItsMethodFirst)
{
    RValue arg = Num(21);
    RValue* args[] = {&arg};
    RValue result = V_Kind(VALUE_UNDEFINED);
    RValue builtinIndex = Num(1);
    // Index 1 is Doubler's row, so 21 becomes 42.
    CallMethodValue(nullptr, nullptr, result, 1, &builtinIndex, args);
    EXPECT_EQ(result.real, 42);
    RValue scriptIndex = V_Int32(100000);
    CallMethodValue(nullptr, nullptr, result, 1, &scriptIndex, args);
    EXPECT_EQ(g_scriptCalls, 1);
    EXPECT_EQ(result.real, 1001);
    // Three builtin rows make 3 the first free index, and two scripts make 100002 the first free
    // id. The message shows the index as an int32, whatever kind it came in.
    for (RValue bad : {Num(99999), Num(100002), Num(-1), V_Int64(3)}) {
        EXPECT_EQ(Raised([&] { CallMethodValue(nullptr, nullptr, result, 1, &bad, args); }),
                  "attempting to call invalid function with script index " + std::to_string(RValue_ToInt32(&bad)));
    }
    // Text is not converted to a number: "1" does not reach row 1 and fails with a different
    // message.
    RValue text = S("1");
    EXPECT_EQ(Raised([&] { CallMethodValue(nullptr, nullptr, result, 1, &text, args); }),
              "argument is not a method, unable to call");
    RValue_Release(&text);
}

TEST_F(TypeMethod, WeakReferencesFollowTheirTargetThroughCollections)
{
    ZyObjectBase* target = NewStruct();
    GC_AddRoot(target);
    RValue weak = Call(F_WeakRefCreate, {Object(target)});
    ASSERT_EQ(RValue_Kind(&weak), VALUE_OBJECT);
    // The reference needs a root of its own to survive the collections, and it does not keep its
    // target alive.
    GC_AddRoot(weak.obj);
    RValue alive = Call(F_WeakRefAlive, {Copy(weak)});
    EXPECT_EQ(RValue_Kind(&alive), VALUE_BOOL);
    // A bool result keeps its value in the real field, so the kind is checked separately.
    EXPECT_EQ(alive.real, 1);
    Collect();
    EXPECT_EQ(Call(F_WeakRefAlive, {Copy(weak)}).real, 1) << "a rooted target lives";
    // This was the target's only root, so the next collection frees it; target must not be used
    // after that.
    GC_RemoveRoot(target);
    Collect();
    alive = Call(F_WeakRefAlive, {Copy(weak)});
    EXPECT_EQ(RValue_Kind(&alive), VALUE_BOOL);
    EXPECT_EQ(alive.real, 0);

    ZyObjectBase* living = NewStruct();
    GC_AddRoot(living);
    RValue second = Call(F_WeakRefCreate, {Object(living)});
    // Slot 0 refers to the dead target and slot 1 to the living one. The whole array therefore
    // gives 1, while start 0 with length 1 looks only at the dead slot and gives 0.
    RValue both = Arr({Copy(weak), second});
    RValue any = Call(F_WeakRefAnyAlive, {Copy(both)});
    EXPECT_EQ(RValue_Kind(&any), VALUE_BOOL);
    EXPECT_EQ(any.real, 1);
    any = Call(F_WeakRefAnyAlive, {Copy(both), Num(0), Num(1)});
    EXPECT_EQ(any.real, 0);
    // An element that is no weak reference makes the answer undefined, even though the living
    // reference comes first.
    RValue mixed = Arr({second, Num(3)});
    EXPECT_TRUE(Builtin_GivesUndefined(any = Call(F_WeakRefAnyAlive, {Copy(mixed)})));
    EXPECT_TRUE(Builtin_GivesUndefined(any = Call(F_WeakRefAnyAlive, {Copy(mixed), Num(5)})));
    EXPECT_TRUE(Builtin_GivesUndefined(any = Call(F_WeakRefAlive, {Num(1)})));

    EXPECT_EQ(Raised([] { Call(F_WeakRefCreate, {Num(1)}); }), "invalid argument passed to weak_ref_create");
    EXPECT_EQ(Raised([] { Call(F_WeakRefCreate, {}); }), "incorrect number of arguments to weak_ref_create");
    EXPECT_EQ(Raised([] { Call(F_WeakRefAlive, {}); }), "incorrect number of arguments to weak_ref_alive");
    EXPECT_EQ(Raised([] { Call(F_WeakRefAnyAlive, {}); }), "incorrect number of arguments to weak_ref_any_alive");
    EXPECT_EQ(Raised([] { Call(F_WeakRefAnyAlive, {Num(1)}); }),
              "first argument to weak_ref_any_alive is not an array");
    // An empty array is an error, unlike the mixed array above, which quietly gives undefined.
    EXPECT_EQ(Raised([] { Call(F_WeakRefAnyAlive, {Arr({})}); }), "array passed to weak_ref_any_alive is invalid");
    // Takes back the two roots still held, so these objects do not stay alive beyond this test.
    GC_RemoveRoot(weak.obj);
    GC_RemoveRoot(living);
}
