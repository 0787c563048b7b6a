// The prototype set-up: the shape of every built-in prototype and constructor, the global object
// and `qm`, and the lengths and attributes scripts see.
#include "object/object_setup.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/gc_generation.h"
#include "core/string_record.h"
#include "data/json_object.h"
#include "object/js_get_put.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_date.h"
#include "object/js_regexp.h"
#include "instance/instance.h"
#include "runner/runner_variables.h"
#include "script/builtin_variable.h"
#include "script/builtin_table.h"
#include "script/code_constant.h"
#include "js_fixture.h"
#include "data/data_setup.h"

namespace {

// Stands in for a builtin function. It releases the result before writing to it, because the
// caller's value may already hold a reference. The text "called" then lets a test see that the
// call went through the table row to this function.
void Called(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    RValue_SetString(&result, "called");
}

// Every test starts from a finished load: the base fixture comes up first, then Load builds the
// script objects on top of it. The static helpers keep no state of their own and read the global
// pointers at the moment they are called, so they also work after a test has released everything
// and loaded again.
class JSSetup : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        Load();
    }

    // What a load with the script-object option does: the global object, the root container, the set-up.
    static void Load()
    {
        GameData_ScriptObjects = true;
        ZyObjectBase* global = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
        g_GlobalObject = global;
        g_JSGlobalScope = global;
        g_GCGenerations[4].AddToSet(global);
        // The container is hung on the global object with AddObject as well as stored in its own
        // pointer, so it is reachable from the global object like any other member.
        g_GCRootContainer = new GCObjectContainer(0);
        global->AddObject("ObjectContainer", g_GCRootContainer, 6);
        // Functions and constants have to be registered before the two set-up calls at the end,
        // because `qm` is filled from these tables. An entry added afterwards would not be in it.
        Code_Function_Add("setup_any", Called, -1, false);
        Code_Function_Add("setup_two", Called, 2, false);
        Code_Constant_DefineReal("setup_constant", 5);
        // Registered under the name of an existing global property on purpose: one test expects
        // `qm` to leave this constant out while "setup_constant" is kept.
        Code_Constant_DefineReal("global", -5);
        JS_SetupPrototypes();
        JS_SetupJSON();
    }

    // Returns a copy of the pointers as they are now, `qm` and the Object constructor included. A
    // list taken before a release or a new load does not follow the change, so call it again
    // afterwards.
    static std::vector<ZyObjectBase*> Prototypes()
    {
        return {g_JSObjectPrototype,       g_JSFunctionPrototype,
                g_JSArrayPrototype,        g_JSStringPrototype,        g_JSBooleanPrototype,
                g_JSNumberPrototype,       g_JSDatePrototype,          g_JSRegExpPrototype,
                g_JSErrorPrototype,        g_JSEvalErrorPrototype,     g_JSRangeErrorPrototype,
                g_JSReferenceErrorPrototype, g_JSSyntaxErrorPrototype, g_JSTypeErrorPrototype,
                g_JSURIErrorPrototype,     g_JSQmObject,               g_JSObjectConstructor.obj};
    }

    // Undoes Load before the base fixture goes down. The constructor is a counted value and is
    // released rather than just nulled, and both tables are emptied so that the next test
    // registers its rows from the start.
    void TearDown() override
    {
        g_GCRootContainer = nullptr;
        g_JSQmObject = nullptr;
        g_JSDatePrototype = nullptr;
        g_JSRegExpPrototype = nullptr;
        RValue_Release(&g_JSObjectConstructor);
        Code_Function_Free();
        Code_Constant_Free();
        JSTest::TearDown();
    }

    // Gives null both for a missing property and for one that holds something other than an
    // object. Callers that dereference the result directly therefore depend on the set-up having
    // made that object.
    static ZyObjectBase* Global(const char* name)
    {
        RValue* cell = Cell(g_GlobalObject, name);
        return cell && RValue_Kind(cell) == VALUE_OBJECT ? cell->obj : nullptr;
    }

    // Folds the numeric kinds into one double so that tests need not care how a number is stored;
    // a bool is read from the same field as a real. Other kinds give -999, which no test expects,
    // so a missing "length" fails and cannot pass for the legitimate -1 or 0.
    static double Number(ZyObjectBase* object, const char* name)
    {
        RValue value = V_Kind(VALUE_UNSET);
        JS_Get(object, &value, name);
        switch (RValue_Kind(&value)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return value.real;
        case VALUE_INT32:
            return value.v32;
        case VALUE_INT64:
            return double(value.v64);
        default:
            return -999;
        }
    }

    // Compares numbers by bit pattern, since a NaN is unequal even to itself and could not be
    // checked with ==. A null cell gives 0, which matches none of the patterns the tests look for.
    static uint64_t Bits(const RValue* cell)
    {
        uint64_t bits = 0;
        if (cell)
            std::memcpy(&bits, &cell->real, sizeof bits);
        return bits;
    }

    // Calls the function without arguments and reduces the outcome to one text: the first line of
    // a raised error, the string returned, or the name of the result's kind. A function that
    // returns nothing thus reads as "undefined".
    static std::string Call(ZyObjectBase* self, ZyObjectBase* function)
    {
        RValue out = V_Kind(VALUE_UNSET);
        std::string raised = Raised([&] { JS_CallFunction(self, self, &out, function, 0, nullptr); });
        if (raised != "<none>")
            return raised.substr(0, raised.find('\n'));
        std::string text = RValue_Kind(&out) == VALUE_STRING ? V_Text(out) : RValue_KindName(&out);
        RValue_Release(&out);
        return text;
    }
};

