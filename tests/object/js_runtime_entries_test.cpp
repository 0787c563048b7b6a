// The runtime entries: their registration rows, typeof, new, delete, literals, self, other, the
// global objects, printing and failing.
#include "js_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "instance/instance_setup.h"
#include "object/js_get_put.h"
#include "object/js_object.h"
#include "object/js_call.h"
#include "instance/construct_entries.h"
#include "object/js_language_entries.h"
#include "object/object_setup.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"

namespace {

// Fixture that calls the runtime entries as plain functions and reads the exception state they
// leave.
class JSRuntimeEntries : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        ScriptObjectsOn();
        // Array literals take their prototype from this global, so it must be set before any test
        // builds one.
        g_JSArrayPrototype = Keep(JS_NewPlainObject());
    }

    // Calls an entry with the given self and other, both null by default, and passes the result
    // through Keep so that a test can go on using a returned object.
    static RValue Call(ZyBuiltinFunction entry, std::vector<RValue> args, CInstance* self = nullptr,
                       CInstance* other = nullptr)
    {
        return Keep(Builtin_CallFunctionKeeping(entry, std::move(args), self, other));
    }

    // The exception thrown since the last check: its kind's prototype and message; clears the state.
    static std::string Thrown()
    {
        // Reading clears the flag, so each check reports only what was thrown since the one before
        // it.
        if (!JS_ExceptionActive)
            return "<none>";
        JS_ExceptionActive = false;
        ZyObjectBase* error = JS_ExceptionValue.obj;
        // The kind is told by the identity of the prototype, not by a name property. Any other
        // prototype shows as "?", which matches no expected text.
        std::string kind = error->m_prototype == g_JSTypeErrorPrototype        ? "TypeError"
                           : error->m_prototype == g_JSReferenceErrorPrototype ? "ReferenceError"
                                                                               : "?";
        // The message is copied out before the exception value is released, as the error object
        // may not be usable afterwards.
        std::string text = kind + ": " + Member(error, "message");
        RValue_Release(&JS_ExceptionValue);
        return text;
    }
};

// The expected table fixes name, argument count and position, so inserting or moving a row breaks
// this test even if every entry still works.
TEST_F(JSRuntimeEntries, RegistrationAppendsTheThirtyTwoRowsInOrder)
{
    const struct {
        const char* name;
        int32_t argCount;
    } expected[] = {
        {"$PRINT", 1}, {"$FAIL", 1}, {"$ERROR", 1}, {"ERROR", 1}, {"testFailed", 1}, {"@@typeof@@", 1},
        {"@@new@@", 1}, {"@@delete@@", 1}, {"@@try_hook@@", 2}, {"@@try_unhook@@", 0},
        {"exception_unhandled_handler", 1}, {"@@throw@@", 1}, {"@@finish_catch@@", 0}, {"@@finish_finally@@", 0},
        {"@@script_ref@@", 0}, {"@@instanceof@@", 2}, {"@@This@@", 0}, {"@@Null@@", 0}, {"@@NullObject@@", 0},
        {"@@Other@@", 0}, {"@@Global@@", 0}, {"@@GetInstance@@", 1}, {"@@GlobalScope@@", 0},
        {"@@NewQSLArray@@", 0}, {"@@NewArray@@", 0}, {"@@NewObject@@", 0}, {"@@NewQSLObject@@", 0},
        {"@@NewProperty@@", 0}, {"@@CopyStatic@@", 1}, {"@@ForInIterator@@", 0},
        {"@@ForInIteratorGetNext@@", 0}, {"@@ForInIteratorDelete@@", 0},
    };
    // A row that is already there shows that registration appends: the new rows are counted from
    // first, not from 0.
    Code_Function_Add("before", nullptr, 0, false);
    int32_t first = g_BuiltinFunctions.count;
    // As the platform-service registration adds them: instance/'s two entries between object/'s parts.
    JS_RegisterRuntimeEntries();
    // The expected order depends on these calls being interleaved; swapping two of them shifts
    // rows even though the total stays 32.
    ConstructEntries_RegisterInstanceEntry();
    JS_RegisterLiteralEntries();
    ConstructEntries_RegisterConstructEntry();
    JS_RegisterPropertyEntries();
    // Stops the test on a wrong count, since the loop below would otherwise read rows that were
    // never added.
    ASSERT_EQ(g_BuiltinFunctions.count - first, 32);
    for (int i = 0; i < 32; i++) {
        const BuiltinFunctionRecord& row = g_BuiltinFunctions.rows[first + i];
        EXPECT_STREQ(row.name, expected[i].name) << i;
        EXPECT_EQ(row.argCount, expected[i].argCount) << expected[i].name;
        EXPECT_NE(row.function, nullptr) << expected[i].name;
    }
    // The four failing names share one native; the for-in and construction rows are theirs.
    for (int i = 2; i < 5; i++)
        EXPECT_EQ(g_BuiltinFunctions.rows[first + i].function, g_BuiltinFunctions.rows[first + 1].function);
    // The offsets are positions in the expected table: 29 is @@ForInIterator@@ and 26 is
    // @@NewQSLObject@@.
    EXPECT_EQ(g_BuiltinFunctions.rows[first + 29].function, F_JS_ForInIterator);
    EXPECT_EQ(g_BuiltinFunctions.rows[first + 26].function, F_JS_NewQSLObject);
    // Empties the shared table so that later tests do not start with these rows.
    Code_Function_Free();
}

