// The collision tree of the running room: membership of instances, the tree-update queue brought into
// the tree, reset and rebuild.
#include "instance/collision_tree.h"

#include <algorithm>

#include "instance/collision_queue.h"
#include "instance/collision_queue_walk.h"
#include "instance/instance.h"
#include "instance/instance_collision.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "instance/rtree.h"
#include "room_record/room.h"

RTree* g_InstanceTree;
bool RTree_AllInstances;
int32_t RTree_RebuildCount;

namespace {

// Puts the corners in order, since the tree needs minimum before maximum: a box with left 40 and
// right 8 becomes 8 to 40.
RTreeRect Box_Normalised(const InstanceBox& box)
{
    return RTreeRect{std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
                     std::max(box.top, box.bottom)};
}

// Solid, or an object with collision events or named by a query, or every instance held.
bool Instance_BelongsInTree(const CInstance* instance)
{
    // Reads m_object without a test, so the caller must have ruled out null, as
    // UpdateInCollisionTree does.
    uint32_t objectFlags = instance->m_object->m_flags;
    return (instance->m_instanceFlags & INSTANCE_FLAG_SOLID)
           || (objectFlags & (OBJECT_COLLISION_EVENTS | OBJECT_TRACKED_IN_TREE)) || RTree_AllInstances;
}

void Tree_Replace()
{
    delete g_InstanceTree;
    g_InstanceTree = new RTree(RTREE_NODES_PER_BLOCK);
}

}  // namespace

RTree* RTree_Get()
{
    if (!g_InstanceTree)
        g_InstanceTree = new RTree(RTREE_NODES_PER_BLOCK);
    return g_InstanceTree;
}

// i_bbox must already hold the new box and oldBox the one before it. An instance no longer live
// goes on only while it still has an entry.
void CInstance::UpdateInCollisionTree(InstanceBox oldBox)
{
    bool inTree = (m_instanceFlags & INSTANCE_FLAG_IN_TREE) != 0;
    if (!inTree && !CInstance_IsLive(this))
        return;
    if (!m_object || !(m_object->m_flags & OBJECT_TREE_ALLOWED) || !Instance_BelongsInTree(this))
        return;
    RTree* tree = RTree_Get();
    RTreeRect before = Box_Normalised(oldBox);
    RTreeRect now = Box_Normalised(i_bbox);
    if (inTree) {
        // Both boxes are compared in normalised form, so an instance whose edges merely swapped
        // sides keeps its entry and costs no tree work.
        if (RTreeRect_Equal(before, now))
            return;
        tree->Remove(this);
    }
    if (tree->Insert(now, this, 0))
        m_instanceFlags |= INSTANCE_FLAG_IN_TREE;
}

void RTree_AddInstance(CInstance* instance)
{
    RTree_Get();
    instance->Compute_BoundingBox(true);
    if (instance->m_object && (instance->m_object->m_flags & OBJECT_COLLISION_EVENTS))
        InstanceQueue_PushFront(&g_CollisionCheckQueue, instance);
}

void RTree_RemoveInstance(CInstance* instance)
{
    // The flag guards Remove against an instance without an entry. The queues hold bare pointers,
    // so both must let go of the instance as well; that does nothing when it is not queued.
    if (g_InstanceTree && (instance->m_instanceFlags & INSTANCE_FLAG_IN_TREE))
        g_InstanceTree->Remove(instance);
    instance->m_instanceFlags &= ~INSTANCE_FLAG_IN_TREE;
    InstanceQueue_Remove(&g_TreeUpdateQueue, instance);
    InstanceQueue_Remove(&g_CollisionCheckQueue, instance);
}

void RTree_Reset()
{
    Tree_Replace();
    // Clear rather than Forget: the instances live on, and a stale place in one would make a later
    // push or removal empty a slot that belongs to another.
    InstanceQueue_Clear(&g_TreeUpdateQueue);
    InstanceQueue_Clear(&g_CollisionCheckQueue);
}

void RTree_Rebuild(bool clearQueryMarks)
{
    RTree_RebuildCount++;
    Tree_Replace();
    if (!g_RunRoom)
        return;
    // The marks must go before the walk below, because QueueCollisionUpdate and
    // Instance_BelongsInTree both read them.
    if (clearQueryMarks)
        Object_ForEach([](CObject* object) { object->m_flags &= ~OBJECT_TRACKED_IN_TREE; });
    for (CInstance* instance = g_RunRoom->m_active.first; instance; instance = instance->m_roomNext) {
        // The old tree is gone with its entries. If the flag stayed, UpdateInCollisionTree would
        // try to remove the instance from a new tree that never held it.
        instance->m_instanceFlags &= ~INSTANCE_FLAG_IN_TREE;
        instance->m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
        instance->QueueCollisionUpdate();
        if (CInstance_IsLive(instance) && instance->m_object && (instance->m_object->m_flags & OBJECT_TREE_ALLOWED))
            instance->Compute_BoundingBox(true);
    }
    for (CInstance* instance = g_RunRoom->m_deactivated.first; instance; instance = instance->m_roomNext)
        instance->m_instanceFlags &= ~INSTANCE_FLAG_IN_TREE;
}

void RTree_UpdateInstance(CInstance* instance)
{
    if (!instance->m_skeleton) {
        instance->Compute_BoundingBox(true);
        return;
    }
    // Saved before the box is overwritten, as UpdateInCollisionTree compares it with i_bbox to
    // decide whether the entry moves.
    InstanceBox old = instance->i_bbox;
    InstanceBox box;
    if (Instance_SkeletonBox(instance, &box)) {
        instance->i_bbox = box;
        instance->m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    } else {
        instance->Compute_BoundingBox(true);
    }
    instance->UpdateInCollisionTree(old);
}

// An instance queued by an update is handled in this same call, so the drain ends only once
// updates stop queuing.
void RTree_ProcessUpdates()
{
    // A box that moves leaves its leaf, whose parent and grandparent take their children's covers.
    InstanceQueue_Drain(&g_TreeUpdateQueue, [](CInstance* instance, int32_t) { RTree_UpdateInstance(instance); });
}

// Freeing a queue writes place -1 into each instance still in it, so those instances must still
// exist here. A later push allocates a ring again, starting at 256 slots.
void RTree_Free()
{
    delete g_InstanceTree;
    g_InstanceTree = nullptr;
    InstanceQueue_Free(&g_TreeUpdateQueue);
    InstanceQueue_Free(&g_CollisionCheckQueue);
}
