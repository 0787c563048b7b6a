// Script functions, the Function constructor and Function.prototype's toString, apply, call and bind,
// called natively and through the interpreter.
#include "object/js_function.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/object_model.h"
#include "object/js_call.h"
#include "object/js_get_put.h"
#include "object/js_language_entries.h"
#include "js_fixture.h"
#include "support/vm_fixture.h"

namespace {

// Checks function objects by what a native probe receives and by what scripts return. The probe,
// Digits, records its self and arguments in g_callSeen and packs the first three into one number,
// so a single result shows which arguments arrived and in what order. DigitsScript builds the same
// sum in bytecode. Tests reach these functions natively, through Call or JS_CallFunction, and
// through the interpreter by running small units, with g_held carrying a function between native
// callbacks and the test body. Both globals outlive a test, so SetUp resets them.
struct CallSeen {
    int calls = 0;
    CInstance* self = nullptr;
    std::vector<double> args;
    // Kept beside args because an argument that is not a real is stored there as 0; the kind tells
    // an undefined argument from a true zero.
    std::vector<uint32_t> kinds;
};
CallSeen g_callSeen;

// Records its call; the result is argument 0 * 100 + argument 1 * 10 + argument 2 (missing ones 0).
void Digits(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    g_callSeen.calls++;
    g_callSeen.self = self;
    // The lists describe the latest call while the counter keeps adding up, so a test that checks
    // the count resets the whole record first.
    g_callSeen.args.clear();
    g_callSeen.kinds.clear();
    double total = 0;
    for (int i = 0; i < argc; i++) {
        g_callSeen.kinds.push_back(RValue_Kind(&args[i]));
        double x = RValue_Kind(&args[i]) == VALUE_REAL ? args[i].real : 0;
        g_callSeen.args.push_back(x);
        // Arguments after the third are recorded but leave the total alone: 7, 8, 1 gives 700 + 80
        // + 1 = 781.
        if (i < 3)
            total += x * (i == 0 ? 100 : i == 1 ? 10 : 1);
    }
    result = V_Real(total);
}

// The callbacks registered with Code_Function_Add capture nothing, so a function value passes
// between them and the test through this global.
RValue g_held;

class JSFunction : public JSTest, public VMUnits {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        Begin();
        g_callSeen = CallSeen{};
        g_held = V_Kind(VALUE_UNDEFINED);
    }
    void TearDown() override
    {
        // Dropped while the units and the name table still exist, since it may hold a function
        // made over one of those units.
        g_held = V_Kind(VALUE_UNDEFINED);
        End();
        JSTest::TearDown();
    }

