// The instance iterator over every kind of target, pending changes and deactivated instances.
#include "support/instance_world.h"

#include <algorithm>
#include <vector>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "instance/instance_iterator.h"
#include "script/code_variable.h"

namespace {

// Compares what the instance iterator and the object instance lists yield with expectations
// written by hand, over three objects of which one is the parent of another. Walk drives an
// iterator to its end and collects the pointers, so order and repeats count in the comparisons.
// The last two tests leave the iterator aside and run the list functions against a plain vector as
// the model, comparing after nearly every step. Run-wide state is shared with the iterator: the
// room, the global object and the pending lists, and a test that swaps the room or the global
// object puts it back itself.
class Iterator : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        m_base = Object_Add("base");
        m_child = Object_Add("child");
        m_other = Object_Add("other");
        // The parent index is stored before Object_LinkAll runs; walks over m_base count on also
        // reaching m_child's instances.
        Object_Data(m_child)->m_parentIndex = m_base;
        Object_LinkAll();
    }
    std::vector<ZyObjectBase*> Walk(int32_t target, CInstance* self, CInstance* other, bool deactivated)
    {
        std::vector<ZyObjectBase*> out;
        CInstanceIterator it;
        it.Init(target, self, other, deactivated);
        // Current gives null at the end, so a target without instances leaves the vector empty.
        for (ZyObjectBase* i = it.Current(); i; it.Next(), i = it.Current())
            out.push_back(i);
        return out;
    }
    int32_t m_base = 0, m_child = 0, m_other = 0;
};

using V = std::vector<ZyObjectBase*>;

}  // namespace

