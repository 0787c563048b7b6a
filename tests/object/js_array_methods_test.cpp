// Array.prototype: text and concat, the name-path edits, sort and search, and the iteration methods.
#include "object/js_array_methods.h"

#include <pthread.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/array_access.h"
#include "core/property_hooks.h"
#include "object/js_call.h"
#include "object/js_elements.h"
#include "object/js_get_put.h"
#include "js_fixture.h"

namespace {

using Native = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// What the test callbacks saw and do.
std::vector<std::string> g_calls;
std::function<void(RValue&, CInstance*, int, RValue*)> g_behaviour;

void Callback(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    g_behaviour(result, self, argc, args);
}

class JSArrayMethods : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        ScriptObjectsOn();
        g_JSArrayPrototype = JS_NewPlainObject();
        GC_AddRoot(g_JSArrayPrototype);
        JS_Array_InstallMethods(g_JSArrayPrototype);
        g_calls.clear();
        g_behaviour = nullptr;
    }
    void TearDown() override
    {
        g_behaviour = nullptr;
        JSTest::TearDown();
    }

    static CInstance* Inst(ZyObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

    // An Array of the values; an unset value leaves a hole. The values are released.
    static ZyObjectBase* Array(std::vector<RValue> values)
    {
        RValue array = V_Kind(VALUE_UNDEFINED);
        JS_Array_New(&array, 0);
        ZyObjectBase* store = JS_Array_Elements(array.obj);
        for (size_t i = 0; i < values.size(); i++) {
            JS_Array_SetElement(store, uint32_t(i), &values[i]);
            RValue_Release(&values[i]);
        }
        return array.obj;
    }

    static ZyObjectBase* Function(Native native) { return JS_NewBuiltinFunction(native, 0, false); }

    static std::string Number(double x)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", x);
        return text;
    }

    // A value as the tests compare it: numbers, texts, hole, undefined, null, bool, [elements].
    static std::string Show(const RValue& v)
    {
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
        if (raised.rfind(prefix, 0) == 0)
            raised = raised.substr(prefix.size(), raised.find('\n') - prefix.size());
        return "raised " + raised;
    }

    // The native's result shown, "raised <text>" for an uncaught throw, "thrown" when an exception
    // found the test's stand-in handler. The arguments are released.
    static std::string Call(Native f, ZyObjectBase* self, std::vector<RValue> args)
    {
        RValue result = V_Kind(VALUE_UNSET);
        args.push_back(V_Kind(VALUE_UNSET));
        std::string raised = Raised([&] { f(result, Inst(self), nullptr, int(args.size()) - 1, args.data()); });
        for (RValue& a : args)
            RValue_Release(&a);
        if (raised != "<none>")
            return Clean(raised);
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
        if (c.args.empty())
            EXPECT_EQ(Call(F_JS_Array_toString, array, {}), c.expected) << c.what;
    }
}

TEST_F(JSArrayMethods, JoinOfAnArrayOnItsOwnPathOrTooDeepIsEmpty)
{
    ZyObjectBase* array = Array({V_Real(1)});
    GCContextScope keep(array);
    RValue self = Obj(array);
    JS_Array_SetElement(JS_Array_Elements(array), 1, &self);
    EXPECT_EQ(Call(F_JS_Array_join, array, {}), "'1,'");

    // Nested one inside the next, the innermost holding 7.
    auto nested = [&](int depth) {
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
    ZyObjectBase* deep = nested(300);
    GCContextScope keepDeep(deep);
    EXPECT_EQ(Call(F_JS_Array_join, deep, {}), "''");
}

TEST_F(JSArrayMethods, ToStringWithoutACallableJoinGivesTheObjectText)
{
    ZyObjectBase* array = Array({V_Real(1)});
    GCContextScope keep(array);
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
    auto element = [&](const char* tag) {
        ZyObjectBase* o = JS_NewPlainObject();
        GCContextScope keep(o);
        o->AddString("tag", tag, 7);
        o->AddObject("toLocaleString", Function(Callback), 6);
        return Obj(o);
    };
    ZyObjectBase* array = Array({element("a"), V_Kind(VALUE_NULL), element("b")});
    GCContextScope keep(array);
    EXPECT_EQ(Call(F_JS_Array_toLocaleString, array, {}), "'a,,b'");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b"}));

    g_calls.clear();
    ZyObjectBase* throwing = Array({element("a"), element("throws"), element("b")});
    GCContextScope keepThrowing(throwing);
    EXPECT_EQ(Call(F_JS_Array_toLocaleString, throwing, {}), "thrown");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "throws"}));
}

TEST_F(JSArrayMethods, ConcatTurnsNonArraysIntoTextAndClosesHoles)
{
    ZyObjectBase* one = Array({V_Real(1)});
    GCContextScope keep(one);
    EXPECT_EQ(Call(F_JS_Array_concat, one, {V_Real(2)}), "[1,'2']");
    ZyObjectBase* holes = Array({V_Real(1), V_Kind(VALUE_UNSET), V_Real(3)});
    GCContextScope keepHoles(holes);
    ZyObjectBase* other = Array({V_Kind(VALUE_UNSET), V_String("x")});
    GCContextScope keepOther(other);
    EXPECT_EQ(Call(F_JS_Array_concat, holes, {Obj(other), V_Kind(VALUE_UNDEFINED)}), "[1,3,'x','undefined']");
    ZyObjectBase* plain = JS_NewPlainObject();
    GCContextScope keepPlain(plain);
    plain->AddObject("toString", Function(Callback), 6);
    g_behaviour = [](RValue&, CInstance*, int, RValue*) { JS_HandlerFound = true; };
    EXPECT_EQ(Call(F_JS_Array_concat, one, {Obj(plain)}), "thrown");
}

} // namespace
