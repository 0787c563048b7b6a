// for-in: the property iterator and its three runtime entries.
#include "js_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "object/js_call.h"
#include "object/js_get_put.h"
#include "object/js_language_entries.h"
#include "object/js_object.h"
#include "object/js_wrapper.h"

namespace {

class JSForIn : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        ScriptObjectsOn();
        g_JSArrayPrototype = Keep(JS_NewPlainObject());
    }

    // Runs the loop the compiled code runs: the names in order; "<no iterator>" when none was made.
    static std::vector<std::string> Loop(RValue value, ZyObjectBase* deleteBeforeSecond = nullptr,
                                         const char* deletedName = nullptr, void (*beforeEachStep)() = nullptr)
    {
        RValue it = V_Kind(VALUE_UNDEFINED);
        F_JS_ForInIterator(it, nullptr, nullptr, 1, &value);
        if (RValue_Kind(&it) != VALUE_ITERATOR)
            return {"<no iterator>"};
        std::vector<std::string> names;
        for (;;) {
            if (beforeEachStep)
                beforeEachStep();
            RValue key = V_Kind(VALUE_UNDEFINED);
            F_JS_ForInIteratorGetNext(key, nullptr, nullptr, 1, &it);
            if (RValue_Kind(&key) == VALUE_UNDEFINED)
                break;
            names.push_back(V_Text(key));
            RValue_Release(&key);
            if (deleteBeforeSecond && names.size() == 1) {
                RValue out;
                JS_DeletePropertyDefault(deleteBeforeSecond, &out, deletedName, false);
            }
        }
        RValue result = V_Kind(VALUE_UNDEFINED);
        F_JS_ForInIteratorDelete(result, nullptr, nullptr, 1, &it);
        return names;
    }

    static RValue NewArray(std::vector<RValue> elements)
    {
        RValue array = V_Kind(VALUE_UNDEFINED);
        F_JS_NewArray(array, nullptr, nullptr, int(elements.size()), elements.data());
        return Keep(array);
    }
};

using Names = std::vector<std::string>;