    // Entries take self as a CInstance pointer. The tests pass a script object through that type
    // and compare addresses, or cast it back before reading it.
    static CInstance* Inst(ZyObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

    // Calls the method on self with the arguments; the result, or "raised: <message>".
    template <typename... A>
    static std::string Call(ZyBuiltinFunction method, ZyObjectBase* self, RValue* result, A... values)
    {
        // The extra unset value keeps the array from having zero length when no arguments are
        // given; the count passed to the method leaves it out.
        RValue args[] = {values..., V_Kind(VALUE_UNSET)};
        std::string raised = Raised([&] { method(*result, Inst(self), nullptr, int(sizeof...(A)), args); });
        Keep(*result);
        if (raised != "<none>") {
            const std::string prefix = "Unable to find a handler for exception ";
            // An uncaught throw is reported as the prefix, the error text and possibly more lines.
            // Cutting at the first newline leaves, for instance, "TypeError: NoMessage"; without a
            // newline the rest of the text is taken.
            if (raised.rfind(prefix, 0) == 0)
                raised = raised.substr(prefix.size(), raised.find('\n') - prefix.size());
            return "raised: " + raised;
        }
        return Text(*result);
    }

    // An Array as the Array constructor makes it, with its "length", holding 0 .. n-1.
    static ZyObjectBase* NumberArray(int n)
    {
        RValue array = V_Kind(VALUE_UNDEFINED);
        // Going through JS_Array_New gives the array the "length" that apply reads; the loop then
        // writes the numbers straight into its element store.
        JS_Array_New(&array, uint32_t(n));
        Keep(array);
        for (int i = 0; i < n; i++) {
            RValue element = V_Real(i);
            JS_Array_SetElement(JS_Array_Elements(array.obj), uint32_t(i), &element);
        }
        return array.obj;
    }

    // What an uncaught throw of f said, or "<none>".
    template <typename F>
    static std::string ThrownBy(F f)
    {
        std::string raised = Raised(f);
        const std::string prefix = "Unable to find a handler for exception ";
        if (raised.rfind(prefix, 0) == 0)
            raised = raised.substr(prefix.size(), raised.find('\n') - prefix.size());
        return raised;
    }

    // A script function ("@@script_ref@@") over a unit of `args` arguments returning their digits.
    ZyObjectBase* DigitsScript(int args, const char* name = "digits")
    {
        // The unit computes argument 0 * 100 + argument 1 * 10 + argument 2, so 3, 4, 5 returns
        // 345, the same total that Digits would give.
        GDBytecode digits;
        digits.PushVar(-13, 0);
        digits.PushD(100);
        digits.Mul();
        digits.PushVar(-13, 1);
        digits.PushD(10);
        digits.Mul();
        digits.Add();
        digits.PushVar(-13, 2);
        digits.Add();
        digits.Ret(GD_V);
        // AddScript's id is passed on as a real, the form in which F_JS_ScriptRef receives its
        // argument here.
        RValue id = V_Real(AddScript(Unit(digits, args), name));
        RValue f = V_Kind(VALUE_UNDEFINED);
        F_JS_ScriptRef(f, nullptr, nullptr, 1, &id);
        return Keep(f.obj);
    }
};

// Covers first the cells a new script function gets, then the scope it captures in three settings:
// a unit run with a given locals object, a native call, and a call from bytecode.
TEST_F(JSFunction, ScriptRefMakesAFunctionWithItsLengthPrototypeAndScope)
{
    ScriptObjectsOn();
    // Set before the function is made, because its prototype is taken from this global at
    // creation.
    g_JSFunctionPrototype = Keep(JS_NewPlainObject());
    ZyObjectBase* f = DigitsScript(2, "qsl_Script_pair");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_prototype, g_JSFunctionPrototype);
    EXPECT_STREQ(f->m_className, "Function");
    EXPECT_EQ(f->m_flags & OBJECT_FLAG_CONSTRUCTOR, 0u);
    // The length comes from the argument count of the unit, 2 here, and carries none of the
    // attribute bits.
    EXPECT_EQ(Cell(f, "length")->real, 2.0);
    EXPECT_EQ(Cell(f, "length")->flags, 0u);
    ZyObjectBase* instancePrototype = Object_ReservedObject(f, PROPERTY_CELL_INSTANCE_PROTOTYPE);
    ASSERT_NE(instancePrototype, nullptr);
    EXPECT_STREQ(instancePrototype->m_className, "FunctionPrototype");
    EXPECT_EQ(instancePrototype->m_prototype, g_JSObjectPrototype);
    // The function and its instance prototype point at each other, so "constructor" on a new
    // instance leads back to the function.
    EXPECT_EQ(Cell(instancePrototype, "constructor")->obj, f);
    // No code running: an object value holding no object.
    auto* ref = static_cast<CScriptRef*>(f);
    EXPECT_EQ(RValue_Kind(&ref->m_value), uint32_t{VALUE_OBJECT});
    EXPECT_EQ(ref->m_value.obj, nullptr);

    RValue text = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(Call(F_JS_Function_toString, f, &text), "function qsl_Script_pair() {}");
    RValue_Release(&text);

    // Made while code runs with a locals object: that object is the scope, captured once more.
    Code_Function_Add("make", [](RValue& result, CInstance*, CInstance*, int, RValue*) {
        RValue id = V_Real(100000);
        F_JS_ScriptRef(result, nullptr, nullptr, 1, &id);
        // The copy in g_held keeps the new function readable after the unit has returned, so its
        // scope can be checked from outside the run.
        RValue_InitCopy(&g_held, &result);
    }, 0, false);
    GDBytecode make;
    make.Call(0, 0);
    make.Ret(GD_V);
    ZyObjectBase* locals = NewLocalsObject(4);
    GCContextScope keepLocals(locals);
    RValue out = V_Kind(VALUE_UNDEFINED);
    VM_ExecCode(Unit(make), nullptr, nullptr, &out, locals, 0, nullptr, nullptr);
    ASSERT_EQ(RValue_Kind(&g_held), uint32_t{VALUE_OBJECT});
    auto* captured = static_cast<CScriptRef*>(g_held.obj);
    EXPECT_EQ(captured->m_value.obj, locals);
    // The count records that one function has captured these locals; the pool checks below depend
    // on captured locals not being recycled.
    EXPECT_EQ(locals->m_captureCount, 1u);
    RValue_Release(&out);

