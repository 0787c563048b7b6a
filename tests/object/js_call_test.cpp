// Calls of function objects (script functions through their compiled entries, natives, bound
// methods), arguments objects, accessor halves, instanceof, construction, static copying and the
// text of structs.
#include "core/function_object.h"

#include <vector>

#include "core/object_model.h"
#include "object/js_get_put.h"
#include "object/js_call.h"
#include "instance/construct_entries.h"
#include "object/js_construct.h"
#include "object/js_object.h"
#include "object/js_language_entries.h"
#include "script/link_record.h"
#include "script/script.h"
#include "js_fixture.h"

namespace {

// Filled by the recorders below and read by the tests after a call. The defaults cannot be taken
// for a recorded call: argc starts at -1, so a call with no arguments, which records 0, still
// shows. It is one global for all tests, which is why SetUp replaces it with a fresh value.
struct Seen {
    int calls = 0;
    int argc = -1;
    std::vector<uint32_t> kinds;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    ZyObjectBase* context = nullptr;
} g_seen;

// Stands in for a script's compiled entry. The result is the argument count it received, so a
// caller can check the count through its output as well: one argument passed to a function
// declaring three gives 3.0 once the missing ones are filled in. The kinds are cleared first, so
// they describe the last call only.
void RecordCompiled(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args)
{
    g_seen.calls++;
    g_seen.argc = argc;
    g_seen.self = self;
    g_seen.other = other;
    g_seen.context = GC_ContextTop();
    g_seen.kinds.clear();
    for (int i = 0; i < argc; i++)
        g_seen.kinds.push_back(RValue_Kind(args[i]));
    result = V_Real(argc);
}

// Stands in for a builtin. It gives 1 whatever it receives, which tells it apart from
// RecordCompiled, and it leaves g_seen.kinds alone, so after a native call the kinds are still
// those of the last compiled call.
void RecordNative(RValue& result, CInstance* self, CInstance* other, int argc, RValue*)
{
    g_seen.calls++;
    g_seen.argc = argc;
    g_seen.self = self;
    g_seen.other = other;
    g_seen.context = GC_ContextTop();
    result = V_Real(1);
}

// Stores self before raising, so a test can still learn which object the body ran on after the
// error has left it. It does not count the call.
void ThrowingCompiled(CInstance* self, CInstance*, RValue&, int, RValue**)
{
    g_seen.self = self;
    RaiseError("constructor failed");
}

// Replaces the global script table with one that holds a single constructor script whose compiled
// entry is RecordCompiled. The script, its entry and both arrays are members, so the pointers in
// the table stay valid for as long as the test runs.
class JSCall : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        g_seen = Seen{};
        saved = g_Scripts;
        // With a count of 1 only slot 0 exists. The tests below reach it as id 100000 or as plain
        // slot number 0, while 100005 finds no script.
        g_Scripts = ScriptTable{scripts, names, 1};
        script.m_name = "qsl_Script_Ctor";
        script.m_codeIndex = INT32_MIN; // a constructor
        entry = GameFunctionEntry{"qsl_Script_Ctor", RecordCompiled, nullptr};
        script.m_function = &entry;
    }
    void TearDown() override
    {
        // The table points into this fixture, so the saved one has to be back before the fixture
        // is destroyed, or g_Scripts would keep dangling pointers.
        g_Scripts = saved;
        JSTest::TearDown();
    }

    // A function object running the script as a script function of the given declared length.
    ZyObjectBase* ScriptFunction(int length)
    {
        // Fills the function object's fields by hand instead of going through
        // JS_SetScriptFunction, which the test of calls over the function's own fields uses.
        // "length" is what the call and the arguments object read as the declared count, so it has
        // to be an own cell of the function.
        RValue value;
        RValue_InitScriptRef(&value);
        auto* f = static_cast<CScriptRef*>(value.obj);
        f->m_script = &script;
        f->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
        f->m_getHook = JS_GetOwnPropertyDefault;
        f->AddInt("length", length, 0);
        return Keep(f);
    }

    CScript script;
    GameFunctionEntry entry{};
    CScript* scripts[1] = {&script};
    // The table's name has no prefix, while script.m_name has one. The difference shows in
    // construction by id: the global is stored under "Ctor", but the made object's class is
    // "qsl_Script_Ctor".
    char* names[1] = {const_cast<char*>("Ctor")};
    ScriptTable saved{};
};

