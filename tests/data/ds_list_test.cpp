// CDS_List: growth, item rules, the storage rules every container shares, proxy and copying.
#include "data/ds_list.h"

#include <gtest/gtest.h>

#include "core/rvalue.h"
#include "support/ds_values.h"

using namespace dstest;

namespace {

// Exercises CDS_List directly, without handles, to pin down its storage rules: when it grows, what
// unused slots hold, and when it takes or drops a reference. AddNumbers stores 0 to n - 1, so in
// an untouched list an item's value equals its position. String reference counts and deletion
// counters show the moment the list lets go of a value. The list keeps its own references, so each
// test still releases the strings it made.
void AddNumbers(CDS_List* list, int n)
{
    for (int i = 0; i < n; ++i) {
        RValue v = V_Real(i);
        list->Add(&v);
    }
}

} // namespace

TEST(DsList, CapacityGrowsBy16ThenByAnEighth)
{
    // A full list grows by 16 slots while an eighth of its capacity is no more than that: 112 / 8
    // is 14, so 112 becomes 128, and 128 / 8 is 16, giving 144. At 256 the eighth is 32, giving
    // 288.
    struct {
        int filled;
        int capacityBefore;
        int capacityAfter;
    } cases[] = {{0, 0, 16}, {112, 112, 128}, {128, 128, 144}, {256, 256, 288}};
    for (const auto& c : cases) {
        CDS_List list;
        if (c.filled > 0) {
            // Set grows to count + 16: a list of count cap - 16 and capacity cap, then filled.
            RValue zero = V_Real(0);
            // For 112 this sets position 95, which makes 96 items in 112 slots, and the next 16
            // adds fill them. A case must therefore have a filled count of 0 or at least 17, or
            // the position would be negative.
            list.Set(c.filled - 17, &zero, nullptr);
            AddNumbers(&list, 16);
        }
        ASSERT_EQ(list.Size(), c.filled);
        ASSERT_EQ(list.m_capacity, c.capacityBefore) << c.filled;
        AddNumbers(&list, 1);
        EXPECT_EQ(list.m_capacity, c.capacityAfter) << c.filled;
        EXPECT_EQ(list.Size(), c.filled + 1);
        EXPECT_EQ(list.GetItem(c.filled)->real, 0.0);
    }
    CDS_List grown;
    AddNumbers(&grown, 145);
    EXPECT_EQ(grown.m_capacity, 162) << "144 + 144 / 8";
}

