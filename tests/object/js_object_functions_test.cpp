// The Object constructor, the functions on it and the methods of Object.prototype.
#include "object/js_object_functions.h"

#include <string>
#include <vector>

#include "core/object_model.h"
#include "object/js_call.h"
#include "object/js_descriptor.h"
#include "object/js_get_put.h"
#include "js_fixture.h"

namespace {

using Native = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Releases the slot before overwriting it, because the caller may pass a result that still holds a
// string from an earlier call. ObjectPrototypeMethods installs this as a "toString" property and
// recognises the call by its text.
void GivesText(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    result = V_String("text of it");
}

// Two helpers drive nearly all the natives: Run turns an error into text, so that failures can be
// compared as strings, and Result builds on it for calls that must succeed. Property attributes
// appear as bits in a cell's flags: 1 is enumerable, 2 configurable and 4 writable, so 7 is an
// ordinary property and 6 one hidden from enumeration.
class JSObjectFunctions : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        ScriptObjectsOn();
    }

    // The natives take self as a CInstance pointer while the tests hold ZyObjectBase pointers. The
    // cast passes the same address on, and a null self stays null.
    static CInstance* Inst(ZyObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

    // Runs the native; "raised: <message>" for a runtime error or an uncaught throw, else "".
    template <typename... A>
    static std::string Run(Native f, RValue* result, ZyObjectBase* self, A... values)
    {
        // The trailing unset value keeps the array from having zero length when no arguments are
        // given. It is not counted: the native is told sizeof...(A), so a call without values
        // passes a count of 0 and an array of one.
        RValue args[] = {values..., V_Kind(VALUE_UNSET)};
        std::string raised = Raised([&] { f(*result, Inst(self), nullptr, int(sizeof...(A)), args); });
        if (raised == "<none>")
            return "";
        const std::string prefix = "Unable to find a handler for exception ";
        // Only an uncaught throw carries the prefix; a plain runtime error keeps its whole text.
        // The cut ends at the first newline, so the prefix followed by "TypeError: NoMessage" and
        // further lines becomes "raised: TypeError: NoMessage". Without a newline the length is
        // huge and substr simply stops at the end of the string.
        if (raised.rfind(prefix, 0) == 0)
            raised = raised.substr(prefix.size(), raised.find('\n') - prefix.size());
        return "raised: " + raised;
    }

    template <typename... A>
    static RValue Result(Native f, A... values)
    {
        // Starting from undefined gives the returned value a definite kind even when the native
        // raises. The EXPECT below does not stop the test, so callers then go on with this
        // undefined value.
        RValue result = V_Kind(VALUE_UNDEFINED);
        std::string raised = Run(f, &result, nullptr, values...);
        EXPECT_EQ(raised, "");
        return result;
    }

    // The names an Array holds, joined with commas.
    static std::string Names(const RValue& array)
    {
        // A value that is no object comes back as its kind name in angle brackets, so the
        // comparison in the test fails with a readable text and no object pointer is followed.
        if (RValue_Kind(&array) != VALUE_OBJECT)
            return "<" + std::string(RValue_KindName(&array)) + ">";
        ZyObjectBase* store = JS_Array_Elements(array.obj);
        std::string joined;
        // A null element store counts as an empty list and gives "".
        for (uint32_t i = 0; store && i < store->m_slotCount; i++) {
            // The natives must hand out name lists whose elements are ordinary properties:
            // writable, enumerable and configurable.
            EXPECT_EQ(store->m_slots[i].flags, 7u);
            joined += (i ? "," : "") + Text(store->m_slots[i]);
        }
        return joined;
    }

    // A descriptor object {value: x, writable, enumerable, configurable} as given.
    static ZyObjectBase* Descriptor(double x, bool writable, bool enumerable, bool configurable)
    {
        ZyObjectBase* d = Keep(JS_NewPlainObject());
        // The four fields are themselves enumerable, whatever attributes they describe. The bool
        // parameters end up as values here and become flags only when a native converts the
        // descriptor.
        d->AddReal("value", x, 7);
        d->AddBool("writable", writable, 7);
        d->AddBool("enumerable", enumerable, 7);
        d->AddBool("configurable", configurable, 7);
        return d;
    }

    // Insists on the bool kind, so a native that answers with the real 1 fails here. The
    // propertyIsEnumerable checks read the result directly for that reason, as that method answers
    // with a real.
    static bool Bool(const RValue& v)
    {
        EXPECT_EQ(RValue_Kind(&v), uint32_t{VALUE_BOOL});
        return v.real != 0.0;
    }
};

