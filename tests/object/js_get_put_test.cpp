// Property get and put: inherited reads, getters and setters, writability, extensibility, and the
// index stores of Array and arguments objects.
#include "object/js_call.h"
#include "object/js_get_put.h"

#include "core/object_model.h"
#include "js_fixture.h"

namespace {

// Adds nothing to JSTest. The tests do share the two globals below, so a test that counts setter
// calls has to reset the counter itself.
class JSGetPut : public JSTest {};

// A native is a plain function pointer and can capture nothing, so SetterRecords reports its calls
// through these globals.
int g_setterCalls;
RValue g_setterValue;

// Ignores receiver and arguments, so reading 42 through an accessor shows that the getter ran. One
// test below also uses it merely as the function behind an arguments object.
void GetterFortyTwo(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result = V_Real(42);
}

void SetterRecords(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    g_setterCalls++;
    g_setterValue = argc > 0 ? args[0] : V_Kind(VALUE_UNSET);
}

// An accessor property of the object; either half may be left out.
void AddAccessor(ZyObjectBase* object, const char* name, bool getter, bool setter)
{
    // Slot 0 of the pair is the getter and slot 1 the setter. A half that is left out keeps what
    // JS_NewAccessorPair put there.
    ZyObjectBase* pair = Keep(JS_NewAccessorPair());
    if (getter) {
        pair->m_slots[0].obj = Keep(JS_NewBuiltinFunction(GetterFortyTwo, 0, false));
        // The halves are marked VALUE_ACCESSOR, while the pair itself sits in its owner's cell as
        // a VALUE_OBJECT.
        pair->m_slots[0].kind = VALUE_ACCESSOR;
    }
    if (setter) {
        pair->m_slots[1].obj = Keep(JS_NewBuiltinFunction(SetterRecords, 1, false));
        pair->m_slots[1].kind = VALUE_ACCESSOR;
    }
    RValue value = JSTest::Obj(pair);
    // Going by the attributes used in Writes, 4 is writable and 1 enumerable, so 6 makes a
    // writable property that is not enumerable.
    object->AddValue(name, &value, 6);
}

TEST_F(JSGetPut, Reads)
{
    ZyObjectBase* prototype = Keep(JS_NewPlainObject());
    prototype->AddReal("inherited", 3, 7);
    AddAccessor(prototype, "both", true, true);
    AddAccessor(prototype, "setOnly", false, true);
    ZyObjectBase* object = Keep(JS_NewPlainObject());
    // The object has no property of its own, so whatever the reads below find comes from the
    // prototype.
    object->m_prototype = prototype;
    RValue out;
    JS_Get(object, &out, "inherited");
    EXPECT_EQ(out.real, 3.0);
    JS_Get(object, &out, "nowhere");
    // The two empty answers differ: a name found nowhere reads as VALUE_UNSET, a property whose
    // pair has no getter as VALUE_UNDEFINED.
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_UNSET});
    JS_Get(object, &out, "both");
    EXPECT_EQ(out.real, 42.0);
    JS_Get(object, &out, "setOnly");
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_UNDEFINED});
}

