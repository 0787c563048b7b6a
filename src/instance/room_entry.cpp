// Instances entering a room: made with the next instance id or linked after being made elsewhere, they
// become collector roots, join the active list by depth, the id map, a layer and the collision tree. And
// the plain unlinking of one from whichever list holds it.
#include "instance/room_entry.h"

#include "core/gc.h"
#include "instance/collision_tree.h"
#include "instance/instance.h"
#include "instance/instance_chain.h"
#include "instance/instance_id_map.h"
#include "instance/layer_placement.h"
#include "instance/object.h"
#include "room_record/room.h"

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

static void RoomEntry_Enter(CRoom* room, CInstance* instance, CLayer* layer)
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

CInstance* RoomEntry_NewInstance(float x, float y, int32_t id, int32_t objectIndex)
{
    auto* instance = new CInstance(x, y, id, objectIndex, true);
    Instance_Adopt(instance);
    return instance;
}

static CInstance* RoomEntry_Make(int32_t objectIndex, float x, float y)
{
    return RoomEntry_NewInstance(x, y, ++g_LastInstanceId, objectIndex);
}

CInstance* RoomEntry_AddInstance(CRoom* room, int32_t objectIndex, float x, float y)
{
    CInstance* instance = RoomEntry_Make(objectIndex, x, y);
    instance->CreatePhysicsBody(room);
    RoomEntry_Enter(room, instance, nullptr);
    return instance;
}

CInstance* RoomEntry_AddInstanceAtDepth(CRoom* room, int32_t depth, int32_t objectIndex, float x, float y)
{
    CInstance* instance = RoomEntry_Make(objectIndex, x, y);
    instance->i_depth = static_cast<float>(depth);
    instance->CreatePhysicsBody(room);
    RoomEntry_Enter(room, instance, nullptr);
    return instance;
}

CInstance* RoomEntry_CreateInstanceOnLayer(CRoom* room, CLayer* layer, int32_t objectIndex, float x, float y)
{
    if (!layer)
        return nullptr;
    CInstance* instance = RoomEntry_Make(objectIndex, x, y);
    instance->i_depth = static_cast<float>(layer->depth);
    instance->CreatePhysicsBody(room);
    RoomEntry_Enter(room, instance, layer);
    return instance;
}

void RoomEntry_LinkInstance(CRoom* room, CInstance* instance)
{
    if (instance)
        RoomEntry_Enter(room, instance, nullptr);
}

void RoomEntry_RemoveInstance(CRoom* room, CInstance* instance)
{
    if (!instance)
        return;
    InstanceChain* chain = nullptr;
    if (InstanceChain_Holds(&room->m_deactivated, instance))
        chain = &room->m_deactivated;
    else if (InstanceChain_Holds(&room->m_active, instance))
        chain = &room->m_active;
    if (!chain)
        return;
    Instance_RemoveRoot(instance);
    InstanceChain_Remove(chain, instance);
}