TEST_F(JSObjectFunctions, FunctionsNeedAnObject)
{
    for (Native f : {F_JS_Object_getPrototypeOf, F_JS_Object_getOwnPropertyDescriptor,
                     F_JS_Object_getOwnPropertyNames, F_JS_Object_defineProperty, F_JS_Object_defineProperties,
                     F_JS_Object_seal, F_JS_Object_freeze, F_JS_Object_preventExtensions, F_JS_Object_isSealed,
                     F_JS_Object_isFrozen, F_JS_Object_isExtensible, F_JS_Object_keys}) {
        // The 4 is a marker: if it is still there after the three refused calls, the native raised
        // its error without touching the result.
        RValue result = V_Real(4);
        EXPECT_EQ(Run(f, &result, nullptr), "raised: TypeError: NoMessage");
        EXPECT_EQ(Run(f, &result, nullptr, V_Real(1)), "raised: TypeError: NoMessage");
        EXPECT_EQ(Run(f, &result, nullptr, V_Kind(VALUE_NULL)), "raised: TypeError: NoMessage");
        EXPECT_EQ(result.real, 4.0);
    }
    // create stands apart from the loop because null is a valid prototype for it, as
    // CreateAndDefine shows. Only a number and a missing argument are refused.
    RValue result = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(Run(F_JS_Object_create, &result, nullptr, V_Real(1)), "raised: TypeError: NoMessage");
    EXPECT_EQ(Run(F_JS_Object_create, &result, nullptr), "raised: TypeError: NoMessage");
}

TEST_F(JSObjectFunctions, PrototypesDescriptorsAndNames)
{
    ZyObjectBase* parent = Keep(JS_NewPlainObject());
    ZyObjectBase* o = Keep(JS_NewPlainObject());
    o->m_prototype = parent;
    // The three own properties differ in what lists them: flags 7 is enumerable, flags 6 lacks
    // that bit, and the bracketed name has flags 7 but is still left out of both name lists below.
    o->AddReal("shown", 1, 7);
    o->AddReal("hidden", 2, 6);
    o->AddReal("[[Internal]]", 3, 7);
    parent->AddReal("inherited", 4, 7);

    RValue proto = Result(F_JS_Object_getPrototypeOf, Obj(o));
    EXPECT_EQ(proto.obj, parent);
    proto = Result(F_JS_Object_getPrototypeOf, Obj(g_JSObjectPrototype));
    // The end of the chain is reported as a value of object kind with a null pointer, not as null
    // or undefined. Code that receives it must test the pointer as well as the kind.
    EXPECT_EQ(RValue_Kind(&proto), uint32_t{VALUE_OBJECT});
    EXPECT_EQ(proto.obj, nullptr);

    RValue name = V_String("hidden");
    RValue d = Result(F_JS_Object_getOwnPropertyDescriptor, Obj(o), name);
    ASSERT_EQ(RValue_Kind(&d), uint32_t{VALUE_OBJECT});
    EXPECT_EQ(Cell(d.obj, "value")->real, 2.0);
    // The flags 6 given to "hidden" are split into separate fields: 6 is 4 + 2, so writable is 1
    // and enumerable is 0.
    EXPECT_EQ(Cell(d.obj, "enumerable")->real, 0.0);
    EXPECT_EQ(Cell(d.obj, "writable")->real, 1.0);
    RValue_Release(&name);
    // The name exists on the parent only. An own-property lookup must not climb the chain, so the
    // answer is undefined.
    name = V_String("inherited");
    d = Result(F_JS_Object_getOwnPropertyDescriptor, Obj(o), name);
    EXPECT_EQ(RValue_Kind(&d), uint32_t{VALUE_UNDEFINED});
    RValue_Release(&name);

    // keys and getOwnPropertyNames differ in just one respect here: the second also lists
    // "hidden". Neither includes "inherited".
    RValue keys = Result(F_JS_Object_keys, Obj(o));
    EXPECT_EQ(Names(keys), "shown");
    EXPECT_STREQ(keys.obj->m_className, "Array");
    RValue all = Result(F_JS_Object_getOwnPropertyNames, Obj(o));
    EXPECT_EQ(Names(all), "shown,hidden");
}

