// Instance setters and the collision queues, object changes, deactivation, copying and lifetime.
#include "support/instance_world.h"

#include "core/gc.h"
#include "core/gc_thread.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "room/room_operations.h"
#include "support/script_values.h"

#include <functional>

namespace {

// Sets up four objects that differ only in the flag that decides queueing, so a test picks its
// object by the queues it wants an instance to reach: none for plain, the tree queue for solid and
// queried, and both queues for colliding.
class InstanceState : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        m_plain = Object_Add("plain");
        m_solid = Object_Add("solid");
        m_colliding = Object_Add("colliding");
        m_queried = Object_Add("queried");
        Object_Data(m_solid)->m_flags |= OBJECT_SOLID;
        Object_Data(m_colliding)->m_flags |= OBJECT_COLLISION_EVENTS;
        Object_Data(m_queried)->m_flags |= OBJECT_TRACKED_IN_TREE;
    }
    void TearDown() override
    {
        InstanceWorld::TearDown();
        // Only tests that called UseCollector have collector state to put back. It is done after
        // the world has come down, and keeps the next test from finding this one's container as
        // the root.
        if (m_container) {
            g_GCRootContainer = nullptr;
            for (GCGeneration& g : g_GCGenerations)
                g.Reset();
        }
    }
    // The collector's root container in place, as the run loop has it.
    void UseCollector()
    {
        // The generation is switched to 4 just while the container is made, so that it is created
        // in the same generation whose set it joins below. It goes back to 0 at once, so that
        // later objects start in the youngest one.
        g_GCNewObjectGeneration = 4;
        m_container = new GCObjectContainer(0);
        g_GCNewObjectGeneration = 0;
        g_GCRootContainer = m_container;
        g_GCGenerations[4].AddToSet(m_container);
    }
    static bool InTreeQueue(CInstance* i) { return InstanceQueue_Holds(&g_TreeUpdateQueue, i); }
    static bool InCheckQueue(CInstance* i) { return InstanceQueue_Holds(&g_CollisionCheckQueue, i); }
    int32_t m_plain = 0, m_solid = 0, m_colliding = 0, m_queried = 0;
    GCObjectContainer* m_container = nullptr;
};

}  // namespace

TEST_F(InstanceState, QueueingFollowsSolidAndObjectFlags)
{
    struct Row {
        const char* what;
        int32_t object;
        bool tree, check;
    } rows[] = {
        {"plain", m_plain, false, false},
        {"solid", m_solid, true, false},
        {"collision events", m_colliding, true, true},
        {"named by a query", m_queried, true, false},
    };
    for (const Row& row : rows) {
        CInstance* i = Add(row.object);
        // Making an instance may already queue it, as the constructor does for a solid object.
        // Emptying the queues here means that what is found afterwards came from the call under
        // test.
        RTree_Reset();
        i->QueueCollisionUpdate();
        EXPECT_EQ(InTreeQueue(i), row.tree) << row.what;
        EXPECT_EQ(InCheckQueue(i), row.check) << row.what;
    }
    CInstance* orphan = Add(m_colliding);
    // The object it was made from would put it in both queues, so finding it in neither shows that
    // a missing object is handled before any flag is looked at.
    orphan->m_object = nullptr;
    RTree_Reset();
    orphan->QueueCollisionUpdate();
    EXPECT_FALSE(InTreeQueue(orphan));
    // The most recent comes first; queueing again moves to the front without a second entry.
    CInstance* a = Add(m_colliding);
    CInstance* b = Add(m_colliding);
    RTree_Reset();
    a->QueueCollisionUpdate();
    b->QueueCollisionUpdate();
    a->QueueCollisionUpdate();
    // Queued as a, b, a, the order from the front is a, b and the count is 2, not 3.
    EXPECT_EQ(QueuedFrontFirst(g_TreeUpdateQueue), (std::vector<CInstance*>{a, b}));
    EXPECT_EQ(g_TreeUpdateQueue.count, 2);
    EXPECT_EQ(g_CollisionCheckQueue.count, 2);
}

