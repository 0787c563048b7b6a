// Nested marks: clearing and destroying lists and maps that hold other maps and lists.
#include <gtest/gtest.h>

#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "support/ds_values.h"

using namespace dstest;

namespace {

// Checks what happens to containers that hold the handles of other containers, marked as maps or
// lists. Clearing or destroying a holder follows each valid mark and destroys the container it
// names, through chains and cycles, while deleting, replacing or copying an entry leaves the named
// container alone. The tests build small graphs through the add helpers and plant counters that
// rise when a container's contents are freed. A count of exactly 1 shows that a container was
// reached and was not freed twice.
struct DsNested : DsTablesFixture {};

void AddMarked(CDS_List* list, int32_t index, uint32_t mark)
{
    RValue v = Marked(index, mark);
    list->Add(&v);
}

void SetMarked(CDS_Map* map, const char* key, int32_t index, uint32_t mark)
{
    // Only the key needs releasing afterwards, as the marked value is a plain number carrying mark
    // bits and owns nothing.
    RValue k = V_String(key), v = Marked(index, mark);
    map->Add(&k, &v);
    RValue_Release(&k);
}

// Counts destructions through an owned pointer stored in the container.
void AddDeathCounter(CDS_List* list, int* deaths)
{
    // The value is not released here: the list is left as the owner, so the counter rises when the
    // list lets go of it.
    RValue v = OwnedPtr(deaths);
    list->Add(&v);
}

// Does the same for a map under a fixed key. The key's local reference is released, the owned
// pointer is left to the map.
void AddDeathCounter(CDS_Map* map, int* deaths)
{
    RValue k = V_String("death"), v = OwnedPtr(deaths);
    map->Add(&k, &v);
    RValue_Release(&k);
}

} // namespace

TEST_F(DsNested, ClearingDestroysTheMarkedMapOnce)
{
    int mapDeaths = 0;
    int32_t m = DsMap_Create();
    AddDeathCounter(DsMap_Get(m), &mapDeaths);
    int32_t t = DsList_Create();
    CDS_List* list = DsList_Get(t);
    AddMarked(list, m, DS_MARK_MAP);
    list->Clear();
    EXPECT_EQ(mapDeaths, 1);
    EXPECT_EQ(DsMap_Get(m), nullptr);
    EXPECT_EQ(g_DsMaps.count, 1) << "the slot is emptied, the count kept";
    // The used item is overwritten as well as dropped from the count, so no old mark remains in
    // the array for a later clear to find.
    EXPECT_EQ(list->m_items[0].kind, uint32_t(VALUE_UNDEFINED));
    list->Clear();
    // The new map gets the same handle the list once held. If the old mark had survived, the next
    // clear would destroy this unrelated map.
    int32_t again = DsMap_Create();
    EXPECT_EQ(again, m) << "the emptied slot is reused";
    list->Clear();
    EXPECT_NE(DsMap_Get(again), nullptr) << "clearing again destroys nothing more";
}

TEST_F(DsNested, ChainBackToAHolderDestroysEachOnce)
{
    int mapDeaths = 0, listDeaths = 0;
    int32_t t = DsList_Create();
    int32_t m = DsMap_Create();
    int32_t l = DsList_Create();
    AddMarked(DsList_Get(t), m, DS_MARK_MAP);
    SetMarked(DsMap_Get(m), "l", l, DS_MARK_LIST);
    AddDeathCounter(DsMap_Get(m), &mapDeaths);
    // Closes the loop: t holds m, m holds l, and l names m again. By the time l's contents are
    // handled m is already on its way out, and must not be destroyed a second time.
    AddMarked(DsList_Get(l), m, DS_MARK_MAP);
    AddDeathCounter(DsList_Get(l), &listDeaths);
    DsTable_Destroy(DS_KIND_LIST, t);
    EXPECT_EQ(mapDeaths, 1);
    EXPECT_EQ(listDeaths, 1);
    // Zero live containers also covers the outer list, which was destroyed here rather than
    // cleared.
    EXPECT_EQ(DsList_CountLive() + DsMap_CountLive(), 0);
}

TEST_F(DsNested, CyclesBackToTheOutermostOrBelowIt)
{
    // M1 -> M2 -> M1 below a holder T, and a map whose list leads back to the map being destroyed.
    int deaths1 = 0, deaths2 = 0;
    int32_t t = DsList_Create();
    int32_t m1 = DsMap_Create(), m2 = DsMap_Create();
    AddMarked(DsList_Get(t), m1, DS_MARK_MAP);
    SetMarked(DsMap_Get(m1), "next", m2, DS_MARK_MAP);
    SetMarked(DsMap_Get(m2), "back", m1, DS_MARK_MAP);
    AddDeathCounter(DsMap_Get(m1), &deaths1);
    AddDeathCounter(DsMap_Get(m2), &deaths2);
    // Clearing keeps t itself but takes both maps, although each is named by the other.
    DsList_Get(t)->Clear();
    EXPECT_EQ(deaths1, 1);
    EXPECT_EQ(deaths2, 1);

    int outer = 0, inner = 0;
    int32_t m = DsMap_Create(), l = DsList_Create();
    SetMarked(DsMap_Get(m), "list", l, DS_MARK_LIST);
    AddDeathCounter(DsMap_Get(m), &outer);
    AddMarked(DsList_Get(l), m, DS_MARK_MAP);
    AddDeathCounter(DsList_Get(l), &inner);
    // Here the cycle leads back to the container the call started from: m holds l, and l names m.
    DsTable_Destroy(DS_KIND_MAP, m);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(DsMap_Get(m), nullptr);

    // A list marked as holding itself is cleared, not destroyed.
    int32_t self = DsList_Create();
    AddMarked(DsList_Get(self), self, DS_MARK_LIST);
    DsList_Get(self)->Clear();
    // Asserted before the size is read, since a null list would be dereferenced on the next line.
    ASSERT_NE(DsList_Get(self), nullptr);
    EXPECT_EQ(DsList_Get(self)->Size(), 0);
}