TEST_F(JSSetup, PrototypeChainsAndClasses)
{
    EXPECT_EQ(g_JSObjectPrototype->m_prototype, nullptr);
    EXPECT_STREQ(g_JSObjectPrototype->m_className, "[[Object]]");
    EXPECT_EQ(g_JSFunctionPrototype->m_prototype, g_JSObjectPrototype);
    EXPECT_STREQ(g_JSFunctionPrototype->m_className, "[[Function]]");
    // The function prototype is itself callable, and calling it gives undefined rather than an
    // error.
    EXPECT_EQ(Call(g_GlobalObject, g_JSFunctionPrototype), "undefined");
    EXPECT_EQ(g_GlobalObject->m_prototype, nullptr);
    EXPECT_EQ(g_JSQmObject->m_prototype, nullptr);
    EXPECT_EQ(g_JSTypeErrorPrototype->m_prototype, g_JSErrorPrototype);
    EXPECT_EQ(g_JSErrorPrototype->m_prototype, g_JSObjectPrototype);
    for (ZyObjectBase* p : {g_JSArrayPrototype, g_JSStringPrototype, g_JSBooleanPrototype, g_JSNumberPrototype,
                            g_JSDatePrototype, g_JSRegExpPrototype})
        EXPECT_EQ(p->m_prototype, g_JSObjectPrototype) << p->m_className;
    EXPECT_EQ(Global("Math")->m_prototype, g_JSObjectPrototype);
    EXPECT_EQ(Global("JSON")->m_prototype, g_JSObjectPrototype);
    EXPECT_EQ(Global("Object")->m_prototype, g_JSFunctionPrototype);
    EXPECT_EQ(Global("global"), g_GlobalObject);
    EXPECT_EQ(Global("qm"), g_JSQmObject);
    EXPECT_EQ(Cell(g_GlobalObject, "qm")->flags, 1u);
    EXPECT_EQ(Cell(g_GlobalObject, "global")->flags, 1u);
    // The scope chain is separate from the prototype chain: `qm` sits behind the global scope
    // through m_scopeParent and ends that chain, while both objects have a null m_prototype.
    EXPECT_EQ(g_JSGlobalScope->m_scopeParent, g_JSQmObject);
    EXPECT_EQ(g_JSQmObject->m_scopeParent, nullptr);
    EXPECT_EQ(g_JSObjectConstructor.obj, Global("Object"));
    // Load does not run this step, so the test does it before looking for the object.
    JS_SetupResourceObject();
    ASSERT_NE(Global("resource"), nullptr);
    EXPECT_EQ(Cell(g_GlobalObject, "resource")->flags, 1u);
    EXPECT_EQ(Global("resource")->m_prototype, g_JSObjectPrototype);
}