TEST_F(JSForIn, WhatALoopYields)
{
    RValue a = V_String("a"), b = V_String("b"), c = V_String("c");
    RValue literal = NewArray({a, b, c});
    RValue p = V_Real(1);
    JS_Put(literal.obj, &p, "p", false);

    RValue holes = V_Kind(VALUE_UNDEFINED);
    RValue three = V_Real(3);
    F_JS_Array(holes, nullptr, nullptr, 1, &three);
    Keep(holes);
    RValue defined = Flagged(V_Real(1), 7);
    JS_DefineOwnProperty(holes.obj, "1", &defined, false);

    RValue withUndefined = NewArray({V_Real(1), V_Kind(VALUE_UNDEFINED)});

    // Own names first, then the prototype's that are not shadowed; internal and hidden names never.
    ZyObjectBase* prototype = Keep(JS_NewPlainObject());
    prototype->AddReal("shadowed", 1, 7);
    prototype->AddReal("inherited", 2, 7);
    prototype->AddReal("quiet", 3, 6);
    ZyObjectBase* object = Keep(JS_NewPlainObject());
    object->m_prototype = prototype;
    object->AddReal("shadowed", 10, 7);
    object->AddReal("own", 11, 7);
    object->AddReal("[[PrimitiveValue]]", 12, 7);
    object->AddReal("hidden", 13, 6);

    // An object of two or more slots keeps no elements in its slot array.
    ZyObjectBase* slotted = Keep(ZyObjectBase::Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT, true));
    JS_MakePlainObject(slotted);
    slotted->AddReal("y", 1, 7);

    const struct {
        const char* what;
        RValue value;
        Names names;
    } cases[] = {
        {"null", V_Kind(VALUE_NULL), {"<no iterator>"}},
        {"undefined", V_Kind(VALUE_UNDEFINED), {"<no iterator>"}},
        {"unset", V_Kind(VALUE_UNSET), {"<no iterator>"}},
        {"5", V_Real(5), {}},
        {"a literal with an extra property", literal, {"p", "0", "1", "2"}},
        {"Array(3) with element 1 defined", holes, {"1"}},
        {"a literal holding undefined", withUndefined, {"0", "1"}},
        {"own names, then the prototype's", Obj(object), {}},
        {"a plain object of four slots", Obj(slotted), {"y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Names names = Loop(c.value);
        if (c.value.kind == VALUE_OBJECT && c.value.obj == object) {
            // Map order within each object is not fixed; the grouping is.
            ASSERT_EQ(names.size(), 3u);
            Names own(names.begin(), names.begin() + 2);
            std::sort(own.begin(), own.end());
            EXPECT_EQ(own, (Names{"own", "shadowed"}));
            EXPECT_EQ(names[2], "inherited");
        } else {
            EXPECT_EQ(names, c.names);
        }
    }
    for (RValue* v : {&a, &b, &c})
        RValue_Release(v);
}

TEST_F(JSForIn, ADeletedNameNotYetReachedIsNotYielded)
{
    ZyObjectBase* object = JS_NewPlainObject();
    object->AddReal("first", 1, 7);
    object->AddReal("second", 2, 7);
    object->AddReal("third", 3, 7);
    Names all = Loop(Obj(object));
    ASSERT_EQ(all.size(), 3u);
    // Whatever comes last in map order is deleted while the first is being handled.
    Names names = Loop(Obj(object), object, all[2].c_str());
    EXPECT_EQ(names, (Names{all[0], all[1]}));
}

TEST_F(JSForIn, TheMaskKeepsNonEnumerablePropertiesForTheObjectFunctions)
{
    ZyObjectBase* object = JS_NewPlainObject();
    object->AddReal("hidden", 1, 6);
    object->AddReal("[[Internal]]", 1, 7);
    PropertyIterator it;
    JS_PropertyIterator_Init(&it, object, 0);
    RValue key = V_Kind(VALUE_UNDEFINED);
    ASSERT_TRUE(JS_PropertyIterator_Next(&it, &key));
    EXPECT_EQ(V_Text(key), "hidden");
    RValue_Release(&key);
    EXPECT_FALSE(JS_PropertyIterator_Next(&it, &key));
    // Internal names come only on request.
    JS_PropertyIterator_Init(&it, object, 0);
    it.includeInternal = true;
    Names names;
    while (JS_PropertyIterator_Next(&it, &key)) {
        names.push_back(V_Text(key));
        RValue_Release(&key);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"[[Internal]]", "hidden"}));
}

TEST_F(JSForIn, AScriptArrayCannotBeWalked)
{
    RValue array = V_Kind(VALUE_ARRAY);
    array.arr = RefDynamicArrayOfRValue::Create();
    RValue it = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(Raised([&] { F_JS_ForInIterator(it, nullptr, nullptr, 1, &array); }),
              "unhandled type (2) for F_JS_ToObject");
    EXPECT_FALSE(JS_ExceptionActive);
    // When the error lets the step go on, the loop's TypeError follows.
    {
        CatchingScope catching;
        F_JS_ForInIterator(it, nullptr, nullptr, 1, &array);
        EXPECT_TRUE(g_ErrorFlag);
    }
    EXPECT_NE(RValue_Kind(&it), uint32_t{VALUE_ITERATOR});
    ASSERT_TRUE(JS_ExceptionActive);
    EXPECT_EQ(JS_ExceptionValue.obj->m_prototype, g_JSTypeErrorPrototype);
    EXPECT_EQ(Member(JS_ExceptionValue.obj, "message"), "Cannot convert argument of for-in loop to an object");
}

TEST_F(JSForIn, TheEntriesWantTheirIterator)
{
    const std::string imbalance =
        "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";
    RValue five = V_Real(5);
    RValue result = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(Raised([&] { F_JS_ForInIteratorGetNext(result, nullptr, nullptr, 1, &five); }), imbalance);
    EXPECT_EQ(Raised([&] { F_JS_ForInIteratorDelete(result, nullptr, nullptr, 1, &five); }), imbalance);
    RValue undefined = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(Raised([&] { F_JS_ForInIteratorDelete(result, nullptr, nullptr, 1, &undefined); }), "<none>");
}

