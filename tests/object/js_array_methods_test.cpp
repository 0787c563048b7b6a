// Array.prototype: text and concat, the name-path edits, sort and search, and the iteration methods.
#include "object/js_array_methods.h"

#include <pthread.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "core/object_model.h"
#include "object/js_call.h"
#include "object/js_object.h"
#include "object/js_get_put.h"
#include "js_fixture.h"

namespace {

using Native = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// What the test callbacks saw and do.
std::vector<std::string> g_calls;
// What Callback does when a method under test calls it. Tests store lambdas here that often
// capture their locals by reference, so it must be replaced or cleared before those locals are
// gone. Calling it while empty throws std::bad_function_call.
std::function<void(RValue&, CInstance*, int, RValue*)> g_behaviour;

// A native function is a plain pointer and cannot carry state, so this one forwards to
// g_behaviour. The second instance is left out, as the behaviours do not need it.
void Callback(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    g_behaviour(result, self, argc, args);
}

// Gives each test a fresh Array prototype and turns results into text, so that whole cases fit
// into tables. Array builds the input, Call runs a method and describes its outcome, and Show
// writes a value in a form that keeps similar kinds apart.
class JSArrayMethods : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        ScriptObjectsOn();
        // The prototype is set before an Array is made, since Arrays look up missing elements
        // through it. It is rooted before the methods are installed, so a collection during that
        // work cannot take it.
        g_JSArrayPrototype = JS_NewPlainObject();
        GC_AddRoot(g_JSArrayPrototype);
        JS_Array_InstallMethods(g_JSArrayPrototype);
        g_calls.clear();
        g_behaviour = nullptr;
    }
    void TearDown() override
    {
        // The last test's lambda may refer to locals that no longer exist, so it is dropped before
        // the base class tears the rest down.
        g_behaviour = nullptr;
        JSTest::TearDown();
    }

    static CInstance* Inst(ZyObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

    // An Array of the values; an unset value leaves a hole. The values are released.
    static ZyObjectBase* Array(std::vector<RValue> values)
    {
        RValue array = V_Kind(VALUE_UNDEFINED);
        JS_Array_New(&array, 0);
        Keep(array.obj);
        ZyObjectBase* store = JS_Array_Elements(array.obj);
        // An unset value still takes its index, so a hole at the end counts towards the length.
        // Because each value is released after it is stored, a caller that needs a string
        // afterwards must take its own copy first.
        for (size_t i = 0; i < values.size(); i++) {
            JS_Array_SetElement(store, uint32_t(i), &values[i]);
            RValue_Release(&values[i]);
        }
        return array.obj;
    }

    static ZyObjectBase* Function(Native native) { return Keep(JS_NewBuiltinFunction(native, 0, false)); }

    static std::string Number(double x)
    {
        char text[64];
        // 17 significant digits tell any two doubles apart, while %g still prints whole values
        // such as 3 without a fraction.
        std::snprintf(text, sizeof text, "%.17g", x);
        return text;
    }

    // A value as the tests compare it: numbers, texts, hole, undefined, null, bool, [elements].
    static std::string Show(const RValue& v)
    {
        // The marks matter for the comparisons: real 3 is shown as 3, int32 3 as i3 and the text
        // as '3', and a hole is never shown as undefined.
        switch (RValue_Kind(&v)) {
        case VALUE_REAL: return Number(v.real);
        case VALUE_INT32: return "i" + std::to_string(v.v32);
        case VALUE_STRING: return "'" + V_Text(v) + "'";
        case VALUE_UNSET: return "hole";
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_NULL: return "null";
        case VALUE_BOOL: return v.real != 0 ? "true" : "false";
        case VALUE_OBJECT: {
            ZyObjectBase* store = v.obj ? JS_Array_Elements(v.obj) : nullptr;
            if (!store)
                return "<object>";
            // Elements are shown by recursion with no check for cycles. An Array that contains
            // itself must not be passed here.
            std::string text = "[";
            for (uint32_t i = 0; i < store->m_slotCount; i++)
                text += (i ? "," : "") + Show(store->m_slots[i]);
            return text + "]";
        }
        default: return "<" + std::string(RValue_KindName(&v)) + ">";
        }
    }

    static std::string Clean(std::string raised)
    {
        const std::string prefix = "Unable to find a handler for exception ";
        // Keeps what stands between the prefix and the first line end, so the prefix followed by
        // "TypeError: NoMessage" becomes "raised TypeError: NoMessage". Without a line end the
        // length is huge and substr takes the rest of the text.
        if (raised.rfind(prefix, 0) == 0)
            raised = raised.substr(prefix.size(), raised.find('\n') - prefix.size());
        return "raised " + raised;
    }

    // The native's result shown, "raised <text>" for an uncaught throw, "thrown" when an exception
    // found the test's stand-in handler. The arguments are released.
    static std::string Call(Native f, ZyObjectBase* self, std::vector<RValue> args)
    {
        // The result starts unset so that a method which never writes it shows as "<not set>" and
        // is not mistaken for one that answered undefined.
        RValue result = V_Kind(VALUE_UNSET);
        // An unset value is placed behind the arguments and left out of the count passed on. The
        // argument pointer is therefore valid even for an empty list.
        args.push_back(V_Kind(VALUE_UNSET));
        std::string raised = Raised([&] { f(result, Inst(self), nullptr, int(args.size()) - 1, args.data()); });
        for (RValue& a : args)
            RValue_Release(&a);
        if (raised != "<none>")
            return Clean(raised);
        // The flag stays set until somebody clears it. Clearing it here keeps one throw from being
        // reported again by the next call.
        if (JS_HandlerFound) {
            JS_HandlerFound = false;
            RValue_Release(&result);
            return "thrown";
        }
        std::string text = RValue_Kind(&result) == VALUE_UNSET ? "<not set>" : Show(result);
        RValue_Release(&result);
        return text;
    }

    static RValue Obj(ZyObjectBase* o) { return JSTest::Obj(o); }
};

// ---- Text and concat.