TEST_F(JSCall, ScriptFunctionsSeeMissingArgumentsAsUndefined)
{
    ZyObjectBase* f = ScriptFunction(3);
    ZyObjectBase* self = Keep(JS_NewPlainObject());
    RValue args[1] = {V_Real(8)};
    RValue out = V_Kind(VALUE_UNDEFINED);
    // One argument against a declared length of 3: the entry gets argc 3, the real followed by two
    // undefined values. The 3.0 in out is that padded count coming back from RecordCompiled.
    EXPECT_EQ(JS_CallFunction(self, self, &out, f, 1, args), 0);
    EXPECT_EQ(g_seen.argc, 3);
    EXPECT_EQ(g_seen.kinds, (std::vector<uint32_t>{VALUE_REAL, VALUE_UNDEFINED, VALUE_UNDEFINED}));
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(out.real, 3.0);
    // More arguments than declared pass as they are.
    RValue many[4] = {V_Real(1), V_Real(2), V_Real(3), V_Real(4)};
    JS_CallFunction(self, self, &out, f, 4, many);
    EXPECT_EQ(g_seen.argc, 4);
}

TEST_F(JSCall, ArgumentsObjects)
{
    ZyObjectBase* f = ScriptFunction(3);
    RValue args[1] = {V_Real(8)};
    RValue value;
    // The last parameter decides about "callee": with false the cell exists and holds the
    // function, with true, further down, there is no such cell.
    JS_NewArgumentsObject(&value, f, 1, args, false);
    Keep(value);
    ZyObjectBase* arguments = value.obj;
    EXPECT_STREQ(arguments->m_className, "Arguments");
    EXPECT_EQ(Cell(arguments, "length")->real, 1.0);
    EXPECT_EQ(Cell(arguments, "length")->flags, 6u);
    ZyObjectBase* store = JS_TestElements(arguments);
    // Two counts differ here. "length" is 1, the arguments really passed, while the element store
    // has 3 slots, the declared count, with undefined in the two that were not passed.
    ASSERT_EQ(store->m_slotCount, 3u);
    EXPECT_EQ(store->m_slots[0].real, 8.0);
    EXPECT_EQ(store->m_slots[0].flags, 7u);
    EXPECT_EQ(RValue_Kind(&store->m_slots[1]), uint32_t{VALUE_UNDEFINED});
    EXPECT_EQ(RValue_Kind(&store->m_slots[2]), uint32_t{VALUE_UNDEFINED});
    ASSERT_NE(Cell(arguments, "callee"), nullptr);
    EXPECT_EQ(Cell(arguments, "callee")->obj, f);
    RValue out;
    JS_GetProperty(arguments, &out, "0");
    EXPECT_EQ(out.real, 8.0);

    JS_NewArgumentsObject(&value, f, 1, args, true);
    Keep(value);
    EXPECT_EQ(Cell(value.obj, "callee"), nullptr);

    // The declared count is read as a number of any number kind.
    const RValue lengths[] = {V_Real(3), V_Int32(3), V_Int64(3)};
    for (const RValue& length : lengths) {
        SCOPED_TRACE(RValue_KindName(&length));
        // Overwrites the value in the function's own "length" cell, so each round reads the same
        // function with another number kind. One argument is passed each time, so a count that was
        // not understood could not give 3 slots.
        RValue_Assign(Cell(f, "length"), &length);
        JS_NewArgumentsObject(&value, f, 1, args, true);
        Keep(value);
        EXPECT_EQ(JS_TestElements(value.obj)->m_slotCount, 3u);
    }
}

