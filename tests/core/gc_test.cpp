// Collector bookkeeping: the object table, the write barrier, queueing and marking, generations, roots.
#include <gtest/gtest.h>

#include <vector>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/property_map.h"
#include "core/script_ref.h"
#include "support/object_fixture.h"

namespace {

using GCTable = ObjectTest;
using GCBarrier = ObjectTest;
using GCMark = ObjectTest;
using GCGenerations = ObjectTest;

// A private table, so the numbering starts fresh.
struct LocalTable {
    // The destructor frees only the table's two arrays. The registered object is a member, so it
    // ends with the struct and must not be freed through the table.
    GCObjectTable table{};
    ZyObjectBase object{0, VALUE_UNSET};
    ~LocalTable()
    {
        MemoryManager::Free(table.objects);
        MemoryManager::Free(table.freeIndices);
    }
    int32_t Register() { return GC_RegisterObject(&table, &object); }
    void Release(int32_t index)
    {
        // Register puts the same object into slot after slot, so its own m_collectorSlot cannot
        // tell which one to give back. The index is written into it first, because GC_ReleaseSlot
        // is given no index.
        object.m_collectorSlot = index;
        GC_ReleaseSlot(&table, &object);
    }
};

// The generation is written straight into the new object, with no collection or promotion behind
// it, so a test can set up any age at once.
ZyObjectBase* Struct(int32_t generation = 0)
{
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->m_generation = generation;
    return object;
}

// Counts the matches instead of stopping at the first, so an object queued twice fails the test at
// whichever call sees it.
bool Queued(const ZyObjectBase* object)
{
    int n = 0;
    for (int32_t i = 0; i < g_GCGrayList.count; i++)
        n += g_GCGrayList.entries[i].object == object;
    EXPECT_LE(n, 1);
    return n == 1;
}

// Room for the objects a test makes after taking it.
std::vector<uint32_t> Bitmap()
{
    // The size is fixed when this is called, so it adds 4096 spare bits for later slots. The
    // division rounds down to whole words: a capacity of 222 gives 4318 / 32 = 134 words, or 4288
    // bits.
    return std::vector<uint32_t>(size_t(g_GCObjectTable.capacity + 4096) / 32, 0);
}

int32_t Bits(const std::vector<uint32_t>& bitmap)
{
    // Mark takes its limit in bits, not words.
    return int32_t(bitmap.size() * 32);
}

bool BitSet(const std::vector<uint32_t>& bitmap, int32_t slot)
{
    // Slot 70, for example, is bit 6 of word 2.
    return (bitmap[size_t(slot) / 32] >> (slot % 32)) & 1;
}

} // namespace

TEST_F(GCTable, AFreshTableHandsOutSlotZeroFirst)
{
    LocalTable t;
    EXPECT_EQ(t.Register(), 0);
    EXPECT_EQ(t.table.capacity, 128);
    EXPECT_EQ(t.table.freeCount, 127);
    // The free list is a stack whose top is its last entry. With slot 0 gone, entry 0 holds 127
    // and entry 126 holds 1, so the next registration gets slot 1.
    for (int32_t i = 0; i < 127; i++)
        EXPECT_EQ(t.table.freeIndices[i], 127 - i);
    EXPECT_EQ(t.Register(), 1);
    EXPECT_EQ(t.table.liveCount, 2);
    EXPECT_EQ(t.table.cursor, 1);
}