TEST_F(JSArrayMethods, JoinDropsTheSeparatorAfterAMissingElement)
{
    const RValue hole = V_Kind(VALUE_UNSET);
    // A missing element contributes neither text nor the separator after it: 1, hole, 3 gives
    // "1,3". Undefined and null are empty texts that keep their separator, giving "1,,3". With a
    // trailing hole, the comma in "1," was already written after the 1.
    const struct {
        const char* what;
        std::vector<RValue> elements;
        std::vector<RValue> args;
        std::string expected;
    } cases[] = {
        {"hole", {V_Real(1), hole, V_Real(3)}, {}, "'1,3'"},
        {"undefined", {V_Real(1), V_Kind(VALUE_UNDEFINED), V_Real(3)}, {}, "'1,,3'"},
        {"null", {V_Real(1), V_Kind(VALUE_NULL), V_Real(3)}, {}, "'1,,3'"},
        {"separator", {V_Real(1), V_String("b"), V_Real(3)}, {V_String("-")}, "'1-b-3'"},
        {"number separator", {V_Real(1), V_Real(2)}, {V_Real(0)}, "'102'"},
        {"empty", {}, {}, "''"},
        {"leading hole", {hole, V_Real(1)}, {}, "'1'"},
        {"trailing hole", {V_Real(1), hole}, {}, "'1,'"},
    };
    for (const auto& c : cases) {
        ZyObjectBase* array = Array(c.elements);
        GCContextScope keep(array);
        EXPECT_EQ(Call(F_JS_Array_join, array, c.args), c.expected) << c.what;
        // toString joins with the default separator, so only rows without arguments have the same
        // expected text.
        if (c.args.empty()) {
            EXPECT_EQ(Call(F_JS_Array_toString, array, {}), c.expected) << c.what;
        }
    }
}

// Elements present in the store are read from it; a hole is looked up by name along the prototypes.
TEST_F(JSArrayMethods, JoinReadsHolesThroughThePrototypes)
{
    ZyObjectBase* array = Array({V_Real(1), V_Kind(VALUE_UNSET), V_Real(3)});
    GCContextScope keep(array);
    // Index 1 is a hole in the Array itself, so the lookup goes on to the prototype and finds "P"
    // there. Index 0 and 2 are present and are not affected.
    g_JSArrayPrototype->AddString("1", "P", 7);
    EXPECT_EQ(Call(F_JS_Array_join, array, {}), "'1,P,3'");

    ZyObjectBase* wide = Array({});
    GCContextScope keepWide(wide);
    for (uint32_t i = 0; i < 6000; i++) {
        RValue v = V_Real(i);
        JS_Array_SetElement(JS_Array_Elements(wide), i, &v);
    }
    // The numbers 0 to 5999 take 10 + 180 + 2,700 + 20,000 digits. The 2 is for the quotes that
    // Show puts around a text, which makes 22,892.
    EXPECT_EQ(Call(F_JS_Array_join, wide, {V_String("")}).size(), size_t(2 + 10 + 90 * 2 + 900 * 3 + 5000 * 4));
    EXPECT_LT(Code_Variable_FindSlot(nullptr, "5999"), 0); // no name made per element
}

TEST_F(JSArrayMethods, JoinOfAnArrayOnItsOwnPathOrTooDeepIsEmpty)
{
    ZyObjectBase* array = Array({V_Real(1)});
    GCContextScope keep(array);
    RValue self = Obj(array);
    // The Array is now its own second element. When join meets it again it uses an empty text, so
    // "1" and the comma remain and the recursion ends.
    JS_Array_SetElement(JS_Array_Elements(array), 1, &self);
    EXPECT_EQ(Call(F_JS_Array_join, array, {}), "'1,'");

    // Nested one inside the next, the innermost holding 7.
    auto nested = [&](int depth) {
        // Wraps an Array in another, depth - 1 times. Each inner one is held while the next is
        // allocated; after that the outer one refers to it.
        ZyObjectBase* inner = Array({V_Real(7)});
        for (int i = 1; i < depth; i++) {
            GCContextScope hold(inner);
            inner = Array({Obj(inner)});
        }
        return inner;
    };
    ZyObjectBase* shallow = nested(200);
    GCContextScope keepShallow(shallow);
    EXPECT_EQ(Call(F_JS_Array_join, shallow, {}), "'7'");
    // 200 levels still reach the 7 and 300 do not, so the limit lies somewhere between. Going past
    // it gives an empty text and no error.
    ZyObjectBase* deep = nested(300);
    GCContextScope keepDeep(deep);
    EXPECT_EQ(Call(F_JS_Array_join, deep, {}), "''");
}

TEST_F(JSArrayMethods, ToStringWithoutACallableJoinGivesTheObjectText)
{
    ZyObjectBase* array = Array({V_Real(1)});
    GCContextScope keep(array);
    // A number stored on the Array itself hides the prototype's join. With nothing to call,
    // toString falls back to the object text.
    array->AddReal("join", 5, 7);
    EXPECT_EQ(Call(F_JS_Array_toString, array, {}), "'[object Array]'");
    ZyObjectBase* plain = JS_NewPlainObject();
    GCContextScope keepPlain(plain);
    EXPECT_EQ(Call(F_JS_Array_toString, plain, {}), "'[object Object]'");
    EXPECT_EQ(Call(F_JS_Array_toString, nullptr, {}), "raised TypeError: NoMessage");
}

