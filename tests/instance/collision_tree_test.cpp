// Which instances the collision tree holds, and how the queues, reset, rebuild and update keep it.
#include "collision_world.h"

#include <set>

#include "instance/collision_pass.h"
#include "instance/instance_setup.h"

namespace {

// Walks the tree depth first and lists instances in the order their entries are stored. Entries of
// a level 0 node name instances, those of higher nodes name children, so the recursion ends at the
// leaves. The order matters: it shows which slot a removal refilled and where an insertion landed.
std::vector<CInstance*> LeafOrder(const RTreeNode* node)
{
    std::vector<CInstance*> out;
    if (node->level == 0) {
        for (int32_t i = 0; i < node->count; i++)
            out.push_back(node->entries[i].instance);
        return out;
    }
    for (int32_t i = 0; i < node->count; i++)
        for (CInstance* instance : LeafOrder(node->entries[i].child))
            out.push_back(instance);
    return out;
}

// Collects what a search of the rectangle reports. The callback returns true so that the search
// goes on to the next hit. Being a set, the result tells nothing of order or of an instance
// reported twice; LeafOrder shows those.
std::set<CInstance*> Holding(RTreeRect rect)
{
    std::set<CInstance*> found;
    int32_t count = 0;
    RTree_Search(g_InstanceTree, g_InstanceTree->m_root, rect, &count,
                 [](CInstance* instance, void* data) {
                     static_cast<std::set<CInstance*>*>(data)->insert(instance);
                     return true;
                 },
                 &found);
    return found;
}

const RTreeRect EVERYWHERE{-100000, -100000, 100000, 100000};

}  // namespace

// One object has collision events, so its instances belong in the tree; the plain one gives no
// reason to enter. The sprite is 8 pixels wide with its origin at the corner, so an instance at x
// has the box x..x+7. The reset comes last, so each test starts with an empty tree and empty
// queues.
class CollisionTree : public CollisionWorld {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        m_colliding = Object_Add("colliding");
        Object_Data(m_colliding)->m_flags |= OBJECT_COLLISION_EVENTS;
        m_plain = Object_Add("plain");
        m_sprite = BoxSprite(SpriteBox{0, 0, 7, 7}, 0, 0, 8, 8);
        RTree_Reset();
    }
    // This is only what the instance says of itself. Holding asks the tree, and the tests compare
    // both, since the two could drift apart.
    bool InTree(CInstance* i) const { return (i->m_instanceFlags & INSTANCE_FLAG_IN_TREE) != 0; }
    static bool InTreeQueue(CInstance* i) { return InstanceQueue_Holds(&g_TreeUpdateQueue, i); }
    static bool InCheckQueue(CInstance* i) { return InstanceQueue_Holds(&g_CollisionCheckQueue, i); }

    int32_t m_colliding = -1;
    int32_t m_plain = -1;
    int32_t m_sprite = -1;
};

