// Object records and the table: inheritance, collision propagation, the inherited-entry round trip,
// names, parents and cycles, the instance lists and deletion.
#include "support/instance_world.h"

#include <string>

#include "instance/object.h"

namespace {

using ObjectLinks = InstanceWorld;

// The objects of an inheritance scene, by name.
struct Scene {
    // Indices as returned by Object_Add, not pointers; yChild is the object registered as "Y2", a
    // child of y and so two levels below x.
    int32_t a, x, y, z, b, yChild;
};

}  // namespace

// Links a chain of three, child under parent under grand. Step is defined on both ancestors, Draw
// only on the farthest and Create on both child and grand, so each kind of lookup has one right
// answer.
TEST_F(ObjectLinks, NearestAncestorWinsAndOwnEventsStay)
{
    int32_t grand = Object_Add("grand");
    int32_t parent = Object_Add("parent");
    int32_t child = Object_Add("child");
    Object_Data(parent)->m_parentIndex = grand;
    Object_Data(child)->m_parentIndex = parent;
    CEvent* grandStep = Define(grand, EVENT_STEP, 0);
    CEvent* grandDraw = Define(grand, EVENT_DRAW, 0);
    CEvent* parentStep = Define(parent, EVENT_STEP, 0);
    CEvent* own = Define(child, EVENT_CREATE, 0);
    // Defined after the child's own Create, so the order in which events are defined must not
    // decide which one wins.
    Define(grand, EVENT_CREATE, 0);
    Object_LinkAll();
    const CObject* c = Object_Data(child);
    // Guards the next check: if both definitions gave the same record, it could not tell the
    // nearest ancestor from the farthest.
    EXPECT_NE(parentStep, grandStep);
    EXPECT_EQ(c->GetEvent(EVENT_STEP, 0), parentStep);
    EXPECT_EQ(c->GetEvent(EVENT_DRAW, 0), grandDraw);
    EXPECT_EQ(c->GetEvent(EVENT_CREATE, 0), own);
    EXPECT_EQ(c->GetOwnEvent(EVENT_CREATE, 0), own);
    // An inherited entry is found by GetEvent but not by GetOwnEvent, which answers only for
    // records the object defined itself.
    EXPECT_EQ(c->GetOwnEvent(EVENT_STEP, 0), nullptr);
    EXPECT_TRUE(c->HasEvent(EVENT_DRAW, 0));
    // The number is part of the key, so inheriting Draw 0 does not make Draw 1 exist.
    EXPECT_FALSE(c->HasEvent(EVENT_DRAW, 1));
}