TEST_F(JSArrayMethods, ToLocaleStringCallsEachElementsMethodAndStopsAtAThrow)
{
    g_behaviour = [](RValue& result, CInstance* self, int, RValue*) {
        RValue* tag = reinterpret_cast<ZyObjectBase*>(self)->FindValue("tag");
        g_calls.push_back(V_Text(*tag));
        if (V_Text(*tag) == "throws")
            JS_HandlerFound = true; // stands for a throw caught outside
        else
            RValue_SetString(&result, V_Text(*tag).c_str());
    };
    // Builds an object with a tag and its own toLocaleString. Callback receives the element as
    // self, so the tag tells which one was called.
    auto element = [&](const char* tag) {
        ZyObjectBase* o = Keep(JS_NewPlainObject());
        o->AddString("tag", tag, 7);
        o->AddObject("toLocaleString", Function(Callback), 6);
        return Obj(o);
    };
    ZyObjectBase* array = Array({element("a"), V_Kind(VALUE_NULL), element("b")});
    GCContextScope keep(array);
    EXPECT_EQ(Call(F_JS_Array_toLocaleString, array, {}), "'a,,b'");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b"}));

    g_calls.clear();
    // The throwing element stands in the middle so that "b" shows whether the method went on after
    // the throw.
    ZyObjectBase* throwing = Array({element("a"), element("throws"), element("b")});
    GCContextScope keepThrowing(throwing);
    EXPECT_EQ(Call(F_JS_Array_toLocaleString, throwing, {}), "thrown");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "throws"}));
}

TEST_F(JSArrayMethods, ConcatTurnsNonArraysIntoTextAndClosesHoles)
{
    ZyObjectBase* one = Array({V_Real(1)});
    GCContextScope keep(one);
    // The argument 2 arrives as the text '2', while the 1 from the Array itself stays a number.
    EXPECT_EQ(Call(F_JS_Array_concat, one, {V_Real(2)}), "[1,'2']");
    ZyObjectBase* holes = Array({V_Real(1), V_Kind(VALUE_UNSET), V_Real(3)});
    GCContextScope keepHoles(holes);
    ZyObjectBase* other = Array({V_Kind(VALUE_UNSET), V_String("x")});
    GCContextScope keepOther(other);
    // Holes are skipped on both sides and later elements move down, so six positions become four
    // elements. An undefined argument is not a hole: it is added as the text 'undefined'.
    EXPECT_EQ(Call(F_JS_Array_concat, holes, {Obj(other), V_Kind(VALUE_UNDEFINED)}), "[1,3,'x','undefined']");
    ZyObjectBase* plain = JS_NewPlainObject();
    GCContextScope keepPlain(plain);
    plain->AddObject("toString", Function(Callback), 6);
    g_behaviour = [](RValue&, CInstance*, int, RValue*) { JS_HandlerFound = true; };
    EXPECT_EQ(Call(F_JS_Array_concat, one, {Obj(plain)}), "thrown");
}


// ---- Name-path edits.

TEST_F(JSArrayMethods, NamePathMethodsEditAndAnswer)
{
    const RValue hole = V_Kind(VALUE_UNSET);
    // A lambda and not a shared list, because Array releases the strings it is given. Each row
    // needs its own.
    auto abcd = [] { return std::vector<RValue>{V_String("a"), V_String("b"), V_String("c"), V_String("d")}; };
    // Each row gives the method's answer and the Array afterwards. A negative start counts from
    // the end: splice(-1, 5) on four elements starts at 3, and the count of 5 shrinks to the one
    // left. In the reverse with holes, the pairs are 0 with 4 and 1 with 3, and the element moved
    // away leaves undefined.
    const struct {
        const char* what;
        Native method;
        std::vector<RValue> elements;
        std::vector<RValue> args;
        std::string result;
        std::string after;
    } cases[] = {
        {"pop", F_JS_Array_pop, {V_Real(1), V_Real(2)}, {}, "2", "[1]"},
        {"pop of a hole", F_JS_Array_pop, {V_Real(1), hole}, {}, "undefined", "[1]"},
        {"pop of []", F_JS_Array_pop, {}, {}, "undefined", "[]"},
        // The missing element 1 deletes its target, which on an Array turns it into undefined.
        {"shift", F_JS_Array_shift, {V_Real(1), hole, V_Real(3)}, {}, "1", "[undefined,3]"},
        {"shift of []", F_JS_Array_shift, {}, {}, "undefined", "[]"},
        {"push of one (store)", F_JS_Array_push, {V_Real(1)}, {V_String("x")}, "2", "[1,'x']"},
        {"push of two (names)", F_JS_Array_push, {V_Real(1)}, {V_Real(2), V_Real(3)}, "3", "[1,2,3]"},
        {"push of none", F_JS_Array_push, {V_Real(1)}, {}, "1", "[1]"},
        {"reverse", F_JS_Array_reverse, {V_Real(1), V_Real(2), V_Real(3)}, {}, "[3,2,1]", "[3,2,1]"},
        // Lower only: deleted (an Array element becomes undefined) and moved up; upper only: moved down.
        {"reverse with holes", F_JS_Array_reverse, {V_Real(1), hole, V_Real(3), V_Real(4), hole}, {},
         "[undefined,4,3,undefined,1]", "[undefined,4,3,undefined,1]"},
        {"reverse of two holes", F_JS_Array_reverse, {hole, hole}, {}, "[hole,hole]", "[hole,hole]"},
        {"slice(-2)", F_JS_Array_slice, abcd(), {V_Real(-2)}, "['c','d']", "['a','b','c','d']"},
        {"slice(1, -1)", F_JS_Array_slice, abcd(), {V_Real(1), V_Real(-1)}, "['b','c']", "['a','b','c','d']"},
        {"slice()", F_JS_Array_slice, abcd(), {}, "['a','b','c','d']", "['a','b','c','d']"},
        {"slice(-9, 9)", F_JS_Array_slice, abcd(), {V_Real(-9), V_Real(9)}, "['a','b','c','d']",
         "['a','b','c','d']"},
        {"slice(3, 1)", F_JS_Array_slice, abcd(), {V_Real(3), V_Real(1)}, "[]", "['a','b','c','d']"},
        {"slice over a hole", F_JS_Array_slice, {V_Real(1), hole, V_Real(3)}, {V_Real(0)}, "[1,undefined,3]",
         "[1,hole,3]"},
        {"splice(1, 1, x, y)", F_JS_Array_splice, {V_String("a"), V_String("b"), V_String("c")},
         {V_Real(1), V_Real(1), V_String("x"), V_String("y")}, "['b']", "['a','x','y','c']"},
        {"splice(0, 2)", F_JS_Array_splice, abcd(), {V_Real(0), V_Real(2)}, "['a','b']", "['c','d']"},
        {"splice(-1, 5)", F_JS_Array_splice, abcd(), {V_Real(-1), V_Real(5)}, "['d']", "['a','b','c']"},
        {"splice(1, 0, x)", F_JS_Array_splice, abcd(), {V_Real(1), V_Real(0), V_String("x")}, "[]",
         "['a','x','b','c','d']"},
        {"splice(1, 2, x)", F_JS_Array_splice, abcd(), {V_Real(1), V_Real(2), V_String("x")}, "['b','c']",
         "['a','x','d']"},
        // Fewer than two arguments: a missing delete count is 0 and there are no items.
        {"splice(1)", F_JS_Array_splice, abcd(), {V_Real(1)}, "[]", "['a','b','c','d']"},
        {"splice()", F_JS_Array_splice, abcd(), {}, "[]", "['a','b','c','d']"},
    };
    for (const auto& c : cases) {
        ZyObjectBase* array = Array(c.elements);
        GCContextScope keep(array);
        EXPECT_EQ(Call(c.method, array, c.args), c.result) << c.what;
        EXPECT_EQ(Show(Obj(array)), c.after) << c.what;
    }
}

