// The running room's two instance lists: instances entering and leaving them, batch removal of the
// marked ones, and activation changes.
#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "instance/carry_list.h"
#include "instance/collision_tree.h"
#include "instance/instance.h"
#include "instance/instance_chain.h"
#include "instance/instance_id_map.h"
#include "instance/object.h"
#include "instance/pending_instances.h"
#include "room/layer_manager.h"
#include "room_record/room.h"
#include "script/code_unit.h"
#include "script/event_state.h"

namespace {

// An object without collision tracking of its own is tracked when an ancestor is.
void Object_InheritTracking(CObject* object)
{
    constexpr uint32_t tracking = OBJECT_COLLISION_EVENTS | OBJECT_TRACKED_IN_TREE;
    if (!object || (object->m_flags & tracking))
        return;
    for (CObject* parent = object->m_parent; parent; parent = parent->m_parent) {
        if (parent->m_flags & tracking) {
            object->m_flags |= OBJECT_TRACKED_IN_TREE;
            return;
        }
    }
}

} // namespace

static void Room_Enter(CRoom* room, CInstance* instance, CLayer* layer)
{
    Instance_AddRoot(instance);
    InstanceChain_InsertByDepth(&room->m_active, instance);
    InstanceIdMap_Add(instance);
    if (layer)
        CLayerManager::AddInstanceToLayer(room, layer, instance);
    else
        CLayerManager::AddInstance(room, instance);
    Object_InheritTracking(instance->m_object);
    RTree_AddInstance(instance);
}

// Every instance a room makes is the collector's once the game has its root container: it frees the
// instance once the room drops the root.
static CInstance* Room_NewInstance(float x, float y, int32_t id, int32_t objectIndex)
{
    auto* instance = new CInstance(x, y, id, objectIndex, true);
    Instance_Adopt(instance);
    return instance;
}

static CInstance* Room_MakeInstance(int32_t objectIndex, float x, float y)
{
    return Room_NewInstance(x, y, ++g_LastInstanceId, objectIndex);
}

void CRoom::CreateDefinedInstances(const RoomRecordList& definitions)
{
    MemoryManager::Free(m_createdIds);
    m_createdIds = static_cast<int32_t*>(MemoryManager::Alloc(
        sizeof(int32_t) * static_cast<size_t>(definitions.count > 0 ? definitions.count : 1), __FILE__, __LINE__,
        false));
    m_createdIdCount = 0;
    for (int32_t i = 0; i < definitions.count; i++) {
        if (!definitions.records[i])
            continue;
        RoomInstanceRecord r;
        std::memcpy(&r, definitions.records[i], sizeof r);
        if (r.object < 0 || CarryList_HasId(r.id))
            continue;
        // The record's own id: a room started twice gets the same ids, and the counter stays.
        CInstance* instance = Room_NewInstance(static_cast<float>(r.x), static_cast<float>(r.y), r.id, r.object);
        instance->m_creationCode = Code_Get(r.code);
        instance->m_preCreationCode = Code_Get(r.preCode);
        instance->SetImageScaleX(r.xscale);
        instance->SetImageScaleY(r.yscale);
        instance->i_imagespeed = r.imageSpeed;
        instance->i_imageindex = static_cast<float>(r.imageIndex);
        instance->i_imageblend = r.colour & 0xFFFFFF;
        instance->i_imagealpha = static_cast<float>(r.colour >> 24) / 255.0f;
        instance->UpdateSimpleDraw();
        instance->SetImageAngle(r.angle);
        g_EventObject = instance->i_objindex;
        instance->CreatePhysicsBody(this);
        if (CLayer* layer = CLayerManager::GetLayerFromID(this, CLayerManager::GetLayerIdOfInstance(this, r.id)))
            CLayerManager::AddInstanceToLayer(this, layer, instance);
        Instance_AddRoot(instance);
        InstanceChain_InsertByDepth(&m_active, instance);
        InstanceIdMap_Add(instance);
        RTree_AddInstance(instance);
        m_createdIds[m_createdIdCount++] = r.id;
    }
}