TEST_F(JSObjectFunctions, CreateAndDefine)
{
    RValue bare = Result(F_JS_Object_create, V_Kind(VALUE_NULL));
    ASSERT_EQ(RValue_Kind(&bare), uint32_t{VALUE_OBJECT});
    EXPECT_EQ(bare.obj->m_prototype, nullptr);
    EXPECT_STREQ(bare.obj->m_className, "Object");

    ZyObjectBase* p = Keep(JS_NewPlainObject());
    ZyObjectBase* props = Keep(JS_NewPlainObject());
    // The attribute bools map to flags: all true gives 7 on the created property, all false gives
    // 0.
    props->AddObject("a", Descriptor(1, true, true, true), 7);
    props->AddObject("b", Descriptor(2, false, false, false), 7);
    props->AddObject("skipped", Descriptor(3, true, true, true), 6); // not enumerable
    RValue made = Result(F_JS_Object_create, Obj(p), Obj(props));
    ASSERT_EQ(RValue_Kind(&made), uint32_t{VALUE_OBJECT});
    EXPECT_EQ(made.obj->m_prototype, p);
    ASSERT_NE(Cell(made.obj, "a"), nullptr);
    EXPECT_EQ(Cell(made.obj, "a")->real, 1.0);
    EXPECT_EQ(Cell(made.obj, "a")->flags, 7u);
    EXPECT_EQ(Cell(made.obj, "b")->flags, 0u);
    EXPECT_EQ(Cell(made.obj, "skipped"), nullptr);

    ZyObjectBase* o = Keep(JS_NewPlainObject());
    RValue name = V_String("x");
    RValue result = V_Kind(VALUE_UNDEFINED);
    // The descriptor has writable false, enumerable true and configurable false, so the new cell's
    // flags are 1. The call returns the target object itself.
    EXPECT_EQ(Run(F_JS_Object_defineProperty, &result, nullptr, Obj(o), name, Obj(Descriptor(5, false, true, false))), "");
    EXPECT_EQ(result.obj, o);
    EXPECT_EQ(Cell(o, "x")->real, 5.0);
    EXPECT_EQ(Cell(o, "x")->flags, 1u);
    // Redefining a non-configurable property another way is rejected.
    EXPECT_EQ(Run(F_JS_Object_defineProperty, &result, nullptr, Obj(o), name, Obj(Descriptor(6, true, true, true))),
              "raised: TypeError: NoMessage");
    // The refused redefinition must leave the old value in place, not just report the error.
    EXPECT_EQ(Cell(o, "x")->real, 5.0);
    EXPECT_EQ(Run(F_JS_Object_defineProperty, &result, nullptr, Obj(o), name, V_Real(1)),
              "raised: TypeError: NoMessage");
    RValue_Release(&name);
}