TEST_F(JSArrayMethods, SliceAndSpliceWriteElementsWithAllAttributes)
{
    ZyObjectBase* array = Array({V_String("a"), V_String("b"), V_String("c")});
    GCContextScope keep(array);
    // Start 0 and second argument 1 give a single element from both methods: slice reads up to
    // index 1, splice removes one. Slice comes first and leaves the Array whole for splice.
    for (Native f : {F_JS_Array_slice, F_JS_Array_splice}) {
        RValue result = V_Kind(VALUE_UNDEFINED);
        RValue args[2] = {V_Real(0), V_Real(1)};
        f(result, Inst(array), nullptr, 2, args);
        ASSERT_EQ(RValue_Kind(&result), uint32_t{VALUE_OBJECT});
        ZyObjectBase* store = JS_Array_Elements(result.obj);
        ASSERT_EQ(store->m_slotCount, 1u);
        EXPECT_EQ(store->m_slots[0].flags, 7u);
    }
}

// A plain object with "length" and index names: the name-path methods work on it too.
TEST_F(JSArrayMethods, NamePathMethodsWorkOnAnyObject)
{
    ZyObjectBase* o = JS_NewPlainObject();
    GCContextScope keep(o);
    // With nothing but a writable "length" of 0, the first push has to create the index names
    // itself.
    o->AddReal("length", 0, 6);
    EXPECT_EQ(Call(F_JS_Array_push, o, {V_String("x")}), "1");
    EXPECT_EQ(Call(F_JS_Array_push, o, {V_String("y"), V_String("z")}), "3");
    EXPECT_EQ(Member(o, "1"), "y");
    EXPECT_EQ(Call(F_JS_Array_join, o, {}), "'x,y,z'");
    EXPECT_EQ(Call(F_JS_Array_shift, o, {}), "'x'");
    EXPECT_EQ(Call(F_JS_Array_pop, o, {}), "'z'");
    // Three pushed elements, less one for shift and one for pop, leave a length of 1 with "y"
    // moved down to index 0.
    EXPECT_EQ(Cell(o, "length")->real, 1.0);
    EXPECT_EQ(Call(F_JS_Array_join, o, {}), "'y'");
    // Shift moved "z" from index 2 to 1 and deleted the old name. The cell can still be found, but
    // it holds the unset value.
    EXPECT_EQ(RValue_Kind(Cell(o, "2")), uint32_t{VALUE_UNSET});

    // A read-only "length" of 0 shows which of pop and shift write it.
    ZyObjectBase* fixed = JS_NewPlainObject();
    GCContextScope keepFixed(fixed);
    fixed->AddReal("length", 0, 0);
    // On an empty object pop answers without writing "length", while shift writes it even then and
    // meets the read-only attribute.
    EXPECT_EQ(Call(F_JS_Array_pop, fixed, {}), "undefined");
    EXPECT_EQ(Call(F_JS_Array_shift, fixed, {}), "raised TypeError: NoMessage");
}

TEST_F(JSArrayMethods, UnshiftMovesElementsWithoutTouchingTheirCounts)
{
    RValue a = V_String("a"), b = V_String("b");
    // Array releases a and b, so these copies hold the strings for the rest of the test and give
    // access to their counts.
    RValue aCopy, bCopy;
    RValue_InitCopy(&aCopy, &a);
    RValue_InitCopy(&bCopy, &b);
    ZyObjectBase* array = Array({a, b});
    GCContextScope keep(array);
    // Taken after the Array was built, so the counts include the store's reference. Moving the
    // elements must leave them as they are; a copy without its release would raise them.
    int32_t countA = aCopy.str->count, countB = bCopy.str->count;
    EXPECT_EQ(Call(F_JS_Array_unshift, array, {V_String("x"), V_String("y")}), "4");
    EXPECT_EQ(Show(Obj(array)), "['x','y','a','b']");
    EXPECT_EQ(aCopy.str->count, countA);
    EXPECT_EQ(bCopy.str->count, countB);
    // Call has released its argument, so the slot is the one holder of "x". A higher count would
    // mean a leaked reference.
    EXPECT_EQ(JS_Array_Elements(array)->m_slots[0].str->count, 1);
    EXPECT_EQ(Call(F_JS_Array_unshift, array, {}), "4");
    RValue_Release(&aCopy);
    RValue_Release(&bCopy);
}