TEST(DsList, SetGrowsWithZerosOrUndefinedAfterClear)
{
    RValue v = V_Real(7);
    CDS_List fresh;
    fresh.Set(10, &v, nullptr);
    EXPECT_EQ(fresh.Size(), 11);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(fresh.GetItem(i)->kind, uint32_t(VALUE_REAL)) << i;
        EXPECT_EQ(fresh.GetItem(i)->real, 0.0) << i;
    }
    EXPECT_EQ(fresh.GetItem(10)->real, 7.0);

    // Clear keeps the slots but leaves them undefined, and a set within that room does not write
    // the skipped ones. New storage, as in the fresh list, reads as the number 0 instead.
    CDS_List used;
    AddNumbers(&used, 20);
    used.Clear();
    used.Set(10, &v, nullptr);
    EXPECT_EQ(used.Size(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(used.GetItem(i)->kind, uint32_t(VALUE_UNDEFINED)) << i;
}

TEST(DsList, SetReturnsOldValueAndRefusesNegativeIndex)
{
    CDS_List list;
    AddNumbers(&list, 3);
    RValue v = V_String("new");
    RValue old = Undef();
    // Set returns the out pointer it was given and fills it with the value it replaces, here the 1
    // at position 1.
    EXPECT_EQ(list.Set(1, &v, &old), &old);
    EXPECT_EQ(old.real, 1.0);
    EXPECT_EQ(Text(*list.GetItem(1)), "new");
    // One reference belongs to the test and one to the list. Clear drops the list's one, so the
    // count must be back at 1 further down.
    EXPECT_EQ(v.str->count, 2);
    EXPECT_EQ(RaisedMessage([&] { list.Set(-1, &v, nullptr); }), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(list.Size(), 3);
    list.Clear();
    EXPECT_EQ(v.str->count, 1);
    RValue_Release(&v);
}

TEST(DsList, InsertDeleteReplaceKeepOrder)
{
    CDS_List list;
    AddNumbers(&list, 3); // 0 1 2
    RValue a = V_Real(10), b = V_Real(20), c = V_Real(30);
    list.Insert(3, &a);   // appends: 0 1 2 10
    list.Insert(5, &b);   // past count + 1 position: nothing
    list.Insert(-1, &b);  // nothing
    list.Insert(0, &c);   // 30 0 1 2 10
    list.Delete(2);       // 30 0 2 10
    list.Delete(4);       // nothing
    list.Replace(1, &b);  // 30 20 2 10
    list.Replace(4, &a);  // nothing
    const double expected[] = {30, 20, 2, 10};
    ASSERT_EQ(list.Size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.GetItem(i)->real, expected[i]) << i;
    // Reads the storage directly because GetItem gives null for any position from the count on.
    // The slot came free when Delete moved the later items down by one.
    EXPECT_EQ(list.m_items[4].kind, uint32_t(VALUE_REAL)) << "the vacated slot is the number 0";
    EXPECT_EQ(list.GetItem(4), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
}

TEST(DsList, AddingOrInsertingItsOwnItemSurvivesGrowth)
{
    CDS_List list;
    RValue s = V_String("x");
    list.Add(&s);
    // Leaves the list as the only holder, so the final count is the number of slots alone: 16 adds
    // and one insert make 17.
    RValue_Release(&s);
    for (int i = 1; i < 16; ++i)
        list.Add(list.GetItem(0)); // the 16th add of a 16-slot list reallocates
    // The argument points into the list's own storage, which is full at 16 items and must be
    // replaced to make room for a 17th. Reading the item only after the old storage is gone would
    // break this.
    list.Insert(0, list.GetItem(15));
    ASSERT_EQ(list.Size(), 17);
    EXPECT_EQ(Text(*list.GetItem(16)), "x");
    EXPECT_EQ(list.GetItem(0)->str->count, 17);
}

TEST(DsList, FindIndexUsesTheComparison)
{
    CDS_List list;
    RValue items[] = {V_String("a"), V_Real(0.3), V_Real(3)};
    for (RValue& v : items)
        list.Add(&v);
    // 0.1 + 0.2 is not exactly 0.3 in a double, so position 1 is found only through the
    // comparison's tolerance. The text "3" matches the number 3 at position 2.
    RValue sum = V_Real(0.1 + 0.2), three = V_String("3"), missing = V_Real(4);
    EXPECT_EQ(list.FindIndex(&sum), 1);
    EXPECT_EQ(list.FindIndex(&three), 2);
    EXPECT_EQ(list.FindIndex(&missing), -1);
    RValue_Release(&items[0]);
    RValue_Release(&three);
}

TEST(DsStorage, EachStoredValueHoldsOneReference)
{
    RValue s = V_String("shared");
    int deaths = 0, unowned = 0;
    // This object has its own counter and is stored without the owned flag, so the list may refer
    // to it but must not delete it. It lives on the stack, where a delete would be invalid.
    CountedOwned plain(&unowned);
    {
        CDS_List list;
        list.Add(&s);
        list.Add(&s);
        EXPECT_EQ(s.str->count, 3);
        RValue owned = OwnedPtr(&deaths);
        RValue borrowed = Kind(VALUE_PTR, &plain);
        list.Add(&owned);
        list.Add(&borrowed);
        list.Replace(0, &borrowed); // replacing a string releases it
        EXPECT_EQ(s.str->count, 2);
        // The list held borrowed, string, owned, borrowed; removing position 1 drops the last
        // string reference the list had and moves the owned pointer to position 1.
        list.Delete(1);
        EXPECT_EQ(s.str->count, 1);
        EXPECT_EQ(deaths, 0);
        RValue other = OwnedPtr(&deaths);
        list.Replace(0, &other); // replaces the unowned pointer: nothing deleted
        EXPECT_EQ(deaths, 0);
        list.Replace(0, &borrowed); // replaces the owned one: deleted once
        EXPECT_EQ(deaths, 1);
    } // destroyed: the remaining owned pointer goes
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(unowned, 0);
    RValue_Release(&s);
}

TEST(DsStorage, ProxyMadeByCollectedKindsAndDetachedByClear)
{
    ZyObjectBase object(0, VALUE_UNSET);
    RefDynamicArrayOfRValue array;
    struct {
        const char* name;
        RValue value;
        bool makesProxy;
    } cases[] = {
        {"number", V_Real(1), false},
        {"ptr", Kind(VALUE_PTR, &object), false},
        {"struct", Kind(VALUE_OBJECT, &object), true},
        {"array", Kind(VALUE_ARRAY, &array), true},
        {"accessor", Kind(VALUE_ACCESSOR), true},
    };
    // The collected kinds, struct, array and accessor, give the list a proxy as soon as one is
    // added; a number or a bare pointer does not. Clear must take the proxy off again.
    for (auto& c : cases) {
        CDS_List list;
        list.Add(&c.value);
        ASSERT_EQ(list.m_proxy != nullptr, c.makesProxy) << c.name;
        if (!c.makesProxy)
            continue;
        EXPECT_EQ(list.m_proxy->m_containerKind, int32_t(DS_KIND_LIST));
        EXPECT_EQ(list.m_proxy->m_container, &list);
        EXPECT_EQ(list.m_proxy->m_objectKind, int32_t(OBJECT_KIND_CONTAINER));
        CDS_List copy;
        copy.Copy(&list);
        EXPECT_NE(copy.m_proxy, nullptr) << c.name << ": a copy of a container with a proxy gets one";
        list.Clear();
        EXPECT_EQ(list.m_proxy, nullptr) << c.name;
    }
    // The original and the copy each took a reference to the array. The clear and the copy's
    // destruction return both, leaving the one it began with.
    EXPECT_EQ(array.m_refCount, 1);
}

TEST(DsList, CopyReleasesEveryOldSlotAndSelfCopyChangesNothing)
{
    int deaths = 0;
    CDS_List destination;
    AddNumbers(&destination, 40); // capacity 48
    RValue owned = OwnedPtr(&deaths);
    // Position 45 fits in the 48 slots but lies beyond the 16 of the source. A copy that released
    // only the slots both lists share would never delete this pointer.
    destination.Set(45, &owned, nullptr);
    RValue s = V_String("kept");
    CDS_List source;
    source.Add(&s);
    RValue marked = Marked(3, DS_MARK_MAP);
    source.Add(&marked);
    destination.Copy(&source);
    EXPECT_EQ(deaths, 1) << "the owned pointer past the source capacity is deleted";
    EXPECT_EQ(destination.Size(), 2);
    EXPECT_EQ(destination.m_capacity, 16);
    EXPECT_EQ(destination.GetItem(1)->kind, uint32_t(VALUE_REAL) | DS_MARK_MAP);
    EXPECT_EQ(s.str->count, 3);

    source.Copy(&source);
    EXPECT_EQ(source.Size(), 2);
    EXPECT_EQ(Text(*source.GetItem(0)), "kept");
    EXPECT_EQ(s.str->count, 3);
    // Copying from null empties the destination and drops its reference to the string, from three
    // holders to two.
    destination.Copy(nullptr);
    EXPECT_EQ(destination.Size(), 0);
    EXPECT_EQ(s.str->count, 2);
    // Releasing a marked item goes on to the map it names, so the mark is taken off before the
    // source is destroyed.
    source.GetItem(1)->kind = VALUE_REAL; // the mark names no map here
    RValue_Release(&s);
}

TEST(DsList, ShuffleKeepsEveryItem)
{
    CDS_List list;
    AddNumbers(&list, 50);
    list.Shuffle();
    ASSERT_EQ(list.Size(), 50);
    double sum = 0;
    bool moved = false;
    for (int i = 0; i < 50; ++i) {
        sum += list.GetItem(i)->real;
        moved |= list.GetItem(i)->real != i;
    }
    // The numbers 0 to 49 add up to 1225 in any order.
    EXPECT_EQ(sum, 49 * 50 / 2);
    EXPECT_TRUE(moved);
    CDS_List empty;
    empty.Shuffle();
    EXPECT_EQ(empty.Size(), 0);
}

TEST(DsList, VisitsItemsBelowCountOnly)
{
    CDS_List list;
    AddNumbers(&list, 5);
    // The vacated slot still holds the number 0, so a visit that ran past the count would report a
    // fifth value.
    list.Delete(4);
    std::vector<RValue> seen = Held(&list);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].real, 3.0);
}

TEST(DsStorage, StoresRunWithTheProxyAsCollectorContext)
{
    // An owned object released by a store sees the collector context of that store.
    struct ContextProbe : COwnedObject {
        ZyObjectBase** seen;
        explicit ContextProbe(ZyObjectBase** s) : seen(s) {}
        // Runs when the list deletes the replaced pointer and records the collector context at
        // that moment.
        ~ContextProbe() override { *seen = GC_ContextTop(); }
    };
    ZyObjectBase object(0, VALUE_UNSET);
    RValue s = Kind(VALUE_OBJECT, &object);
    ZyObjectBase* seen = nullptr;
    int depth = g_GCContextStack.count;
    CDS_List list;
    RValue probe = Kind(VALUE_PTR, new ContextProbe(&seen), RVALUE_FLAG_OWNED);
    list.Add(&probe);
    // The struct brings the proxy into being in the same call that releases the probe. The probe
    // sees that proxy only if it is made and pushed as context before the old value goes; the
    // depth check below shows it is popped again.
    list.Replace(0, &s);
    ASSERT_NE(list.m_proxy, nullptr);
    EXPECT_EQ(seen, list.m_proxy);
    EXPECT_EQ(g_GCContextStack.count, depth);
}