TEST_F(JSObjectFunctions, DefinePropertiesRefusesNonObjectsEachItsWay)
{
    ZyObjectBase* o = Keep(JS_NewPlainObject());
    RValue text = V_String("s");
    // Each case pairs a properties argument with the console text it prints and the error it ends
    // in. Numbers and strings print a notice and then give a TypeError, undefined gives the
    // TypeError silently, and a bool stops earlier with a runtime error from the object
    // conversion.
    struct Case {
        RValue properties;
        const char* console;
        const char* raised;
    } cases[] = {
        {V_Real(5), "should be converting this to a Boolean or Number but they don't exist yet\n",
         "raised: TypeError: NoMessage"},
        {V_Int64(5), "should be converting this to a Boolean or Number but they don't exist yet\n",
         "raised: TypeError: NoMessage"},
        {text, "should be converting this to a String but they don't exist yet\n", "raised: TypeError: NoMessage"},
        {V_Kind(VALUE_UNDEFINED), "", "raised: TypeError: NoMessage"},
        {V_Bool(true), "", "raised: unhandled type for F_JS_ToObject"},
    };
    for (const Case& c : cases) {
        RValue result = V_Kind(VALUE_UNDEFINED);
        testing::internal::CaptureStdout();
        std::string raised = Run(F_JS_Object_defineProperties, &result, nullptr, Obj(o), c.properties);
        // Capturing ends before the checks, so that a failure message from them reaches the real
        // console and is not swallowed into the captured text.
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(raised, c.raised) << Text(c.properties);
        EXPECT_EQ(console, c.console) << Text(c.properties);
        // No refused call may write its result, whichever error it ended in.
        EXPECT_EQ(RValue_Kind(&result), uint32_t{VALUE_UNDEFINED});
    }
    // With runtime errors caught, the bool goes on to the TypeError.
    {
        // Inside this scope a runtime error is recorded in g_ErrorFlag and execution continues, so
        // Run sees nothing raised and returns "".
        CatchingScope catching;
        RValue result = V_Kind(VALUE_UNDEFINED);
        // Cleared first, so that finding it set afterwards proves this very call threw. It is
        // cleared again at the end of the block to keep the pending exception from reaching the
        // calls that follow.
        JS_ExceptionActive = false;
        EXPECT_EQ(Run(F_JS_Object_defineProperties, &result, nullptr, Obj(o), V_Bool(true)), "");
        EXPECT_TRUE(g_ErrorFlag);
        EXPECT_TRUE(JS_ExceptionActive); // the TypeError was thrown after the runtime error
        JS_ExceptionActive = false;
    }
    // A bad descriptor in the list: nothing defined, a TypeError.
    ZyObjectBase* props = Keep(JS_NewPlainObject());
    props->AddObject("fine", Descriptor(1, true, true, true), 7);
    props->AddReal("bad", 2, 7);
    RValue result = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(Run(F_JS_Object_defineProperties, &result, nullptr, Obj(o), Obj(props)), "raised: TypeError: NoMessage");
    // "fine" is a valid descriptor by itself. It must not be left behind on the object when its
    // neighbour in the same list turns out to be a number.
    EXPECT_EQ(Cell(o, "fine"), nullptr);
    RValue_Release(&text);
}

TEST_F(JSObjectFunctions, SealFreezeAndExtensibility)
{
    ZyObjectBase* o = Keep(JS_NewPlainObject());
    o->AddReal("shown", 1, 7);
    o->AddReal("hidden", 2, 6);
    EXPECT_TRUE(Bool(Result(F_JS_Object_isExtensible, Obj(o))));
    EXPECT_FALSE(Bool(Result(F_JS_Object_isFrozen, Obj(o))));
    RValue frozen = Result(F_JS_Object_freeze, Obj(o));
    EXPECT_EQ(frozen.obj, o);
    // Freezing removes the writable and configurable bits and keeps the enumerable one: 7 without
    // 4 and 2 is 1, and for "hidden" 6 becomes 0.
    EXPECT_EQ(Cell(o, "shown")->flags, 1u);
    EXPECT_EQ(Cell(o, "hidden")->flags, 0u); // non-enumerable ones too
    EXPECT_FALSE(Bool(Result(F_JS_Object_isExtensible, Obj(o))));
    EXPECT_TRUE(Bool(Result(F_JS_Object_isFrozen, Obj(o))));
    EXPECT_TRUE(Bool(Result(F_JS_Object_isSealed, Obj(o))));

    ZyObjectBase* sealed = Keep(JS_NewPlainObject());
    sealed->AddReal("w", 1, 7);
    Result(F_JS_Object_seal, Obj(sealed));
    // Sealing removes the configurable bit alone, 7 without 2, so the property can still be
    // written.
    EXPECT_EQ(Cell(sealed, "w")->flags, 5u);
    EXPECT_TRUE(Bool(Result(F_JS_Object_isSealed, Obj(sealed))));
    EXPECT_FALSE(Bool(Result(F_JS_Object_isFrozen, Obj(sealed)))); // still writable

    // Only enumerable properties count: a lone non-enumerable configurable one does not stop it.
    ZyObjectBase* lone = Keep(JS_NewPlainObject());
    lone->AddReal("quiet", 1, 6);
    // Not frozen at first only because the object is still extensible. Once preventExtensions has
    // run, the same property no longer stands in the way.
    EXPECT_FALSE(Bool(Result(F_JS_Object_isFrozen, Obj(lone))));
    Result(F_JS_Object_preventExtensions, Obj(lone));
    EXPECT_TRUE(Bool(Result(F_JS_Object_isFrozen, Obj(lone))));
    EXPECT_TRUE(Bool(Result(F_JS_Object_isSealed, Obj(lone))));
    // preventExtensions changes the object and not its properties: "quiet" stays writable and
    // configurable although the object now reports itself frozen and sealed.
    EXPECT_EQ(Cell(lone, "quiet")->flags, 6u);
}