// Pins the name for each kind of value. All number kinds give "number", a value never set counts
// as undefined, null is an "object", and kinds a script language has no name for give
// "[[unknown]]".
TEST_F(JSRuntimeEntries, TypeOf)
{
    RValue text = V_String("t");
    RValue scriptArray = V_Kind(VALUE_ARRAY);
    scriptArray.arr = RefDynamicArrayOfRValue::Create();
    const struct {
        const char* what;
        RValue value;
        const char* type;
    } cases[] = {
        {"real", V_Real(1), "number"},
        {"int32", V_Int32(1), "number"},
        {"int64", V_Int64(1), "number"},
        {"string", text, "string"},
        {"undefined", V_Kind(VALUE_UNDEFINED), "undefined"},
        {"never set", V_Kind(VALUE_UNSET), "undefined"},
        {"null", V_Kind(VALUE_NULL), "object"},
        {"plain object", Obj(Keep(JS_NewPlainObject())), "object"},
        {"function object", Obj(Keep(JS_NewBuiltinFunction(F_JS_Null, 0, false))), "function"},
        {"bool", V_Bool(true), "boolean"},
        {"script array", scriptArray, "[[unknown]]"},
        {"pointer", V_Ptr(nullptr), "[[unknown]]"},
    };
    // The trace names the failing row, because several rows expect the same text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RValue result = Call(F_JS_TypeOf, {c.value});
        EXPECT_EQ(V_Text(result), c.type);
        // Each call returns a string of its own, which has to be released in every round.
        RValue_Release(&result);
    }
    RValue_Release(&text);
}

// The construct callback's view of its call.
struct Constructed {
    ZyObjectBase* function;
    ZyObjectBase* other;
    int argc;
    double first;
    ZyObjectBase* contextTop;
};
// The callback is a plain function pointer and cannot capture anything, so it leaves its record in
// a global.
Constructed g_constructed;

// Stands in for a real constructor: it records the call, including the top of the GC context stack
// at that moment, and returns 77 so the test can recognise its result.
int RecordConstruct(ZyObjectBase* function, RValue* out, ZyObjectBase* other, int argc, RValue* args)
{
    // Without arguments first is set to -1, so args[0] is never read from an empty list.
    g_constructed = {function, other, argc, argc > 0 ? args[0].real : -1, GC_ContextTop()};
    *out = V_Real(77);
    return 0;
}

// Walks through the checks in turn, each value getting one step further than the last: nothing,
// unset, a number, a plain object, a function that cannot construct, and then one that can.
TEST_F(JSRuntimeEntries, NewChecksItsConstructorThenCallsTheConstructCallback)
{
    CatchingScope catching;
    // The comma operator runs the call first and then reads what it threw, so both fit in one
    // comparison.
    EXPECT_EQ((Call(F_JS_New, {}), Thrown()), "TypeError: Trying to construct something which isn't an object");
    EXPECT_EQ((Call(F_JS_New, {V_Kind(VALUE_UNSET)}), Thrown()),
              "ReferenceError: Trying to find a constructor which does not exist");
    EXPECT_EQ((Call(F_JS_New, {V_Real(3)}), Thrown()),
              "TypeError: Trying to construct something which isn't an object");
    EXPECT_EQ((Call(F_JS_New, {Obj(Keep(JS_NewPlainObject()))}), Thrown()),
              "TypeError: Trying to construct something that isn't a function");
    // The last argument of JS_NewBuiltinFunction makes the difference: with false the function has
    // no constructor, with true, as below, it does.
    EXPECT_EQ((Call(F_JS_New, {Obj(Keep(JS_NewBuiltinFunction(F_JS_Null, 0, false)))}), Thrown()),
              "TypeError: Trying to construct something that does not have a constructor");

    auto* function = static_cast<CScriptRef*>(Keep(JS_NewBuiltinFunction(F_JS_Null, 0, true)));
    function->m_constructHandler = RecordConstruct;
    ZyObjectBase* other = Keep(JS_NewPlainObject());
    // Taken before the call, to show that whatever New pushes on the context stack it also takes
    // off again.
    int depth = g_GCContextStack.count;
    // The first argument is the constructor itself and is not passed on, so of three arguments the
    // callback sees two, the first being 5.
    RValue result = Call(F_JS_New, {Obj(function), V_Real(5), V_Real(6)}, nullptr, reinterpret_cast<CInstance*>(other));
    EXPECT_EQ(Thrown(), "<none>");
    EXPECT_EQ(result.real, 77.0);
    EXPECT_EQ(g_constructed.function, function);
    EXPECT_EQ(g_constructed.other, other);
    EXPECT_EQ(g_constructed.argc, 2);
    EXPECT_EQ(g_constructed.first, 5.0);
    // While the callback runs, the function is on top of the context stack, which keeps it
    // reachable even if the constructor allocates.
    EXPECT_EQ(g_constructed.contextTop, function);
    EXPECT_EQ(g_GCContextStack.count, depth);
}