TEST_F(Iterator, TargetsYieldTheirInstances)
{
    CInstance* b1 = Add(m_base);
    CInstance* c1 = Add(m_child);
    CInstance* o1 = Add(m_other);
    CInstance* sleeping = AddDeactivated(m_child);
    CInstance* pending = Add(m_other);
    // Add has already put this instance in m_other's list. The extra pending entry makes a walk
    // over m_other give it twice, while the walk over all gives it once.
    PendingInstanceList_Add(&Run_PendingActivations, pending);
    ZyObjectBase global(0, VALUE_UNSET);
    ZyObjectBase* savedGlobal = g_GlobalObject;
    g_GlobalObject = &global;
    struct Row {
        const char* what;
        int32_t target;
        bool deactivated;
        V expected;
    } rows[] = {
        {"global", -5, false, {&global}},
        {"self", -1, false, {c1}},
        {"other", -2, false, {o1}},
        {"all", -3, false, {b1, c1, o1, pending}},
        {"noone", -4, true, {}},
        {"an id", c1->i_id, false, {c1}},
        {"a missing id", 100000, false, {}},
        {"a parent", m_base, false, {b1, c1}},
        {"a parent with deactivated", m_base, true, {b1, c1, sleeping}},
        {"an exact object, also pending", m_other, false, {o1, pending, pending}},
        {"no such object", 77, true, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Walk(row.target, c1, o1, row.deactivated), row.expected) << row.what;
    // The object lists do not hang on the room: of the earlier row for m_base only the sleeping
    // instance drops out.
    g_RunRoom = nullptr;
    EXPECT_EQ(Walk(-3, c1, o1, false), V{}) << "all without a room";
    EXPECT_EQ(Walk(m_base, c1, o1, true), (V{b1, c1})) << "deactivated need a room";
    g_RunRoom = &m_room;
    g_GlobalObject = savedGlobal;
}

// Within a pass, a changed instance stays in its old object's list and is found for the new
// object through the pending changes, until the change is finished.
TEST_F(Iterator, ChangedObjectIsReachedFromBothSides)
{
    CInstance* a = Add(m_base);
    CInstance* o = Add(m_other);
    a->ChangeObject(m_other);
    EXPECT_EQ(Walk(m_base, nullptr, nullptr, false), V{a});
    // The changed instance comes after o, because the object's own list is walked before the
    // pending changes.
    EXPECT_EQ(Walk(m_other, nullptr, nullptr, false), (V{o, a}));
    a->FinishObjectChange();
    // With the change finished, a stands in m_other's own list. The pending entry is cleared so
    // that the last walk finds it there alone.
    PendingInstanceList_Clear(&Run_PendingObjectChanges);
    EXPECT_EQ(Walk(m_base, nullptr, nullptr, false), V{});
    EXPECT_EQ(Walk(m_other, nullptr, nullptr, false), (V{o, a}));
}

TEST_F(Iterator, WalkingAllocatesNothing)
{
    for (int i = 0; i < 20; i++)
        Add(i % 2 ? m_child : m_base);
    PendingInstanceList_Add(&Run_PendingObjectChanges, m_instances[3]);
    AddDeactivated(m_child);
    // Taken after all setup, so that only the walks lie between the two readings.
    MemoryStats before = MemoryManager::GetStats();
    int32_t seen = 0;
    const int32_t targets[] = {-3, m_base, m_child, m_instances[5]->i_id};
    for (int32_t target : targets) {
        CInstanceIterator it;
        it.Init(target, nullptr, nullptr, true);
        for (; it.Current(); it.Next())
            seen++;
    }
    MemoryStats after = MemoryManager::GetStats();
    EXPECT_EQ(after.blockCount, before.blockCount);
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
    // All gives the 20 active ones. The parent gives 10 of its own, 10 of the child and 1
    // deactivated; the child gives 10, 1 pending and 1 deactivated. The pending entry is not
    // counted for the parent.
    EXPECT_EQ(seen, 20 + 21 + 12 + 1);
}

// The dense items the step reads and the nodes the iterator follows hold the same instances in the
// same order through appends past several node blocks, removals at the front, middle and back, a
// duplicate entry and the reuse of removed nodes.
TEST_F(Iterator, ListItemsFollowTheNodes)
{
    std::vector<CInstance*> pool;
    for (int i = 0; i < 40; i++)
        pool.push_back(Add(m_other));
    CObjectInstanceList list{};
    std::vector<CInstance*> model;
    auto check = [&](const char* step) {
        // The count is asserted first because the items are read up to it below. A failure here
        // leaves only the lambda, and the test goes on.
        ASSERT_EQ(list.count, static_cast<int32_t>(model.size())) << step;
        EXPECT_EQ(ListOf(list), model) << step;
        EXPECT_EQ(std::vector<CInstance*>(list.items, list.items + list.count), model) << step;
    };
    auto remove = [&](CInstance* instance, bool present) {
        EXPECT_EQ(ObjectInstanceList_Remove(&list, instance), present);
        // Only the first match leaves the model, so a duplicate stays in step only if the list
        // also drops its earlier entry. An absent instance leaves the model as it was.
        auto at = std::find(model.begin(), model.end(), instance);
        if (at != model.end())
            model.erase(at);
    };
    for (CInstance* instance : pool) {
        ObjectInstanceList_Append(&list, instance);
        model.push_back(instance);
    }
    check("appended");
    remove(pool[0], true);
    check("front removed");
    remove(pool[39], true);
    check("back removed");
    remove(pool[17], true);
    // A direct neighbour of the one just removed, so this removal works on links that the previous
    // one rewrote.
    remove(pool[18], true);
    check("middle removed");
    remove(pool[17], false);
    check("absent instance");
    ObjectInstanceList_Append(&list, pool[5]);
    model.push_back(pool[5]);
    remove(pool[5], true);  // the first of the two goes
    check("duplicate");
    for (CInstance* instance : {pool[0], pool[17], pool[39]}) {
        ObjectInstanceList_Append(&list, instance);
        model.push_back(instance);
    }
    check("reused nodes");
    while (!model.empty())
        remove(model[model.size() / 2], true);
    check("emptied");
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    ObjectInstanceList_Free(&list);
    EXPECT_EQ(list.items, nullptr);
    EXPECT_EQ(list.blocks, nullptr);
}

// Instances leaving oldest first, newest first or alternately keep items and nodes in step, and the
// room that removals leave at the head of the items is filled again before the items grow.
TEST_F(Iterator, ListRemovalsInEveryOrderKeepItsShape)
{
    std::vector<CInstance*> pool;
    for (int i = 0; i < 70; i++)
        pool.push_back(Add(m_other));
    enum Order { OLDEST_FIRST, NEWEST_FIRST, ALTERNATING };
    for (Order order : {OLDEST_FIRST, NEWEST_FIRST, ALTERNATING}) {
        CObjectInstanceList list{};
        std::vector<CInstance*> model;
        auto check = [&](const char* step) {
            ASSERT_EQ(list.count, static_cast<int32_t>(model.size())) << step << " order " << order;
            EXPECT_EQ(ListOf(list), model) << step << " order " << order;
            EXPECT_EQ(std::vector<CInstance*>(list.items, list.items + list.count), model) << step << " order " << order;
        };
        for (int i = 0; i < 40; i++) {
            ObjectInstanceList_Append(&list, pool[size_t(i)]);
            model.push_back(pool[size_t(i)]);
        }
        int32_t capacity = list.capacity;
        // Every order leaves 5 of the 40. Alternating takes 18 from the front and 17 from the
        // back, which leaves places 18 to 22.
        for (int n = 0; n < 35; n++) {
            bool oldest = order == OLDEST_FIRST || (order == ALTERNATING && n % 2 == 0);
            CInstance* leaving = oldest ? model.front() : model.back();
            EXPECT_TRUE(ObjectInstanceList_Remove(&list, leaving));
            model.erase(oldest ? model.begin() : model.end() - 1);
            check("removed");
        }
        for (int i = 40; i < 70; i++) {
            ObjectInstanceList_Append(&list, pool[size_t(i)]);
            model.push_back(pool[size_t(i)]);
            check("appended again");
        }
        // The 5 left and the 30 new ones make 35, fewer than the 40 held before, so the items had
        // no need to grow.
        EXPECT_EQ(list.capacity, capacity) << "order " << order;
        ObjectInstanceList_Free(&list);
    }
}