// A collision event spreads along two hierarchies at once: to descendants of the object it names,
// and to descendants of the object that owns it. Y and Z are children of X, Y2 is a child of Y,
// and B is a child of A.
TEST_F(ObjectLinks, CollisionEventsReachDescendantsOfTheirTargets)
{
    Scene s;
    s.a = Object_Add("A");
    s.x = Object_Add("X");
    s.y = Object_Add("Y");
    s.z = Object_Add("Z");
    s.b = Object_Add("B");
    s.yChild = Object_Add("Y2");
    Object_Data(s.y)->m_parentIndex = s.x;
    Object_Data(s.z)->m_parentIndex = s.x;
    Object_Data(s.b)->m_parentIndex = s.a;
    Object_Data(s.yChild)->m_parentIndex = s.y;
    CEvent* withX = Define(s.a, EVENT_COLLISION, s.x);
    CEvent* withY = Define(s.a, EVENT_COLLISION, s.y);
    Object_LinkAll();

    // A has nothing for Z, whose parent is X, so A with Z gives withX. Y2 reaches Y before X, so
    // it gives withY. B repeats A's four answers by inheritance. The last row shows that the event
    // is not mirrored: X gains nothing against A.
    struct Row {
        int32_t object, other;
        CEvent* expected;
    } rows[] = {
        {s.a, s.x, withX},      {s.a, s.z, withX},      {s.a, s.y, withY},      {s.a, s.yChild, withY},
        {s.b, s.x, withX},      {s.b, s.z, withX},      {s.b, s.y, withY},      {s.b, s.yChild, withY},
        {s.x, s.a, nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Object_Data(row.object)->GetEvent(EVENT_COLLISION, row.other), row.expected)
            << Object_GetName(row.object) << " with " << Object_GetName(row.other);
}

TEST_F(ObjectLinks, SecondRecordUnderOneKeyReplacesTheFirst)
{
    int32_t o = Object_Add("o");
    Define(o, EVENT_STEP, 1);
    CEvent* second = Define(o, EVENT_STEP, 1);
    EXPECT_EQ(Object_Data(o)->GetEvent(EVENT_STEP, 1), second);
    // A count of 1 shows that the key was overwritten, not entered a second time behind the first
    // record.
    EXPECT_EQ(Object_Data(o)->m_events.m_count, 1);
}

// Removing inherited entries and inheriting again gives the same map, also when removals shift
// entries back from the slots after them.
TEST_F(ObjectLinks, RemoveThenInheritGivesTheSameMap)
{
    int32_t parent = Object_Add("parent");
    int32_t child = Object_Add("child");
    Object_Data(child)->m_parentIndex = parent;
    const int32_t types[] = {EVENT_CREATE, EVENT_STEP, EVENT_DRAW};
    // Makes 36 keys: Create 0 to 3 on the child and the other 32 on the parent (Create 4 to 11,
    // Step 0 to 11, Draw 0 to 11). The child can therefore inherit all of the parent's events
    // without a clash.
    for (int32_t type : types)
        for (int32_t n = 0; n < 12; n++)
            Define(type == EVENT_CREATE && n < 4 ? child : parent, type, n);
    Object_LinkAll();
    CObject* c = Object_Data(child);
    // A snapshot of keys and record addresses, taken before the map is changed. Inheriting again
    // must bring back the same records, not equal copies.
    std::vector<std::pair<int64_t, CEvent*>> before;
    bool neighbours = false;
    for (int32_t i = 0; i < c->m_events.m_capacity; i++) {
        const auto& e = c->m_events.m_entries[i];
        // A zero hash marks a free slot, whose key and value must not be read.
        if (!e.hash)
            continue;
        before.emplace_back(e.key, e.value);
        // The mask wraps the slot after the last one round to slot 0.
        const auto& next = c->m_events.m_entries[(i + 1) & c->m_events.m_mask];
        // Looks for an inherited entry whose next slot holds an entry that is away from its home
        // slot (Distance above 0). Removing the first must then move the second back.
        neighbours |= next.hash != 0 && e.value->owner != child && c->m_events.Distance((i + 1) & c->m_events.m_mask, next.hash) > 0;
    }
    // Without such a pair the removal below would never shift anything and the test would prove
    // little. Changing the event types or the count of 12 may make this fail, and then another set
    // of keys is needed.
    ASSERT_TRUE(neighbours) << "no inherited entry is followed by a displaced one";
    c->RemoveInheritedEvents();
    // Scans the slots directly. A removal loop that moves on after an entry has been shifted into
    // the current slot would skip that entry and leave an inherited one behind.
    for (int32_t i = 0; i < c->m_events.m_capacity; i++)
        if (c->m_events.m_entries[i].hash) {
            EXPECT_EQ(c->m_events.m_entries[i].value->owner, child);
        }
    // The four Create events with n below 4.
    EXPECT_EQ(c->m_events.m_count, 4);
    // The scan above shows what is stored; this shows that it can still be looked up by key after
    // the shifts.
    for (auto& [key, event] : before)
        if (event->owner == child) {
            EXPECT_EQ(c->GetEvent(Event_KeyType(key), Event_KeyNumber(key)), event);
        }
    c->InheritEvents();
    // With equal counts and each old key giving its old record, the map can hold nothing extra.
    EXPECT_EQ(c->m_events.m_count, static_cast<int32_t>(before.size()));
    for (auto& [key, event] : before)
        EXPECT_EQ(c->GetEvent(Event_KeyType(key), Event_KeyNumber(key)), event);
}

TEST_F(ObjectLinks, NamesParentsAndAncestors)
{
    std::vector<int32_t> made;
    // So many objects are made that index 513 exists. Indices 2 and 513 share a name, and the
    // search meets 513 first because it goes by bucket and not by age.
    for (int32_t i = 0; i < 514; i++)
        made.push_back(Object_Add(i == 2 || i == 513 ? "twin" : ("o" + std::to_string(i)).c_str()));
    EXPECT_EQ(Object_Find("twin"), 513);  // bucket 1 comes before bucket 2
    EXPECT_EQ(Object_Find("nobody"), -1);
    // An empty name reads the same as an index with no object, so this text cannot be used to tell
    // whether an object exists.
    Object_Data(5)->SetName("");
    EXPECT_STREQ(Object_GetName(5), "<undefined>");

    struct Row {
        int32_t parentIndex;
        bool links;
    } rows[] = {{0, true}, {99999, false}, {100000, false}, {-1, false}, {600, false}, {-7, false}};
    // Only index 0 exists among these; 600 lies past the 514 objects made. Index 0 is a real
    // parent and must not be taken for "none".
    for (const Row& row : rows) {
        Object_Data(10)->m_parentIndex = row.parentIndex;
        // Row 0 links successfully, so the pointer is cleared by hand to keep an earlier link from
        // answering for a later row.
        Object_Data(10)->m_parent = nullptr;
        Object_LinkAll();
        EXPECT_EQ(Object_Data(10)->m_parent != nullptr, row.links) << row.parentIndex;
    }
    Object_Data(10)->m_parentIndex = 0;
    Object_Data(11)->m_parentIndex = 10;
    Object_LinkAll();
    EXPECT_TRUE(Object_Data(11)->HasAncestor(10));
    EXPECT_TRUE(Object_Data(11)->HasAncestor(0));
    // An object does not count as its own ancestor, and -1 matches nothing even though the chain
    // ends at an object without a parent.
    EXPECT_FALSE(Object_Data(11)->HasAncestor(11));
    EXPECT_FALSE(Object_Data(10)->HasAncestor(11));
    EXPECT_FALSE(Object_Data(11)->HasAncestor(-1));
}

// A parent cycle in the file: the first object in table order that closes it loses its parent.
TEST_F(ObjectLinks, ParentCyclesAreBroken)
{
    int32_t self = Object_Add("self");
    int32_t a = Object_Add("a");
    int32_t b = Object_Add("b");
    int32_t c = Object_Add("c");
    int32_t below = Object_Add("below");
    Object_Data(self)->m_parentIndex = self;
    // The parent of a is c, that of c is b and that of b is a, a loop of three. The object below
    // hangs from c without being part of the loop.
    Object_Data(a)->m_parentIndex = c;
    Object_Data(b)->m_parentIndex = a;
    Object_Data(c)->m_parentIndex = b;
    Object_Data(below)->m_parentIndex = c;
    // Gives the linking a collision event whose owner and target both lead into the loop, so
    // spreading it has to come to an end too.
    Define(a, EVENT_COLLISION, below);
    testing::internal::CaptureStdout();
    Object_LinkAll();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("self closes a parent cycle"), std::string::npos) << log;
    EXPECT_NE(log.find("a closes a parent cycle"), std::string::npos) << log;
    // By the time b is reached, a has lost its parent, so the walk from b ends at a and nothing is
    // reported.
    EXPECT_EQ(log.find("b closes"), std::string::npos) << log;
    // The stored index is reset as well as the pointer; otherwise linking again would find the
    // same cycle.
    EXPECT_EQ(Object_Data(self)->m_parentIndex, -1);
    EXPECT_EQ(Object_Data(a)->m_parentIndex, -1);
    // Only one link of the loop is cut. The rest stays as below, c, b, a, so a is still an
    // ancestor of below.
    EXPECT_EQ(Object_Data(c)->m_parent, Object_Data(b));
    EXPECT_TRUE(Object_Data(below)->HasAncestor(a));
    EXPECT_FALSE(Object_Data(a)->HasAncestor(a));
    CInstance* instance = Add(below);
    // The instance of below is counted up the whole remaining chain, and once only in a.
    EXPECT_EQ(Object_Data(a)->m_instancesRecursive.count, 1);
    EXPECT_EQ(Object_Data(self)->m_instancesRecursive.count, 0);
    Destroy(instance);
    EXPECT_EQ(Object_Data(a)->m_instancesRecursive.count, 0);
}

