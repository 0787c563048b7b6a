// Run-time instance operations: creation with its Pre-Create and Create events, destruction, object
// change, and the position forms that apply them to the instances under a point.
#include "instance/instance_ops.h"

#include <climits>

#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"
#include "instance/room_entry.h"
#include "room_record/layer_manager.h"
#include "room_record/room.h"
#include "script/event.h"
#include "instance/perform_event.h"
#include "script/runtime_error.h"
#include "sprite/sprite_table.h"

// Creates, destroys and changes instances while keeping their events in order. Each create form
// checks the object, calls Instance_ReserveNextId so that the id after g_LastInstanceId is free,
// lets the room make the instance, and ends in Instance_FinishCreate, which runs Pre-Create and
// then Create. Destruction runs its events first and then only marks the instance and notes that a
// list is stale; nothing is freed here. The position forms pass the instances under a point to the
// same destroy and change functions.
void Instance_ReserveNextId()
{
    // Adding 1 to INT32_MAX would overflow, so the search goes back to the room file's last id.
    if (g_LastInstanceId == INT32_MAX)
        g_LastInstanceId = g_RoomLastInstanceId;
    // Stops just below a free id: from 100005, with 100006 and 100007 in use, it ends at 100007
    // and 100008 comes next.
    while (g_LastInstanceId < INT32_MAX && InstanceIdMap_Find(g_LastInstanceId + 1))
        g_LastInstanceId++;
    // Every id above the file's last one in use: the search starts over once, from the file's last id.
    if (g_LastInstanceId == INT32_MAX) {
        g_LastInstanceId = g_RoomLastInstanceId;
        // The bound is one lower than before, so that adding 1 afterwards still gives a valid id.
        while (g_LastInstanceId < INT32_MAX - 1 && InstanceIdMap_Find(g_LastInstanceId + 1))
            g_LastInstanceId++;
    }
}

static bool Instance_ObjectDefined(int32_t objectIndex)
{
    if (Object_Exists(objectIndex))
        return true;
    RaiseError("Creating instance for non-existing object: %d", objectIndex);
    return false;
}

// Steps shared by every form once the room has made the instance.
static CInstance* Instance_FinishCreate(CInstance* instance, ZyObjectBase* sequenceOwner)
{
    // The room may have made no instance; then no event runs and the caller gets null.
    if (!instance)
        return nullptr;
    // The owner is set before the events, so Pre-Create and Create already run with it in place.
    if (sequenceOwner) {
        instance->m_instanceFlags |= INSTANCE_FLAG_IN_SEQUENCE;
        GC_WriteBarrier(instance, sequenceOwner);
        instance->m_sequenceOwner = sequenceOwner;
    }
    PerformEvent_Instance(instance, instance, EVENT_PRECREATE, 0);
    PerformEvent_Instance(instance, instance, EVENT_CREATE, 0);
    return instance;
}

CInstance* Run_InstanceCreate(int32_t objectIndex, float x, float y)
{
    // Without a room this returns null and raises no error, since the room is tested before the
    // object.
    if (!g_RunRoom || !Instance_ObjectDefined(objectIndex))
        return nullptr;
    Instance_ReserveNextId();
    return Instance_FinishCreate(RoomEntry_AddInstance(g_RunRoom, objectIndex, x, y), nullptr);
}

CInstance* Run_InstanceCreateDepth(int32_t objectIndex, int32_t depth, ZyObjectBase* sequenceOwner, float x, float y)
{
    if (!g_RunRoom || !Instance_ObjectDefined(objectIndex))
        return nullptr;
    Instance_ReserveNextId();
    return Instance_FinishCreate(RoomEntry_AddInstanceAtDepth(g_RunRoom, depth, objectIndex, x, y), sequenceOwner);
}

CInstance* Run_InstanceCreateLayer(int32_t objectIndex, int32_t layerId, ZyObjectBase* sequenceOwner, float x, float y)
{
    if (!Instance_ObjectDefined(objectIndex))
        return nullptr;
    CLayer* layer = g_RunRoom ? CLayerManager::GetLayerFromID(g_RunRoom, layerId) : nullptr;
    // An unknown layer id only prints a line to the console, while an unknown layer name raises an
    // error. Both return before an id is reserved.
    if (!layer) {
        g_pLogConsole->Output("Specified layer does not exist\n");
        return nullptr;
    }
    Instance_ReserveNextId();
    return Instance_FinishCreate(RoomEntry_CreateInstanceOnLayer(g_RunRoom, layer, objectIndex, x, y), sequenceOwner);
}