    // A script function called natively whose run makes a function: its locals outlive the call.
    g_held = V_Kind(VALUE_UNDEFINED);
    RValue maker = V_Real(AddScript(Unit(make), "maker"));
    RValue makerFunction = V_Kind(VALUE_UNDEFINED);
    F_JS_ScriptRef(makerFunction, nullptr, nullptr, 1, &maker);
    // This function was not passed to Keep, so the scope object holds it while the call allocates.
    GCContextScope keepMaker(makerFunction.obj);
    RValue made = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(JS_CallFunction(nullptr, nullptr, &made, makerFunction.obj, 0, nullptr), 0);
    ASSERT_EQ(RValue_Kind(&g_held), uint32_t{VALUE_OBJECT});
    ZyObjectBase* scope = static_cast<CScriptRef*>(g_held.obj)->m_value.obj;
    ASSERT_NE(scope, nullptr);
    // Free struct objects are linked through m_poolNext. Finding the scope there would mean that a
    // later allocation could reuse it while the function still points at it.
    for (ZyObjectBase* pooled = g_ObjectPools[OBJECT_KIND_STRUCT]; pooled; pooled = pooled->m_poolNext)
        EXPECT_NE(pooled, scope) << "the captured locals went back to the pool";
    EXPECT_EQ(scope->m_captureCount, 1u);
    RValue_Release(&made);

    // The same when bytecode calls the script: the frame leaves its captured locals alive.
    g_held = V_Kind(VALUE_UNDEFINED);
    GDBytecode caller;
    // The callee here is the script's id, so the interpreter makes the frame and its locals
    // itself, a different path from JS_CallFunction above.
    caller.Call(int32_t(maker.real), 0);
    caller.Ret(GD_V);
    RValue r = RunUnit(Unit(caller));
    RValue_Release(&r);
    ASSERT_EQ(RValue_Kind(&g_held), uint32_t{VALUE_OBJECT});
    scope = static_cast<CScriptRef*>(g_held.obj)->m_value.obj;
    ASSERT_NE(scope, nullptr);
    for (ZyObjectBase* pooled = g_ObjectPools[OBJECT_KIND_STRUCT]; pooled; pooled = pooled->m_poolNext)
        EXPECT_NE(pooled, scope) << "the frame gave its captured locals back to the pool";
    EXPECT_EQ(scope->m_captureCount, 1u);
}

// Called plainly with 1, 2, 3 this script would return 123; the construct handler drops that
// number and hands back the object it made.
TEST_F(JSFunction, ConstructingAScriptFunctionGivesTheNewObjectWhateverTheScriptReturns)
{
    ScriptObjectsOn();
    ZyObjectBase* f = DigitsScript(3);
    auto* ref = static_cast<CScriptRef*>(f);
    ASSERT_NE(ref->m_constructHandler, nullptr);
    RValue out = V_Kind(VALUE_UNDEFINED);
    RValue args[3] = {V_Real(1), V_Real(2), V_Real(3)};
    EXPECT_EQ(ref->m_constructHandler(f, &out, nullptr, 3, args), 0);
    ASSERT_EQ(RValue_Kind(&out), uint32_t{VALUE_OBJECT});
    EXPECT_STREQ(out.obj->m_className, "Object");
    // The new object is linked to the function's instance prototype, not to the function's own
    // prototype.
    EXPECT_EQ(out.obj->m_prototype, Object_ReservedObject(f, PROPERTY_CELL_INSTANCE_PROTOTYPE));

    // An instance-prototype cell holding a number leaves the new object without a prototype.
    RValue* cell = f->GetOrAddSlot(PROPERTY_CELL_INSTANCE_PROTOTYPE);
    *cell = Flagged(V_Real(4), 6);
    RValue second = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(ref->m_constructHandler(f, &second, nullptr, 3, args), 0);
    ASSERT_EQ(RValue_Kind(&second), uint32_t{VALUE_OBJECT});
    EXPECT_EQ(second.obj->m_prototype, nullptr);
}