TEST_F(CollisionTree, UpdateMovesOnlyInstancesThatBelong)
{
    CInstance* a = Place(m_colliding, m_sprite, 0, 0);
    CInstance* b = Place(m_colliding, m_sprite, 20, 0);
    CInstance* c = Place(m_colliding, m_sprite, 40, 0);
    // The box passed equals the current one, yet all three enter: an unchanged box spares the work
    // only for an instance already in the tree.
    for (CInstance* i : {a, b, c})
        i->UpdateInCollisionTree(i->i_bbox);
    ASSERT_EQ(LeafOrder(g_InstanceTree->m_root), (std::vector<CInstance*>{a, b, c}));
    EXPECT_TRUE(InTree(a));

    // An equal box leaves the entry where it is; a changed one is removed, the last entry taking its
    // place, and inserted again at the end.
    a->UpdateInCollisionTree(a->i_bbox);
    EXPECT_EQ(LeafOrder(g_InstanceTree->m_root), (std::vector<CInstance*>{a, b, c}));
    // The copy must be taken before the box is computed again, which overwrites i_bbox. The update
    // finds out that the instance moved by comparing this old box with the new one.
    InstanceBox old = a->i_bbox;
    a->SetPosition(100, 0);
    a->Compute_BoundingBox(false);
    a->UpdateInCollisionTree(old);
    // Removing a from {a, b, c} puts c in the first slot, giving {c, b}; inserting a again then
    // gives {c, b, a}.
    EXPECT_EQ(LeafOrder(g_InstanceTree->m_root), (std::vector<CInstance*>{c, b, a}));
    // A rectangle of a single point on the corner of the box 100..107 finds it, so edges count as
    // inside.
    EXPECT_EQ(Holding(RTreeRect{100, 0, 100, 0}), (std::set<CInstance*>{a}));

    struct Row {
        const char* what;
        void (*prepare)(CInstance*);
        bool enters;
    };
    const Row rows[] = {
        {"plain", [](CInstance*) {}, false},
        {"solid", [](CInstance* i) { i->m_instanceFlags |= INSTANCE_FLAG_SOLID; }, true},
        {"solid but marked", [](CInstance* i) { i->m_instanceFlags |= INSTANCE_FLAG_SOLID | INSTANCE_FLAG_DESTROYED; }, false},
        {"solid but deactivated", [](CInstance* i) { i->m_instanceFlags |= INSTANCE_FLAG_SOLID | INSTANCE_FLAG_DEACTIVATED; }, false},
        {"object named by a query", [](CInstance* i) { i->m_object->m_flags |= OBJECT_TRACKED_IN_TREE; }, true},
        {"object kept out of the tree", [](CInstance* i) {
             // The query mark alone would let the instance in, as the row above shows; clearing
             // the allowed flag overrides it.
             i->m_object->m_flags |= OBJECT_TRACKED_IN_TREE;
             i->m_object->m_flags &= ~OBJECT_TREE_ALLOWED;
         }, false},
        {"every instance held", [](CInstance*) { RTree_AllInstances = true; }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int32_t object = Object_Add(row.what);
        CInstance* i = Place(object, m_sprite, 200, 200);
        row.prepare(i);
        i->UpdateInCollisionTree(i->i_bbox);
        EXPECT_EQ(InTree(i), row.enters);
        EXPECT_EQ(Holding(RTreeRect{200, 200, 200, 200}).count(i), row.enters ? 1u : 0u);
        // Flags set on an object end with its row, because each row makes its own object. The tree
        // and RTree_AllInstances are shared, so both are put back here.
        RTree_RemoveInstance(i);
        RTree_AllInstances = false;
    }
}

TEST_F(CollisionTree, RemovalTakesTheInstanceOutOfTreeAndQueues)
{
    CInstance* a = Place(m_colliding, m_sprite, 0, 0);
    a->Compute_BoundingBox(true);
    a->SetPosition(5, 5);
    // The removal below proves something only if the instance is in all three places first.
    ASSERT_TRUE(InTree(a) && InTreeQueue(a) && InCheckQueue(a));
    RTree_RemoveInstance(a);
    EXPECT_FALSE(InTree(a) || InTreeQueue(a) || InCheckQueue(a));
    EXPECT_TRUE(Holding(EVERYWHERE).empty());

    // The solid setter and an object change out of the tree's rule use the same removal.
    CInstance* b = Place(m_plain, m_sprite, 0, 0);
    b->m_instanceFlags |= INSTANCE_FLAG_SOLID;
    b->Compute_BoundingBox(true);
    b->SetPosition(1, 1);
    ASSERT_TRUE(InTree(b) && InTreeQueue(b));
    // b already is of this object. Only the solid flag set on the instance itself let it into the
    // tree, and the change does not carry that over.
    b->ChangeObject(m_plain);
    EXPECT_FALSE(InTree(b) || InTreeQueue(b));
    EXPECT_TRUE(Holding(EVERYWHERE).empty());
}

TEST_F(CollisionTree, ResetAndRebuild)
{
    CInstance* a = Place(m_colliding, m_sprite, 0, 0);
    CInstance* b = Place(m_colliding, m_sprite, 50, 0);
    CInstance* plain = Place(m_plain, m_sprite, 0, 0);
    CInstance* asleep = AddDeactivated(m_colliding);
    // A stale flag, set by hand on an instance the tree does not hold; it must be gone after the
    // rebuild.
    asleep->m_instanceFlags |= INSTANCE_FLAG_IN_TREE;
    Object_Data(m_plain)->m_flags |= OBJECT_TRACKED_IN_TREE;
    // The move gives the reset something queued to drop.
    a->SetPosition(1, 0);
    RTree_Reset();
    EXPECT_EQ(g_TreeUpdateQueue.count + g_CollisionCheckQueue.count, 0);
    EXPECT_TRUE(Holding(EVERYWHERE).empty());

    // The query marks have to be cleared before instances are chosen, or plain would still enter
    // on the mark set above.
    RTree_Rebuild(true);
    EXPECT_EQ(Object_Data(m_plain)->m_flags & OBJECT_TRACKED_IN_TREE, 0u);
    EXPECT_EQ(Holding(EVERYWHERE), (std::set<CInstance*>{a, b}));
    EXPECT_TRUE(InTree(a) && InTree(b));
    EXPECT_FALSE(InTree(plain) || InTree(asleep));
    EXPECT_TRUE(InTreeQueue(a) && InCheckQueue(b));

    // Without the clear flag the query marks stay, and marked objects' instances enter.
    Object_Data(m_plain)->m_flags |= OBJECT_TRACKED_IN_TREE;
    RTree_Rebuild(false);
    EXPECT_EQ(Holding(EVERYWHERE), (std::set<CInstance*>{a, b, plain}));
}

TEST_F(CollisionTree, ProcessingUpdatesSkipsMarkedAndDeactivatedInstances)
{
    CInstance* moving = Place(m_colliding, m_sprite, 0, 0);
    CInstance* marked = Place(m_colliding, m_sprite, 0, 0);
    CInstance* asleep = Place(m_colliding, m_sprite, 0, 0);
    for (CInstance* i : {moving, marked, asleep})
        i->SetPosition(30, 30);
    // Both are marked after their moves, when they are already queued, so it is the processing
    // that has to pass over them.
    marked->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    asleep->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    RTree_ProcessUpdates();
    // Skipped instances leave the queue too, rather than waiting for a later call.
    EXPECT_EQ(g_TreeUpdateQueue.count, 0);
    EXPECT_EQ(Holding(EVERYWHERE), (std::set<CInstance*>{moving}));
    EXPECT_EQ(moving->i_bbox, (InstanceBox{30, 30, 37, 37}));
    // The box is still dirty, so it was not even computed for the skipped instance.
    EXPECT_NE(marked->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
}

TEST_F(CollisionTree, WithoutCollisionEventsOrSolidsTheTreeStaysEmpty)
{
    int32_t other = Object_Add("other");
    for (int32_t k = 0; k < 5; k++) {
        // The boxes run from 0..7 to 4..11 and all overlap, so an empty pair list below cannot
        // come from distance.
        CInstance* i = Place(k % 2 ? m_plain : other, m_sprite, 0, 0);
        i->SetPosition(float(k), 0);
    }
    EXPECT_EQ(g_TreeUpdateQueue.count + g_CollisionCheckQueue.count, 0);
    int32_t pass = g_CollisionPassNumber;
    HandleCollision();
    EXPECT_EQ(Collision_PairList.count, 0);
    EXPECT_TRUE(Holding(EVERYWHERE).empty());
    // The pass is counted even when it has nothing to do.
    EXPECT_EQ(g_CollisionPassNumber, pass + 1);
}
