// Arrays: creation, copy-on-write, growth, copies and the collector thread's free.
#include "core/array.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "core/gc_deferred.h"
#include "core/memory_manager.h"
#include "core/property_map.h"
#include "support/object_fixture.h"

namespace {

using Array = ObjectTest;

// Only points the value at the array; m_refCount is left alone. A test that builds such a value
// must already have a reference to cover it, or never release it.
RValue ArrayValue(RefDynamicArrayOfRValue* array)
{
    RValue v;
    v.arr = array;
    v.flags = 0;
    v.kind = VALUE_ARRAY;
    return v;
}

RValue StringValue(const char* text)
{
    RValue v;
    RValue_InitString(&v, text);
    return v;
}

// Adds one to the caller's int when destroyed, so a test can tell a deferred release from a
// completed one. The int must outlive the object, since only its address is kept.
class CountedOwned : public COwnedObject {
public:
    explicit CountedOwned(int* deaths) : m_deaths(deaths) {}
    ~CountedOwned() override { ++*m_deaths; }
    int* m_deaths;
};

} // namespace

TEST_F(Array, CreateGivesARegisteredEmptyArrayWithOneReference)
{
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    EXPECT_EQ(RefDynamicArrayOfRValue::RefCount(array), 1);
    EXPECT_EQ(RefDynamicArrayOfRValue::Owner(array), 0);
    EXPECT_EQ(RefDynamicArrayOfRValue::Length(array), 0);
    EXPECT_FALSE(RefDynamicArrayOfRValue::IsImmutable(array));
    EXPECT_EQ(array->m_objectKind, OBJECT_KIND_ARRAY);
    EXPECT_EQ(g_GCObjectTable.objects[array->m_collectorSlot], array);

    // The holder stands for the reference that Create gave out, because ArrayValue adds none.
    // Releasing it therefore takes the count from 1 to 0.
    RValue holder = ArrayValue(array);
    RValue_Release(&holder);
    EXPECT_EQ(array->m_refCount, 0);
    EXPECT_EQ(g_GCObjectTable.objects[array->m_collectorSlot], array); // only the collector frees it
}

TEST_F(Array, CopyOnWriteCopiesOnlySharedArraysOfOtherOwners)
{
    // A copy is expected exactly when count is above 1 and owner differs from current. In the last
    // row owner 0 differs from 9, so an unowned shared array is copied just like one owned by 7.
    struct Case {
        int32_t count;
        int64_t owner;
        int64_t current;
        bool copied;
    } cases[] = {
        {1, 7, 9, false}, // one holder: in place whatever the owner
        {2, 7, 9, true},  // shared and foreign: the writer gets a copy
        {2, 9, 9, false}, // shared but owned by the writer: in place for both
        {2, 0, 9, true},
    };
    for (const Case& c : cases) {
        RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
        ASSERT_TRUE(RefDynamicArrayOfRValue::Grow(array, 2));
        // Count and owner are set by hand, so the two values built below need no counting of their
        // own: they are simply two views of one array, and only writer goes through CopyOnWrite.
        array->m_refCount = c.count;
        array->m_owner = c.owner;
        g_CurrentArrayOwner = c.current;
        RValue writer = ArrayValue(array);
        RValue other = ArrayValue(array);

        RefDynamicArrayOfRValue* target = RefDynamicArrayOfRValue::CopyOnWrite(&writer);
        *RefDynamicArrayOfRValue::ElementAt(target, 1) = Real(5);
        EXPECT_EQ(target != array, c.copied);
        // CopyOnWrite also redirects the value it was given, so later writes through writer reach
        // the copy, while other still sees the original.
        EXPECT_EQ(writer.arr, target);
        EXPECT_EQ(other.arr, array);
        if (c.copied) {
            EXPECT_EQ(target->m_refCount, 1);
            EXPECT_EQ(target->m_owner, c.current);
            // The writer's reference moves from the original to the copy: a count of 2 drops to 1,
            // which is the one other stands for.
            EXPECT_EQ(array->m_refCount, c.count - 1);
            // The 5 went into the copy alone; the original still has the zero that Grow put there.
            EXPECT_EQ(array->m_items[1].real, 0.0);
        } else {
            EXPECT_EQ(array->m_refCount, c.count);
            EXPECT_EQ(RefDynamicArrayOfRValue::ElementAt(other.arr, 1)->real, 5.0);
            EXPECT_EQ(array->m_owner, c.owner ? c.owner : c.current);
        }
    }
}