// Checks an array literal of mixed kinds for order, size and ownership.
TEST_F(JSRuntimeEntries, QSLArrayLiteralsKeepOrderAndGrowOnce)
{
    RValue text = V_String("a");
    RValue x = Obj(Keep(JS_NewPlainObject()));
    int64_t savedOwner = g_CurrentArrayOwner;
    // A recognisable owner value shows that building the array leaves the global as it was, while
    // the new array itself gets owner 0.
    g_CurrentArrayOwner = 4242;
    RValue result = Call(F_JS_NewQSLArray, {V_Real(1), text, x});
    EXPECT_EQ(g_CurrentArrayOwner, 4242);
    // Put back before the first ASSERT, which could leave the test early and pass the changed
    // owner on to other tests.
    g_CurrentArrayOwner = savedOwner;
    ASSERT_EQ(RValue_Kind(&result), uint32_t{VALUE_ARRAY});
    RefDynamicArrayOfRValue* array = result.arr;
    ASSERT_EQ(array->m_length, 3);
    // Grown once, straight to the final length.
    EXPECT_EQ(array->m_itemCapacity, 3);
    EXPECT_EQ(array->m_items[0].real, 1.0);
    EXPECT_EQ(V_Text(array->m_items[1]), "a");
    EXPECT_EQ(array->m_items[2].obj, x.obj);
    EXPECT_EQ(array->m_owner, 0);
    RValue_Release(&result);
    RValue_Release(&text);
}

// Checks how array literals size their store and how object literals pair names with values.
TEST_F(JSRuntimeEntries, ArrayAndObjectLiterals)
{
    RValue empty = Call(F_JS_NewArray, {});
    ZyObjectBase* store = JS_Array_Elements(empty.obj);
    EXPECT_EQ(store->m_slotCount, 0u);
    // An empty literal still gets room for eight elements; ten elements get a store of exactly
    // ten.
    EXPECT_EQ(store->m_slotCapacity, 8u);
    std::vector<RValue> ten;
    for (int i = 0; i < 10; i++)
        ten.push_back(V_Real(i));
    RValue big = Call(F_JS_NewArray, ten);
    store = JS_Array_Elements(big.obj);
    EXPECT_EQ(store->m_slotCount, 10u);
    EXPECT_EQ(store->m_slotCapacity, 10u);
    EXPECT_EQ(store->m_slots[9].real, 9.0);
    EXPECT_EQ(store->m_slots[9].flags, 7u);
    EXPECT_EQ(store->m_slots[0].flags, 7u);

    RValue a = V_String("a"), b = V_String("b");
    // Arguments come as name and value in turn. The last name here has no value, so b must exist
    // and hold undefined.
    RValue object = Call(F_JS_NewObject, {a, V_Real(1), b});
    ASSERT_EQ(RValue_Kind(&object), uint32_t{VALUE_OBJECT});
    EXPECT_STREQ(object.obj->m_className, "Object");
    EXPECT_EQ(object.obj->m_prototype, g_JSObjectPrototype);
    RValue out = V_Kind(VALUE_UNSET);
    JS_Get(object.obj, &out, "a");
    EXPECT_EQ(out.real, 1.0);
    JS_Get(object.obj, &out, "b");
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_UNDEFINED});
    EXPECT_EQ(Cell(object.obj, "a")->flags, 7u);
    EXPECT_EQ(Cell(object.obj, "b")->flags, 7u);
    // for-in sees both.
    RValue it = Call(F_JS_ForInIterator, {object});
    std::vector<std::string> names;
    // The iterator signals its end with a key that is not a string, so the loop stops there
    // instead of counting properties.
    for (;;) {
        RValue key = Call(F_JS_ForInIteratorGetNext, {it});
        if (RValue_Kind(&key) != VALUE_STRING)
            break;
        names.push_back(V_Text(key));
        RValue_Release(&key);
    }
    Call(F_JS_ForInIteratorDelete, {it});
    // Sorted before comparing, so the test does not depend on the order in which the iterator
    // visits the names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    RValue_Release(&a);
    RValue_Release(&b);
}