TEST_F(DsNested, BadOrStaleMarksAreLeftAlone)
{
    int32_t l = DsList_Create();
    int32_t kept = DsList_Create();
    CDS_List* list = DsList_Get(l);
    AddMarked(list, 99, DS_MARK_MAP);    // no such map
    AddMarked(list, -1, DS_MARK_LIST);   // negative
    AddMarked(list, kept, DS_MARK_MAP);  // names a list index, marked as a map: no map there
    RValue text = V_String("1");
    // The text is "1", which is also the handle of the kept list, as l took 0. If marked text were
    // converted to a number, that list would be destroyed and the check below would fail.
    text.kind |= DS_MARK_LIST;           // not a number
    list->Add(&text);
    // Takes the mark bits off the local value so that its release at the end sees an ordinary
    // string.
    text.kind = VALUE_STRING;
    list->Clear();
    EXPECT_NE(DsList_Get(kept), nullptr);
    // Only the local reference is left, so clearing released the list's own reference to the
    // string even though the value carried a mark.
    EXPECT_EQ(text.str->count, 1);
    RValue_Release(&text);
}

TEST_F(DsNested, DeepChainsDestroyWithoutRecursion)
{
    const int depth = 100000;
    // The table grows 16 slots at a time; room made up front keeps the set-up quick.
    g_DsLists.items = static_cast<CDS_Container**>(
        MemoryManager::Alloc(sizeof(CDS_Container*) * depth, __FILE__, __LINE__, true));
    // The capacity must equal the number of slots just allocated. Growing by 16 would otherwise
    // take 6250 steps for 100000 lists.
    g_DsLists.capacity = depth;
    int32_t first = DsList_Create();
    int32_t previous = first;
    // Each list marks the next one, which gives 99999 links. Destroying them with nested calls
    // would need stack space for every link.
    for (int i = 1; i < depth; ++i) {
        int32_t next = DsList_Create();
        AddMarked(DsList_Get(previous), next, DS_MARK_LIST);
        previous = next;
    }
    int deaths = 0;
    // The counter sits in the last list, so it rises only if the walk gets to the far end of the
    // chain.
    AddDeathCounter(DsList_Get(previous), &deaths);
    DsTable_Destroy(DS_KIND_LIST, first);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(DsList_CountLive(), 0);
}

TEST_F(DsNested, MapDeleteReplaceAndCopyDestroyNothing)
{
    int32_t l = DsList_Create();
    int32_t m = DsMap_Create();
    CDS_Map* map = DsMap_Get(m);
    SetMarked(map, "a", l, DS_MARK_LIST);
    SetMarked(map, "b", l, DS_MARK_LIST);
    RValue a = V_String("a"), b = V_String("b"), zero = V_Real(0);
    // Both keys name the same list. Removing one entry and overwriting the other drops the marks
    // without following them.
    map->Delete(&a);
    map->Replace(&b, &zero);
    EXPECT_NE(DsList_Get(l), nullptr);
    SetMarked(map, "a", l, DS_MARK_LIST);
    CDS_Map copy;
    copy.Copy(map);
    // The copy carries the mark bits too, so two maps now name one list.
    EXPECT_EQ(copy.Find(&a)->value.kind, uint32_t(VALUE_REAL) | DS_MARK_LIST);
    EXPECT_NE(DsList_Get(l), nullptr);
    copy.Copy(nullptr); // frees its entries without destroying the marked list
    EXPECT_NE(DsList_Get(l), nullptr);
    // Now "a" holds the only mark in this map, because "b" was replaced by 0. Clearing follows
    // that mark and the list finally goes.
    map->Clear();
    EXPECT_EQ(DsList_Get(l), nullptr);
    RValue_Release(&a);
    RValue_Release(&b);
}

TEST_F(DsNested, ClearingReentersTheLockFromAnOwnedDestructor)
{
    // The owned object's destructor runs inside the clearing, under the lock, and takes it again.
    struct Relocking : COwnedObject {
        int* calls;
        explicit Relocking(int* c) : calls(c) {}
        ~Relocking() override
        {
            // Taken on the thread that is already clearing, so the lock must allow nested entry or
            // this would hang.
            DsMutex_Lock();
            ++*calls;
            // The list being cleared has handle 0, the first in the table, and must still count as
            // existing while its contents are freed.
            EXPECT_EQ(Ds_Exists(0, DS_KIND_LIST), 1);
            DsMutex_Unlock();
        }
    };
    int calls = 0;
    int32_t l = DsList_Create();
    RValue v = Kind(VALUE_PTR, new Relocking(&calls), RVALUE_FLAG_OWNED);
    DsList_Get(l)->Add(&v);
    DsList_Get(l)->Clear();
    EXPECT_EQ(calls, 1);
}