TEST_F(InstanceState, EqualValuesChangeNothing)
{
    CInstance* i = Add(m_colliding, 4, 5);
    // Brings the instance back to a state with no dirty box and no queue entry before each row, so
    // a mark seen afterwards was made by that row's setter.
    auto settle = [&] {
        RTree_Reset();
        i->m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    };
    struct Row {
        const char* what;
        // The calls run in table order on one instance, and arguments such as i->i_hspeed are read
        // when the row runs. A "same" row therefore compares with whatever the earlier rows left,
        // not with the values at construction.
        std::function<void()> set;
        bool changes;
    } rows[] = {
        {"same position", [&] { i->SetPosition(4, 5); }, false},
        {"new position", [&] { i->SetPosition(4, 6); }, true},
        {"same speed", [&] { i->SetSpeed(0); }, false},
        {"new speed", [&] { i->SetSpeed(2); }, true},
        {"same hspeed", [&] { i->SetHSpeed(i->i_hspeed); }, false},
        {"new hspeed", [&] { i->SetHSpeed(-1); }, true},
        {"same vspeed", [&] { i->SetVSpeed(i->i_vspeed); }, false},
        {"same direction", [&] { i->SetDirection(i->i_direction); }, true},
        {"same mask", [&] { i->SetMaskIndex(i->i_maskindex); }, false},
        {"new mask", [&] { i->SetMaskIndex(3); }, true},
    };
    for (const Row& row : rows) {
        settle();
        row.set();
        // A changed value must both mark the box dirty and queue the instance; one without the
        // other would leave the tree with an old box. Setting the direction is the exception to
        // the equality check: it marks the instance even when the value is the same.
        EXPECT_EQ((i->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY) != 0, row.changes) << row.what;
        EXPECT_EQ(InTreeQueue(i), row.changes) << row.what;
    }
}

TEST_F(InstanceState, TransformSettersKeepTheSimpleDrawFlag)
{
    CInstance* i = Add(m_solid);
    i->UpdateSimpleDraw();
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW);
    // The rows come in pairs, one that leaves the neutral value and one that returns to it (1 for
    // a scale, 0 for the angle). Only one property is off at a time, so each flag change can be
    // put down to the setter just called. A scale of -1 counts as not simple.
    struct Row {
        void (CInstance::*set)(float);
        float value;
        bool simple;
    } rows[] = {
        {&CInstance::SetImageScaleX, 2, false}, {&CInstance::SetImageScaleX, 1, true},
        {&CInstance::SetImageScaleY, -1, false}, {&CInstance::SetImageScaleY, 1, true},
        {&CInstance::SetImageAngle, 90, false}, {&CInstance::SetImageAngle, 0, true},
    };
    for (const Row& row : rows) {
        RTree_Reset();
        i->m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
        (i->*row.set)(row.value);
        EXPECT_EQ((i->m_instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW) != 0, row.simple) << row.value;
        EXPECT_TRUE(i->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY);
        // Holds because the object is solid; an instance of the plain object would not be queued
        // at all.
        EXPECT_TRUE(InTreeQueue(i));
    }
    // Alpha is written straight to the field here, so the flag does not follow until
    // UpdateSimpleDraw works it out again.
    i->i_imagealpha = 0.5f;
    i->UpdateSimpleDraw();
    EXPECT_FALSE(i->m_instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW);
}

TEST_F(InstanceState, AlarmsAndPathPositionStayInRange)
{
    CInstance* i = Add(m_plain);
    // Valid alarms are 0 to 11. Outside that range a set is ignored and a get returns -1, which is
    // also what an unset alarm gives, so callers cannot tell the two apart by the value.
    for (int32_t index : {-1, 12, 100}) {
        i->SetAlarm(index, 5);
        EXPECT_EQ(i->GetAlarm(index), -1) << index;
    }
    i->SetAlarm(11, 5);
    EXPECT_EQ(i->GetAlarm(11), 5);
    EXPECT_EQ(i->GetAlarm(0), -1);
    // The path state is made on first use: using alarms has not created it, but the path setter
    // below does.
    EXPECT_EQ(i->m_pathTimeline, nullptr);
    i->SetPathPosition(1.5f);
    ASSERT_NE(i->m_pathTimeline, nullptr);
    // Positions are clamped to 0..1, so 1.5 is stored as 1. The new state starts with no path,
    // index -1, and a timeline speed of 1, not 0.
    EXPECT_EQ(i->m_pathTimeline->pathPosition, 1);
    EXPECT_EQ(i->m_pathTimeline->pathIndex, -1);
    EXPECT_EQ(i->m_pathTimeline->timelineSpeed, 1);
    i->SetPathPositionPrevious(-0.5f);
    EXPECT_EQ(i->m_pathTimeline->pathPositionPrevious, 0);
    i->SetPathPosition(0.25f);
    EXPECT_EQ(i->m_pathTimeline->pathPosition, 0.25f);
}