CInstance* CRoom::AddInstance(int32_t objectIndex, float x, float y)
{
    CInstance* instance = Room_MakeInstance(objectIndex, x, y);
    instance->CreatePhysicsBody(this);
    Room_Enter(this, instance, nullptr);
    return instance;
}

CInstance* CRoom::AddInstanceAtDepth(int32_t depth, int32_t objectIndex, float x, float y)
{
    CInstance* instance = Room_MakeInstance(objectIndex, x, y);
    instance->i_depth = static_cast<float>(depth);
    instance->CreatePhysicsBody(this);
    Room_Enter(this, instance, nullptr);
    return instance;
}

CInstance* CRoom::CreateInstanceOnLayer(CLayer* layer, int32_t objectIndex, float x, float y)
{
    if (!layer)
        return nullptr;
    CInstance* instance = Room_MakeInstance(objectIndex, x, y);
    instance->i_depth = static_cast<float>(layer->depth);
    instance->CreatePhysicsBody(this);
    Room_Enter(this, instance, layer);
    return instance;
}

void CRoom::LinkInstance(CInstance* instance)
{
    if (instance)
        Room_Enter(this, instance, nullptr);
}

void CRoom::RemoveInstance(CInstance* instance)
{
    if (!instance)
        return;
    InstanceChain* chain = nullptr;
    if (InstanceChain_Holds(&m_deactivated, instance))
        chain = &m_deactivated;
    else if (InstanceChain_Holds(&m_active, instance))
        chain = &m_active;
    if (!chain)
        return;
    Instance_RemoveRoot(instance);
    InstanceChain_Remove(chain, instance);
}

void CRoom::DeleteInstance(CInstance* instance, bool dropRoot)
{
    if (!instance)
        return;
    CLayerManager::RemoveInstance(this, instance);
    InstanceIdMap_Remove(instance);
    instance->Unlink();
    if (dropRoot)
        Instance_RemoveRoot(instance);
    // The list flag, not the deactivated flag: the latter changes a step before the instance moves.
    InstanceChain* chain = (instance->m_instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) ? &m_deactivated : &m_active;
    if (instance->m_roomPrevious || instance->m_roomNext || chain->first == instance)
        InstanceChain_Remove(chain, instance);
}

void CRoom::DetachInstance(CInstance* instance)
{
    if (!instance)
        return;
    CObject* object = instance->m_object;
    DeleteInstance(instance, false);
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
            room->DeleteInstance(instance, true);
            remaining--;
        }
        instance = next;
    }
    return remaining;
}

void CRoom::RemoveMarkedInstances()
{
    int32_t marked = g_MarkedInstanceCount;
    bool rebuild = marked > ROOM_TREE_REBUILD_THRESHOLD;
    if (rebuild)
        RTree_Reset();
    if (marked > 0) {
        int32_t remaining = Room_RemoveMarked(this, &m_active, marked);
        if (remaining > 0)
            Room_RemoveMarked(this, &m_deactivated, remaining);
    }
    if (rebuild)
        RTree_Rebuild(false);
    g_MarkedInstanceCount = 0;
}

void CRoom::ApplyActivation()
{
    for (CInstance* instance = m_deactivated.first; instance;) {
        CInstance* next = instance->m_roomNext;
        if (!(instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED)) {
            InstanceChain_Remove(&m_deactivated, instance);
            InstanceChain_InsertByDepth(&m_active, instance);
            instance->m_instanceFlags &= ~INSTANCE_FLAG_IN_DEACTIVATED_LIST;
            if (instance->m_object)
                instance->m_object->AddInstance(instance);
            CLayerManager::UpdateInstanceActivation(g_RunRoom, instance);
        }
        instance = next;
    }
    for (CInstance* instance = m_active.first; instance;) {
        CInstance* next = instance->m_roomNext;
        if (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) {
            InstanceChain_Remove(&m_active, instance);
            InstanceChain_Append(&m_deactivated, instance);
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

void CRoom::ClearActiveInstances()
{
    Room_ClearChain(this, &m_active, true);
}

void CRoom::ClearDeactivatedInstances()
{
    Room_ClearChain(this, &m_deactivated, false);
}