CInstance* Run_InstanceCreateLayerByName(int32_t objectIndex, const char* layerName, ZyObjectBase* sequenceOwner,
                                         float x, float y)
{
    if (!Instance_ObjectDefined(objectIndex))
        return nullptr;
    CLayer* layer = g_RunRoom && layerName ? CLayerManager::GetLayerFromName(g_RunRoom, layerName) : nullptr;
    if (!layer) {
        RaiseError("instance_create_layer :: specified layer \"%s\" does not exist", layerName ? layerName : "");
        return nullptr;
    }
    Instance_ReserveNextId();
    return Instance_FinishCreate(RoomEntry_CreateInstanceOnLayer(g_RunRoom, layer, objectIndex, x, y), sequenceOwner);
}

// The count rises at every call, so this must run once per instance; callers test DESTROY_DONE
// first.
void Instance_MarkDead(CInstance* instance)
{
    instance->m_instanceFlags |= INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DESTROY_DONE;
    g_MarkedInstanceCount++;
    // Only the list that holds the instance is noted as stale.
    if (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED)
        g_DeactivatedListStale = true;
    else
        g_ActiveListStale = true;
}

void Run_InstanceDestroy(ZyObjectBase* object)
{
    CInstance* instance = CInstance_From(object);
    if (!instance) {
        RaiseError("not an instance");
        return;
    }
    if (instance->m_instanceFlags & INSTANCE_FLAG_DESTROY_DONE)
        return;
    // Set before the events, so a Destroy event that destroys its own instance returns at the
    // check above instead of recursing. DESTROYED follows only in Instance_MarkDead, after both
    // events.
    instance->m_instanceFlags |= INSTANCE_FLAG_DESTROY_DONE;
    PerformEvent_Instance(instance, instance, EVENT_DESTROY, 0);
    PerformEvent_Instance(instance, instance, EVENT_CLEANUP, 0);
    Instance_MarkDead(instance);
}

static bool Instance_ChangeTargetDefined(int32_t objectIndex)
{
    if (Object_Exists(objectIndex))
        return true;
    RaiseError("Asking to change into non-existing object: %d", objectIndex);
    return false;
}

void Run_InstanceChange(ZyObjectBase* object, int32_t objectIndex, bool performEvents)
{
    if (!Instance_ChangeTargetDefined(objectIndex))
        return;
    // The kind is checked before any instance field is read.
    CInstance* instance = CInstance_From(object);
    if (!instance) {
        RaiseError("not an instance");
        return;
    }
    // Changing to the object it already has does nothing, not even the events.
    if (instance->i_objindex == objectIndex)
        return;
    // Without events only the object changes; the instance keeps its id and variables either way.
    if (!performEvents) {
        instance->ChangeObject(objectIndex);
        return;
    }
    // An instance whose destruction has begun does not get Destroy and Clean Up a second time.
    if (!(instance->m_instanceFlags & INSTANCE_FLAG_DESTROY_DONE)) {
        PerformEvent_Instance(instance, instance, EVENT_DESTROY, 0);
        PerformEvent_Instance(instance, instance, EVENT_CLEANUP, 0);
    }
    // ChangeObject replaces m_object at once, so Destroy and Clean Up run before the switch,
    // Pre-Create and Create after it.
    instance->ChangeObject(objectIndex);
    PerformEvent_Instance(instance, instance, EVENT_PRECREATE, 0);
    PerformEvent_Instance(instance, instance, EVENT_CREATE, 0);
}

// Calls `apply` on each live active instance under the point; the next instance is taken first.
template <typename Apply>
static void Instance_ForInstancesAt(float x, float y, Apply apply)
{
    if (!g_RunRoom)
        return;
    for (CInstance* instance = g_RunRoom->m_active.first; instance;) {
        CInstance* next = instance->m_roomNext;
        // Instances already marked are skipped, including those that an event earlier in this same
        // walk has destroyed.
        if (CInstance_IsLive(instance) && instance->CollisionPoint(true, x, y))
            apply(instance);
        instance = next;
    }
}

void Run_PositionDestroy(float x, float y)
{
    Instance_ForInstancesAt(x, y, [](CInstance* instance) { Run_InstanceDestroy(instance); });
}

void Run_PositionChange(int32_t objectIndex, bool performEvents, float x, float y)
{
    // Checked once before the walk, so an undefined object raises one error even when several
    // instances lie under the point, and also when none does.
    if (!Instance_ChangeTargetDefined(objectIndex))
        return;
    Instance_ForInstancesAt(x, y,
                            [&](CInstance* instance) { Run_InstanceChange(instance, objectIndex, performEvents); });
}

void Run_InstanceSetSprite(CInstance* instance, int32_t sprite)
{
    // On an unknown sprite the error is raised and the instance keeps the sprite it has.
    if (!Sprite_Exists(sprite)) {
        RaiseError("Setting instance to non-existing sprite: %d", sprite);
        return;
    }
    instance->SetSpriteIndex(sprite);
}