TEST_F(Array, GrowingPastTheEndFillsWithTheNumberZero)
{
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    // The second argument is the wanted length, not an increment: an empty array grown to 6 has
    // elements 0 to 5.
    ASSERT_TRUE(RefDynamicArrayOfRValue::Grow(array, 6));
    EXPECT_EQ(array->m_length, 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(array->m_items[i].kind, uint32_t(VALUE_REAL));
        // Comparing the raw 64 bits is stricter than comparing reals, since negative zero equals
        // 0.0 but has its sign bit set.
        EXPECT_EQ(array->m_items[i].v64, 0);
    }
    // Shrinking leaves stale elements in the spare room; growing again must still read zero.
    array->m_items[5] = Real(3);
    // The length is lowered directly, leaving the 3 at index 5 beyond the end. Growing from 4 to 7
    // brings that index back into use, so it has to be overwritten.
    array->m_length = 4;
    ASSERT_TRUE(RefDynamicArrayOfRValue::Grow(array, 7));
    EXPECT_EQ(array->m_items[5].real, 0.0);
    // A request below the current length succeeds without shrinking: asking for 2 leaves the
    // length at 7.
    EXPECT_TRUE(RefDynamicArrayOfRValue::Grow(array, 2));
    EXPECT_EQ(array->m_length, 7);
}

// Refuses requests of 1048576 bytes or more and passes smaller ones to malloc. The 200000 elements
// asked for below pass that limit even at eight bytes each (1600000).
static void* RefuseLargeAlloc(size_t size)
{
    return size >= (size_t(1) << 20) ? nullptr : std::malloc(size);
}

TEST_F(Array, GrowthBeyondInt32OrMemoryChangesNothing)
{
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    ASSERT_TRUE(RefDynamicArrayOfRValue::Grow(array, 3));
    // Kept to show that a failed growth neither moves nor replaces the element block.
    RValue* items = array->m_items;
    EXPECT_FALSE(RefDynamicArrayOfRValue::Grow(array, int64_t(INT32_MAX) + 1));
    // The sum is 2^32, whose low 32 bits are zero. If the length were narrowed before the range
    // check, this would look like a request for 0 and succeed.
    EXPECT_FALSE(RefDynamicArrayOfRValue::Grow(array, int64_t(INT32_MAX) * 2 + 2)); // index 2^31 - 1, plus one, doubled
    EXPECT_EQ(array->m_length, 3);

    MemoryManager::SetFailureHook(nullptr);  // the refusal answers null instead of ending the process
    MemoryManager::SetSystemHeap(RefuseLargeAlloc, nullptr);
    // The result is stored first and checked later, so the heap and the failure hook are put back
    // before any expectation runs.
    bool grew = RefDynamicArrayOfRValue::Grow(array, 200000);
    MemoryManager::SetSystemHeap(nullptr, nullptr);
    MemoryManager::SetFailureHook(MemoryManager::EndProcess);
    EXPECT_FALSE(grew);
    EXPECT_EQ(array->m_length, 3);
    EXPECT_EQ(array->m_items, items);
}

TEST_F(Array, CopyIsMutableCountedAndTakesOneSourceReference)
{
    RefDynamicArrayOfRValue* source = RefDynamicArrayOfRValue::Create();
    source->m_arrayFlags = ARRAY_FLAG_IMMUTABLE;
    // Three holders make the transfer visible: Copy takes one reference away and leaves 2, instead
    // of bringing the source to zero.
    source->m_refCount = 3;
    ASSERT_TRUE(RefDynamicArrayOfRValue::Grow(source, 2));
    source->m_items[0] = StringValue("shared");
    ZyObjectBase* young = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    source->m_items[1] = Object(young);
    // Set after the struct is allocated and before Copy runs, so the two objects are created under
    // different generation numbers.
    g_GCNewObjectGeneration = 2; // the copy is older than the struct it refers to

    RefDynamicArrayOfRValue* copy = RefDynamicArrayOfRValue::Copy(source, 42);
    EXPECT_FALSE(RefDynamicArrayOfRValue::IsImmutable(copy));
    EXPECT_EQ(copy->m_refCount, 1);
    EXPECT_EQ(copy->m_owner, 42);
    EXPECT_EQ(copy->m_length, 2);
    EXPECT_EQ(source->m_refCount, 2);
    // The string is shared, not duplicated: both elements point at one RefString, whose count goes
    // from 1 to 2.
    EXPECT_EQ(copy->m_items[0].str, source->m_items[0].str);
    EXPECT_EQ(source->m_items[0].str->count, 2);
    EXPECT_TRUE(InSet(0, young));
    EXPECT_TRUE(InSet(1, copy));
}