TEST_F(JSGetPut, Writes)
{
    const struct {
        const char* what;
        bool inheritedWritable; // the prototype's "p", when inherited
        bool own;               // the object's own "p" (attributes 5: writable, enumerable)
        bool extensible;
        bool canPut;
        uint32_t attributesAfter; // 0xFF: nothing stored on the object
    } cases[] = {
        {"new name", false, false, true, true, 7},
        {"new name, not extensible", false, false, false, false, 0xFF},
        {"own writable keeps its attributes", false, true, true, true, 5},
        {"own writable, not extensible", false, true, false, true, 5},
        {"inherited writable becomes own", true, false, true, true, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh objects for each row, since a put may leave an own "p" behind that would change
        // the next row's case.
        ZyObjectBase* prototype = Keep(JS_NewPlainObject());
        if (c.inheritedWritable)
            prototype->AddReal("p", 1, 4);
        ZyObjectBase* object = Keep(JS_NewPlainObject());
        object->m_prototype = prototype;
        if (c.own)
            object->AddReal("p", 1, 5);
        if (!c.extensible)
            object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
        // Asked before the put, because a successful put of a new name makes it an own property
        // and so changes the question.
        EXPECT_EQ(JS_CanPut(object, "p"), c.canPut);
        RValue nine = V_Real(9);
        JS_Put(object, &nine, "p", false);
        RValue* cell = Cell(object, "p");
        if (c.attributesAfter == 0xFF) {
            // A cell that exists but was never set also counts as nothing stored.
            EXPECT_TRUE(!cell || RValue_Kind(cell) == VALUE_UNSET);
            continue;
        }
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->real, 9.0);
        // A put on an own property changes the value and keeps attributes 5. A newly made one gets
        // 7, even where the inherited property had 4.
        EXPECT_EQ(cell->flags, c.attributesAfter);
    }

    // Inherited read-only data is refused, with throw as the TypeError (a runtime error, option clear).
    ZyObjectBase* prototype = Keep(JS_NewPlainObject());
    // Attributes 0 lack the writable bit, and that alone stops the object from getting an own
    // property of the same name.
    prototype->AddReal("fixed", 1, 0);
    ZyObjectBase* object = Keep(JS_NewPlainObject());
    object->m_prototype = prototype;
    RValue nine = V_Real(9);
    EXPECT_FALSE(JS_CanPut(object, "fixed"));
    EXPECT_EQ(Raised([&] { JS_Put(object, &nine, "fixed", false); }), "<none>");
    EXPECT_EQ(Cell(object, "fixed"), nullptr);
    EXPECT_EQ(Raised([&] { JS_Put(object, &nine, "fixed", true); }), "NoMessage");
}

TEST_F(JSGetPut, AccessorsOnWrite)
{
    ZyObjectBase* prototype = Keep(JS_NewPlainObject());
    AddAccessor(prototype, "getOnly", true, false);
    AddAccessor(prototype, "both", true, true);
    ZyObjectBase* object = Keep(JS_NewPlainObject());
    object->m_prototype = prototype;
    RValue five = V_Real(5);
    // Zeroed here because the exact counts below would otherwise include calls recorded earlier in
    // the process.
    g_setterCalls = 0;
    // An own pair without a setter refuses the store; an inherited one lets it fall on nothing.
    EXPECT_FALSE(JS_CanPut(prototype, "getOnly"));
    EXPECT_EQ(Raised([&] { JS_Put(prototype, &five, "getOnly", true); }), "NoMessage");
    EXPECT_EQ(Raised([&] { JS_Put(prototype, &five, "getOnly", false); }), "<none>");
    // The same pair that refuses a put on its owner answers true through an heir, and the put then
    // stores nothing and raises nothing even with throw set. A true from JS_CanPut therefore does
    // not promise that a value will be stored.
    EXPECT_TRUE(JS_CanPut(object, "getOnly"));
    JS_Put(object, &five, "getOnly", true);
    EXPECT_EQ(Cell(object, "getOnly"), nullptr);
    EXPECT_EQ(g_setterCalls, 0);
    EXPECT_TRUE(JS_CanPut(object, "both"));
    JS_Put(object, &five, "both", true);
    EXPECT_EQ(g_setterCalls, 1);
    EXPECT_EQ(g_setterValue.real, 5.0);
    EXPECT_EQ(Cell(object, "both"), nullptr); // the setter took it; nothing own was made
    // An own pair without a setter ignores the store and stays in place.
    RValue* pair = Cell(prototype, "getOnly");
    ZyObjectBase* pairObject = pair->obj;
    // Calls the setter step directly, without the JS_CanPut question. The cell must still hold the
    // pair afterwards and not the 5.
    JS_CallAccessorSetter(prototype, &five, pair);
    EXPECT_EQ(pair->obj, pairObject);
    EXPECT_EQ(RValue_Kind(pair), uint32_t{VALUE_OBJECT});
}

