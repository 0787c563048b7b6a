// JSON.parse over json-c's grammar and errors, JSON.stringify through the runtime's writer, and the
// round trip of Arrays and of structs that hold each other.
#include "data/json_object.h"

#include <string>
#include <vector>

#include <json-c/json.h>

#include "data/json_convert.h"

#include "object/js_array_methods.h"
#include "object/js_call.h"
#include "object/js_get_put.h"
#include "js_fixture.h"

namespace {

using Native = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// The helpers pass values through the natives and split ownership: Call uses up its arguments, and
// the result belongs to the caller, who releases it or keeps its object with a GCContextScope.
class JSJson : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        ScriptObjectsOn();
        g_JSArrayPrototype = JS_NewPlainObject();
        // Rooted before the methods are installed, as nothing but the global pointer refers to the
        // new object yet. Join later finds "join" through this prototype.
        GC_AddRoot(g_JSArrayPrototype);
        JS_Array_InstallMethods(g_JSArrayPrototype);
    }

    static std::string Uncaught(const std::string& raised)
    {
        const std::string prefix = "Unable to find a handler for exception ";
        if (raised.rfind(prefix, 0) == 0)
            return raised.substr(prefix.size(), raised.find('\n') - prefix.size());
        return raised;
    }

    // The result of the native on the arguments (released), or "raised <error>".
    static RValue Call(Native f, std::vector<RValue> args, std::string* raised)
    {
        // Set beforehand so that the caller can release the result even when the native raised and
        // wrote nothing.
        RValue result = V_Kind(VALUE_UNDEFINED);
        // Storage for an empty argument list, not counted in the number of arguments passed.
        args.push_back(V_Kind(VALUE_UNSET));
        *raised = Uncaught(Raised([&] { f(result, nullptr, nullptr, int(args.size()) - 1, args.data()); }));
        for (RValue& a : args)
            RValue_Release(&a);
        return result;
    }

    static RValue Parse(const char* text, std::string* raised)
    {
        return Call(F_JS_JSON_parse, {V_String(text)}, raised);
    }

    static std::string Stringify(const RValue& value)
    {
        std::string raised;
        RValue copy = V_Kind(VALUE_UNDEFINED);
        // Call releases its arguments, but the tests go on using the value they pass in, so it
        // gets a reference of its own.
        RValue_InitCopy(&copy, &value);
        RValue result = Call(F_JS_JSON_stringify, {copy}, &raised);
        // An error takes the place of the JSON text, so a failed comparison shows what was raised.
        std::string text = raised == "<none>" ? Text(result) : raised;
        RValue_Release(&result);
        return text;
    }

    static std::string Join(ZyObjectBase* array)
    {
        // Unset until found. If the lookup gives no object, the check below fails the test and the
        // call is skipped, so no function is called through a bad pointer.
        RValue join = V_Kind(VALUE_UNSET);
        JS_Get(array, &join, "join");
        RValue out = V_Kind(VALUE_UNDEFINED);
        EXPECT_EQ(RValue_Kind(&join), uint32_t(VALUE_OBJECT));
        if (RValue_Kind(&join) == VALUE_OBJECT)
            JS_CallFunction(array, array, &out, join.obj, 0, nullptr);
        std::string text = Text(out);
        RValue_Release(&out);
        return text;
    }

    static double Length(ZyObjectBase* array)
    {
        RValue length = V_Kind(VALUE_UNSET);
        JS_Get(array, &length, "length");
        // -1 matches no real length, so a property that is absent or not a number fails the
        // comparison.
        return RValue_Kind(&length) == VALUE_REAL ? length.real : -1;
    }
};