TEST_F(JSArrayMethods, UnshiftBeyondTheElementLimitIsARangeError)
{
    ZyObjectBase* array = Array({V_Real(1)});
    GCContextScope keep(array);
    ZyObjectBase* store = JS_Array_Elements(array);
    // A store that claims the most elements there may be; unshift must refuse before touching them.
    uint32_t real = store->m_slotCount;
    // The count is forged because a real Array of this size would need far too much memory. Code
    // that walks the slots before checking the limit would run far past the real storage.
    store->m_slotCount = uint32_t(ARRAY_MAX_LENGTH);
    // No collection may walk the forged store while the error is made.
    {
        GCStressScope noCollection(0);
        EXPECT_EQ(Call(F_JS_Array_unshift, array, {V_Real(0)}), "raised RangeError: NoMessage");
    }
    EXPECT_EQ(store->m_slotCount, uint32_t(ARRAY_MAX_LENGTH));
    // The true count must be back before the store is shown or collected. The checks above are
    // EXPECTs, so this runs even when one of them fails.
    store->m_slotCount = real;
    EXPECT_EQ(Show(Obj(array)), "[1]");
}

// The store methods need an Array or arguments object with its element store.
TEST_F(JSArrayMethods, StoreMethodsRefuseOtherSelves)
{
    ZyObjectBase* plain = JS_NewPlainObject();
    GCContextScope keep(plain);
    plain->AddReal("length", 1, 6);
    // The object has a "length" of 1, which is enough for push or join, but these methods read the
    // element store directly and find none.
    for (Native f : {F_JS_Array_sort, F_JS_Array_unshift, F_JS_Array_indexOf, F_JS_Array_lastIndexOf,
                     F_JS_Array_every, F_JS_Array_some, F_JS_Array_forEach, F_JS_Array_map, F_JS_Array_filter,
                     F_JS_Array_reduce, F_JS_Array_reduceRight}) {
        EXPECT_EQ(Call(f, plain, {V_Real(1)}), "raised TypeError: NoMessage");
        EXPECT_EQ(Call(f, nullptr, {V_Real(1)}), "raised TypeError: NoMessage");
    }
    RValue arguments = V_Kind(VALUE_UNDEFINED);
    RValue values[2] = {V_Real(2), V_Real(1)};
    JS_NewArgumentsObject(&arguments, Function(Callback), 2, values, true);
    GCContextScope keepArguments(arguments.obj);
    EXPECT_EQ(Call(F_JS_Array_indexOf, arguments.obj, {V_Real(1)}), "1");
}

// ---- Sort and search.

TEST_F(JSArrayMethods, SortDefaultPutsUndefinedLastAndComparesTexts)
{
    // The texts compare as "1", "10", "9", "[[unknown]]", "a", "b", since "[" lies between the
    // digits and the small letters. Undefined takes no part in that comparison and goes to the
    // end.
    ZyObjectBase* array = Array({V_Kind(VALUE_UNDEFINED), V_Real(9), V_Kind(VALUE_UNSET), V_String("10"),
                                 V_Real(1), V_String("b"), V_String("a")});
    GCContextScope keep(array);
    std::string sorted = Call(F_JS_Array_sort, array, {});
    // A never-set element sorts by its text, "[[unknown]]": after the digits, before the letters.
    EXPECT_EQ(sorted, "[1,'10',9,hole,'a','b',undefined]");
    // Sorting is done in place: the value returned shows the same order as the Array itself.
    EXPECT_EQ(Show(Obj(array)), sorted);
    EXPECT_EQ(Call(F_JS_Array_sort, Array({}), {}), "[]");
}

TEST_F(JSArrayMethods, SortComparatorResultsAreTruncatedToInt32)
{
    // The answer is cut to a whole number and wrapped to 32 bits. -0.5 becomes 0, -4294967296 is
    // -2^32 and also becomes 0, and -2147483649 wraps round to 2147483647. None of these is
    // negative any more, so the two elements keep their order.
    const struct {
        double answer;
        std::string sorted;
    } cases[] = {
        {-1, "[2,1]"}, {-0.5, "[1,2]"}, {0.5, "[1,2]"}, {1, "[1,2]"}, {-4294967296.0, "[1,2]"}, {-2147483649.0, "[1,2]"},
    };
    for (const auto& c : cases) {
        g_behaviour = [&](RValue& result, CInstance* self, int argc, RValue*) {
            EXPECT_EQ(self, nullptr);
            EXPECT_EQ(argc, 2);
            result = V_Real(c.answer);
        };
        ZyObjectBase* array = Array({V_Real(1), V_Real(2)});
        GCContextScope keep(array);
        EXPECT_EQ(Call(F_JS_Array_sort, array, {Obj(Function(Callback))}), c.sorted) << c.answer;
    }
    g_behaviour = [](RValue& result, CInstance*, int, RValue* args) { result = V_Real(args[0].real - args[1].real); };
    ZyObjectBase* numbers = Array({V_Real(10), V_Real(9), V_Real(-3), V_Real(100), V_Real(9)});
    GCContextScope keep(numbers);
    EXPECT_EQ(Call(F_JS_Array_sort, numbers, {Obj(Function(Callback))}), "[-3,9,9,10,100]");
}

TEST_F(JSArrayMethods, SortErrors)
{
    ZyObjectBase* array = Array({V_Real(2), V_Real(1), V_Real(3)});
    GCContextScope keep(array);
    // An explicit undefined is not the same as a missing argument: it is taken as a comparator
    // that cannot be called.
    EXPECT_EQ(Call(F_JS_Array_sort, array, {V_Kind(VALUE_UNDEFINED)}),
              "raised TypeError: Could not call comparison function from Array.prototype.sort");
    EXPECT_EQ(Call(F_JS_Array_sort, array, {V_Real(1)}),
              "raised TypeError: Could not call comparison function from Array.prototype.sort");

    int calls = 0;
    g_behaviour = [&](RValue&, CInstance*, int, RValue*) {
        calls++;
        JS_HandlerFound = true;
    };
    EXPECT_EQ(Call(F_JS_Array_sort, array, {Obj(Function(Callback))}), "thrown");
    // The sort has to look for a throw after each comparison. One call shows that it stopped at
    // the first.
    EXPECT_EQ(calls, 1);

    // A bare object with no toString cannot be turned into text, so the default sort raises its
    // own error. The object further down has a toString that throws, and there the method's own
    // exception is what counts.
    ZyObjectBase* bare = JS_NewPlainObject();
    GCContextScope keepBare(bare);
    ZyObjectBase* unconvertible = Array({V_String("a"), Obj(bare)});
    GCContextScope keepUnconvertible(unconvertible);
    EXPECT_EQ(Call(F_JS_Array_sort, unconvertible, {}),
              "raised TypeError: Could not convert array entry to string in call to Array.prototype.sort.");

    ZyObjectBase* throwing = JS_NewPlainObject();
    GCContextScope keepThrowing(throwing);
    throwing->AddObject("toString", Function(Callback), 6);
    ZyObjectBase* convertThrows = Array({V_String("a"), Obj(throwing)});
    GCContextScope keepConvertThrows(convertThrows);
    EXPECT_EQ(Call(F_JS_Array_sort, convertThrows, {}), "thrown");
}