TEST_F(JSObjectFunctions, ObjectCalledAndConstructed)
{
    // Both prototypes must exist before the first conversion, since the wrapper objects made below
    // take them from these globals.
    g_JSBooleanPrototype = JS_NewPlainObject();
    g_JSNumberPrototype = JS_NewPlainObject();
    RValue b = Result(F_JS_Object, V_Bool(true));
    ASSERT_EQ(RValue_Kind(&b), uint32_t{VALUE_OBJECT});
    EXPECT_STREQ(b.obj->m_className, "Boolean");
    EXPECT_EQ(b.obj->m_prototype, g_JSBooleanPrototype);
    RValue n = Result(F_JS_Object, V_Int32(3));
    EXPECT_STREQ(n.obj->m_className, "Number");
    RValue plain = Result(F_JS_Object);
    EXPECT_STREQ(plain.obj->m_className, "Object");
    EXPECT_EQ(plain.obj->m_prototype, g_JSObjectPrototype);
    ZyObjectBase* o = Keep(JS_NewPlainObject());
    // An object argument is passed through: the result is the same pointer, not a copy or a
    // wrapper.
    EXPECT_EQ(Result(F_JS_Object, Obj(o)).obj, o);

    // The plain call and the constructor part ways on a 64-bit integer. F_JS_Object raises a
    // runtime error and leaves the 9 alone, while JS_Object_Construct below wraps the same value
    // in a Number.
    RValue untouched = V_Real(9);
    EXPECT_EQ(Run(F_JS_Object, &untouched, nullptr, V_Int64(5)), "raised: Calling ToObject on an unhandled type 10");
    EXPECT_EQ(untouched.real, 9.0);

    RValue arg = V_Int64(5);
    RValue out = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(JS_Object_Construct(nullptr, &out, nullptr, 1, &arg), 0);
    ASSERT_EQ(RValue_Kind(&out), uint32_t{VALUE_OBJECT});
    EXPECT_STREQ(out.obj->m_className, "Number");
    // The wrapped value lives in a cell with a bracketed name, the kind of name that the name
    // lists leave out.
    EXPECT_EQ(Cell(out.obj, "[[PrimitiveValue]]")->real, 5.0);
    // Null is no error for the constructor; it gives a fresh plain object, as F_JS_Object does
    // without arguments.
    RValue none = V_Kind(VALUE_NULL);
    EXPECT_EQ(JS_Object_Construct(nullptr, &out, nullptr, 1, &none), 0);
    EXPECT_STREQ(out.obj->m_className, "Object");
    RValue same = Obj(o);
    EXPECT_EQ(JS_Object_Construct(nullptr, &out, nullptr, 1, &same), 0);
    EXPECT_EQ(out.obj, o);
}

