// CInstance and its object: joining an object, changing object during a pass and finishing the
// change, and copying another instance's state.
#include "instance/instance.h"

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "instance/collision_queue.h"
#include "instance/collision_tree.h"
#include "instance/instance_chain.h"
#include "instance/object_table.h"
#include "instance/pending_instances.h"
#include "room_record/room.h"
#include "instance/skeleton_state.h"

// Solid, visible, persistent and sprite from the object (shared by joining and changing).
static void Instance_TakeObjectFlags(CInstance* instance, const CObject* object)
{
    // A solid instance needs a current box in the collision tree, so gaining the flag marks the
    // box dirty and queues an update.
    if (object->m_flags & OBJECT_SOLID) {
        instance->m_instanceFlags |= INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_DIRTY;
        instance->QueueCollisionUpdate();
    } else {
        instance->m_instanceFlags &= ~INSTANCE_FLAG_SOLID;
        // An instance that is not solid leaves the tree only when nothing else calls for it there:
        // its object has no collision events and is not tracked, and the tree is not holding all
        // instances.
        if (!(object->m_flags & (OBJECT_COLLISION_EVENTS | OBJECT_TRACKED_IN_TREE)) && !RTree_AllInstances)
            RTree_RemoveInstance(instance);
    }
    if (object->m_flags & OBJECT_VISIBLE)
        instance->m_instanceFlags |= INSTANCE_FLAG_VISIBLE;
    else
        instance->m_instanceFlags &= ~INSTANCE_FLAG_VISIBLE;
    if (object->m_flags & OBJECT_PERSISTENT)
        instance->m_instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    else
        instance->m_instanceFlags &= ~INSTANCE_FLAG_PERSISTENT;
    instance->SetSpriteIndex(object->m_spriteIndex);
}

// Joins an object at once, unlike ChangeObject, which puts off the list changes. With joinLists
// false the instance stays out of the object's list and the caller has to see to that.
void CInstance::SetObjectIndex(int32_t index, bool joinLists)
{
    // An index of -1 is stored as 0, but the lookup below still receives -1.
    i_objindex = index == -1 ? 0 : index;
    // The lists are left while m_object still names the old object.
    LeaveObjectLists();
    m_object = Object_Data(index);
    m_instanceFlags &= ~INSTANCE_FLAG_UNLINKED;
    // Without an object, the mask, depth, flags and sprite keep their earlier values.
    if (!m_object)
        return;
    if (joinLists)
        m_object->AddInstance(this);
    i_maskindex = m_object->m_maskIndex;
    i_depth = static_cast<float>(m_object->m_depth);
    Instance_TakeObjectFlags(this, m_object);
    m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    QueueCollisionUpdate();
}

// Switches the instance to the new object's properties at once but leaves both objects' instance
// lists alone, so loops over those lists are not disturbed. The pending list records the instance,
// and FinishObjectChange does the moving.
void CInstance::ChangeObject(int32_t index)
{
    PendingInstanceList_AddOnce(&Run_PendingObjectChanges, this);
    i_objindex = index;
    m_instanceFlags |= INSTANCE_FLAG_CHANGE_PENDING;
    // Only the first object of a series is kept, since its list is the one that still holds the
    // instance. After A to B to C this stays A, and finishing removes the instance from A and adds
    // it to C.
    if (!m_objectBeforeChange)
        m_objectBeforeChange = m_object;
    m_object = Object_Data(index);
    m_instanceFlags &= ~INSTANCE_FLAG_UNLINKED;
    if (!m_object)
        return;
    i_maskindex = m_object->m_maskIndex;
    // When g_RoomLayerDepth is set, the instance keeps its depth and no depth change is queued.
    if (!g_RoomLayerDepth)
        i_depth = static_cast<float>(m_object->m_depth);
    Instance_TakeObjectFlags(this, m_object);
    if (!g_RoomLayerDepth)
        PendingInstanceList_AddOnce(&Run_PendingDepthChanges, this);
    RecreatePhysicsBody(g_RunRoom);
    m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    QueueCollisionUpdate();
}

void CInstance::FinishObjectChange()
{
    // Removal comes before adding, so a change from A to B and back to A leaves the instance in
    // A's list once.
    if (m_objectBeforeChange)
        m_objectBeforeChange->RemoveInstance(this);
    m_objectBeforeChange = nullptr;
    if (m_object)
        m_object->AddInstance(this);
    // The steps below only reorder the active list; a deactivated instance, or one not in that
    // list, keeps its place.
    if (!g_RunRoom || (m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) || !InstanceChain_Holds(&g_RunRoom->m_active, this))
        return;
    // Taking the instance out and inserting it again moves it to the place its current depth calls
    // for.
    InstanceChain_Remove(&g_RunRoom->m_active, this);
    InstanceChain_InsertByDepth(&g_RunRoom->m_active, this);
}