// Equal elements leave one side of every partition empty: 5,000 of them must not nest 5,000 deep.
// Reals and a native comparator keep every reference count still, as the thread must.
TEST_F(JSArrayMethods, SortOfEqualElementsFitsASmallStack)
{
    ZyObjectBase* array = Array({});
    GCContextScope keep(array);
    for (uint32_t i = 0; i < 5000; i++) {
        RValue a = V_Real(7);
        JS_Array_SetElement(JS_Array_Elements(array), i, &a);
    }
    int64_t calls = 0;
    // This runs on the sorting thread. The counter needs no lock, because it is read after the
    // join.
    g_behaviour = [&](RValue& result, CInstance*, int, RValue*) {
        calls++;
        result = V_Real(0);
    };
    // pthread_create passes a single pointer, so the input and the answer share one struct. It
    // lives on this stack and must not go away before the join.
    struct Job {
        ZyObjectBase* array;
        RValue comparator;
        bool sortedSelf;
    } job{array, Obj(Function(Callback)), false};
    GCContextScope keepComparator(job.comparator.obj);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 256 KiB over 5,000 nested calls would leave about 52 bytes for each, so a sort that recurses
    // once per element overflows this stack.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* p) -> void* {
                      auto* j = static_cast<Job*>(p);
                      RValue result = V_Kind(VALUE_UNDEFINED);
                      F_JS_Array_sort(result, reinterpret_cast<CInstance*>(j->array), nullptr, 1, &j->comparator);
                      j->sortedSelf = RValue_Kind(&result) == VALUE_OBJECT && result.obj == j->array;
                      return nullptr;
                  },
                  &job),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(job.sortedSelf);
    // Every pair is compared once: 4,999 + 4,998 + ... + 1 = 12,497,500. Equal elements still cost
    // the full number of comparisons; what has to stay small is the nesting.
    EXPECT_EQ(calls, int64_t(5000) * 4999 / 2);
    EXPECT_EQ(JS_Array_Elements(array)->m_slotCount, 5000u);
}

// The comparator edits the Array under the sort: it sorts a copy and writes back what still fits.
TEST_F(JSArrayMethods, SortSurvivesAComparatorThatEditsTheArray)
{
    // Declared before the lambda, which captures the variable itself and so sees each Array
    // assigned later.
    ZyObjectBase* array = nullptr;
    g_behaviour = [&](RValue& result, CInstance*, int, RValue* args) {
        // g_calls is empty during the first comparison only, so the Array is emptied once, in the
        // middle of the sort. The remaining comparisons still read valid texts.
        if (g_calls.empty()) {
            RValue zero = V_Real(0);
            JS_Array_SetLength(array, &zero);
        }
        g_calls.push_back("c");
        result = V_Real(V_Text(args[0]) < V_Text(args[1]) ? -1 : 1);
    };
    array = Array({V_String("c"), V_String("a"), V_String("b")});
    GCContextScope keep(array);
    EXPECT_EQ(Call(F_JS_Array_sort, array, {Obj(Function(Callback))}), "[]");

    g_calls.clear();
    g_behaviour = [&](RValue& result, CInstance*, int, RValue* args) {
        // A thousand pushes during the first comparison make the store grow, so a slot pointer
        // kept from before the call would no longer be good.
        if (g_calls.empty())
            for (int i = 0; i < 1000; i++) {
                RValue pushed = V_String("p");
                RValue out = V_Kind(VALUE_UNDEFINED);
                F_JS_Array_push(out, reinterpret_cast<CInstance*>(array), nullptr, 1, &pushed);
                RValue_Release(&pushed);
            }
        g_calls.push_back("c");
        result = V_Real(V_Text(args[0]) < V_Text(args[1]) ? -1 : 1);
    };
    array = Array({V_String("c"), V_String("a"), V_String("b")});
    GCContextScope keepGrown(array);
    RValue result = V_Kind(VALUE_UNDEFINED);
    RValue comparator = Obj(Function(Callback));
    F_JS_Array_sort(result, Inst(array), nullptr, 1, &comparator);
    ZyObjectBase* store = JS_Array_Elements(array);
    // The three original elements and 1,000 pushed ones. The sorted three go back to indexes 0 to
    // 2, and the pushed values behind them stay where they are.
    ASSERT_EQ(store->m_slotCount, 1003u);
    EXPECT_EQ(Show(store->m_slots[0]) + Show(store->m_slots[1]) + Show(store->m_slots[2]) + Show(store->m_slots[3]),
              "'a''b''c''p'");
}