TEST_F(JSFunction, ToStringAndTheFunctionConstructor)
{
    ScriptObjectsOn();
    ZyObjectBase* native = Keep(JS_NewBuiltinFunction(Digits, 0, false));
    char expected[64];
    // A native function has no script name, so toString prints its address. The expected text is
    // built with %p from the same function to match on any run.
    std::snprintf(expected, sizeof expected, "function %p() {}", reinterpret_cast<void*>(&Digits));
    RValue text = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(Call(F_JS_Function_toString, native, &text), expected);
    RValue_Release(&text);
    EXPECT_EQ(Call(F_JS_Function_toString, Keep(JS_NewPlainObject()), &text), "raised: TypeError: NoMessage");

    // The 3 is a marker: neither the entry nor the construct handler writes its result, so it must
    // still be there after both have run.
    RValue kept = V_Real(3);
    RValue arg = V_String("return 1");
    F_JS_Function(kept, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(JS_Function_Construct(nullptr, &kept, nullptr, 1, &arg), 0);
    EXPECT_EQ(RValue_Kind(&kept), uint32_t{VALUE_REAL});
    EXPECT_EQ(kept.real, 3.0);
    RValue_Release(&arg);
}

TEST_F(JSFunction, ApplyAndCallChooseTheThisValue)
{
    ScriptObjectsOn();
    // An undefined, null or absent this value falls back to this object, so it must exist before
    // the calls.
    g_GlobalObject = Keep(JS_NewPlainObject());
    ZyObjectBase* target = Keep(JS_NewBuiltinFunction(Digits, 0, false));
    ZyObjectBase* self = Keep(JS_NewPlainObject());
    RValue result = V_Kind(VALUE_UNDEFINED);
    for (ZyBuiltinFunction method : {F_JS_Function_apply, F_JS_Function_call}) {
        Call(method, target, &result, V_Kind(VALUE_UNDEFINED));
        EXPECT_EQ(g_callSeen.self, Inst(g_GlobalObject));
        Call(method, target, &result, V_Kind(VALUE_NULL));
        EXPECT_EQ(g_callSeen.self, Inst(g_GlobalObject));
        Call(method, target, &result);
        EXPECT_EQ(g_callSeen.self, Inst(g_GlobalObject));
        Call(method, target, &result, Obj(self));
        EXPECT_EQ(g_callSeen.self, Inst(self));
        Call(method, target, &result, V_Real(5));
        // A primitive this value arrives wrapped: 5 becomes an object of class "Number" with the 5
        // in its internal cell. The cast turns self back into the object it is.
        auto* wrapper = reinterpret_cast<ZyObjectBase*>(g_callSeen.self);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_STREQ(wrapper->m_className, "Number");
        EXPECT_EQ(Cell(wrapper, "[[PrimitiveValue]]")->real, 5.0);
    }
    // call uses its first argument as this and passes on the rest, so the target sees three
    // arguments and returns 123. Text shows a real as "<number>", hence the separate check of the
    // value.
    EXPECT_EQ(Call(F_JS_Function_call, target, &result, Obj(self), V_Real(1), V_Real(2), V_Real(3)), "<number>");
    EXPECT_EQ(result.real, 123.0);
    EXPECT_EQ(g_callSeen.args.size(), 3u);

    ZyObjectBase* plain = Keep(JS_NewPlainObject());
    EXPECT_EQ(Call(F_JS_Function_apply, plain, &result), "raised: TypeError: Using Function.prototype.apply on a non-callable object");
    EXPECT_EQ(Call(F_JS_Function_call, plain, &result), "raised: TypeError: Using Function.prototype.call on a non-callable object");
    EXPECT_EQ(Call(F_JS_Function_bind, plain, &result), "raised: TypeError: Using Function.prototype.bind on a non-callable object");
}

TEST_F(JSFunction, ApplyTakesItsArgumentsFromTheListsLength)
{
    ScriptObjectsOn();
    g_GlobalObject = Keep(JS_NewPlainObject());
    ZyObjectBase* target = Keep(JS_NewBuiltinFunction(Digits, 0, false));
    ZyObjectBase* list = Keep(JS_NewPlainObject());
    // The elements 4, 5, 6 differ from the array's 0, 1, 2, so the recorded arguments show which
    // list was read.
    list->AddReal("0", 4, 7);
    list->AddReal("1", 5, 7);
    list->AddReal("2", 6, 7);
    ZyObjectBase* array = NumberArray(3); // 0, 1, 2
    RValue result = V_Kind(VALUE_UNDEFINED);
    struct Case {
        RValue length;
        std::vector<double> expected;
    };
    // The length is converted to a whole count: 2.5 gives two arguments, true gives one, and -1,
    // NaN or an unset value give none. The target is still called once in each case.
    for (Case c : {Case{V_Real(0), {}}, Case{V_Real(2.5), {4, 5}}, Case{V_Real(-1), {}},
                   Case{V_Real(__builtin_nan("")), {}}, Case{V_Int32(3), {4, 5, 6}},
                   Case{V_Bool(true), {4}}, Case{V_Kind(VALUE_UNSET), {}}}) {
        // The first case, 0, adds the property and later ones overwrite its cell, so the last case
        // tests a cell holding unset rather than a missing property.
        if (RValue* cell = list->FindValue("length"))
            *cell = Flagged(c.length, 7);
        else if (RValue_Kind(&c.length) != VALUE_UNSET)
            list->AddValue("length", &c.length, 7);
        g_callSeen = CallSeen{};
        Call(F_JS_Function_apply, target, &result, V_Kind(VALUE_UNDEFINED), Obj(list));
        EXPECT_EQ(g_callSeen.calls, 1);
        EXPECT_EQ(g_callSeen.args, c.expected) << Text(c.length);
    }
    // Missing elements pass as undefined.
    *list->FindValue("length") = Flagged(V_Real(4), 7);
    // The list has elements 0 to 2, so a length of 4 leaves index 3 without a value. Digits
    // records 0 for it, which is why the kind is checked.
    Call(F_JS_Function_apply, target, &result, V_Kind(VALUE_UNDEFINED), Obj(list));
    ASSERT_EQ(g_callSeen.kinds.size(), 4u);
    EXPECT_EQ(g_callSeen.kinds[3], uint32_t{VALUE_UNDEFINED});

    Call(F_JS_Function_apply, target, &result, V_Kind(VALUE_UNDEFINED), Obj(array));
    EXPECT_EQ(g_callSeen.args, (std::vector<double>{0, 1, 2}));
    g_callSeen = CallSeen{};
    // A null list means no arguments, and the call still happens; a number in the same place is a
    // TypeError.
    Call(F_JS_Function_apply, target, &result, V_Kind(VALUE_UNDEFINED), V_Kind(VALUE_NULL));
    EXPECT_EQ(g_callSeen.calls, 1);
    EXPECT_TRUE(g_callSeen.args.empty());
    EXPECT_EQ(Call(F_JS_Function_apply, target, &result, V_Kind(VALUE_UNDEFINED), V_Real(3)),
              "raised: TypeError: Second argument to Function.prototype.apply is not an object");

    // A length no call could take is refused before anything is allocated or called.
    g_callSeen = CallSeen{};
    // 65537 is one more than 65536, and 4294967296 * 16 is 2 to the 36th, which would become 0 if
    // cut to 32 bits and pass as an empty list. The check must therefore come before any
    // narrowing.
    for (double huge : {1e12, 65537.0, 4294967296.0 * 16}) {
        *list->FindValue("length") = Flagged(V_Real(huge), 7);
        EXPECT_EQ(Call(F_JS_Function_apply, target, &result, V_Kind(VALUE_UNDEFINED), Obj(list)),
                  "raised: RangeError: NoMessage");
    }
    // A string length is converted to a number first, so "1e12" is refused just like the real.
    RValue text = V_String("1e12");
    RValue_Assign(list->FindValue("length"), &text);
    RValue_Release(&text);
    EXPECT_EQ(Call(F_JS_Function_apply, target, &result, V_Kind(VALUE_UNDEFINED), Obj(list)),
              "raised: RangeError: NoMessage");
    // The count was reset before the loop, so zero shows that none of the refused lengths reached
    // the target.
    EXPECT_EQ(g_callSeen.calls, 0);
}

TEST_F(JSFunction, BindMakesAFunctionThatLeadsWithItsArguments)
{
    ScriptObjectsOn();
    g_GlobalObject = Keep(JS_NewPlainObject());
    // The declared length of 3 is what the bound lengths are worked out from: 3 - 2 = 1 for two
    // bound arguments, and 0 rather than -2 for five.
    ZyObjectBase* target = Keep(JS_NewBuiltinFunction(Digits, 3, false));
    ZyObjectBase* self = Keep(JS_NewPlainObject());
    RValue two = V_Kind(VALUE_UNDEFINED), five = V_Kind(VALUE_UNDEFINED);
    Call(F_JS_Function_bind, target, &two, Obj(self), V_Real(7), V_Real(8));
    Call(F_JS_Function_bind, target, &five, Obj(self), V_Real(1), V_Real(2), V_Real(3), V_Real(4), V_Real(5));
    ASSERT_EQ(RValue_Kind(&two), uint32_t{VALUE_OBJECT});
    ZyObjectBase* bound = two.obj;
    GCContextScope keep(bound);
    EXPECT_EQ(Cell(bound, "length")->real, 1.0);
    EXPECT_EQ(Cell(bound, "length")->flags, 0u);
    EXPECT_EQ(Cell(five.obj, "length")->real, 0.0);
    EXPECT_EQ(static_cast<CScriptRef*>(bound)->m_boundSelf.obj, self);
    // The bound arguments sit in an Array under an internal name, with no attribute bits set. The
    // this value is not among them; it has its own field, so the store holds just 7 and 8.
    RValue* list = Cell(bound, "[[BoundArgs]]");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->obj->m_className, "Array");
    EXPECT_EQ(list->flags, 0u);
    ZyObjectBase* store = JS_TestElements(list->obj);
    ASSERT_EQ(store->m_slotCount, 2u);
    EXPECT_EQ(store->m_slots[1].real, 8.0);

    RValue value = V_Kind(VALUE_UNDEFINED);
    // Both names throw on a bound function, whether read or written, so the put is tried as well
    // as the get.
    for (const char* name : {"caller", "arguments"}) {
        EXPECT_EQ(ThrownBy([&] { JS_Get(bound, &value, name); }), "TypeError: NoMessage") << name;
        EXPECT_EQ(ThrownBy([&] { RValue v = V_Real(1); JS_Put(bound, &v, name, false); }), "TypeError: NoMessage")
            << name;
    }

    // Called natively: the target runs on the bound self with the bound arguments first, once.
    RValue own = V_Real(1);
    RValue result = V_Kind(VALUE_UNDEFINED);
    // The caller's 1 follows the bound 7 and 8, giving 781. No self is passed, yet the target sees
    // the bound one.
    EXPECT_EQ(JS_CallFunction(nullptr, nullptr, &result, bound, 1, &own), 0);
    EXPECT_EQ(result.real, 781.0);
    EXPECT_EQ(g_callSeen.self, Inst(self));
    EXPECT_EQ(g_callSeen.args, (std::vector<double>{7, 8, 1}));

    // Called from bytecode through callv: the same.
    g_callSeen = CallSeen{};
    RValue_InitCopy(&g_held, &two);
    Code_Function_Add("the_bound", [](RValue& r, CInstance*, CInstance*, int, RValue*) {
        RValue_InitCopy(&r, &g_held);
    }, 0, false);
    GDBytecode call;
    // The argument is pushed first and the function last, fetched by calling the_bound; the
    // operand of callv is the number of arguments.
    call.PushD(1);
    call.PushImmediate(-1);
    call.Call(0, 0);
    call.CallV(1);
    call.Ret(GD_V);
    EXPECT_EQ(RunReal(Unit(call)), 781.0);
    EXPECT_EQ(g_callSeen.self, Inst(self));
    EXPECT_EQ(g_callSeen.args, (std::vector<double>{7, 8, 1}));
}