// The source's own variables replace the target's, wherever each instance keeps them (the slots it
// reached, or its map for names beyond the game's list); strings and arrays are shared. The target
// starts again from no slots, so those it makes hold their accessors as a new instance's do.
static void Instance_CopyVariables(CInstance* target, CInstance* source)
{
    const ZyPropertyMap* map = Object_Properties(source); // may make the slots of its accessors
    ObjectBase_ReleaseMap(target, false, nullptr);
    // Each value is released before the array holding it is freed, or whatever it refers to would
    // keep its reference.
    for (uint32_t i = 0; i < target->m_slotCount; i++)
        RValue_Release(&target->m_slots[i]);
    MemoryManager::Free(target->m_slots);
    target->m_slots = nullptr;
    target->m_slotCount = 0;
    target->m_slotCapacity = 0;
    PropertyMap_ReserveSlots(target, source->m_slotBase, source->m_slots ? source->m_slotCount : 0);
    // The target is the context for the assignments below; the pop at the end has to match this
    // push.
    GC_PushContext(target);
    // Unset slots are passed over, so the target gains no variable the source never set. Slot 3 of
    // a source whose base is 10 belongs to the first slot id plus 13.
    for (uint32_t i = 0; i < source->m_slotCount; i++)
        if (RValue_Kind(&source->m_slots[i]) != VALUE_UNSET)
            RValue_Assign(Object_ValueForId(target, OBJECT_FIRST_SLOT_ID + static_cast<int32_t>(source->m_slotBase + i)),
                          &source->m_slots[i]);
    if (map)
        for (int32_t i = 0; i < map->m_capacity; i++)
            if (map->m_entries[i].hash)
                RValue_Assign(Object_ValueForId(target, map->m_entries[i].key), map->m_entries[i].value);
    GC_PopContext(1);
}

// Turns this instance into a copy of the source: built-in fields, object, alarms, variables, flags
// and path state. It leaves its present object lists first, before m_object is overwritten.
void CInstance::CopyFrom(CInstance* source, bool joinLists)
{
    LeaveObjectLists();
    i_lastanimlength = -1;

    // Both instances now carry the same id, and the id map is not updated here.
    // InstanceIdMap_Remove compares the pointer as well, so removing one does not drop the other's
    // entry.
    i_id = source->i_id;
    i_spriteindex = source->i_spriteindex;
    i_sequencepos = source->i_sequencepos;
    i_imageindex = source->i_imageindex;
    i_imagespeed = source->i_imagespeed;
    i_imagescalex = source->i_imagescalex;
    i_imagescaley = source->i_imagescaley;
    i_imageangle = source->i_imageangle;
    i_imagealpha = source->i_imagealpha;
    i_imageblend = source->i_imageblend;
    i_maskindex = source->i_maskindex;
    i_depth = source->i_depth;
    i_x = source->i_x;
    i_y = source->i_y;
    i_xstart = source->i_xstart;
    i_ystart = source->i_ystart;
    i_xprevious = source->i_xprevious;
    i_yprevious = source->i_yprevious;
    i_direction = source->i_direction;
    i_speed = source->i_speed;
    i_friction = source->i_friction;
    i_gravitydir = source->i_gravitydir;
    i_gravity = source->i_gravity;
    i_hspeed = source->i_hspeed;
    i_vspeed = source->i_vspeed;
    i_bbox = source->i_bbox;
    Instance_CopySkeleton(this, source);
    i_objindex = source->i_objindex;
    m_object = source->m_object;
    m_instanceFlags &= ~INSTANCE_FLAG_UNLINKED;
    // The box was copied above, so it is as current as the source's: a stale one must be queued
    // for this instance too, a fresh one can be used as it is.
    if (source->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY) {
        m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
        QueueCollisionUpdate();
    } else {
        m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    }
    if (joinLists && m_object)
        m_object->AddInstance(this);

    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; i++)
        i_alarm[i] = source->i_alarm[i];
    Instance_CopyVariables(this, source);
    // The whole flag word comes from the source, replacing what the steps above set; UNLINKED
    // alone is kept off.
    m_instanceFlags = source->m_instanceFlags & ~INSTANCE_FLAG_UNLINKED;

    // A source without path state leaves any state the target already has untouched.
    if (const InstancePathState* from = source->m_pathTimeline) {
        InstancePathState* to = GetPathState();
        to->pathIndex = from->pathIndex;
        SetPathPosition(from->pathPosition);
        to->pathPositionPrevious = from->pathPositionPrevious;
        to->pathSpeed = from->pathSpeed;
        to->pathScale = from->pathScale;
        to->pathOrientation = from->pathOrientation;
        to->pathEndAction = from->pathEndAction;
        to->timelineIndex = from->timelineIndex;
        to->timelinePrevious = from->timelinePrevious;
        to->timelinePosition = from->timelinePosition;
        to->timelineSpeed = from->timelineSpeed;
    }
    i_layer = source->i_layer;
}