// Ties each constructor to its prototype in both directions: the constructor's reserved cell must
// lead to the prototype, and the prototype's "constructor" property must lead back. Only Object,
// String, Date and RegExp have a length other than 0 here.
TEST_F(JSSetup, ConstructorLengthsAndConstructorAttributes)
{
    const struct {
        const char* name;
        double length;
        ZyObjectBase* prototype;
    } constructors[] = {
        {"Object", 1, g_JSObjectPrototype},      {"String", 1, g_JSStringPrototype},
        {"Date", 7, g_JSDatePrototype},          {"RegExp", 2, g_JSRegExpPrototype},
        {"Function", 0, g_JSFunctionPrototype},  {"Array", 0, g_JSArrayPrototype},
        {"Boolean", 0, g_JSBooleanPrototype},    {"Number", 0, g_JSNumberPrototype},
        {"Error", 0, g_JSErrorPrototype},        {"EvalError", 0, g_JSEvalErrorPrototype},
        {"RangeError", 0, g_JSRangeErrorPrototype}, {"ReferenceError", 0, g_JSReferenceErrorPrototype},
        {"SyntaxError", 0, g_JSSyntaxErrorPrototype}, {"TypeError", 0, g_JSTypeErrorPrototype},
        {"URIError", 0, g_JSURIErrorPrototype},
    };
    for (const auto& c : constructors) {
        ZyObjectBase* constructor = Global(c.name);
        ASSERT_NE(constructor, nullptr) << c.name;
        EXPECT_EQ(Cell(g_GlobalObject, c.name)->flags, 0u) << c.name;
        EXPECT_EQ(Number(constructor, "length"), c.length) << c.name;
        EXPECT_EQ(Object_ReservedObject(constructor, PROPERTY_CELL_INSTANCE_PROTOTYPE), c.prototype) << c.name;
        RValue* back = Cell(c.prototype, "constructor");
        ASSERT_NE(back, nullptr) << c.name;
        EXPECT_EQ(back->obj, constructor) << c.name;
        // strcmp gives 0 on a match, so flags of 6 are expected for Object alone and 0 for the
        // other fourteen.
        EXPECT_EQ(back->flags, std::strcmp(c.name, "Object") == 0 ? 6u : 0u) << c.name;
    }
    ZyObjectBase* math = Global("Math");
    // The length is 0 even for functions that take two arguments, such as atan2 and pow.
    for (const char* name : {"abs", "atan2", "max", "min", "pow", "random"})
        EXPECT_EQ(Number(Cell(math, name)->obj, "length"), 0) << name;
}

TEST_F(JSSetup, DeletingAndPrimitiveValues)
{
    RValue out = V_Kind(VALUE_UNSET);
    // The hook is called directly and reports through `out`: nonzero means the property was
    // deleted.
    g_JSArrayPrototype->m_deleteHook(g_JSArrayPrototype, &out, "toString", false);
    EXPECT_TRUE(out.real != 0);
    // Either outcome of a delete is accepted, a cell that is gone or one that remains but is
    // unset.
    EXPECT_EQ(Cell(g_JSArrayPrototype, "toString") && RValue_Kind(Cell(g_JSArrayPrototype, "toString")) != VALUE_UNSET,
              false);
    // Reset first, so that the answer of the previous delete cannot be mistaken for this one.
    out = V_Kind(VALUE_UNSET);
    // The same name on the boolean prototype refuses deletion: the answer is 0 and the cell stays.
    g_JSBooleanPrototype->m_deleteHook(g_JSBooleanPrototype, &out, "toString", false);
    EXPECT_TRUE(out.real == 0);
    EXPECT_NE(Cell(g_JSBooleanPrototype, "toString"), nullptr);

    RValue* primitive = Cell(g_JSStringPrototype, "[[PrimitiveValue]]");
    ASSERT_NE(primitive, nullptr);
    EXPECT_EQ(RValue_Kind(primitive), uint32_t(VALUE_STRING));
    EXPECT_EQ(V_Text(*primitive), "");
    EXPECT_EQ(Number(g_JSStringPrototype, "length"), 0);

    ZyObjectBase* number = Global("Number");
    // Bit pattern 1 is the smallest positive denormal double, about 4.9e-324, and 0x7FEF followed
    // by all ones is the largest finite one, about 1.8e308.
    EXPECT_EQ(Bits(Cell(number, "MIN_VALUE")), 0x1u);
    EXPECT_EQ(Bits(Cell(number, "MAX_VALUE")), 0x7FEFFFFFFFFFFFFFu);
    EXPECT_EQ(Bits(Cell(g_GlobalObject, "NaN")), 0x7FFFFFFFFFFFFFFFu);

    ZyObjectBase* date = nullptr;
    {
        RValue made = V_Kind(VALUE_UNDEFINED);
        RValue zero = V_Real(0);
        JS_Date_Construct(Global("Date"), &made, nullptr, 1, &zero);
        ASSERT_EQ(RValue_Kind(&made), uint32_t(VALUE_OBJECT));
        date = made.obj;
    }
    // Nothing else refers to the new date, so this scope holds it while the calls below run.
    GCContextScope keep(date);
    EXPECT_EQ(date->m_prototype, g_JSDatePrototype);
    // getTime is expected to raise, while toISOString works on the same object and turns time
    // value 0 into the start of 1970.
    EXPECT_EQ(Call(date, Cell(g_JSDatePrototype, "getTime")->obj),
              "Unable to find a handler for exception ReferenceError: unimplemented function");
    EXPECT_EQ(Call(date, Cell(g_JSDatePrototype, "toISOString")->obj), "1970-01-01T00:00:00.000Z");
    for (const char* name : {"decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent"})
        EXPECT_EQ(Call(g_GlobalObject, Global(name)),
                  "Unable to find a handler for exception ReferenceError: unimplemented function")
            << name;
}