// Binds a script instead of a native function, so the bound arguments have to reach the script's
// own argument slots.
TEST_F(JSFunction, BoundScriptFunctionsRunTheirScript)
{
    ScriptObjectsOn();
    g_GlobalObject = Keep(JS_NewPlainObject());
    ZyObjectBase* f = DigitsScript(3);
    RValue bound = V_Kind(VALUE_UNDEFINED);
    Call(F_JS_Function_bind, f, &bound, V_Kind(VALUE_UNDEFINED), V_Real(3));
    ASSERT_EQ(RValue_Kind(&bound), uint32_t{VALUE_OBJECT});
    GCContextScope keep(bound.obj);
    // The unit takes three arguments and one is bound, which leaves 2. Calling with 4 and 5 then
    // runs the script on 3, 4, 5.
    EXPECT_EQ(Cell(bound.obj, "length")->real, 2.0);
    RValue args[2] = {V_Real(4), V_Real(5)};
    RValue result = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(JS_CallFunction(nullptr, nullptr, &result, bound.obj, 2, args), 0);
    EXPECT_EQ(result.real, 345.0);
    // apply over the bound function passes the list after the bound value.
    ZyObjectBase* list = NumberArray(2); // 0, 1
    RValue applied = V_Kind(VALUE_UNDEFINED);
    // The script receives 3, 0, 1, so the result is 300 + 0 + 1 = 301.
    Call(F_JS_Function_apply, bound.obj, &applied, V_Kind(VALUE_NULL), Obj(list));
    EXPECT_EQ(applied.real, 301.0);
}

} // namespace