// Objects keep two lists: m_instances for their own instances and m_instancesRecursive, which also
// holds those of descendants. Adding or removing on one object must update the recursive lists of
// its ancestors too.
TEST_F(ObjectLinks, InstanceListsFollowAddAndRemove)
{
    int32_t base = Object_Add("base");
    int32_t mid = Object_Add("mid");
    int32_t leaf = Object_Add("leaf");
    Object_Data(mid)->m_parentIndex = base;
    Object_Data(leaf)->m_parentIndex = mid;
    Object_LinkAll();
    CInstance* m1 = Add(mid);
    CInstance* l1 = Add(leaf);
    CInstance* b1 = Add(base);
    CInstance* l2 = Add(leaf);
    using V = std::vector<CInstance*>;
    EXPECT_EQ(ListOf(Object_Data(base)->m_instances), (V{b1}));
    // The order is that of adding, mixed across objects, not grouped by object. The parentheses
    // round V{...} keep the macro from splitting the braces at their commas.
    EXPECT_EQ(ListOf(Object_Data(base)->m_instancesRecursive), (V{m1, l1, b1, l2}));
    EXPECT_EQ(ListOf(Object_Data(mid)->m_instancesRecursive), (V{m1, l1, l2}));
    EXPECT_EQ(ListOf(Object_Data(leaf)->m_instances), (V{l1, l2}));
    // Called on the leaf alone, yet l1 must also leave the lists of mid and base.
    Object_Data(leaf)->RemoveInstance(l1);
    EXPECT_EQ(ListOf(Object_Data(base)->m_instancesRecursive), (V{m1, b1, l2}));
    EXPECT_EQ(Object_Data(base)->m_instancesRecursive.count, 3);
    EXPECT_EQ(Object_Data(leaf)->m_instances.count, 1);
    // The tail pointer and the count are kept apart from the links, so they are checked on their
    // own.
    EXPECT_EQ(Object_Data(leaf)->m_instancesRecursive.last->instance, l2);
    // Adding again appends: l1 now comes after l2 and does not get its old place back.
    Object_Data(leaf)->AddInstance(l1);
    EXPECT_EQ(ListOf(Object_Data(mid)->m_instancesRecursive), (V{m1, l2, l1}));
    Object_ClearInstanceLists();
    EXPECT_EQ(Object_Data(base)->m_instancesRecursive.count, 0);
    EXPECT_EQ(Object_Data(base)->m_instancesRecursive.first, nullptr);
}