TEST_F(JSSetup, QmHoldsBuiltinsConstantsAndGlobalVariableAccessors)
{
    ZyObjectBase* qm = g_JSQmObject;
    // The registered argument count becomes the script-visible length unchanged, so the -1 of
    // "setup_any" shows up as -1.
    for (const auto& [name, length] : {std::pair{"setup_any", -1.0}, std::pair{"setup_two", 2.0}}) {
        RValue* cell = Cell(qm, name);
        ASSERT_TRUE(cell && RValue_Kind(cell) == VALUE_OBJECT) << name;
        EXPECT_EQ(cell->flags, 1u);
        EXPECT_EQ(Number(cell->obj, "length"), length) << name;
        EXPECT_EQ(Call(qm, cell->obj), "called") << name;
    }
    RValue* constant = Cell(qm, "setup_constant");
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->real, 5);
    EXPECT_EQ(constant->flags, 1u);
    // "room" is a global variable and gets an accessor here; "x" belongs to instances and must not
    // appear.
    EXPECT_NE(Cell(qm, "room"), nullptr);
    EXPECT_EQ(Cell(qm, "x"), nullptr);
    EXPECT_EQ(Cell(qm, "global"), nullptr);
}

// Differs from Called only in its text, which shows which of two rows with the same name was kept.
void CalledLater(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    RValue_SetString(&result, "later");
}

// Rows, constants and variables that share names: `qm` is filled in table order, builtin rows first,
// then constants, then the global variables' accessors, so the last entry of a name is the one kept.
class JSSetupQmOrder : public JSSetup {
public:
    // Goes to JSTest::SetUp directly, because JSSetup::SetUp would run Load before the clashing
    // entries exist. Load comes last, once they are all in the tables.
    void SetUp() override
    {
        JSTest::SetUp();
        Code_Function_Add("order_twice", Called, 1, false);
        Code_Function_Add("order_twice", CalledLater, 3, false);
        Code_Function_Add("order_shadowed", Called, 0, false);
        Code_Constant_DefineReal("order_shadowed", 7);
        Code_Constant_DefineReal("room", 8);
        Code_Constant_DefineReal("x", 9);
        Load();
    }
};

TEST_F(JSSetupQmOrder, TheLastEntryOfANameWins)
{
    ZyObjectBase* qm = g_JSQmObject;
    RValue* twice = Cell(qm, "order_twice");
    ASSERT_TRUE(twice && RValue_Kind(twice) == VALUE_OBJECT);
    // The rows were added with counts 1 and then 3, so a length of 3 and the text "later" both
    // point to the second row.
    EXPECT_EQ(Number(twice->obj, "length"), 3);
    EXPECT_EQ(Call(qm, twice->obj), "later");
    RValue* shadowed = Cell(qm, "order_shadowed");
    ASSERT_TRUE(shadowed && RValue_Kind(shadowed) == VALUE_REAL);
    EXPECT_EQ(shadowed->real, 7);
    RValue* room = Cell(qm, "room");
    ASSERT_NE(room, nullptr);
    EXPECT_NE(RValue_Kind(room), VALUE_REAL); // the accessor came after the constant
    EXPECT_EQ(room->flags, 1u);
    RValue* x = Cell(qm, "x"); // no global variable: the constant stays
    ASSERT_TRUE(x && RValue_Kind(x) == VALUE_REAL);
    EXPECT_EQ(x->real, 9);
}