TEST_F(Array, ThreadFreeDefersCountedElementsAndQueuesTheArray)
{
    GCDeferredRelease record{};
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    RefDynamicArrayOfRValue* inner = RefDynamicArrayOfRValue::Create();
    ASSERT_TRUE(RefDynamicArrayOfRValue::Grow(array, 4));
    int deaths = 0;
    array->m_items[0] = StringValue("s");
    array->m_items[1] = ArrayValue(inner);
    array->m_items[2].ptr = new CountedOwned(&deaths);
    array->m_items[2].flags = RVALUE_FLAG_OWNED;
    array->m_items[2].kind = VALUE_PTR;
    array->m_items[3] = Real(8);
    RefString* text = array->m_items[0].str;
    // The array leaves the collector's table before ThreadFree, as it is deleted by hand at the
    // end of the test.
    GC_ReleaseSlot(&g_GCObjectTable, array);

    array->ThreadFree(false, &record);
    EXPECT_EQ(array->m_length, 0);
    ASSERT_EQ(record.valueCount, 3);
    for (int i = 0; i < 3; i++) {
        // The record keeps addresses of the elements inside m_items, not copies of them. The array
        // and its element block must therefore stay alive until these values are released.
        EXPECT_EQ(record.values[i], &array->m_items[i]);
        EXPECT_EQ(record.recycleMarks[i], 0);
    }
    // ThreadFree has only queued the work: the string, the inner array and the owned object are
    // untouched until the loop below.
    EXPECT_EQ(text->count, 1);
    EXPECT_EQ(inner->m_refCount, 1);
    EXPECT_EQ(deaths, 0);
    // A plain number has no count to drop, so it is cleared at once and takes no place in the
    // record.
    EXPECT_EQ(array->m_items[3].kind, uint32_t(VALUE_UNDEFINED));
    ASSERT_EQ(record.arrayCount, 1);
    EXPECT_EQ(record.arrays[0], array);

    // Values are released before the array is deleted, because each recorded pointer leads into
    // that array's elements.
    for (int i = 0; i < record.valueCount; i++)
        RValue_Release(record.values[i]);
    delete record.arrays[0];
    EXPECT_EQ(inner->m_refCount, 0);
    EXPECT_EQ(deaths, 1);
    MemoryManager::Free(record.values);
    MemoryManager::Free(record.recycleMarks);
    MemoryManager::Free(record.arrays);
}

TEST_F(Array, ThreadFreeOnASecondThreadLeavesSharedStringsToTheMainThread)
{
    // The main thread keeps copying values that share the dying objects' strings while the
    // collector thread frees those objects; no count may change off the main thread.
    constexpr int kObjects = 200;
    RValue keep[kObjects];
    RefDynamicArrayOfRValue* arrays[kObjects];
    ZyObjectBase* structs[kObjects];
    for (int i = 0; i < kObjects; i++) {
        keep[i] = StringValue("shared text");
        arrays[i] = RefDynamicArrayOfRValue::Create();
        ASSERT_TRUE(RefDynamicArrayOfRValue::Grow(arrays[i], 2));
        // Each pair of objects adds three holders to its string: the array element, the struct's
        // slot and the named cell. Together with keep[i] that makes a count of 4.
        RValue_InitCopy(&arrays[i]->m_items[0], &keep[i]);
        structs[i] = ZyObjectBase::Alloc(1, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
        RValue_InitCopy(&structs[i]->m_slots[0], &keep[i]);
        RValue_InitCopy(structs[i]->GetOrAddSlot(Id("cell")), &keep[i]);
        GC_ReleaseSlot(&g_GCObjectTable, arrays[i]);
        GC_ReleaseSlot(&g_GCObjectTable, structs[i]);
    }
    GCDeferredRelease record{};
    std::atomic<bool> done{false};
    // Until the join, only this thread touches the record, so it needs no lock; the main thread
    // reads it afterwards.
    std::thread collector([&] {
        for (int i = 0; i < kObjects; i++) {
            arrays[i]->ThreadFree(false, &record);
            structs[i]->ThreadFree(false, &record);
        }
        done.store(true, std::memory_order_release);
    });
    int copies = 0;
    // Runs until the collector is finished and at least 1000 copies are made, so the counts are
    // exercised even if the other thread ends early.
    while (!done.load(std::memory_order_acquire) || copies < 1000) {
        RValue copy;
        RValue_InitCopy(&copy, &keep[copies % kObjects]);
        RValue_Release(&copy);
        copies++;
    }
    collector.join();
    // Every copy in the loop was paired with a release, so anything but 4 means a count was
    // changed by the collector thread or an update was lost.
    for (int i = 0; i < kObjects; i++)
        EXPECT_EQ(keep[i].str->count, 4) << i;
    ASSERT_EQ(record.valueCount, 3 * kObjects);
    ASSERT_EQ(record.arrayCount, kObjects);

    for (int i = 0; i < record.valueCount; i++) {
        RValue_Release(record.values[i]);
        // A marked value lies in a property cell. The cell is recycled only after its value is
        // released, since the release still reads it.
        if (record.recycleMarks[i])
            PropertyCell_Recycle(record.values[i]);
    }
    for (int i = 0; i < record.blockCount; i++)
        MemoryManager::Free(record.blocks[i]);
    for (int i = 0; i < record.arrayCount; i++)
        delete record.arrays[i];
    // With the deferred releases done, the count falls from 4 to 1, leaving keep[i] as the last
    // holder. The structs are deleted here because the record queued only the arrays.
    for (int i = 0; i < kObjects; i++) {
        EXPECT_EQ(keep[i].str->count, 1);
        RValue_Release(&keep[i]);
        delete structs[i];
    }
    MemoryManager::Free(record.values);
    MemoryManager::Free(record.recycleMarks);
    MemoryManager::Free(record.arrays);
    MemoryManager::Free(record.blocks);
}
