// The running room's two instance lists: instances leaving them, batch removal of the marked ones, and
// activation changes.
#include "room/room_operations.h"

#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "instance/room_entry.h"
#include "room/layer_manager.h"
#include "room_record/room.h"
#include "script/code_unit.h"
#include "script/event.h"

void Room_DeleteInstance(CRoom* room, CInstance* instance, bool dropRoot)
{
    if (!instance)
        return;
    CLayerManager::RemoveInstance(room, instance);
    InstanceIdMap_Remove(instance);
    instance->Unlink();
    if (dropRoot)
        Instance_RemoveRoot(instance);
    // The list flag, not the deactivated flag: the latter changes a step before the instance moves.
    InstanceChain* chain =
        (instance->m_instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) ? &room->m_deactivated : &room->m_active;
    if (instance->m_roomPrevious || instance->m_roomNext || chain->first == instance)
        InstanceChain_Remove(chain, instance);
}

void Room_DetachInstance(CRoom* room, CInstance* instance)
{
    if (!instance)
        return;
    CObject* object = instance->m_object;
    Room_DeleteInstance(room, instance, false);
    instance->m_object = object;
    instance->m_instanceFlags &= ~INSTANCE_FLAG_UNLINKED;
}

// The lines of the record that its removal reads: the object base's slot window, the flags and object,
// the room links, id and root place, the collision queues' places and the tree leaf.
static void Room_PrefetchRemoval(const CInstance* instance)
{
    __builtin_prefetch(&instance->m_slots, 1);
    __builtin_prefetch(&instance->m_slotBase, 1);
    __builtin_prefetch(&instance->m_instanceFlags, 1);
    __builtin_prefetch(&instance->m_roomNext, 1);
    __builtin_prefetch(&instance->m_checkPlace, 1);
    __builtin_prefetch(&instance->m_treeLeaf, 1);
}

static int32_t Room_RemoveMarked(CRoom* room, InstanceChain* chain, int32_t remaining)
{
    for (CInstance* instance = chain->first; instance;) {
        CInstance* next = instance->m_roomNext;
        if (instance->m_instanceFlags & INSTANCE_FLAG_DESTROYED) {
            // Ended instances come in runs (a wave destroyed together): the next one's lines are asked
            // for while this one is taken out.
            if (next)
                Room_PrefetchRemoval(next);
            Room_DeleteInstance(room, instance, true);
            remaining--;
        }
        instance = next;
    }
    return remaining;
}

void Room_RemoveMarkedInstances(CRoom* room)
{
    int32_t marked = g_MarkedInstanceCount;
    bool rebuild = marked > ROOM_TREE_REBUILD_THRESHOLD;
    if (rebuild)
        RTree_Reset();
    if (marked > 0) {
        int32_t remaining = Room_RemoveMarked(room, &room->m_active, marked);
        if (remaining > 0)
            Room_RemoveMarked(room, &room->m_deactivated, remaining);
    }
    if (rebuild)
        RTree_Rebuild(false);
    g_MarkedInstanceCount = 0;
}

void Room_ApplyActivation(CRoom* room)
{
    for (CInstance* instance = room->m_deactivated.first; instance;) {
        CInstance* next = instance->m_roomNext;
        if (!(instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED)) {
            InstanceChain_Remove(&room->m_deactivated, instance);
            InstanceChain_InsertByDepth(&room->m_active, instance);
            instance->m_instanceFlags &= ~INSTANCE_FLAG_IN_DEACTIVATED_LIST;
            if (instance->m_object)
                instance->m_object->AddInstance(instance);
            CLayerManager::UpdateInstanceActivation(g_RunRoom, instance);
        }
        instance = next;
    }
    for (CInstance* instance = room->m_active.first; instance;) {
        CInstance* next = instance->m_roomNext;
        if (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) {
            InstanceChain_Remove(&room->m_active, instance);
            InstanceChain_Append(&room->m_deactivated, instance);
            if (instance->m_object)
                instance->m_object->RemoveInstance(instance);
            instance->m_instanceFlags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
            CLayerManager::UpdateInstanceActivation(g_RunRoom, instance);
        }
        instance = next;
    }
}

static void Room_ClearChain(CRoom* room, InstanceChain* chain, bool pending)
{
    while (CInstance* instance = chain->first) {
        CLayerManager::RemoveInstance(room, instance);
        InstanceIdMap_Remove(instance);
        instance->Unlink();
        Instance_RemoveRoot(instance);
        InstanceChain_Remove(chain, instance);
        if (pending)
            PendingInstanceList_DropEntries(instance);
    }
    InstanceChain_Clear(chain);
}

void Room_ClearActiveInstances(CRoom* room)
{
    Room_ClearChain(room, &room->m_active, true);
}

void Room_ClearDeactivatedInstances(CRoom* room)
{
    Room_ClearChain(room, &room->m_deactivated, false);
}