// Deleting an object leaves nothing pointing at the freed record.
TEST_F(ObjectLinks, DeleteDetachesChildrenParentAndInstances)
{
    int32_t base = Object_Add("base");
    int32_t mid = Object_Add("mid");
    int32_t leaf = Object_Add("leaf");
    Object_Data(mid)->m_parentIndex = base;
    Object_Data(leaf)->m_parentIndex = mid;
    CEvent* step = Define(mid, EVENT_STEP, 0);
    Object_LinkAll();
    CInstance* m1 = Add(mid);
    CInstance* l1 = Add(leaf);
    // Deletes the middle of the chain, which has a parent, a child, an instance and an event the
    // child inherited, so each kind of reference to the record is present.
    Object_Delete(mid);
    EXPECT_FALSE(Object_Exists(mid));
    EXPECT_EQ(Object_Data(leaf)->m_parent, nullptr);
    // Only the pointer is cleared; the index stays and now names an empty place in the table.
    EXPECT_EQ(Object_Data(leaf)->m_parentIndex, mid);
    EXPECT_FALSE(Object_Data(leaf)->HasAncestor(mid));
    EXPECT_EQ(Object_Data(base)->m_children.m_count, 0);
    EXPECT_EQ(m1->m_object, nullptr);
    EXPECT_EQ(l1->m_object, Object_Data(leaf));
    // Both m1 and l1 were in this list. Also l1 has to go, because its object no longer descends
    // from base.
    EXPECT_EQ(Object_Data(base)->m_instancesRecursive.count, 0);
    EXPECT_EQ(Object_Data(leaf)->GetEvent(EVENT_STEP, 0), step);  // shared record still alive
    EXPECT_TRUE(Object_Delete(mid));                                // a missing index does nothing
    Destroy(l1);
    // m1 no longer has an object, so destroying it must work with a null m_object.
    Destroy(m1);
    EXPECT_EQ(Object_Data(leaf)->m_instancesRecursive.count, 0);
}

TEST_F(ObjectLinks, FreeAllLeavesNoTable)
{
    Object_Add("a");
    // Registers an internal object too, so that freeing also has to deal with that one.
    Object_SetInternalIndex(Object_AddInternal());
    Object_FreeAll();
    // The table pointer itself becomes null, so the calls below have to give their "nothing there"
    // answers without a table.
    EXPECT_EQ(g_ObjectTable, nullptr);
    EXPECT_EQ(Object_Count(), 0);
    EXPECT_FALSE(Object_Exists(0));
    EXPECT_STREQ(Object_GetName(0), "<undefined>");
    EXPECT_EQ(Object_Find("a"), -1);
}