TEST_F(GCTable, GrowsWhenTheLiveCountReachesCapacityLessTheRange)
{
    // Slots inside a running collection's range do not count as room, so growth comes at 128 -
    // (120 - 100) = 108 live objects in the second case. Both new capacities fit (128 + range
    // width) * 3 / 2: 192 without a range, 222 with one of 20.
    struct Case {
        int32_t low, high, grownAtLive, newCapacity;
    } cases[] = {{0, 0, 128, 192}, {100, 120, 108, 222}};
    for (const Case& c : cases) {
        LocalTable t;
        if (c.high > c.low)
            StartCollection(0, c.low, c.high);
        // Filling up to the limit must not grow the table yet; the one registration after it does.
        for (int32_t i = 0; i < c.grownAtLive; i++)
            t.Register();
        EXPECT_EQ(t.table.capacity, 128);
        int32_t slot = t.Register();
        EXPECT_EQ(t.table.capacity, c.newCapacity);
        EXPECT_EQ(slot, 128); // the lowest new index is on top
        EXPECT_EQ(t.table.freeIndices[t.table.freeCount - 1], 129);
        for (int32_t i = 128; i < c.newCapacity; i++)
            EXPECT_EQ(t.table.objects[i] == nullptr, i != 128) << i;
        // The range is global state and would otherwise carry over into the next table.
        IdleCollector();
    }
}

TEST_F(GCTable, NoSlotOfTheCollectionRangeIsHandedOutDuringIt)
{
    LocalTable t;
    for (int32_t i = 0; i < 250; i++)
        t.Register();
    // These hundred slots lie exactly in the range collected below, whose upper end is exclusive,
    // so none of them may serve the registrations made meanwhile.
    for (int32_t i = 100; i < 200; i++)
        t.Release(i);
    t.Release(40);
    t.Release(260 - 10); // 250 was never used; 250 frees nothing
    StartCollection(1, 100, 200);
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < 150; i++)
        slots.push_back(t.Register());
    for (int32_t s : slots)
        EXPECT_TRUE(s < 100 || s >= 200) << s;
    EXPECT_EQ(slots[0], 40); // the freed slot outside the range comes first
    IdleCollector();
    // Slots 0 to 99 are all taken by now, 40 having gone out first, so the next one is at least
    // 100 whether it comes from the old range or from above it.
    EXPECT_GE(t.Register(), 100); // after the collection the range is free to use again
}

TEST_F(GCBarrier, AYoungValueInAnOldContainerIsRemembered)
{
    ZyObjectBase* container = Struct(3);
    ZyObjectBase* value = Struct(0);
    GC_WriteBarrier(container, value);
    // The value enters the set of its own generation, and the container enters the sets strictly
    // between the two ages: for 0 and 3 those are 1 and 2. A collection of a younger generation
    // can then find the container that points into it.
    EXPECT_TRUE(InSet(0, value));
    EXPECT_TRUE(InSet(1, container));
    EXPECT_TRUE(InSet(2, container));
    EXPECT_FALSE(InSet(3, container));
    EXPECT_FALSE(InSet(0, container));
    // Storing the same pair again must not add a second entry.
    GC_WriteBarrier(container, value);
    EXPECT_EQ(g_GCGenerations[0].rememberedSet->m_count, 1);
}

TEST_F(GCBarrier, AContainerThatIsNotOlderChangesNothing)
{
    for (int32_t containerGeneration : {0, 1, 2}) {
        ZyObjectBase* container = Struct(containerGeneration);
        ZyObjectBase* value = Struct(2);
        GC_WriteBarrier(container, value);
        GC_WriteBarrier(nullptr, value);
        GC_WriteBarrier(container, nullptr);
        for (int g = 0; g < 5; g++) {
            // A generation may have no set at all yet, which counts as empty here.
            GCObjectSet* set = g_GCGenerations[g].rememberedSet;
            EXPECT_TRUE(!set || set->m_count == 0) << containerGeneration << " " << g;
        }
    }
}