TEST_F(JSForIn, AnEndedLoopStaysEnded)
{
    ZyObjectBase* prototype = Keep(JS_NewPlainObject());
    prototype->AddReal("inherited", 1, 7);
    ZyObjectBase* object = Keep(JS_NewPlainObject());
    object->m_prototype = prototype;
    object->AddReal("own", 1, 7);
    RValue value = Obj(object);
    RValue it = V_Kind(VALUE_UNDEFINED);
    F_JS_ForInIterator(it, nullptr, nullptr, 1, &value);
    ASSERT_EQ(RValue_Kind(&it), uint32_t{VALUE_ITERATOR});
    Names names;
    // Asked past its end, the iterator does not walk the prototypes over again.
    for (int i = 0; i < 5; i++) {
        RValue key = V_Kind(VALUE_UNDEFINED);
        F_JS_ForInIteratorGetNext(key, nullptr, nullptr, 1, &it);
        names.push_back(RValue_Kind(&key) == VALUE_UNDEFINED ? "<end>" : V_Text(key));
        RValue_Release(&key);
    }
    EXPECT_EQ(names, (Names{"own", "inherited", "<end>", "<end>", "<end>"}));
    RValue result = V_Kind(VALUE_UNDEFINED);
    F_JS_ForInIteratorDelete(result, nullptr, nullptr, 1, &it);
}

TEST_F(JSForIn, DeletingALoopLeftEarlyFreesItsNestedIterators)
{
    // Three levels of prototypes, each with a name: leaving in the deepest leaves two nested iterators.
    ZyObjectBase* top = Keep(JS_NewPlainObject());
    top->m_prototype = nullptr;
    top->AddReal("top", 1, 7);
    ZyObjectBase* middle = Keep(JS_NewPlainObject());
    middle->m_prototype = top;
    middle->AddReal("middle", 1, 7);
    ZyObjectBase* object = Keep(JS_NewPlainObject());
    object->m_prototype = middle;
    object->AddReal("own", 1, 7);
    RValue value = Obj(object);
    Loop(value); // names made once are kept by the name table
    int32_t blocksBefore = MemoryManager::GetStats().blockCount;
    RValue it = V_Kind(VALUE_UNDEFINED);
    F_JS_ForInIterator(it, nullptr, nullptr, 1, &value);
    ASSERT_EQ(RValue_Kind(&it), uint32_t{VALUE_ITERATOR});
    Names names;
    for (int i = 0; i < 3; i++) {
        RValue key = V_Kind(VALUE_UNDEFINED);
        F_JS_ForInIteratorGetNext(key, nullptr, nullptr, 1, &it);
        names.push_back(V_Text(key));
        RValue_Release(&key);
    }
    EXPECT_EQ(names, (Names{"own", "middle", "top"}));
    auto* iterator = static_cast<PropertyIterator*>(it.ptr);
    ASSERT_NE(iterator->nested, nullptr);
    ASSERT_NE(iterator->nested->nested, nullptr);
    RValue result = V_Kind(VALUE_UNDEFINED);
    F_JS_ForInIteratorDelete(result, nullptr, nullptr, 1, &it);
    // Every record of the chain is gone with the loop's own.
    EXPECT_EQ(MemoryManager::GetStats().blockCount, blocksBefore);
}

// A for-in loop's iterator is the only holder of the object it walks and of that object's prototype:
// under the stress switch (a complete collection before every new collected object) they must live.
TEST_F(JSForIn, AnIteratorKeepsWhatItWalksThroughACollectionAtEveryAllocation)
{
    GCContextScope keepObjectPrototype(g_JSObjectPrototype);
    GCContextScope keepArrayPrototype(g_JSArrayPrototype);
    ZyObjectBase* object = [] {
        // Made without a collection: nothing holds them until the loop starts.
        GCStressScope noCollection(0);
        ZyObjectBase* base = JS_NewPlainObject();
        base->AddReal("c", 3, 7);
        ZyObjectBase* walked = JS_NewPlainObject();
        walked->m_prototype = base;
        walked->AddReal("a", 1, 7);
        walked->AddReal("b", 2, 7);
        return walked;
    }();
    // A collected object made before every step, with the iterator as the walked objects' only holder.
    std::vector<std::string> names = [&] {
        GCStressScope stress(1);
        return Loop(Obj(object), nullptr, nullptr, [] {
            RValue made;
            RValue_InitStruct(&made);
            RValue_Release(&made);
        });
    }();
    std::sort(names.begin(), names.begin() + std::min<size_t>(2, names.size())); // own names in map order
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