TEST_F(JSCall, NativesAndBoundMethods)
{
    ZyObjectBase* native = Keep(JS_NewBuiltinFunction(RecordNative, 2, false));
    ZyObjectBase* self = Keep(JS_NewPlainObject());
    ZyObjectBase* other = Keep(JS_NewPlainObject());
    RValue out = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(JS_CallFunction(self, other, &out, native, 0, nullptr), 0);
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(g_seen.other, reinterpret_cast<CInstance*>(other));
    // During the call the context top is the object the function runs on, and afterwards it is
    // empty again. The next line checks that the call took off what it had put on.
    EXPECT_EQ(g_seen.context, self);
    EXPECT_EQ(GC_ContextTop(), nullptr);

    // A bound method keeps its self whoever calls it; compiled entries too.
    ZyObjectBase* bound = Keep(JS_NewPlainObject());
    auto* method = static_cast<CScriptRef*>(Keep(JS_NewBuiltinFunction(RecordNative, 0, false)));
    method->m_boundSelf = Obj(bound);
    JS_CallFunction(self, other, &out, method, 0, nullptr);
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(bound));
    EXPECT_EQ(g_seen.context, bound);
    // Turns the same object from a native into a compiled function, keeping m_boundSelf, so the
    // next call shows that the binding does not depend on which kind of entry runs. Its declared
    // length is 0, so both arguments arrive as they are.
    method->m_builtin = nullptr;
    method->m_compiledFunction = RecordCompiled;
    RValue args[2] = {V_Real(1), V_Bool(true)};
    JS_CallFunction(self, other, &out, method, 2, args);
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(bound));
    EXPECT_EQ(g_seen.kinds, (std::vector<uint32_t>{VALUE_REAL, VALUE_BOOL}));

    // Not a function: 1 and the output untouched.
    RValue number = V_Real(3);
    out = V_Real(77);
    // Counting restarts here and is checked only after both calls below. A total of 1 means that
    // the refused value ran nothing and the native ran once.
    g_seen.calls = 0;
    EXPECT_EQ(JS_CallIfFunction(self, &out, &number, 0, nullptr), 1);
    EXPECT_EQ(out.real, 77.0);
    RValue function = Obj(native);
    EXPECT_EQ(JS_CallIfFunction(self, &out, &function, 0, nullptr), 0);
    EXPECT_EQ(g_seen.calls, 1);
    // JS_CallIfFunction takes a single object, and the callee sees it as other as well as self.
    EXPECT_EQ(g_seen.other, reinterpret_cast<CInstance*>(self));

    // The made function: "length", class, hooks and the construct callback when constructible.
    EXPECT_EQ(Cell(native, "length")->real, 2.0);
    EXPECT_EQ(Cell(native, "length")->flags, 0u);
    EXPECT_STREQ(native->m_className, "Function");
    EXPECT_EQ(static_cast<CScriptRef*>(native)->m_constructHandler, nullptr);
    auto* constructible = static_cast<CScriptRef*>(Keep(JS_NewBuiltinFunction(RecordNative, 0, true)));
    ASSERT_NE(constructible->m_constructHandler, nullptr);
    // Built-in constructors construct through "new"; the constructor bit is for scripts.
    EXPECT_FALSE(constructible->m_flags & OBJECT_FLAG_CONSTRUCTOR);
    // Called directly, without "new", the callback leaves an object of class "Object" in out, not
    // the number 1 that RecordNative returns.
    constructible->m_constructHandler(constructible, &out, nullptr, 0, nullptr);
    EXPECT_STREQ(out.obj->m_className, "Object");
}

// A pair keeps its getter in slot 0 and its setter in slot 1. With both halves absent a read gives
// undefined, replacing the 5 that was in out, and a write does nothing, so no call is recorded.
TEST_F(JSCall, AccessorHalves)
{
    ZyObjectBase* pair = Keep(JS_NewAccessorPair());
    RValue accessor = Obj(pair);
    ZyObjectBase* self = Keep(JS_NewPlainObject());
    RValue out = V_Real(5);
    JS_CallAccessorGetter(self, &out, &accessor);
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_UNDEFINED});
    RValue value = V_Real(1);
    JS_CallAccessorSetter(self, &value, &accessor);
    EXPECT_EQ(g_seen.calls, 0);
    // The getter's bound self is not applied: it runs on the holder.
    auto* getter = static_cast<CScriptRef*>(Keep(JS_NewBuiltinFunction(RecordNative, 0, false)));
    getter->m_boundSelf = Obj(Keep(JS_NewPlainObject()));
    pair->m_slots[0] = Obj(getter);
    // The kind is set after the assignment because the assignment replaces the whole slot, its
    // kind included. A half sits in its slot as VALUE_ACCESSOR, not as an ordinary object.
    pair->m_slots[0].kind = VALUE_ACCESSOR;
    JS_CallAccessorGetter(self, &out, &accessor);
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(out.real, 1.0);

    // Script halves get the arguments of the access only, whatever they declare.
    pair->m_slots[0] = Obj(ScriptFunction(2));
    pair->m_slots[0].kind = VALUE_ACCESSOR;
    pair->m_slots[1] = Obj(ScriptFunction(3));
    pair->m_slots[1].kind = VALUE_ACCESSOR;
    JS_CallAccessorGetter(self, &out, &accessor);
    EXPECT_EQ(g_seen.argc, 0);
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(g_seen.other, reinterpret_cast<CInstance*>(self));
    JS_CallAccessorSetter(self, &value, &accessor);
    EXPECT_EQ(g_seen.argc, 1);
    EXPECT_EQ(g_seen.kinds, (std::vector<uint32_t>{VALUE_REAL}));
}