TEST_F(JSArrayMethods, IndexOfAndLastIndexOf)
{
    // The positions to count by: 0 real 3, 1 text, 2 int32 3, 3 undefined, 4 real 3, 5 hole. Real
    // and int32 match each other by value, and neither matches the text.
    auto array = [] {
        return Array({V_Real(3), V_String("3"), V_Int32(3), V_Kind(VALUE_UNDEFINED), V_Real(3), V_Kind(VALUE_UNSET)});
    };
    const struct {
        const char* what;
        Native f;
        std::vector<RValue> args;
        std::string expected;
    } cases[] = {
        {"real 3", F_JS_Array_indexOf, {V_Real(3)}, "0"},
        {"text 3", F_JS_Array_indexOf, {V_String("3")}, "1"},
        {"from 1 finds the int32", F_JS_Array_indexOf, {V_Real(3), V_Real(1)}, "2"},
        {"int32 3 finds the real", F_JS_Array_indexOf, {V_Int32(3)}, "0"},
        {"negative from", F_JS_Array_indexOf, {V_Real(3), V_Real(-1)}, "-1"},
        {"from beyond", F_JS_Array_indexOf, {V_Real(3), V_Real(6)}, "-1"},
        {"undefined", F_JS_Array_indexOf, {V_Kind(VALUE_UNDEFINED)}, "3"},
        {"no argument", F_JS_Array_indexOf, {}, "3"},
        {"absent", F_JS_Array_indexOf, {V_Real(4)}, "-1"},
        {"last real 3", F_JS_Array_lastIndexOf, {V_Real(3)}, "4"},
        {"last from 3", F_JS_Array_lastIndexOf, {V_Real(3), V_Real(3)}, "2"},
        {"last from beyond the end", F_JS_Array_lastIndexOf, {V_Real(3), V_Real(100)}, "4"},
        {"last negative from", F_JS_Array_lastIndexOf, {V_Real(3), V_Real(-1)}, "-1"},
        {"last text", F_JS_Array_lastIndexOf, {V_String("3")}, "1"},
    };
    // A new Array is built for each row, so no search depends on what an earlier one left.
    for (const auto& c : cases) {
        ZyObjectBase* a = array();
        GCContextScope keep(a);
        EXPECT_EQ(Call(c.f, a, c.args), c.expected) << c.what;
    }
    ZyObjectBase* empty = Array({});
    GCContextScope keep(empty);
    EXPECT_EQ(Call(F_JS_Array_indexOf, empty, {V_Kind(VALUE_UNDEFINED)}), "-1");
    EXPECT_EQ(Call(F_JS_Array_lastIndexOf, empty, {V_Kind(VALUE_UNDEFINED)}), "-1");
}

// ---- Iteration methods.

TEST_F(JSArrayMethods, IterationMethodsWithoutAFunctionThrowTheirFirstMessage)
{
    const struct {
        Native f;
        const char* name;
    } methods[] = {
        {F_JS_Array_every, "every"},   {F_JS_Array_some, "some"},     {F_JS_Array_forEach, "forEach"},
        {F_JS_Array_map, "map"},       {F_JS_Array_filter, "filter"}, {F_JS_Array_reduce, "reduce"},
        {F_JS_Array_reduceRight, "reduceRight"},
    };
    ZyObjectBase* array = Array({V_Real(1)});
    GCContextScope keep(array);
    for (const auto& m : methods) {
        std::string expected = std::string("raised TypeError: Could not call comparison function from Array.prototype.")
                               + m.name;
        // A missing function and one that cannot be called give the same message, which names the
        // method.
        EXPECT_EQ(Call(m.f, array, {}), expected);
        EXPECT_EQ(Call(m.f, array, {V_Real(1)}), expected);
    }
}

TEST_F(JSArrayMethods, IterationMethodsCallWithElementIndexAndArray)
{
    ZyObjectBase* thisArg = JS_NewPlainObject();
    GCContextScope keepThis(thisArg);
    ZyObjectBase* array = nullptr;
    g_behaviour = [&](RValue& result, CInstance* self, int argc, RValue* args) {
        EXPECT_EQ(argc, 3);
        EXPECT_EQ(args[2].obj, array);
        // Records whether the method passed on its optional second argument as self: "this" if so,
        // "none" without one, and "?" for something unexpected.
        std::string who = self == nullptr ? "none" : reinterpret_cast<ZyObjectBase*>(self) == thisArg ? "this" : "?";
        g_calls.push_back(Show(args[0]) + "@" + Show(args[1]) + ":" + who);
        // 1, 2 and 3 answer 10, 0 and 30, so the single falsy answer is for 2. Filter therefore
        // keeps 1 and 3, every stops after two calls and some after one. The hole at index 1 is
        // not visited, and map leaves it a hole in its result.
        result = V_Real(args[0].real * 10);
        if (args[0].real == 2)
            result = V_Real(0); // falsy
    };
    const struct {
        Native f;
        bool withThis;
        std::string result;
        std::vector<std::string> calls;
    } cases[] = {
        {F_JS_Array_forEach, true, "undefined", {"1@0:this", "2@2:this", "3@3:this"}},
        {F_JS_Array_forEach, false, "undefined", {"1@0:none", "2@2:none", "3@3:none"}},
        {F_JS_Array_map, false, "[10,hole,0,30]", {"1@0:none", "2@2:none", "3@3:none"}},
        {F_JS_Array_filter, true, "[1,3]", {"1@0:this", "2@2:this", "3@3:this"}},
        {F_JS_Array_every, false, "false", {"1@0:none", "2@2:none"}},
        {F_JS_Array_some, true, "true", {"1@0:this"}},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        array = Array({V_Real(1), V_Kind(VALUE_UNSET), V_Real(2), V_Real(3)});
        GCContextScope keep(array);
        std::vector<RValue> args = {Obj(Function(Callback))};
        if (c.withThis)
            args.push_back(Obj(thisArg));
        EXPECT_EQ(Call(c.f, array, args), c.result);
        EXPECT_EQ(g_calls, c.calls);
    }
    g_behaviour = [](RValue& result, CInstance*, int, RValue*) { result = V_Bool(true); };
    ZyObjectBase* all = Array({V_Real(1), V_Real(2)});
    GCContextScope keepAll(all);
    EXPECT_EQ(Call(F_JS_Array_every, all, {Obj(Function(Callback))}), "true");
    // An empty text counts as false, so some finds nothing even though the function did answer.
    g_behaviour = [](RValue& result, CInstance*, int, RValue*) { result = V_String(""); };
    EXPECT_EQ(Call(F_JS_Array_some, all, {Obj(Function(Callback))}), "false");
}