// The literal passes setter, then getter, but the pair stores the getter in slot 0 and the setter
// in slot 1. Mixing up the two orders would run the wrong function on a read.
TEST_F(JSRuntimeEntries, AccessorLiteralsTakeTheSetterFirst)
{
    ZyObjectBase* s = Keep(JS_NewBuiltinFunction(F_JS_Null, 1, false));
    // F_JS_Other returns the other it was called with, so as a getter it reveals which object the
    // read passes to it.
    ZyObjectBase* g = Keep(JS_NewBuiltinFunction(F_JS_Other, 0, false));
    RValue pair = Call(F_JS_NewProperty, {Obj(s), Obj(g)});
    ASSERT_EQ(RValue_Kind(&pair), uint32_t{VALUE_OBJECT});
    ASSERT_EQ(pair.obj->m_objectKind, OBJECT_KIND_TWO_SLOT);
    EXPECT_EQ(pair.obj->m_slots[0].obj, g);
    EXPECT_EQ(pair.obj->m_slots[1].obj, s);
    // The getter runs when the property is read.
    ZyObjectBase* holder = Keep(JS_NewPlainObject());
    holder->AddValue("p", &pair, 7);
    RValue out = V_Kind(VALUE_UNSET);
    JS_Get(holder, &out, "p");
    ASSERT_EQ(RValue_Kind(&out), uint32_t{VALUE_OBJECT});
    // Reading p gives the holder itself: the getter ran, and the object that was read came in as
    // its other.
    EXPECT_EQ(out.obj, holder);
}

TEST_F(JSRuntimeEntries, DeleteSelfOtherNullAndTheGlobalObjects)
{
    RValue text = V_String("gone");
    RefString* record = text.str;
    // The extra reference keeps the string record alive after the delete, so its count can still
    // be read.
    RefString_AddRef(record);
    RValue args[1] = {text};
    // Starts as a number to show that delete writes undefined into the result and does not just
    // leave it alone.
    RValue result = V_Real(3);
    // Called directly rather than through Call, because the test has to see what happens to the
    // argument slot itself.
    F_JS_Delete(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(RValue_Kind(&args[0]), uint32_t{VALUE_UNDEFINED});
    EXPECT_EQ(RValue_Kind(&result), uint32_t{VALUE_UNDEFINED});
    // Delete gave up one reference and the test's own is left; the release below drops that one
    // too.
    EXPECT_EQ(record->count, 1);
    RefString_Release(record);

    ZyObjectBase* self = Keep(JS_NewPlainObject());
    ZyObjectBase* other = Keep(JS_NewPlainObject());
    CInstance* s = reinterpret_cast<CInstance*>(self);
    CInstance* o = reinterpret_cast<CInstance*>(other);
    // Self and other are different objects, so an entry that returned the wrong one would be
    // noticed.
    EXPECT_EQ(Call(F_JS_This, {}, s, o).obj, self);
    EXPECT_EQ(Call(F_JS_Other, {}, s, o).obj, other);
    EXPECT_EQ(RValue_Kind(&(result = Call(F_JS_Null, {}))), uint32_t{VALUE_NULL});
    EXPECT_EQ(uint32_t{VALUE_NULL}, 12u);
    // The null object is of object kind with a null pointer, unlike the null value above. Code
    // that checks only the kind must still check the pointer before using it.
    RValue none = Call(F_JS_NullObject, {});
    EXPECT_EQ(RValue_Kind(&none), uint32_t{VALUE_OBJECT});
    EXPECT_EQ(none.obj, nullptr);

    // The loader makes the scope and the global object one.
    g_GlobalObject = Keep(JS_NewPlainObject());
    // With one object behind both globals, the two entries have to return the same pointer.
    g_JSGlobalScope = g_GlobalObject;
    EXPECT_EQ(Call(F_JS_Global, {}).obj, g_GlobalObject);
    EXPECT_EQ(Call(F_JS_GlobalScope, {}).obj, g_GlobalObject);
}

// Uses text with format specifiers: if an entry passed it on as a format string, %d and %s would
// be expanded from arguments that do not exist.
TEST_F(JSRuntimeEntries, PrintAndFailTakeTheirTextLiterally)
{
    RValue format = V_String("%d");
    testing::internal::CaptureStdout();
    Call(F_JS_Print, {format});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "%d");
    RValue failure = V_String("x%sy");
    // The failing entry raises its text as the error, with %s unchanged.
    EXPECT_EQ(Raised([&] { Call(F_JS_Fail, {failure}); }), "x%sy");
    RValue_Release(&format);
    RValue_Release(&failure);
}

} // namespace