TEST_F(GCBarrier, DuringACollectionUnmarkedValuesInRangeAreShaded)
{
    // A value is shaded when it is unmarked, inside the range and young enough, and its container
    // will not be traced later in this collection. Each row changes one of these conditions.
    struct Case {
        int32_t valueSlot;
        bool valueMarked;
        int32_t valueGeneration;
        int32_t containerSlot;
        bool containerMarked;
        bool queued;
    } cases[] = {
        {150, false, 0, 160, true, true},   // container already marked
        {150, false, 0, 50, false, true},   // container outside the range
        {150, false, 0, 160, false, false}, // container will still be traced
        {150, true, 0, 50, false, false},   // value already marked
        {50, false, 0, 60, true, false},    // value outside the range
        {150, false, 2, 50, false, false},  // value older than the collected generation
    };
    for (const Case& c : cases) {
        StartCollection(1, 100, 200);
        ZyObjectBase value(0, VALUE_UNSET);
        ZyObjectBase container(0, VALUE_UNSET);
        value.m_collectorSlot = c.valueSlot;
        value.m_generation = c.valueGeneration;
        // Being marked means carrying the current epoch as stamp, so this must be read after
        // StartCollection.
        value.m_markStamp = c.valueMarked ? g_GCState.epoch : 0;
        container.m_collectorSlot = c.containerSlot;
        // Equal ages keep the remembering of older containers out of this test, leaving only the
        // shading.
        container.m_generation = c.valueGeneration;
        container.m_markStamp = c.containerMarked ? g_GCState.epoch : 0;
        GC_WriteBarrier(&container, &value);
        EXPECT_EQ(Queued(&value), c.queued) << c.valueSlot << " " << c.containerSlot;
        // Both objects are locals of this pass, so the list must drop its pointers before they
        // end.
        GC_ClearGrayList();
    }
}

TEST_F(GCBarrier, AnOlderContainerShadesTheValueOnceAndRemembersIt)
{
    StartCollection(1, 100, 200);
    ZyObjectBase value(0, VALUE_UNSET);
    ZyObjectBase container(0, VALUE_UNSET);
    value.m_collectorSlot = 150;
    container.m_collectorSlot = 50;
    container.m_generation = 3;
    GC_WriteBarrier(&container, &value);
    EXPECT_TRUE(Queued(&value));
    // The store calls for shading and for remembering, yet the value is queued a single time.
    EXPECT_EQ(g_GCGrayList.count, 1);
    EXPECT_TRUE(InSet(0, &value));
    EXPECT_TRUE(InSet(2, &container));
    GC_ClearGrayList();
    // The remembered sets now point at locals of this test and must be emptied before it returns.
    for (GCGeneration& g : g_GCGenerations)
        g.Reset();
}

TEST_F(GCMark, QueueingTakesAnObjectOnce)
{
    StartCollection(1, 0, 0);
    ZyObjectBase* object = Struct(1);
    GC_QueueObject(object, false);
    GC_QueueObject(object, false);
    EXPECT_EQ(g_GCGrayList.count, 1);
    EXPECT_TRUE(object->m_flags & OBJECT_FLAG_QUEUED);
    ZyObjectBase* old = Struct(3);
    GC_QueueObject(old, false);
    EXPECT_FALSE(Queued(old));
    GC_QueueObject(old, true); // roots are taken whatever their generation
    EXPECT_TRUE(Queued(old));
    EXPECT_EQ(g_GCGrayList.entries[1].root, 1);
    GC_ClearGrayList();
    // Clearing the list also takes the flag off its objects; left set, it would keep them from
    // being queued again.
    EXPECT_FALSE(object->m_flags & OBJECT_FLAG_QUEUED);
}

TEST_F(GCMark, QueueValueTakesOnlyArraysStructsAndAccessors)
{
    // Collecting the oldest generation rules out age as a reason for refusal, so the kind alone
    // decides.
    StartCollection(4, 0, 0);
    for (uint32_t kind = 0; kind <= 14; kind++) {
        ZyObjectBase* object = Struct();
        RValue value;
        value.obj = object;
        value.flags = 0;
        value.kind = kind;
        GC_QueueValue(&value);
        bool expected = kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR;
        EXPECT_EQ(Queued(object), expected) << kind;
    }
    RValue empty = Object(nullptr);
    GC_QueueValue(&empty);
    ZyObjectBase* marked = Struct();
    marked->m_markStamp = g_GCState.epoch;
    RValue markedValue = Object(marked);
    GC_QueueValue(&markedValue);
    EXPECT_FALSE(Queued(marked));
    GC_ClearGrayList();
}