TEST_F(JSArrayMethods, ReduceAndReduceRight)
{
    ZyObjectBase* array = nullptr;
    g_behaviour = [&](RValue& result, CInstance* self, int argc, RValue* args) {
        EXPECT_EQ(self, nullptr);
        EXPECT_EQ(argc, 4);
        EXPECT_EQ(args[3].obj, array);
        // Written as accumulator + element @ index, which shows both the order of the calls and
        // where the first accumulator came from.
        g_calls.push_back(Show(args[0]) + "+" + Show(args[1]) + "@" + Show(args[2]));
        result = V_Real(args[0].real + args[1].real);
    };
    // Without an initial value the first present element becomes the accumulator, so 1, 2, 3 needs
    // two calls and starts at index 1. With 10 given, index 0 is visited as well. A lone element
    // is returned without a call.
    const struct {
        Native f;
        std::vector<RValue> elements;
        std::vector<RValue> initial;
        std::string result;
        std::vector<std::string> calls;
    } cases[] = {
        {F_JS_Array_reduce, {V_Real(1), V_Real(2), V_Real(3)}, {}, "6", {"1+2@1", "3+3@2"}},
        {F_JS_Array_reduce, {V_Real(1), V_Real(2)}, {V_Real(10)}, "13", {"10+1@0", "11+2@1"}},
        {F_JS_Array_reduceRight, {V_Real(1), V_Real(2), V_Real(3)}, {}, "6", {"3+2@1", "5+1@0"}},
        {F_JS_Array_reduceRight, {V_Real(1), V_Real(2)}, {V_Real(10)}, "13", {"10+2@1", "12+1@0"}},
        {F_JS_Array_reduce, {V_Real(1), V_Kind(VALUE_UNSET), V_Real(3)}, {}, "4", {"1+3@2"}},
        {F_JS_Array_reduce, {V_Real(5)}, {}, "5", {}},
        // An empty store without an initial value reads nothing and calls nothing.
        {F_JS_Array_reduce, {}, {}, "undefined", {}},
        {F_JS_Array_reduceRight, {}, {}, "undefined", {}},
        {F_JS_Array_reduceRight, {}, {V_Real(4)}, "4", {}},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        array = Array(c.elements);
        GCContextScope keep(array);
        std::vector<RValue> args = {Obj(Function(Callback))};
        // The initial value is a list of none or one, because leaving it out is a different case
        // from passing undefined.
        for (const RValue& v : c.initial)
            args.push_back(v);
        EXPECT_EQ(Call(c.f, array, args), c.result);
        EXPECT_EQ(g_calls, c.calls);
    }
}

TEST_F(JSArrayMethods, ACallbackThatThrowsEndsTheMethod)
{
    int calls = 0;
    g_behaviour = [&](RValue&, CInstance*, int, RValue*) {
        calls++;
        JS_HandlerFound = true;
    };
    for (Native f : {F_JS_Array_every, F_JS_Array_some, F_JS_Array_forEach, F_JS_Array_map, F_JS_Array_filter,
                     F_JS_Array_reduce, F_JS_Array_reduceRight}) {
        calls = 0;
        ZyObjectBase* array = Array({V_Real(1), V_Real(2), V_Real(3)});
        GCContextScope keep(array);
        EXPECT_EQ(Call(f, array, {Obj(Function(Callback))}), "thrown");
        // Three elements were waiting, so a count of 1 shows that the method checked for the throw
        // right after the call.
        EXPECT_EQ(calls, 1);
    }
}

// The callback shortens the Array, or grows it so its slots move: only indices below both the
// count at the start and the current length are visited, each read from the store as it is now.
TEST_F(JSArrayMethods, IterationFollowsTheStoreTheCallbackEdits)
{
    ZyObjectBase* array = nullptr;
    g_behaviour = [&](RValue& result, CInstance*, int, RValue* args) {
        g_calls.push_back(Show(args[0]) + "@" + Show(args[1]));
        // The first call cuts the Array from four elements to two. Index 1 is still visited, but
        // "c" and "d" are gone.
        if (g_calls.size() == 1) {
            RValue two = V_Real(2);
            JS_Array_SetLength(array, &two);
        }
        result = V_Bool(true);
    };
    array = Array({V_String("a"), V_String("b"), V_String("c"), V_String("d")});
    GCContextScope keep(array);
    EXPECT_EQ(Call(F_JS_Array_forEach, array, {Obj(Function(Callback))}), "undefined");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"'a'@0", "'b'@1"}));

    g_calls.clear();
    g_behaviour = [&](RValue& result, CInstance*, int, RValue* args) {
        g_calls.push_back(Show(args[0]) + "@" + Show(args[1]));
        // The test on g_calls inside the loop condition confines the pushes to the first call, so
        // the Array grows once, by 1,000.
        for (int i = 0; g_calls.size() == 1 && i < 1000; i++) {
            RValue pushed = V_String("p");
            RValue out = V_Kind(VALUE_UNDEFINED);
            F_JS_Array_push(out, reinterpret_cast<CInstance*>(array), nullptr, 1, &pushed);
            RValue_Release(&pushed);
        }
        if (g_calls.size() == 1) {
            RValue changed = V_String("B");
            // Written after the growth, into the store as it is now. The method has to read "B" at
            // index 1; an old slot address or a copy made at the start would give "b".
            JS_Array_SetElement(JS_Array_Elements(array), 1, &changed);
            RValue_Release(&changed);
        }
        // The answer must hold its own reference to the string, because the argument still belongs
        // to the caller.
        RValue_InitCopy(&result, &args[0]);
    };
    array = Array({V_String("a"), V_String("b"), V_String("c")});
    GCContextScope keepGrown(array);
    EXPECT_EQ(Call(F_JS_Array_map, array, {Obj(Function(Callback))}), "['a','B','c']");
    // Three calls although 1,003 elements exist by then: the count taken at the start bounds the
    // walk, so elements pushed on the way are not visited.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"'a'@0", "'B'@1", "'c'@2"}));
    EXPECT_EQ(JS_Array_Elements(array)->m_slotCount, 1003u);
}

} // namespace