// These two are not part of g_seen, so SetUp does not reset them. A test that needs the flag to
// start false clears it itself, as StructText does.
bool g_variableRead;
RValue g_variableStored;

// The flag becomes true only for array index 0, so checking it shows both that the getter ran and
// which index it was given. The value is 31 for every index.
bool ReadVariable(CInstance*, int arrayIndex, RValue* out)
{
    g_variableRead = arrayIndex == 0;
    *out = V_Real(31);
    return true;
}

// Stores the value for index 0 only. A call with another index would leave the previous value in
// place and so fail the comparison in the test.
bool StoreVariable(CInstance*, int arrayIndex, const RValue* value)
{
    if (arrayIndex == 0)
        g_variableStored = *value;
    return true;
}

TEST_F(JSCall, AccessorsOverNativesAndBuiltinVariables)
{
    ZyObjectBase* self = Keep(JS_NewPlainObject());
    RValue out = V_Kind(VALUE_UNSET);
    RValue value = V_Real(12);

    RValue variable = Obj(Keep(JS_NewNativeAccessor(ReadVariable, StoreVariable)));
    ZyObjectBase* half = variable.obj->m_slots[0].obj;
    EXPECT_EQ(RValue_Kind(&variable.obj->m_slots[0]), uint32_t{VALUE_ACCESSOR});
    // The halves are bare function objects without prototype or get hook. They still carry their
    // own "length": 0 for the getter, which takes nothing, and 1 for the setter, which takes the
    // value.
    EXPECT_EQ(half->m_prototype, nullptr);
    EXPECT_EQ(half->m_getHook, nullptr);
    EXPECT_EQ(Cell(half, "length")->real, 0.0);
    EXPECT_EQ(Cell(variable.obj->m_slots[1].obj, "length")->real, 1.0);
    JS_CallAccessorGetter(self, &out, &variable);
    EXPECT_TRUE(g_variableRead);
    EXPECT_EQ(out.real, 31.0);
    JS_CallAccessorSetter(self, &value, &variable);
    EXPECT_EQ(g_variableStored.real, 12.0);

    RValue readOnly = Obj(Keep(JS_NewNativeAccessor(ReadVariable, nullptr)));
    // Without a store function the setter slot stays unset, while the getter half is made as
    // usual.
    EXPECT_EQ(RValue_Kind(&readOnly.obj->m_slots[1]), uint32_t{VALUE_UNSET});

    RValue natives = Obj(Keep(JS_NewBuiltinAccessor(RecordNative, RecordNative)));
    JS_CallAccessorSetter(self, &value, &natives);
    EXPECT_EQ(g_seen.argc, 1);
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(static_cast<CScriptRef*>(natives.obj->m_slots[0].obj)->m_constructHandler, nullptr);
}