TEST_F(InstanceState, SpriteChangeResetsAFrameBeyondTheSprite)
{
    int32_t sprite = Sprite_Create();
    Sprite_Data(sprite)->m_frameCount = 4;
    CInstance* i = Add(m_plain);
    // Frame 3.5 is below the 4 frames of the new sprite and survives the change. Without a sprite
    // the frame count is 0, so the same frame is out of range and goes back to 0.
    i->SetImageIndex(3.5f);
    i->SetSpriteIndex(sprite);
    EXPECT_EQ(i->i_imageindex, 3.5f);
    EXPECT_EQ(i->GetImageNumber(), 4);
    i->SetSpriteIndex(-1);
    EXPECT_EQ(i->i_imageindex, 0);
    EXPECT_EQ(i->GetImageNumber(), 0);
}

TEST_F(InstanceState, ConstructionTakesTheObjectDefaults)
{
    CObject* o = Object_Data(m_solid);
    o->m_maskIndex = 6;
    o->m_depth = -40;
    o->m_spriteIndex = 2;
    o->m_flags |= OBJECT_PERSISTENT;
    o->m_flags &= ~OBJECT_VISIBLE;
    CInstance* i = Add(m_solid, 10, 20);
    EXPECT_EQ(i->i_maskindex, 6);
    EXPECT_EQ(i->i_depth, -40);
    EXPECT_EQ(i->i_spriteindex, 2);
    // The mask picks out the three flags the object decides. Visible is left out of the expected
    // value because it was taken off the object above, which shows that it is copied and not
    // simply switched on.
    EXPECT_EQ(i->m_instanceFlags & (INSTANCE_FLAG_SOLID | INSTANCE_FLAG_VISIBLE | INSTANCE_FLAG_PERSISTENT),
              INSTANCE_FLAG_SOLID | INSTANCE_FLAG_PERSISTENT);
    EXPECT_EQ(i->i_xstart, 10);
    EXPECT_EQ(i->i_yprevious, 20);
    EXPECT_EQ(i->i_gravitydir, 270);
    EXPECT_EQ(i->i_imageblend, 0xFFFFFFu);
    EXPECT_TRUE(InTreeQueue(i));
    // With false as the last argument the instance still learns its object, but does not join the
    // object's list: the count stays at 1 for the instance made before it.
    CInstance detached(0, 0, 100500, m_solid, false);
    EXPECT_EQ(Object_Data(m_solid)->m_instances.count, 1);
    EXPECT_EQ(detached.m_object, Object_Data(m_solid));
}