TEST_F(JSJson, ParseErrorsFollowTheTokenerOffsetThenItsError)
{
    const std::string trailing = "SyntaxError: JSON.parse - unexpected non-whitespace character at pos ";
    const std::string broken = "SyntaxError: JSON.parse - error parsing input data";
    // 257 opening and 257 closing brackets, 514 characters. The row that takes substr(1, 512)
    // drops one from each end and leaves 256 levels, the deepest nesting that is accepted.
    std::string deep(257, '[');
    deep += std::string(257, ']');
    // Positions count from 0: in "[1,2]x" the x is at 5, and a blank before it makes that 6. The
    // long number has 21 digits, so with its brackets and the blank the x is at 24. The 257th
    // bracket is at 256. A text that ends too early, or is empty, gives the other message without
    // a position. A trailing comma and single quotes are accepted.
    const struct {
        std::string text;
        std::string raised;
    } cases[] = {
        {"[1,2]x", trailing + "5 of input"},
        {"[1,2] x", trailing + "6 of input"},
        {"", broken},
        {"[1,2", broken},
        {deep, trailing + "256 of input"}, // one level past the runtime's nesting limit
        {deep.substr(1, 512), "<none>"},   // at the limit
        {"[100000000000000000000] x", trailing + "24 of input"}, // offsets of the text as given
        {"[1,]", "<none>"},
        {"{'a':1}", "<none>"},
        {"[[[1]]]", "<none>"},
    };
    for (const auto& c : cases) {
        std::string raised;
        RValue result = Parse(c.text.c_str(), &raised);
        EXPECT_EQ(raised, c.raised) << c.text;
        // Released for the raising rows too, where it is still the undefined value that Call began
        // with.
        RValue_Release(&result);
    }
}