TEST_F(JSCall, TargetObjects)
{
    // Has to be set before the table below is built, because the table copies the pointer.
    g_GlobalObject = Keep(JS_NewPlainObject());
    CInstance* self = reinterpret_cast<CInstance*>(Keep(JS_NewPlainObject()));
    CInstance* other = reinterpret_cast<CInstance*>(Keep(JS_NewPlainObject()));
    const struct {
        double target;
        ZyObjectBase* expected;
    } cases[] = {
        {-1, reinterpret_cast<ZyObjectBase*>(self)},
        {-2, reinterpret_cast<ZyObjectBase*>(other)},
        {-5, g_GlobalObject},
        {-4, nullptr},
        {100999, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        RValue target = V_Real(c.target);
        RValue result = V_Kind(VALUE_UNDEFINED);
        F_JS_GetInstance(result, self, other, 1, &target);
        // The result is of object kind in every case, also for -4 and 100999, where the pointer is
        // null. A caller therefore has to check the pointer, as the kind alone does not tell
        // whether a target was found.
        EXPECT_EQ(RValue_Kind(&result), uint32_t{VALUE_OBJECT});
        EXPECT_EQ(result.obj, c.expected);
    }
}

TEST_F(JSCall, InstanceOf)
{
    ZyObjectBase* constructor = Keep(JS_NewBuiltinFunction(RecordNative, 0, true));
    ZyObjectBase* prototype = Keep(JS_NewPlainObject());
    RValue made = Obj(Keep(JS_NewPlainObject()));
    // The constructor comes first and the tested value second, the reverse of the order in which
    // instanceof is written.
    RValue args[2] = {Obj(constructor), made};
    RValue result = V_Kind(VALUE_UNDEFINED);
    // An id-0 prototype that is not an object.
    EXPECT_EQ(Raised([&] { F_JS_InstanceOf(result, nullptr, nullptr, 2, args); }),
              "Left-hand side of instanceof is not an object");
    RValue number = V_Real(0);
    constructor->AddValue("prototype", &number, 0); // an ordinary name, not the instance prototype
    EXPECT_EQ(Raised([&] { F_JS_InstanceOf(result, nullptr, nullptr, 2, args); }),
              "Left-hand side of instanceof is not an object");

    // Only this reserved cell counts as the instance prototype. The "prototype" cell added by name
    // above did not change the error, and from here on the same call gives an answer.
    PropertyMap_SetReservedObject(constructor, PROPERTY_CELL_INSTANCE_PROTOTYPE, prototype, 6);
    F_JS_InstanceOf(result, nullptr, nullptr, 2, args);
    EXPECT_EQ(RValue_Kind(&result), uint32_t{VALUE_BOOL});
    EXPECT_EQ(result.real, 0.0);
    // Puts an object between the value and the prototype, so the match is found only at the second
    // step of the chain: made, the middle object, prototype. Looking at the direct prototype alone
    // would still give false.
    made.obj->m_prototype = Keep(JS_NewPlainObject());
    made.obj->m_prototype->m_prototype = prototype;
    args[1] = made;
    F_JS_InstanceOf(result, nullptr, nullptr, 2, args);
    EXPECT_EQ(result.real, 1.0);
    // A number on the tested side is simply not an instance and gives false. An unset value there
    // raises, as the last case shows, and so does a first argument that is not a function.
    args[1] = V_Real(3);
    F_JS_InstanceOf(result, nullptr, nullptr, 2, args);
    EXPECT_EQ(result.real, 0.0);

    RValue notObject[2] = {V_Real(1), made};
    EXPECT_EQ(Raised([&] { F_JS_InstanceOf(result, nullptr, nullptr, 2, notObject); }),
              "Trying to look for instances of something which isn't an object");
    RValue notFunction[2] = {Obj(Keep(JS_NewPlainObject())), made};
    EXPECT_EQ(Raised([&] { F_JS_InstanceOf(result, nullptr, nullptr, 2, notFunction); }),
              "Trying to find instances of something which isn't a function (2)");
    RValue unsetLeft[2] = {Obj(constructor), V_Kind(VALUE_UNSET)};
    // Without error prototypes the error has no text of its own: its message is shown.
    EXPECT_EQ(Raised([&] { F_JS_InstanceOf(result, nullptr, nullptr, 2, unsetLeft); }),
              "Unable to find a handler for exception lhs of instanceof does not exist\n\n");
}

// Three refusals with a text each: a target that is unset, one that has a value but is no
// function, and a function made without a construct callback.
TEST_F(JSCall, ConstructionRefusals)
{
    RValue result = V_Kind(VALUE_UNDEFINED);
    RValue unset[1] = {V_Kind(VALUE_UNSET)};
    std::string raised = Raised([&] { F_JS_NewQSLObject(result, nullptr, nullptr, 1, unset); });
    EXPECT_NE(raised.find("Trying to find a constructor which does not exist"), std::string::npos) << raised;
    RValue notFunction[1] = {V_Real(5)};
    EXPECT_EQ(Raised([&] { F_JS_NewQSLObject(result, nullptr, nullptr, 1, notFunction); }),
              "Trying to construct something that isn't a function");
    RValue plain[1] = {Obj(Keep(JS_NewBuiltinFunction(RecordNative, 0, false)))};
    EXPECT_EQ(Raised([&] { F_JS_NewQSLObject(result, nullptr, nullptr, 1, plain); }),
              "target function for 'new' must be a constructor");
}

TEST_F(JSCall, ConstructionByScriptIdMakesTheGlobalOnce)
{
    g_GlobalObject = Keep(JS_NewPlainObject());
    ZyObjectBase* caller = Keep(JS_NewPlainObject());
    // The first argument names what to construct and is not passed on. The constructor receives
    // only the 4, hence argc 1 below.
    RValue args[2] = {V_Real(100000), V_Real(4)};
    RValue result = V_Kind(VALUE_UNDEFINED);
    F_JS_NewQSLObject(result, reinterpret_cast<CInstance*>(caller), nullptr, 2, args);
    ASSERT_EQ(RValue_Kind(&result), uint32_t{VALUE_OBJECT});
    ZyObjectBase* made = result.obj;
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(made));
    EXPECT_EQ(g_seen.other, reinterpret_cast<CInstance*>(caller));
    EXPECT_EQ(g_seen.argc, 1);
    EXPECT_STREQ(made->m_className, "qsl_Script_Ctor");
    RValue* stored = Cell(g_GlobalObject, "Ctor");
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(RValue_Kind(stored), uint32_t{VALUE_OBJECT});
    ZyObjectBase* method = stored->obj;
    EXPECT_EQ(stored->flags, 0u);

    RValue second = V_Kind(VALUE_UNDEFINED);
    // The second construction finds the function object stored under "Ctor" and reuses it, so the
    // global cell keeps the same pointer while the constructed object is a new one.
    F_JS_NewQSLObject(second, nullptr, nullptr, 1, args);
    EXPECT_EQ(Cell(g_GlobalObject, "Ctor")->obj, method);
    EXPECT_NE(second.obj, made);
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(second.obj));
}