// Two changes in one pass: the instance ends in the last object's lists only, placed by depth.
TEST_F(InstanceState, ChangeObjectThenFinish)
{
    int32_t deep = Object_Add("deep");
    Object_Data(deep)->m_depth = 5;
    Object_Data(m_colliding)->m_depth = 3;
    Object_Data(m_colliding)->m_spriteIndex = 9;
    CInstance* a = Add(m_plain);
    CInstance* b = Add(m_plain);
    CInstance* c = Add(m_plain);
    // Spaced sort depths, so that the new depth of 3 has just one right place among them, between
    // 0 and 4.
    a->i_sortdepth = 0;
    b->i_sortdepth = 4;
    c->i_sortdepth = 8;
    CInstance* x = Add(m_plain);
    x->ChangeObject(m_solid);
    x->ChangeObject(m_colliding);
    // The second change reuses the entry of the first. The object remembered is the one from
    // before both changes, since that is whose list still holds the instance until the change is
    // finished.
    EXPECT_EQ(Run_PendingObjectChanges.count, 1);
    EXPECT_EQ(Run_PendingDepthChanges.count, 1);
    EXPECT_TRUE(x->m_instanceFlags & INSTANCE_FLAG_CHANGE_PENDING);
    EXPECT_EQ(x->m_objectBeforeChange, Object_Data(m_plain));
    EXPECT_EQ(x->i_objindex, m_colliding);
    EXPECT_EQ(x->i_depth, 3);
    EXPECT_EQ(x->i_spriteindex, 9);
    EXPECT_FALSE(x->m_instanceFlags & INSTANCE_FLAG_SOLID);
    // Changing the object updates index, depth, sprite and flags at once, but list membership
    // waits for FinishObjectChange. Code that walks an object's list meanwhile still finds the
    // instance under the old object.
    EXPECT_EQ(ListOf(Object_Data(m_plain)->m_instances).back(), x);
    x->FinishObjectChange();
    EXPECT_EQ(x->m_objectBeforeChange, nullptr);
    EXPECT_EQ(Object_Data(m_plain)->m_instances.count, 3);
    EXPECT_EQ(Object_Data(m_solid)->m_instances.count, 0);
    EXPECT_EQ(ListOf(Object_Data(m_colliding)->m_instances), std::vector<CInstance*>{x});
    std::vector<CInstance*> order;
    for (CInstance* i = m_room.m_active.first; i; i = i->m_roomNext)
        order.push_back(i);
    // The instance goes after the last one whose sort depth is at or below its own: past a at 0,
    // before b at 4. Its sort depth is then set to its new depth.
    EXPECT_EQ(order, (std::vector<CInstance*>{a, x, b, c}));
    EXPECT_EQ(x->i_sortdepth, 3);
    // Nothing at or below its depth: it goes to the head.
    CInstance* y = Add(m_plain);
    y->ChangeObject(deep);
    // Replaces the 5 taken from the object, so the place must follow the instance's own depth at
    // the time the change is finished.
    y->i_depth = -100;
    y->FinishObjectChange();
    EXPECT_EQ(m_room.m_active.first, y);
    EXPECT_EQ(m_room.m_active.count, 5);
    // With the layer-depth flag the depth stays and no depth change is queued.
    PendingInstanceList_Clear(&Run_PendingDepthChanges);
    g_RoomLayerDepth = true;
    CInstance* z = Add(m_plain);
    z->i_depth = 77;
    z->ChangeObject(deep);
    EXPECT_EQ(z->i_depth, 77);
    EXPECT_EQ(Run_PendingDepthChanges.count, 0);
}