// With the option set a new instance reads its own variables through its own accessor properties.
TEST_F(JSSetup, InstancesHoldAccessorsForTheirOwnVariables)
{
    // The real getters, as the early start-up provides them.
    BuiltinVariable_ClearProvided();
    Runner_ProvideAllVariables();
    // Runs after the getters are provided, so that the variable table is built with them.
    Variable_BuiltIn_Init();
    auto* instance = new CInstance(12, 34, 100001, -1, false);
    for (const char* name : {"x", "y", "speed"}) {
        RValue* cell = Cell(instance, name);
        ASSERT_NE(cell, nullptr) << name;
        EXPECT_EQ(cell->flags, 1u) << name;
    }
    // Global variables do not become properties of an instance; their accessors are on `qm`.
    EXPECT_EQ(Cell(instance, "room"), nullptr);
    EXPECT_EQ(Cell(instance, "score"), nullptr);
    // Each pair reads the variable of the instance it is called for.
    for (const auto& [name, value] : {std::pair{"x", 12.0}, std::pair{"y", 34.0}}) {
        // Calling the getter with the instance as self must give the constructor's first two
        // arguments, 12 for x and 34 for y.
        RValue out = V_Kind(VALUE_UNSET);
        JS_CallAccessorGetter(instance, &out, Cell(instance, name));
        EXPECT_EQ(RValue_Kind(&out) == VALUE_REAL ? out.real : -999, value) << name;
    }
    delete instance;

    // The option is consulted when an instance is created, so an instance made after clearing it
    // has no accessor properties.
    GameData_ScriptObjects = false;
    instance = new CInstance(0, 0, 100002, -1, false);
    EXPECT_EQ(Cell(instance, "x"), nullptr);
    delete instance;
    // Takes the real getters out again and rebuilds the table, so that later tests do not inherit
    // them.
    BuiltinVariable_ClearProvided();
    Variable_BuiltIn_Init();
}

TEST_F(JSSetup, ASecondGameReachesNothingOfTheFirst)
{
    // Both releases come before the collection, so that no global pointer still leads to the first
    // game's objects when it runs.
    GC_ReleaseGlobals();
    JS_ReleaseGlobals();
    for (ZyObjectBase* p : Prototypes())
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(RValue_Kind(&g_JSObjectConstructor), uint32_t(VALUE_UNDEFINED));
    GC_CollectAll();

    // With the option clear nothing is rebuilt: number wrappers find no prototype of the first game.
    GameData_ScriptObjects = false;
    RValue wrapped = V_Kind(VALUE_UNDEFINED);
    RValue three = V_Real(3);
    // The conversion still succeeds without any prototypes, and the wrapper gets a null prototype
    // instead of a pointer left from the first game.
    ASSERT_EQ(F_JS_ToObject(&wrapped, &three), 0);
    EXPECT_EQ(wrapped.obj->m_prototype, nullptr);

    // With the option set everything is made again and holds together after a collection.
    Load();
    // Collecting straight after the load shows that the new objects are reachable; one that was
    // not would be at risk before the checks below.
    GC_CollectAll();
    std::vector<ZyObjectBase*> made = Prototypes();
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_NE(made[i], nullptr) << i;
    EXPECT_EQ(g_JSTypeErrorPrototype->m_prototype, g_JSErrorPrototype);
    EXPECT_EQ(g_JSErrorPrototype->m_prototype, g_JSObjectPrototype);
    EXPECT_EQ(g_JSFunctionPrototype->m_prototype, g_JSObjectPrototype);
    EXPECT_EQ(Cell(g_JSObjectPrototype, "constructor")->obj, Global("Object"));
    // 61 is the exact length of the expected text: 39 characters of prefix, 11 for "TypeError: "
    // and 11 for the message. Whatever follows is cut off.
    EXPECT_EQ(Raised([] { JS_ThrowTypeError("second game"); }).substr(0, 61),
              "Unable to find a handler for exception TypeError: second game");
}

} // namespace