TEST_F(JSCall, ConstructionBindsTheNewObjectForTheCallOnly)
{
    // Made as constructible so that it has a construct callback, then switched from the native to
    // a compiled entry that raises.
    auto* constructor = static_cast<CScriptRef*>(Keep(JS_NewBuiltinFunction(RecordNative, 0, true)));
    constructor->m_builtin = nullptr;
    constructor->m_compiledFunction = ThrowingCompiled;
    constructor->m_flags |= OBJECT_FLAG_CONSTRUCTOR; // as a constructor script's method has it
    ZyObjectBase* prototype = Keep(JS_NewPlainObject());
    PropertyMap_SetReservedObject(constructor, PROPERTY_CELL_INSTANCE_PROTOTYPE, prototype, 6);
    ZyObjectBase* boundBefore = Keep(JS_NewPlainObject());
    constructor->m_boundSelf = Obj(boundBefore);
    RValue args[1] = {Obj(constructor)};
    RValue result = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(Raised([&] { F_JS_NewQSLObject(result, nullptr, nullptr, 1, args); }), "constructor failed");
    // The new object is already in result although its constructor raised, so it must be stored
    // before the call. That lets the test compare it with the self the body saw.
    ASSERT_EQ(RValue_Kind(&result), uint32_t{VALUE_OBJECT});
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(result.obj));
    EXPECT_EQ(result.obj->m_prototype, prototype);
    EXPECT_EQ(constructor->m_boundSelf.obj, boundBefore); // restored after the throw

    // A method whose bound self is not of object kind stays unbound and still runs on the new object.
    constructor->m_compiledFunction = RecordCompiled;
    constructor->m_boundSelf = V_Kind(VALUE_UNDEFINED);
    F_JS_NewQSLObject(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(result.obj));
    EXPECT_EQ(RValue_Kind(&constructor->m_boundSelf), uint32_t{VALUE_UNDEFINED});
    EXPECT_EQ(constructor->m_boundSelf.obj, nullptr);

    // A method bound to a struct runs on the new object, and later calls still run on the struct.
    constructor->m_boundSelf = Obj(boundBefore);
    F_JS_NewQSLObject(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(result.obj));
    EXPECT_EQ(constructor->m_boundSelf.obj, boundBefore);
    RValue out = V_Kind(VALUE_UNDEFINED);
    JS_CallFunction(nullptr, nullptr, &out, constructor, 0, nullptr);
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(boundBefore));
}

