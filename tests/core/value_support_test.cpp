// Values built for builtins: arrays of numbers, value texts in exact blocks, the plain-struct prototype.
#include <gtest/gtest.h>

#include <string>

#include "support/collector_fixture.h"
#include "core/memory_manager.h"
#include "core/string_record.h"
#include "core/object_model.h"
#include "core/support.h"
#include "core/text.h"

namespace {

// The count argument tells how many reals follow. A count of 0 must still give a value of array
// kind with length 0, not an undefined one, and a fresh array carries exactly one reference, the
// one held by the result.
TEST(ValueSupport, CreateArrayHoldsTheRealsInOrder)
{
    RValue result;
    ZyCreateArray(&result, 3, 1.0, 2.5, -4.0);
    ASSERT_EQ(RValue_Kind(&result), VALUE_ARRAY);
    RefDynamicArrayOfRValue* array = result.arr;
    ASSERT_EQ(RefDynamicArrayOfRValue::Length(array), 3);
    EXPECT_EQ(RefDynamicArrayOfRValue::RefCount(array), 1);
    EXPECT_GE(array->m_collectorSlot, 0);  // the collector owns it
    const double expected[] = {1.0, 2.5, -4.0};
    for (int i = 0; i < 3; i++) {
        const RValue* item = RefDynamicArrayOfRValue::ElementAt(array, i);
        EXPECT_EQ(RValue_Kind(item), VALUE_REAL) << i;
        EXPECT_EQ(item->real, expected[i]) << i;
    }

    RValue empty;
    ZyCreateArray(&empty, 0);
    ASSERT_EQ(RValue_Kind(&empty), VALUE_ARRAY);
    EXPECT_EQ(RefDynamicArrayOfRValue::Length(empty.arr), 0);
}

// The text RValue_AppendText gives for the value.
std::string AppendedText(const RValue* value)
{
    // Eight bytes are too few for the 5000-character text, so the append has to grow the block. It
    // gets the addresses of all three locals because growth may move the block. For that reason
    // base is read and freed only after the call, never through an earlier copy.
    int32_t capacity = 8;
    char* base = static_cast<char*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, true));
    char* cursor = base;
    RValue_AppendText(&cursor, &base, &capacity, value);
    std::string text(base);
    MemoryManager::Free(base);
    return text;
}

// Every value is converted with three starting sizes and compared with what the append routine
// writes. The starting size may affect how the text is built but never the text itself, so 1 (too
// small even for "-17") and 1024 (ample for all but the long string) must agree.
TEST(ValueSupport, ValueToNewStringIsTheAppendedTextInAnExactBlock)
{
    std::string longText(5000, 'x');
    RValue values[5] = {};
    values[0].real = 2.5;
    values[1].kind = VALUE_UNDEFINED;
    values[2].kind = VALUE_INT32;
    values[2].v32 = -17;
    RValue_InitString(&values[3], "short");
    RValue_InitString(&values[4], longText.c_str());
    for (int startSize : {1, 16, 1024}) {
        for (const RValue& value : values) {
            std::string expected = AppendedText(&value);
            // The baseline is read after the expected text is built and its block freed, so the
            // difference below counts only the block of the new string.
            int64_t before = MemoryManager::GetStats().bytesInUse;
            char* text = nullptr;
            ZyValueToNewString(&value, startSize, &text);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text), expected) << startSize;
            // Only the 5000-character string gets here, and its block must be 5001 bytes: the text
            // plus its NUL, with no spare room left from growing. Shorter texts are compared by
            // content alone.
            if (expected.size() >= 4096) { // heap blocks count their exact size
                EXPECT_EQ(MemoryManager::GetStats().bytesInUse - before, int64_t(expected.size()) + 1);
            }
            MemoryManager::Free(text);
        }
    }
    RValue_Release(&values[3]);
    RValue_Release(&values[4]);
}

class StructPrototypeTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        // The prototype is a global made on first need, so a leftover from an earlier test would
        // hide whether this one creates it.
        g_StructObjectPrototype = nullptr;
    }
    void TearDown() override
    {
        g_StructObjectPrototype = nullptr;
        // The second test points this global at a container of its own, so it is cleared before
        // the base fixture tears down.
        g_GCRootContainer = nullptr;
        CollectorTest::TearDown();
    }
};

TEST_F(StructPrototypeTest, StructsShareOneRootedObjectPrototype)
{
    ZyObjectBase* object = NewStruct();
    // With the flags at zero beforehand, IsExtensible below can only be true because the call made
    // it so.
    object->m_flags = 0;
    object->m_generation = 2;  // older than the prototype about to be made
    Struct_SetObjectPrototype(object);
    EXPECT_STREQ(object->m_className, "Object");
    EXPECT_TRUE(object->IsExtensible());
    EXPECT_EQ(object->m_getHook, JS_GetOwnPropertyDefault);
    EXPECT_EQ(object->m_deleteHook, JS_DeletePropertyDefault);
    EXPECT_EQ(object->m_putHook, JS_DefineOwnPropertyDefault);

    ZyObjectBase* prototype = object->m_prototype;
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype, g_StructObjectPrototype);
    EXPECT_STREQ(prototype->m_className, "[[Object]]");
    EXPECT_TRUE(prototype->IsExtensible());
    EXPECT_EQ(prototype->m_prototype, nullptr);
    EXPECT_EQ(prototype->m_getHook, JS_GetOwnPropertyDefault);
    EXPECT_EQ(prototype->m_deleteHook, nullptr);
    EXPECT_EQ(prototype->m_putHook, nullptr);
    RValue* toString = prototype->FindValue("toString");
    ASSERT_NE(toString, nullptr);
    EXPECT_EQ(RValue_Kind(toString), VALUE_OBJECT);
    EXPECT_EQ(toString->flags, 6u);
    EXPECT_EQ(toString->obj->m_objectKind, OBJECT_KIND_SCRIPTREF);
    // The root container must hold the prototype, so that it stays reachable even when no struct
    // refers to it.
    EXPECT_NE(m_container->m_objects->Find(prototype), nullptr);
    // The older object's reference to the young prototype went through the write barrier.
    EXPECT_TRUE(InSet(0, prototype));
    EXPECT_TRUE(InSet(1, object));

    // A second struct must reuse the prototype and its one toString function object instead of
    // building another pair.
    ZyObjectBase* second = NewStruct();
    Struct_SetObjectPrototype(second);
    EXPECT_EQ(second->m_prototype, prototype);
    EXPECT_EQ(prototype->FindValue("toString")->obj, toString->obj);
}

TEST_F(StructPrototypeTest, ReleasedGlobalsForgetThePrototypeAndTheNextGameMakesItsOwn)
{
    ZyObjectBase* object = NewStruct();
    Struct_SetObjectPrototype(object);
    ASSERT_NE(g_StructObjectPrototype, nullptr);
    GC_ReleaseGlobals();
    EXPECT_EQ(g_StructObjectPrototype, nullptr);

    // The next game's root container holds the next prototype.
    g_GCNewObjectGeneration = 4;
    // The raised generation applies only while the container is built; it goes back to 0 before
    // the next struct and prototype are made.
    GCObjectContainer* next = new GCObjectContainer(0);
    g_GCNewObjectGeneration = 0;
    // The new root must be in place before the prototype is made, because the check at the end
    // looks for the prototype in this container's objects.
    g_GCRootContainer = next;
    ZyObjectBase* later = NewStruct();
    Struct_SetObjectPrototype(later);
    ASSERT_NE(g_StructObjectPrototype, nullptr);
    EXPECT_EQ(later->m_prototype, g_StructObjectPrototype);
    EXPECT_NE(next->m_objects->Find(g_StructObjectPrototype), nullptr);
}

} // namespace