TEST_F(JSObjectFunctions, ObjectPrototypeMethods)
{
    RValue result = V_Kind(VALUE_UNDEFINED);
    RValue array = V_Kind(VALUE_UNDEFINED);
    JS_Array_New(&array, 0);
    EXPECT_EQ(Run(F_JS_ObjectPrototype_toString, &result, array.obj), "");
    // The text is built around the object's class name, so it tells arrays and functions apart
    // from plain objects.
    EXPECT_EQ(Text(result), "[object Array]");
    ZyObjectBase* function = Keep(JS_NewBuiltinFunction(GivesText, 0, false));
    EXPECT_EQ(Run(F_JS_ObjectPrototype_toString, &result, function), "");
    EXPECT_EQ(Text(result), "[object Function]");

    // toLocaleString calls the chain's toString with the object as self.
    ZyObjectBase* parent = Keep(JS_NewPlainObject());
    parent->AddObject("toString", function, 6);
    ZyObjectBase* child = Keep(JS_NewPlainObject());
    child->m_prototype = parent;
    // The child has no toString of its own. The lookup climbs to the parent, finds the function
    // made from GivesText and calls it, which yields "text of it".
    EXPECT_EQ(Run(F_JS_ObjectPrototype_toLocaleString, &result, child), "");
    EXPECT_EQ(Text(result), "text of it");
    ZyObjectBase* bare = Keep(JS_NewPlainObject());
    // Without a prototype there is no toString to find. Adding a number under that name next gives
    // the same TypeError, so a missing method and one that can't be called are treated alike.
    bare->m_prototype = nullptr;
    EXPECT_EQ(Run(F_JS_ObjectPrototype_toLocaleString, &result, bare), "raised: TypeError: NoMessage");
    bare->AddReal("toString", 1, 6);
    EXPECT_EQ(Run(F_JS_ObjectPrototype_toLocaleString, &result, bare), "raised: TypeError: NoMessage");
    ZyObjectBase* pointer = Keep(JS_NewPlainObject());
    // A pointer is a kind that the callable test does not handle at all, so the outcome is its
    // runtime error and not the TypeError.
    RValue p = V_Ptr(nullptr);
    pointer->AddValue("toString", &p, 6);
    EXPECT_EQ(Run(F_JS_ObjectPrototype_toLocaleString, &result, pointer),
              "raised: unhandled type for JS_IsCallable 3");

    EXPECT_EQ(Run(F_JS_ObjectPrototype_valueOf, &result, child), "");
    EXPECT_EQ(result.obj, child);

    ZyObjectBase* o = Keep(JS_NewPlainObject());
    // An own property holding undefined separates the two queries: hasOwnProperty finds it, but
    // propertyIsEnumerable answers 0 for it even though its flags are 7.
    RValue undefined = V_Kind(VALUE_UNDEFINED);
    o->AddValue("u", &undefined, 7);
    o->AddReal("hidden", 1, 6);
    RValue u = V_String("u"), hidden = V_String("hidden"), missing = V_String("missing");
    EXPECT_EQ(Run(F_JS_ObjectPrototype_hasOwnProperty, &result, o, u), "");
    EXPECT_TRUE(Bool(result));
    EXPECT_EQ(Run(F_JS_ObjectPrototype_hasOwnProperty, &result, o, missing), "");
    EXPECT_FALSE(Bool(result));
    for (auto [name, expected] : {std::pair{u, 0.0}, std::pair{hidden, 0.0}, std::pair{missing, 0.0}}) {
        EXPECT_EQ(Run(F_JS_ObjectPrototype_propertyIsEnumerable, &result, o, name), "");
        EXPECT_EQ(RValue_Kind(&result), uint32_t{VALUE_REAL});
        EXPECT_EQ(result.real, expected) << Text(name);
    }
    o->AddReal("shown", 1, 7);
    RValue shown = V_String("shown");
    EXPECT_EQ(Run(F_JS_ObjectPrototype_propertyIsEnumerable, &result, o, shown), "");
    EXPECT_EQ(result.real, 1.0);

    EXPECT_EQ(Run(F_JS_ObjectPrototype_isPrototypeOf, &result, parent, Obj(child)), "");
    EXPECT_TRUE(Bool(result));
    // The search starts at the argument's prototype and not at the argument itself, so an object
    // is not its own prototype.
    EXPECT_EQ(Run(F_JS_ObjectPrototype_isPrototypeOf, &result, parent, Obj(parent)), "");
    EXPECT_FALSE(Bool(result));
    // A number has no chain to search; the answer is false and no error is raised.
    EXPECT_EQ(Run(F_JS_ObjectPrototype_isPrototypeOf, &result, parent, V_Real(1)), "");
    EXPECT_FALSE(Bool(result));
    // The name strings are released only here because the calls above keep reusing them.
    for (RValue* v : {&u, &hidden, &missing, &shown})
        RValue_Release(v);
}

} // namespace