TEST_F(JSCall, StaticsAreCopiedUntilTheMarker)
{
    ZyObjectBase* statics = Keep(JS_NewPlainObject());
    script.m_statics = statics;
    statics->AddReal("count", 1, 7);
    statics->AddReal("gone", 1, 7);
    RValue_Release(Cell(statics, "gone"));
    Cell(statics, "gone")->kind = VALUE_UNSET; // deleted from the statics
    RValue marker = V_Real(1);
    // Slot 99999 is the marker that statics have been copied. It is set on the source here to show
    // that it does not travel: the prototype has no such slot after the first copy, so a second
    // copy still takes effect.
    RValue_Assign(statics->GetOrAddSlot(99999), &marker);
    ZyObjectBase* prototype = Keep(JS_NewPlainObject());
    prototype->AddReal("gone", 5, 7);
    ZyObjectBase* self = Keep(JS_NewPlainObject());
    // The copy goes to the prototype of self, not to self, which is why every check below reads
    // the prototype.
    self->m_prototype = prototype;
    RValue id[1] = {V_Real(100000)};
    RValue result = V_Kind(VALUE_UNDEFINED);
    F_JS_CopyStatic(result, reinterpret_cast<CInstance*>(self), nullptr, 1, id);
    EXPECT_EQ(Cell(prototype, "count")->real, 1.0);
    EXPECT_EQ(Cell(prototype, "count")->flags, 7u);
    EXPECT_EQ(prototype->FindSlot(99999), nullptr);
    EXPECT_EQ(RValue_Kind(Cell(prototype, "gone")), uint32_t{VALUE_UNSET}); // the deletion is copied too
    Cell(statics, "count")->real = 2;
    RValue slotId[1] = {V_Real(0)}; // a slot number works as well as the script id
    F_JS_CopyStatic(result, reinterpret_cast<CInstance*>(self), nullptr, 1, slotId);
    EXPECT_EQ(Cell(prototype, "count")->real, 2.0);
    // With the marker on the prototype the next copy does nothing: the statics now hold 3, but
    // "count" stays at the 2 from the copy before.
    RValue_Assign(prototype->GetOrAddSlot(99999), &marker);
    Cell(statics, "count")->real = 3;
    F_JS_CopyStatic(result, reinterpret_cast<CInstance*>(self), nullptr, 1, id);
    EXPECT_EQ(Cell(prototype, "count")->real, 2.0);
}

TEST_F(JSCall, StructText)
{
    ZyObjectBase* object = Keep(JS_NewPlainObject());
    RValue text = V_Kind(VALUE_UNDEFINED);
    JS_StructToString(text, reinterpret_cast<CInstance*>(object), nullptr, 0, nullptr);
    EXPECT_EQ(V_Text(text), "{  }");
    object->AddReal("a", 1, 7);
    JS_StructToString(text, reinterpret_cast<CInstance*>(object), nullptr, 0, nullptr);
    EXPECT_EQ(V_Text(text), "{ a : 1 }");
    ZyObjectBase* looped = Keep(JS_NewPlainObject());
    looped->AddObject("me", looped, 7);
    JS_StructToString(text, reinterpret_cast<CInstance*>(looped), nullptr, 0, nullptr);
    EXPECT_EQ(V_Text(text), "{ me : \"Warning: recursive struct found\" }");
    // Structs whose text is this one: a cycle through two of them ends at the one on the way, and a
    // struct reached twice but not through itself is written both times.
    ZyObjectBase* structPrototype = Keep(JS_NewPlainObject());
    // Nested structs get their text through this inherited "toString". The objects made by
    // newStruct share the prototype, so writing one member re-enters JS_StructToString for the
    // next.
    structPrototype->AddObject("toString", Keep(JS_NewBuiltinFunction(JS_StructToString, 0, false)), 6);
    auto newStruct = [&] {
        ZyObjectBase* made = Keep(JS_NewPlainObject());
        made->m_prototype = structPrototype;
        return made;
    };
    ZyObjectBase* first = newStruct();
    ZyObjectBase* second = newStruct();
    first->AddObject("b", second, 7);
    second->AddObject("a", first, 7);
    JS_StructToString(text, reinterpret_cast<CInstance*>(first), nullptr, 0, nullptr);
    EXPECT_EQ(V_Text(text), "{ b : { a : \"Warning: recursive struct found\" } }");
    ZyObjectBase* shared = newStruct();
    shared->AddReal("n", 1, 7);
    ZyObjectBase* twice = newStruct();
    twice->AddObject("x", shared, 7);
    twice->AddObject("y", shared, 7);
    JS_StructToString(text, reinterpret_cast<CInstance*>(twice), nullptr, 0, nullptr);
    std::string written = V_Text(text);
    // Either member order is accepted, since the order in which the cells are walked is not part
    // of what is tested.
    EXPECT_TRUE(written == "{ x : { n : 1 }, y : { n : 1 } }" || written == "{ y : { n : 1 }, x : { n : 1 } }")
        << written;
    // An accessor member shows its getter's value, a builtin variable's too.
    ZyObjectBase* accessed = Keep(JS_NewPlainObject());
    accessed->AddObject("v", Keep(JS_NewNativeAccessor(ReadVariable, nullptr)), 7);
    g_variableRead = false;
    JS_StructToString(text, reinterpret_cast<CInstance*>(accessed), nullptr, 0, nullptr);
    EXPECT_EQ(V_Text(text), "{ v : 31 }");
    EXPECT_TRUE(g_variableRead);
    RValue_Release(&text);
}