TEST_F(JSGetPut, ArraysStoreIndexNamesAsElements)
{
    ZyObjectBase* array = JS_TestArray(1);
    // Fetched once and read after each put, so the test also relies on growth keeping the same
    // store object.
    ZyObjectBase* store = JS_TestElements(array);
    RValue seven = V_Real(7);
    JS_Put(array, &seven, "2", false);
    ASSERT_EQ(store->m_slotCount, 3u);
    // Storing at index 2 raises the count to 3, and the skipped index 1 reads as undefined, not as
    // unset.
    EXPECT_EQ(RValue_Kind(&store->m_slots[1]), uint32_t{VALUE_UNDEFINED});
    EXPECT_EQ(store->m_slots[2].real, 7.0);
    // A new element has attributes 6, while a new named property has 7.
    EXPECT_EQ(store->m_slots[2].flags, 6u);
    // The empty name counts as index 0: element 0 is overwritten and the count stays 3.
    JS_Put(array, &seven, "", false);
    EXPECT_EQ(store->m_slots[0].real, 7.0);
    EXPECT_EQ(store->m_slotCount, 3u);
    JS_Put(array, &seven, "name", false);
    EXPECT_EQ(Cell(array, "name")->real, 7.0);
    // Beyond 2^31 - 1 a digit name is an ordinary property and the length stays.
    JS_Put(array, &seven, "4294967296", false);
    EXPECT_EQ(store->m_slotCount, 3u);
    // The name is 2^32, which cut to 32 bits would be index 0. Finding it as a named cell shows
    // that it was not taken for an element.
    EXPECT_EQ(Cell(array, "4294967296")->real, 7.0);
    // Growth by half: index 8 of a store of capacity 8 makes 12.
    ZyObjectBase* grown = Keep(JS_NewElementStore(0, VALUE_UNSET));
    JS_Array_SetElement(grown, 7, &seven);
    EXPECT_EQ(grown->m_slotCapacity, 8u);
    JS_Array_SetElement(grown, 8, &seven);
    // 8 + 8 / 2 = 12. The count is the highest index plus one, 9, and the spare slots past it,
    // such as slot 10, are filled with unset.
    EXPECT_EQ(grown->m_slotCapacity, 12u);
    EXPECT_EQ(grown->m_slotCount, 9u);
    EXPECT_EQ(RValue_Kind(&grown->m_slots[10]), uint32_t{VALUE_UNSET});
}

TEST_F(JSGetPut, ArgumentsStoreWithinTheirLength)
{
    ZyObjectBase* function = Keep(JS_NewBuiltinFunction(GetterFortyTwo, 3, false));
    RValue args[3] = {V_Real(10), V_Real(11), V_Real(12)};
    RValue value;
    JS_NewArgumentsObject(&value, function, 3, args, false);
    Keep(value);
    ZyObjectBase* arguments = value.obj;
    ZyObjectBase* store = JS_TestElements(arguments);
    RValue replaced = V_Real(99);
    JS_Put(arguments, &replaced, "1", false);
    EXPECT_EQ(store->m_slots[1].real, 99.0);
    EXPECT_EQ(store->m_slots[1].flags, 7u);
    RValue five = V_Real(5);
    // Index 5 lies past the length of 3, so it becomes a named property and the store does not
    // grow. The second put meets the property the first one made and must take the same path.
    JS_Put(arguments, &five, "5", false);
    JS_Put(arguments, &five, "5", false);
    EXPECT_EQ(store->m_slotCount, 3u);
    EXPECT_EQ(Cell(arguments, "5")->real, 5.0);
    RValue out;
    JS_Get(arguments, &out, "5");
    EXPECT_EQ(out.real, 5.0);
    // Reads follow the same split as writes: "5" came from the named property, "1" comes from the
    // element store.
    JS_Get(arguments, &out, "1");
    EXPECT_EQ(out.real, 99.0);
}

} // namespace