TEST_F(GCMark, MarkHonoursTheGenerationUnlessForced)
{
    StartCollection(1, 0, 0);
    std::vector<uint32_t> bitmap = Bitmap();
    ZyObjectBase* old = Struct(2);
    EXPECT_FALSE(old->Mark(bitmap.data(), Bits(bitmap)));
    // The force flag works for one call: Mark clears it whether it marks the object or, as further
    // down, finds it already marked.
    g_GCState.forceMark = true;
    EXPECT_TRUE(old->Mark(bitmap.data(), Bits(bitmap)));
    EXPECT_FALSE(g_GCState.forceMark);
    EXPECT_EQ(old->m_markStamp, g_GCState.epoch);

    ZyObjectBase* child = Struct(1);
    old->AddObject("child", child, 0);
    g_GCState.forceMark = true;
    EXPECT_FALSE(old->Mark(bitmap.data(), Bits(bitmap))); // already marked
    EXPECT_FALSE(g_GCState.forceMark);
    // A marked object is not traced again even when forced, so the child added since the first
    // Mark stays unqueued.
    EXPECT_EQ(g_GCGrayList.count, 0);
}

TEST_F(GCMark, MarkStampsAndQueuesEverythingTheObjectHolds)
{
    StartCollection(4, 0, 0);
    std::vector<uint32_t> bitmap = Bitmap();
    ASSERT_EQ(Id("slot0"), OBJECT_FIRST_SLOT_ID); // members named later live in the map
    ZyObjectBase* object = ZyObjectBase::Alloc(1, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    ZyObjectBase *prototype = Struct(), *scope = Struct(), *member = Struct(), *slotted = Struct();
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    ZyObjectBase* element = Struct();
    ASSERT_TRUE(RefDynamicArrayOfRValue::Grow(array, 1));
    array->m_items[0] = Object(element);
    CWeakRef* weak = new CWeakRef();
    object->m_prototype = prototype;
    object->m_scopeParent = scope;
    object->AddObject("member", member, 0);
    object->m_slots[0] = Object(slotted);
    object->GetOrAddSlot(Id("list"))->arr = array;
    object->GetOrAddSlot(Id("list"))->kind = VALUE_ARRAY;
    object->AddWeakRef(weak);
    // Set beforehand so that the check below can see Mark take it off.
    object->m_flags |= OBJECT_FLAG_DISPOSED;
    int32_t touched = g_GCState.touched;

    EXPECT_TRUE(object->Mark(bitmap.data(), Bits(bitmap)));
    EXPECT_EQ(object->m_markStamp, g_GCState.epoch);
    EXPECT_TRUE(BitSet(bitmap, object->m_collectorSlot));
    EXPECT_FALSE(object->m_flags & OBJECT_FLAG_DISPOSED);
    EXPECT_EQ(g_GCState.touched, touched + 1);
    // The casts are needed because a braced list in a range-for must have one element type.
    for (ZyObjectBase* held : {prototype, scope, member, slotted, static_cast<ZyObjectBase*>(array),
                               static_cast<ZyObjectBase*>(weak)})
        EXPECT_TRUE(Queued(held)) << held->m_collectorSlot;
    // Mark goes one level deep. The array's element is queued only when the array itself is
    // marked.
    EXPECT_FALSE(Queued(element));
    EXPECT_TRUE(array->Mark(bitmap.data(), Bits(bitmap)));
    EXPECT_TRUE(Queued(element));
    GC_ClearGrayList();
}

TEST_F(GCMark, MethodsQueueTheirValuesAndStaticObject)
{
    StartCollection(4, 0, 0);
    std::vector<uint32_t> bitmap = Bitmap();
    CScriptRef* method = new CScriptRef(0, VALUE_UNSET);
    ZyObjectBase *self = Struct(), *scope = Struct(), *statics = Struct();
    // The three objects are reachable only through these fields, so each check stands for one
    // field.
    method->m_boundSelf = Object(self);
    method->m_value = Object(scope);
    method->m_staticObject = statics;
    EXPECT_TRUE(method->Mark(bitmap.data(), Bits(bitmap)));
    EXPECT_TRUE(Queued(self));
    EXPECT_TRUE(Queued(scope));
    EXPECT_TRUE(Queued(statics));
    GC_ClearGrayList();
}

// The values a container holds give their objects to a list, which grows as it needs.
TEST_F(GCMark, CollectObjectTakesOnlyStructsAndAccessors)
{
    // The list starts without storage. RValue_CollectObject allocates as it grows, and the caller
    // frees the pointer array at the end, not the objects in it.
    GCObjectList list = {};
    std::vector<ZyObjectBase*> expected;
    for (uint32_t kind = 0; kind <= 14; kind++) {
        ZyObjectBase* object = Struct();
        RValue value;
        value.obj = object;
        value.flags = 0;
        value.kind = kind;
        RValue_CollectObject(&value, &list);
        // Arrays are left out here, although GC_QueueValue takes them.
        if (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR)
            expected.push_back(object);
    }
    RValue empty = Object(nullptr);
    RValue_CollectObject(&empty, &list);
    // Duplicates are kept: two calls with the same value add two entries.
    ZyObjectBase* again = Struct();
    RValue twice = Object(again);
    RValue_CollectObject(&twice, &list);
    RValue_CollectObject(&twice, &list);
    expected.push_back(again);
    expected.push_back(again);
    ASSERT_EQ(list.count, int32_t(expected.size()));
    EXPECT_GE(list.capacity, list.count);
    EXPECT_EQ(std::vector<ZyObjectBase*>(list.objects, list.objects + list.count), expected);
    EXPECT_FALSE(Queued(again)) << "collecting is no marking";
    MemoryManager::Free(list.objects);
}

TEST_F(GCMark, MarkSelfAndMarkChildrenOnlyStamp)
{
    // The objects are older than the collected generation 0 and no force flag is set, so the
    // stamps below show that these two methods ignore age.
    StartCollection(0, 0, 0);
    std::vector<uint32_t> bitmap = Bitmap();
    ZyObjectBase *object = Struct(3), *prototype = Struct(4), *member = Struct(4);
    object->m_prototype = prototype;
    object->AddObject("m", member, 0);
    object->MarkChildren(bitmap.data(), Bits(bitmap));
    EXPECT_EQ(prototype->m_markStamp, g_GCState.epoch);
    EXPECT_EQ(member->m_markStamp, g_GCState.epoch);
    EXPECT_TRUE(BitSet(bitmap, member->m_collectorSlot));
    // MarkChildren leaves the object itself unstamped, which is why the first MarkSelf after it
    // still returns true and the second false.
    EXPECT_NE(object->m_markStamp, g_GCState.epoch);
    EXPECT_TRUE(object->MarkSelf(bitmap.data(), Bits(bitmap)));
    EXPECT_FALSE(object->MarkSelf(bitmap.data(), Bits(bitmap)));
    EXPECT_EQ(g_GCGrayList.count, 0);
}

TEST_F(GCGenerations, SetsRootsAndReset)
{
    GCGeneration& g = g_GCGenerations[2];
    ZyObjectBase *mine = Struct(2), *other = Struct(1);
    g.AddToSet(mine);
    g.AddToSet(mine);
    g.AddToSet(nullptr);
    EXPECT_EQ(g.rememberedSet->m_count, 1);
    // Without the second argument set, only an object of this very generation is accepted, so the
    // younger one is turned away. Setting it lifts that check, but null is refused either way.
    g.AddRoot(mine, false);
    g.AddRoot(other, false);
    g.AddRoot(nullptr, true);
    EXPECT_EQ(g.extraRootCount, 1);
    g.AddRoot(other, true);
    ASSERT_EQ(g.extraRootCount, 2);
    EXPECT_EQ(g.extraRoots[1], other);
    GC_RemoveFromGenerations(mine);
    EXPECT_EQ(g.rememberedSet->m_count, 0);

    // Gives the fields non-default values first, so that Reset has something to undo.
    g.AddToSet(mine);
    g.WidenSlotRange(7);
    g.lastFrame = 3;
    g.touched = 9;
    g.collectedFraction = 0.5f;
    g.traversalTime = 1234;
    int32_t capacity = g.rememberedSet->m_capacity;
    g.Reset();
    EXPECT_EQ(g.extraRootCount, 0);
    EXPECT_EQ(g.rememberedSet->m_count, 0);
    EXPECT_EQ(g.rememberedSet->m_capacity, capacity);
    // The empty range is inverted, so the first slot that widens it becomes both its lowest and
    // its highest.
    EXPECT_EQ(g.lowestSlot, 0x7FFFFFFF);
    EXPECT_EQ(g.highestSlot, -1);
    EXPECT_EQ(g.lastFrame, -1);
    EXPECT_EQ(g.touched, 0);
    EXPECT_EQ(g.collectedFraction, 4096.0f);
    EXPECT_EQ(g.traversalTime, 1234);
    // Reset keeps the traversal time, so the test has to put it back by hand for those that
    // follow.
    g.traversalTime = 0;
}

// The set keeps its width while it empties in the cycle that filled it, and shrinks at the first
// removal once a collection has ended.
TEST_F(GCGenerations, RootsLiveInTheContainerWhoseSetShrinksWhenSparse)
{
    ZyObjectBase* early = Struct();
    GC_AddRoot(early); // no container yet: nothing to do
    GCObjectContainer* container = new GCObjectContainer(0);
    g_GCRootContainer = container;
    // At generation 4 the container is older than the new roots, so adding one goes through the
    // remembered sets as any store into an old object does.
    container->m_generation = 4;
    std::vector<ZyObjectBase*> roots;
    for (int i = 0; i < 40; i++) {
        roots.push_back(Struct());
        GC_AddRoot(roots.back());
    }
    // Adding a root again changes nothing: the count stays at 40, so a single removal later is
    // enough.
    GC_AddRoot(roots[0]);
    EXPECT_EQ(container->m_objects->m_count, 40);
    EXPECT_EQ(container->m_objects->m_capacity, 128);
    EXPECT_TRUE(InSet(0, roots[0]));
    EXPECT_TRUE(InSet(3, container));

    StartCollection(4, 0, 0);
    std::vector<uint32_t> bitmap = Bitmap();
    EXPECT_TRUE(container->Mark(bitmap.data(), Bits(bitmap)));
    EXPECT_EQ(g_GCGrayList.count, 40);
    GC_ClearGrayList();
    IdleCollector();

    for (int i = 0; i < 39; i++)
        GC_RemoveRoot(roots[size_t(i)]);
    EXPECT_EQ(container->m_objects->m_count, 1);
    EXPECT_EQ(container->m_objects->m_capacity, 128);
    // Stands for a finished collection. The 39 removals before it left the capacity at 128, and
    // the next one may shrink it to 8.
    g_GCSettings.collectionCount++;
    GC_RemoveRoot(roots[39]);
    EXPECT_EQ(container->m_objects->m_count, 0);
    EXPECT_EQ(container->m_objects->m_capacity, 8);
    // This object never entered the container, so removing it must be harmless.
    GC_RemoveRoot(early);
    // The global pointer and the table slot are cleared before the delete, or both would keep
    // pointing at freed memory.
    g_GCRootContainer = nullptr;
    GC_ReleaseSlot(&g_GCObjectTable, container);
    delete container;
}