TEST_F(JSCall, CallsOverTheFunctionsOwnFieldsReachScriptsAndAccessorHalves)
{
    // A script function made through the runtime carries the handler the call over fields takes.
    RValue value;
    RValue_InitScriptRef(&value);
    auto* f = static_cast<CScriptRef*>(Keep(value.obj));
    // Used instead of the fixture's ScriptFunction, which sets m_script itself. One argument
    // against a length of 2 is padded with one undefined value, as in JS_CallFunction.
    JS_SetScriptFunction(f, &script);
    f->AddInt("length", 2, 0);
    ZyObjectBase* self = Keep(JS_NewPlainObject());
    RValue args[1] = {V_Real(8)};
    RValue out = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(FunctionObject_Call(f, self, self, &out, 1, args, true), 0);
    EXPECT_EQ(g_seen.argc, 2);
    EXPECT_EQ(g_seen.kinds, (std::vector<uint32_t>{VALUE_REAL, VALUE_UNDEFINED}));
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(self));

    // Builtin-variable halves run their getter and setter when called.
    RValue variable = Obj(Keep(JS_NewNativeAccessor(ReadVariable, StoreVariable)));
    RValue read = V_Kind(VALUE_UNDEFINED);
    // The half is called directly as a function, without the pair and the accessor calls. The
    // getter's value comes back in the output, and the setter below takes its value from the first
    // argument.
    FunctionObject_Call(variable.obj->m_slots[0].obj, self, self, &read, 0, nullptr, false);
    EXPECT_EQ(read.real, 31.0);
    RValue stored[1] = {V_Real(5)};
    FunctionObject_Call(variable.obj->m_slots[1].obj, self, self, &read, 1, stored, false);
    EXPECT_EQ(g_variableStored.real, 5.0);
}

} // namespace

namespace {

TEST_F(JSCall, ScriptRefMakesAFunctionObjectThatConstructsThroughItsScript)
{
    ScriptObjectsOn();
    // The table has one script, so id 100005 finds none. The result must then stay as it was, here
    // 9, and no object is made.
    RValue untouched = V_Real(9);
    RValue noScript = V_Real(100005);
    F_JS_ScriptRef(untouched, nullptr, nullptr, 1, &noScript);
    EXPECT_EQ(untouched.real, 9.0);

    RValue id = V_Real(100000);
    RValue result = V_Kind(VALUE_UNDEFINED);
    F_JS_ScriptRef(result, nullptr, nullptr, 1, &id);
    ASSERT_EQ(RValue_Kind(&result), uint32_t{VALUE_OBJECT});
    auto* f = static_cast<CScriptRef*>(result.obj);
    GCContextScope keep(f);
    EXPECT_STREQ(f->m_className, "Function");
    EXPECT_EQ(f->m_script, &script);
    // The bit is absent here and F_JS_New still constructs from this object below, so that path
    // does not depend on it.
    EXPECT_EQ(f->m_flags & OBJECT_FLAG_CONSTRUCTOR, 0u);
    EXPECT_EQ(f->m_hasInstance, JS_OrdinaryHasInstance);
    EXPECT_EQ(Cell(f, "length")->real, 0.0); // the script has no code of its own
    ZyObjectBase* prototype = Object_ReservedObject(f, PROPERTY_CELL_INSTANCE_PROTOTYPE);
    ASSERT_NE(prototype, nullptr);
    EXPECT_STREQ(prototype->m_className, "FunctionPrototype");
    // The function and its prototype point at each other: the reserved cell leads to the
    // prototype, and its "constructor" cell leads back.
    EXPECT_EQ(Cell(prototype, "constructor")->obj, f);

    RValue args[2] = {result, V_Real(4)};
    RValue made = V_Kind(VALUE_UNDEFINED);
    ZyObjectBase* other = Keep(JS_NewPlainObject());
    // The other given here is the other the constructor sees. F_JS_NewQSLObject differs: there the
    // caller's self arrives as other.
    F_JS_New(made, nullptr, reinterpret_cast<CInstance*>(other), 2, args);
    Keep(made);
    ASSERT_EQ(RValue_Kind(&made), uint32_t{VALUE_OBJECT});
    EXPECT_EQ(made.obj->m_prototype, prototype);
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(made.obj));
    EXPECT_EQ(g_seen.other, reinterpret_cast<CInstance*>(other));
    EXPECT_EQ(g_seen.argc, 1);
}

} // namespace