// Every value is a whole JSON text, bare scalars too; integers beyond 64 bits read as the nearest double;
// an escaped NUL refuses the text (script strings end at their first NUL, so it could not be kept).
TEST_F(JSJson, ParseTakesBareValuesBigIntegersAndRefusesEscapedNul)
{
    const std::string broken = "SyntaxError: JSON.parse - error parsing input data";
    // Scripts get true and false as the reals 1 and 0, and null as a null pointer. The integer
    // rows sit on both sides of the 64-bit limits. 2^64 - 1 and 2^64 round to the same double, as
    // do -2^63 and -2^63 - 1, so each pair expects equal values. The quoted digits must stay a
    // string, and the long row of zeros shows that many digits need not mean a large value.
    const struct {
        const char* text;
        uint32_t kind;
        double real;
        const char* string;
    } cases[] = {
        {"42", VALUE_REAL, 42, nullptr},
        {" -0.5e1 ", VALUE_REAL, -5, nullptr},
        {"true", VALUE_REAL, 1, nullptr},
        {"false", VALUE_REAL, 0, nullptr},
        {"null", VALUE_PTR, 0, nullptr},
        {"\"text\"", VALUE_STRING, 0, "text"},
        {"\"\\ud83d\\ude00\"", VALUE_STRING, 0, "\xF0\x9F\x98\x80"}, // a surrogate pair
        {"\"100000000000000000000\"", VALUE_STRING, 0, "100000000000000000000"},
        {"100000000000000000000", VALUE_REAL, 1e20, nullptr},
        {"-100000000000000000000", VALUE_REAL, -1e20, nullptr},
        {"18446744073709551615", VALUE_REAL, 18446744073709551615.0, nullptr},
        {"18446744073709551616", VALUE_REAL, 18446744073709551616.0, nullptr},
        {"-9223372036854775808", VALUE_REAL, -9223372036854775808.0, nullptr},
        {"-9223372036854775809", VALUE_REAL, -9223372036854775809.0, nullptr},
        {"123456789012345678901234567890", VALUE_REAL, 123456789012345678901234567890.0, nullptr},
        {"000000000000000000000000012", VALUE_REAL, 12, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string raised;
        RValue result = Parse(c.text, &raised);
        EXPECT_EQ(raised, "<none>");
        // Stops here on a wrong kind, since the field read next is chosen by the expected one.
        ASSERT_EQ(RValue_Kind(&result), c.kind);
        if (c.kind == VALUE_REAL) {
            EXPECT_EQ(result.real, c.real);
        }
        if (c.kind == VALUE_PTR) {
            EXPECT_EQ(result.ptr, nullptr);
        }
        if (c.string) {
            EXPECT_EQ(Text(result), c.string);
        }
        RValue_Release(&result);
    }
    std::string raised;
    // The same big integers inside an array and an object, to show that the conversion is not
    // limited to a bare value.
    RValue list = Parse("[1, 100000000000000000000, {\"k\": -100000000000000000000}]", &raised);
    ASSERT_EQ(raised, "<none>");
    ASSERT_EQ(RValue_Kind(&list), uint32_t(VALUE_OBJECT));
    GCContextScope keep(list.obj);
    EXPECT_EQ(Length(list.obj), 3);
    const RValue* cells = JS_Array_Elements(list.obj)->m_slots;
    EXPECT_EQ(cells[1].real, 1e20);
    ASSERT_EQ(RValue_Kind(&cells[2]), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(Cell(cells[2].obj, "k")->real, -1e20);

    // The doubled backslash puts the six characters of the escape into the text and not a NUL, so
    // the C string reaches the parser whole. The rows place it in a value, in a key and in a
    // single-quoted string.
    for (const char* nul : {"\"a\\u0000b\"", "{\"k\\u0000\": 1}", "['\\u0000']"}) {
        RValue result = Parse(nul, &raised);
        EXPECT_EQ(raised, broken) << nul;
        RValue_Release(&result);
    }
}

TEST_F(JSJson, ParseBuildsArraysObjectsAndScalars)
{
    std::string raised;
    RValue list = Parse("[1,2,3]", &raised);
    ASSERT_EQ(raised, "<none>");
    ASSERT_EQ(RValue_Kind(&list), uint32_t(VALUE_OBJECT));
    GCContextScope keepList(list.obj);
    EXPECT_STREQ(list.obj->m_className, "Array");
    EXPECT_EQ(Length(list.obj), 3);
    EXPECT_EQ(Join(list.obj), "1,2,3");
    ZyObjectBase* store = JS_Array_Elements(list.obj);
    // Parsed elements get attributes 6, as stored array elements do, while the members of a parsed
    // object get 7.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(store->m_slots[i].flags, 6u) << i;

    // The repeated key "a" leaves one member, and the later value 2 wins.
    RValue object = Parse("{\"a\":1,\"a\":2,\"b\":{\"c\":[true,null,\"s\"]},\"d\":[]}", &raised);
    ASSERT_EQ(raised, "<none>");
    ASSERT_EQ(RValue_Kind(&object), uint32_t(VALUE_OBJECT));
    GCContextScope keepObject(object.obj);
    EXPECT_STREQ(object.obj->m_className, "Object");
    // Parsed objects inherit from the shared object prototype, so script code sees them as
    // ordinary objects.
    EXPECT_EQ(object.obj->m_prototype, g_JSObjectPrototype);
    RValue* a = Cell(object.obj, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->real, 2);
    EXPECT_EQ(a->flags, 7u);
    RValue* b = Cell(object.obj, "b");
    ASSERT_TRUE(b && RValue_Kind(b) == VALUE_OBJECT);
    EXPECT_STREQ(b->obj->m_className, "Object");
    RValue* c = Cell(b->obj, "c");
    ASSERT_TRUE(c && RValue_Kind(c) == VALUE_OBJECT);
    EXPECT_STREQ(c->obj->m_className, "Array");
    const RValue* cells = JS_Array_Elements(c->obj)->m_slots;
    EXPECT_EQ(RValue_Kind(&cells[0]), uint32_t(VALUE_REAL));
    EXPECT_EQ(cells[0].real, 1);
    EXPECT_EQ(RValue_Kind(&cells[1]), uint32_t(VALUE_PTR)); // JSON null reads as pointer 0
    EXPECT_EQ(cells[1].ptr, nullptr);
    EXPECT_EQ(Text(cells[2]), "s");
    RValue* d = Cell(object.obj, "d");
    ASSERT_TRUE(d && RValue_Kind(d) == VALUE_OBJECT);
    // An empty JSON array still becomes an object with a length, 0, and not an unset or null
    // value.
    EXPECT_EQ(Length(d->obj), 0);
}

TEST_F(JSJson, ParseOfAnArgumentWithoutTextIsATypeError)
{
    ZyObjectBase* bare = JS_NewPlainObject(); // no primitive hook: ToString fails
    GCContextScope keep(bare);
    // Cuts off inherited conversions too, so the failure comes before json-c sees any text.
    bare->m_prototype = nullptr;
    std::string raised;
    RValue result = Call(F_JS_JSON_parse, {Obj(bare)}, &raised);
    EXPECT_EQ(raised, "TypeError: Could not convert JSON.parse argument to string before parsing");
    RValue_Release(&result);
    // No argument reads as the text "undefined", where json-c stops at once.
    result = Call(F_JS_JSON_parse, {}, &raised);
    // The u of "undefined" starts no JSON value, hence position 0.
    EXPECT_EQ(raised, "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 0 of input");
}

TEST_F(JSJson, StringifyWritesDataMembersAndArraysAsArrays)
{
    VariableNamesScope names;
    ZyObjectBase* object = JS_NewPlainObject();
    GCContextScope keep(object);
    object->AddReal("a", 1, 7);
    // A member holding a function is left out of the output entirely, as is the never-set cell
    // added next.
    object->AddObject("m", JS_NewBuiltinFunction(F_JS_JSON_parse, 0, false), 7);
    object->FindOrAddValue("never"); // a never-set cell
    EXPECT_EQ(Stringify(Obj(object)), "{ \"a\": 1.0 }");

    ZyObjectBase* inner = JS_NewPlainObject();
    // Attached to the kept object before it gets its own member, so it is reachable by the time
    // AddString runs.
    object->AddObject("inner", inner, 7);
    inner->AddString("s", "t", 7);
    EXPECT_EQ(Stringify(Obj(object)), "{ \"a\": 1.0, \"inner\": { \"s\": \"t\" } }");

    std::string raised;
    // Undefined as the argument and no argument at all both write the text "null".
    EXPECT_EQ(Stringify(V_Kind(VALUE_UNDEFINED)), "null");
    RValue none = Call(F_JS_JSON_stringify, {}, &raised);
    EXPECT_EQ(Text(none), "null");
    RValue_Release(&none);

    RValue parsed = Parse("[1,2]", &raised);
    GCContextScope keepParsed(parsed.obj);
    EXPECT_EQ(Stringify(parsed), "[ 1.0, 2.0 ]");
    // Never-set elements of a grown Array are written as null.
    RValue element = V_Real(5);
    // Storing at index 3 of two elements makes four and leaves index 2 never set. It is written as
    // null to keep the later positions right, whereas an object leaves out its never-set cells.
    JS_Array_SetElement(JS_Array_Elements(parsed.obj), 3, &element);
    EXPECT_EQ(Stringify(parsed), "[ 1.0, 2.0, null, 5.0 ]");
}

TEST_F(JSJson, StructsThatHoldEachOtherAreWrittenWithNullForTheCycle)
{
    VariableNamesScope names;
    ZyObjectBase* first = JS_NewPlainObject();
    // Each struct needs its own scope, because neither can be reached from the other until the two
    // links below are made.
    GCContextScope keepFirst(first);
    ZyObjectBase* second = JS_NewPlainObject();
    GCContextScope keepSecond(second);
    first->AddObject("other", second, 7);
    second->AddObject("other", first, 7);
    // The writer goes into first and then second, and writes null on meeting first again.
    EXPECT_EQ(Stringify(Obj(first)), "{ \"other\": { \"other\": null } }");

    // An Array holding itself.
    std::string raised;
    RValue list = Parse("[1]", &raised);
    GCContextScope keepList(list.obj);
    // The Array becomes its own second element, the shortest possible cycle.
    JS_Array_SetElement(JS_Array_Elements(list.obj), 1, &list);
    EXPECT_EQ(Stringify(list), "[ 1.0, null ]");

    // A chain deeper than the writer's limit ends in null instead of overflowing the stack.
    ZyObjectBase* top = JS_NewPlainObject();
    GCContextScope keepTop(top);
    ZyObjectBase* at = top;
    for (int i = 0; i < 5000; ++i) {
        ZyObjectBase* next = JS_NewPlainObject();
        // Linked at once, so every object of the chain hangs from top and the one scope on top
        // keeps them all.
        at->AddObject("n", next, 7);
        at = next;
    }
    RValue topValue;
    topValue.obj = top;
    topValue.flags = 0;
    topValue.kind = VALUE_OBJECT;
    // Takes the json-c tree instead of the text, so that its levels can be counted by walking it.
    json_object* json = Json_FromValue(&topValue);
    int depth = 0;
    for (json_object* j = json; j; ++depth) {
        json_object* next = nullptr;
        // json-c represents null as a null pointer, so the walk ends both at an absent "n" and at
        // the null written where the limit cuts the chain.
        j = json_object_object_get_ex(j, "n", &next) ? next : nullptr;
    }
    // 256 objects counting top itself; the 257th is the null.
    EXPECT_EQ(depth, 256);
    // One put is enough: parents own their children, and the lookups in the walk took no
    // references.
    json_object_put(json);
}

TEST_F(JSJson, ObjectHoldsParseAndStringify)
{
    ZyObjectBase* json = JsonObject_New();
    GCContextScope keep(json);
    EXPECT_STREQ(json->m_className, "JSON");
    EXPECT_EQ(json->m_prototype, g_JSObjectPrototype);
    for (const char* name : {"parse", "stringify"}) {
        RValue* f = Cell(json, name);
        ASSERT_TRUE(f && RValue_Kind(f) == VALUE_OBJECT) << name;
        // Writable but not enumerable, unlike the members of a parsed object.
        EXPECT_EQ(f->flags, 6u);
        RValue length = V_Kind(VALUE_UNSET);
        JS_Get(f->obj, &length, "length");
        // Both functions report length 0 although they read an argument.
        EXPECT_EQ(length.real, 0) << name;
    }
}

// JSON.parse builds its Arrays and objects while holding the ones made so far only as the objects being
// written into: under the stress switch every one of them must live.
TEST_F(JSJson, ParseKeepsWhatItBuildsThroughACollectionAtEveryAllocation)
{
    GCContextScope keepObjectPrototype(g_JSObjectPrototype);
    GCContextScope keepArrayPrototype(g_JSArrayPrototype);
    std::string raised;
    // The lambda limits the stress scope to the parse. It ends on return, so the checks below run
    // under normal collection.
    RValue parsed = [&] {
        GCStressScope stress(1);
        return Parse("{\"list\": [1, {\"x\": [true, \"s\"]}, [2, 3]], \"o\": {\"p\": {\"q\": 4}}}", &raised);
    }();
    ASSERT_EQ(raised, "<none>");
    ASSERT_EQ(RValue_Kind(&parsed), uint32_t(VALUE_OBJECT));
    // Until this scope nothing holds the parsed tree, so it comes before the checks that walk
    // through it.
    GCContextScope keep(parsed.obj);
    RValue* list = Cell(parsed.obj, "list");
    ASSERT_TRUE(list && RValue_Kind(list) == VALUE_OBJECT);
    EXPECT_EQ(Length(list->obj), 3);
    const RValue* cells = JS_Array_Elements(list->obj)->m_slots;
    ASSERT_EQ(RValue_Kind(&cells[1]), uint32_t(VALUE_OBJECT));
    RValue* x = Cell(cells[1].obj, "x");
    ASSERT_TRUE(x && RValue_Kind(x) == VALUE_OBJECT);
    // Checks the far end of the nesting: a string within an array within an object within an
    // array. An inner object collected too early would show up here.
    EXPECT_EQ(Text(JS_Array_Elements(x->obj)->m_slots[1]), "s");
    RValue* p = Cell(Cell(parsed.obj, "o")->obj, "p");
    ASSERT_TRUE(p && RValue_Kind(p) == VALUE_OBJECT);
    EXPECT_EQ(Cell(p->obj, "q")->real, 4);
}

} // namespace