TEST_F(InstanceState, DeactivationMarksOnlyOnChange)
{
    CInstance* i = Add(m_solid);
    struct Row {
        // The rows build on each other: already awake, put to sleep, asleep again, woken. Only the
        // second and fourth change the state, and those mark both lists stale, as the instance
        // leaves one and enters the other.
        bool on, stale;
    } rows[] = {{false, false}, {true, true}, {true, false}, {false, true}};
    for (const Row& row : rows) {
        g_ActiveListStale = g_DeactivatedListStale = false;
        RTree_Reset();
        i->SetDeactivated(row.on);
        EXPECT_EQ((i->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0, row.on);
        EXPECT_EQ(g_ActiveListStale, row.stale);
        EXPECT_EQ(g_DeactivatedListStale, row.stale);
    }
    // The queues were emptied at the start of the last row, so this entry can only come from
    // waking.
    EXPECT_TRUE(InTreeQueue(i));  // waking queues the instance for a tree update
}

TEST_F(InstanceState, CopyFromTakesStateButNotThePathOrigin)
{
    VariableNamesScope names;
    CInstance* source = Add(m_colliding, 3, 4);
    source->SetHSpeed(2);
    source->SetImageScaleX(2);
    source->SetAlarm(7, 30);
    source->i_layer = 12;
    source->i_depth = -9;
    source->i_gravity = 0.25f;
    source->m_instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    // The values differ from those of a new path state, so a field that was not copied shows up as
    // its default.
    InstancePathState* p = source->GetPathState();
    p->pathIndex = 2;
    p->pathPosition = 0.5f;
    p->pathSpeed = 3;
    p->pathScale = 2;
    p->pathEndAction = 3;
    p->pathOriginX = 50;
    p->timelineIndex = 4;
    RefString* text = RefString_Create("shared");
    RValue* cell = source->FindOrAddValue("label");
    cell->kind = VALUE_STRING;
    // The cell takes over the reference that came with creating the string. The count read next is
    // the starting point for the one extra reference the copy must add.
    cell->str = text;
    int32_t refs = text->count;

    CInstance* target = Add(m_plain);
    target->CopyFrom(source, true);
    EXPECT_EQ(target->i_id, source->i_id);
    EXPECT_EQ(target->i_x, 3);
    EXPECT_EQ(target->i_hspeed, 2);
    EXPECT_EQ(target->i_imagescalex, 2);
    EXPECT_EQ(target->i_depth, -9);
    EXPECT_EQ(target->i_gravity, 0.25f);
    EXPECT_EQ(target->GetAlarm(7), 30);
    EXPECT_EQ(target->i_layer, 12);
    EXPECT_EQ(target->m_instanceFlags, source->m_instanceFlags);
    EXPECT_EQ(target->m_object, Object_Data(m_colliding));
    // Copying moves the target out of its old object's list and into that of the source, so the
    // second list counts both.
    EXPECT_EQ(Object_Data(m_plain)->m_instances.count, 0);
    EXPECT_EQ(Object_Data(m_colliding)->m_instances.count, 2);
    ASSERT_NE(target->m_pathTimeline, nullptr);
    EXPECT_EQ(target->m_pathTimeline->pathIndex, 2);
    EXPECT_EQ(target->m_pathTimeline->pathScale, 2);
    EXPECT_EQ(target->m_pathTimeline->pathEndAction, 3);
    EXPECT_EQ(target->m_pathTimeline->timelineIndex, 4);
    EXPECT_EQ(target->m_pathTimeline->pathOriginX, 0);
    RValue* copied = target->FindValue("label");
    ASSERT_NE(copied, nullptr);
    // The copy shares the string record instead of duplicating the text, and holds a reference of
    // its own, so either instance can let go without taking the string from the other.
    EXPECT_EQ(copied->str, text);
    EXPECT_EQ(text->count, refs + 1);
    // After the copy both instances carry the same id. The target gets one of its own before
    // teardown, and false leaves the id map alone, so the entry of the source is not disturbed.
    target->SetId(++g_LastInstanceId, false);
}

// Unlink and the destructor leave the instance in no object list, pending list or queue.
TEST_F(InstanceState, UnlinkAndDestroyLeaveNoTrace)
{
    int32_t child = Object_Add("child");
    Object_Data(child)->m_flags |= OBJECT_COLLISION_EVENTS;
    // With a parent that has events of its own the instance is also in the parent's recursive
    // list, a second place it must be taken out of.
    Object_Data(child)->m_parentIndex = m_colliding;
    Object_LinkAll();
    for (bool destroy : {false, true}) {
        CInstance* i = Add(child);
        CInstance* keep = Add(child);
        // The instance is listed twice with another between, so removal has to drop every entry
        // and close the gaps: i, keep, i becomes just keep.
        PendingInstanceList_Add(&Run_PendingActivations, i);
        PendingInstanceList_Add(&Run_PendingActivations, keep);
        PendingInstanceList_Add(&Run_PendingActivations, i);
        // Left unfinished on purpose: the instance is still in the child's list and has pending
        // object and depth changes, all of which must go.
        i->ChangeObject(m_solid);
        i->QueueCollisionUpdate();
        if (destroy) {
            Destroy(i);
        } else {
            i->Unlink();
            EXPECT_EQ(i->m_object, nullptr);
        }
        EXPECT_EQ(ListOf(Object_Data(child)->m_instances), std::vector<CInstance*>{keep}) << destroy;
        EXPECT_EQ(ListOf(Object_Data(m_colliding)->m_instancesRecursive), std::vector<CInstance*>{keep});
        EXPECT_EQ(Run_PendingActivations.count, 1);
        EXPECT_EQ(Run_PendingActivations.items[0], keep);
        EXPECT_EQ(Run_PendingObjectChanges.count, 0);
        EXPECT_EQ(Run_PendingDepthChanges.count, 0);
        // The other instance was queued when it was made and must still be there, so clearing a
        // whole queue would not pass.
        EXPECT_EQ(QueuedFrontFirst(g_TreeUpdateQueue), std::vector<CInstance*>{keep});
        EXPECT_EQ(g_CollisionCheckQueue.count, 1);
        Destroy(keep);
        // Unlinking does not free the instance, so that round still has to destroy it. Both are
        // gone before the next round, which lets its counts start from nothing.
        if (!destroy)
            Destroy(i);
    }
}

// An unlinked instance given an object again is back in its lists and queues, and the next unlink
// takes it out of them again; a second unlink in a row finds nothing left to do.
TEST_F(InstanceState, AnInstanceGivenAnObjectAfterUnlinkIsUnlinkedAgain)
{
    for (bool change : {false, true}) {
        CInstance* i = Add(m_colliding);
        i->Unlink();
        // The repeated call comes when the object is already gone and must do no harm.
        i->Unlink();
        EXPECT_EQ(ListOf(Object_Data(m_colliding)->m_instances), std::vector<CInstance*>{});
        // The two ways back to an object: a change that is then finished, or setting the index
        // with linking. Both have to end the unlinked state, or the next Unlink would take the
        // instance for one already out and leave it in the lists.
        if (change) {
            i->ChangeObject(m_colliding);
            i->FinishObjectChange();
        } else {
            i->SetObjectIndex(m_colliding, true);
        }
        i->QueueCollisionUpdate();
        EXPECT_EQ(ListOf(Object_Data(m_colliding)->m_instances), std::vector<CInstance*>{i}) << change;
        EXPECT_EQ(g_TreeUpdateQueue.count, 1);
        i->Unlink();
        EXPECT_EQ(ListOf(Object_Data(m_colliding)->m_instances), std::vector<CInstance*>{}) << change;
        EXPECT_EQ(g_TreeUpdateQueue.count, 0);
        EXPECT_EQ(g_CollisionCheckQueue.count, 0);
        EXPECT_EQ(Run_PendingObjectChanges.count, 0);
        Destroy(i);
    }
}

// Dead instances ended by the collector thread while the main thread keeps queuing activations: the
// collection's pre-free took them out of the run loop's lists on the main thread, and their ends on the
// thread write nothing there, so not one entry the main thread adds meanwhile goes missing.
TEST_F(InstanceState, InstancesEndedOnTheCollectorThreadLeaveThePendingListsToTheMainThread)
{
    UseCollector();
    GC_StartThread();
    ASSERT_TRUE(GC_ThreadStarted());
    GC_SetFreeMode(true);
    std::vector<CInstance*> live;
    for (int32_t k = 0; k < 64; k++)
        live.push_back(Add(m_plain));
    // A long list: each end that walked it would be busy there a while.
    for (int32_t k = 0; k < 4000; k++)
        PendingInstanceList_Add(&Run_PendingActivations, live[size_t(k % 64)]);
    std::vector<CInstance*> dead;
    for (int32_t k = 0; k < 3000; k++) {
        // Made directly and not through Add, so the fixture does not keep them and the collection
        // is free to end them. Each also gets a pending depth change, so there is something in the
        // run loop's lists to be taken out.
        dead.push_back(new CInstance(0, 0, ++g_LastInstanceId, m_colliding, true));
        Instance_Adopt(dead.back());
        PendingInstanceList_Add(&Run_PendingDepthChanges, dead.back());
    }
    dead.back()->QueueCollisionUpdate();
    int32_t queued = Run_PendingActivations.count;
    // Returns with the dead already out of the lists, while their actual end is left to the
    // collector thread. The three checks below therefore hold whether or not the thread has
    // finished.
    GC_Collect(0);
    // Pre-freed on this thread: out of every list before the thread has them.
    EXPECT_EQ(Run_PendingDepthChanges.count, 0);
    EXPECT_EQ(ListOf(Object_Data(m_colliding)->m_instances), std::vector<CInstance*>{});
    EXPECT_EQ(g_CollisionCheckQueue.count, 0);
    int32_t added = 0;
    // Adds entries for as long as the thread is at work, to make the two overlap. The limit keeps
    // the list from growing without end, and the checks below hold for any number added, even
    // none.
    while (!GC_ThreadIdle() && added < 4000000) {
        // Continues the pattern: with 4000 entries queued, the first one added gets index 4000 and
        // live[4000 % 64], which is live[32].
        PendingInstanceList_Add(&Run_PendingActivations, live[size_t((queued + added) % 64)]);
        added++;
    }
    GC_WaitForThread();
    GC_MergeThreadResults();
    GC_SetFreeMode(false);
    // The count catches a lost entry, and the loop after it catches one that was overwritten or
    // moved.
    ASSERT_EQ(Run_PendingActivations.count, queued + added);
    for (int32_t k = 0; k < Run_PendingActivations.count; k++)
        ASSERT_EQ(Run_PendingActivations.items[k], live[size_t(k % 64)]) << k;
}

// A persistent instance carried to the next room leaves this one through Unlink while an activation is
// still pending: it stays a collector root (the carry list holds it), and the pending entry of another
// instance stays queued.
TEST_F(InstanceState, UnlinkingACarriedInstanceKeepsItsRootWhileActivationsArePending)
{
    UseCollector();
    CInstance* carried = Add(m_plain);
    CInstance* other = Add(m_plain);
    Instance_AddRoot(carried);
    ASSERT_GE(carried->m_rootIndex, 0);
    PendingInstanceList_Add(&Run_PendingActivations, other);
    // Placed after the other entry, so the two differ in what must happen: this one is removed and
    // the one before it stays at index 0.
    PendingInstanceList_Add(&Run_PendingActivations, carried);
    Room_DetachInstance(&m_room, carried);
    EXPECT_GE(carried->m_rootIndex, 0);
    EXPECT_FALSE(InstanceChain_Holds(&m_room.m_active, carried));
    // Detaching from the room keeps the object, unlike a direct Unlink, which sets it to null in
    // the tests above.
    EXPECT_EQ(carried->m_object, Object_Data(m_plain));
    ASSERT_EQ(Run_PendingActivations.count, 1);
    EXPECT_EQ(Run_PendingActivations.items[0], other);
    // The test added the root itself, so it takes it away again before the world comes down.
    Instance_RemoveRoot(carried);
}

TEST_F(InstanceState, SetIdWithRehashMovesTheMapEntry)
{
    CInstance* i = Add(m_plain);
    int32_t old = i->i_id;
    i->SetId(old + 1000, false);
    // Without rehashing only the instance's own id changes: the map still finds it under the old
    // number and knows nothing of the new one.
    EXPECT_EQ(InstanceIdMap_Find(old), i);
    EXPECT_EQ(InstanceIdMap_Find(old + 1000), nullptr);
    // Makes the instance's id agree with its map entry again, so that the rehash starts from a
    // matching pair and can move the entry.
    i->SetId(old, false);
    i->SetId(old + 1000, true);
    EXPECT_EQ(InstanceIdMap_Find(old), nullptr);
    EXPECT_EQ(InstanceIdMap_Find(old + 1000), i);
}

TEST_F(InstanceState, DeleteAllEmptiesTheIdMap)
{
    CInstance* a = Add(m_plain);
    CInstance* b = Add(m_solid);
    // Copied now because the instances are gone after Instance_DeleteAll and their ids could no
    // longer be read.
    int32_t ida = a->i_id, idb = b->i_id;
    // The room chain and the fixture's own list both point at instances about to be deleted.
    // Emptying them first keeps TearDown from touching or freeing those a second time.
    m_room.m_active = InstanceChain{};
    m_instances.clear();
    Instance_DeleteAll();
    EXPECT_EQ(InstanceIdMap_Find(ida), nullptr);
    EXPECT_EQ(InstanceIdMap_Find(idb), nullptr);
    EXPECT_EQ(Object_Data(m_plain)->m_instances.count, 0);
    EXPECT_EQ(Object_Data(m_solid)->m_instancesRecursive.count, 0);
}
