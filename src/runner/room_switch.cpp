// Moving between rooms: requests, room end and start with the carried persistent instances, game
// start and end, and the table of running rooms.
#include "runner/room_switch.h"

#include "draw/draw_setup.h"
#include "instance/room_entry.h"

#include "audio/audio.h"
#include "core/console.h"
#include "core/numbers.h"
#include "core/debugger_link.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "core/support.h"
#include "extension/extension_setup.h"
#include "gpu/camera.h"
#include "gpu/graphics.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "particles/particles_setup.h"
#include "platform/input_state.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "room/layer_manager.h"
#include "room/room_operations.h"
#include "room_record/room.h"
#include "room_draw/room_draw.h"
#include "room/room_table.h"
#include "runner/game_header.h"
#include "runner/pending_instances.h"
#include "runner/run_state.h"
#include "script/code_unit.h"
#include "debugger/debugger_setup.h"
#include "script/event.h"
#include "instance/instance_setup.h"
#include "script/code_tables.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"

bool g_GameEndRunning;

// The marks that decide where an instance goes when its room ends: a persistent one that is neither
// destroyed nor deactivated is carried into the next room; one with none of the three stays with its
// persistent room.
constexpr uint32_t ROOM_SWITCH_FATE_FLAGS =
    INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_PERSISTENT;

// One slot per room of the game: empty, or the room's running record (kept while a persistent room is
// not current).
static CRoom** s_runRooms;
static int32_t s_runRoomCount;

CRoom* Run_RoomRecord(int32_t index)
{
    return index >= 0 && index < s_runRoomCount ? s_runRooms[index] : nullptr;
}

// ---- requests

void Run_RoomGoto(int32_t index, int32_t)
{
    g_RunCommand.transitionKind = 0;
    if (!Room_Exists(index)) {
        char digits[34];
        RaiseError("Unexisting room number: %s", Common_IntToText(index, digits, 10));
        g_PendingRoomChange = ROOM_CHANGE_END_GAME;
        return;
    }
    g_PendingRoomChange = index;
}

void Run_RoomGotoPrevious()
{
    if (g_RunCommand.room == Room_First()) {
        RaiseError("Moving to previous room before the first room.");
        g_PendingRoomChange = ROOM_CHANGE_END_GAME;
        return;
    }
    Run_RoomGoto(Room_Previous(g_RunCommand.room), 0);
}

void Run_RoomGotoNext()
{
    if (g_RunCommand.room == Room_Last()) {
        RaiseError("Moving to next room after the last room.");
        g_PendingRoomChange = ROOM_CHANGE_END_GAME;
        return;
    }
    Run_RoomGoto(Room_Next(g_RunCommand.room), 0);
}

void Run_RoomRestart()
{
    Run_RoomGoto(g_RunCommand.room, 0);
}

void Run_GameEnd()
{
    // The debugger's restart ends the game itself.
    if (Debug_RestartPending())
        return;
    g_GameEndRunning = true;
    CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    for (int32_t i = 0; i < g_GameEndCodes.count; i++) {
        CCode* unit = new CCode(g_GameEndCodes.ids[i], 0);
        RValue scratch{{0}, 0, VALUE_UNDEFINED};
        Code_Execute(global, global, unit, &scratch, 0);
        RValue_Release(&scratch);
        delete unit;
    }
    g_GameEndCodes.count = -1;
    g_GameEndRunning = false;
    g_PendingRoomChange = ROOM_CHANGE_GAME_END;
}

void Run_GameRestart()
{
    g_PendingRoomChange = ROOM_CHANGE_RESTART;
    if (GameData_DebuggerHears())
        Debug_AddMessage(2, "Game restarted");
}

// ---- the carry list

// Carried instances that never reach a room: their roots go and they are freed.
void Run_FreeCarried()
{
    for (int32_t i = 0; i < CarryList_Count(); i++) {
        CInstance* instance = CarryList_Instance(i);
        Instance_Delete(instance);
    }
    CarryList_Free();
}

// ---- room end

static void Run_UpdateAndRemove(CRoom* room)
{
    UpdateActiveLists();
    Room_RemoveMarkedInstances(room);
}

static void Run_SetRoomSlot(int32_t index, CRoom* room)
{
    if (index >= s_runRoomCount) {
        size_t bytes = sizeof(CRoom*) * static_cast<size_t>(index + 1);
        s_runRooms = static_cast<CRoom**>(s_runRooms ? MemoryManager::ReAlloc(s_runRooms, bytes, __FILE__, __LINE__)
                                                     : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        for (int32_t i = s_runRoomCount; i <= index; i++)
            s_runRooms[i] = nullptr;
        s_runRoomCount = index + 1;
    }
    s_runRooms[index] = room;
}

// Frees the room's instances, each live one after its Clean Up: freeing a room ends its instances.
static void Run_DeleteRoomInstances(CRoom* room)
{
    CRoom* current = g_RunRoom;
    g_RunRoom = room;
    for (InstanceChain* chain : {&room->m_active, &room->m_deactivated})
        for (CInstance* instance = chain->first; instance; instance = instance->m_roomNext)
            if (!CInstance_IsDestroyed(instance))
                PerformEvent_Instance(instance, instance, EVENT_CLEANUP, 0);
    for (InstanceChain* chain : {&room->m_active, &room->m_deactivated}) {
        while (CInstance* instance = chain->first) {
            Room_DeleteInstance(room, instance, true);
            if (chain->first == instance)
                InstanceChain_Remove(chain, instance);
            Instance_Delete(instance);
        }
    }
    g_RunRoom = current == room ? nullptr : current;
}

void Run_SetRoomRecord(int32_t index, CRoom* room)
{
    if (index >= 0)
        Run_SetRoomSlot(index, room);
}

void Run_FreeRoomRecords()
{
    for (int32_t i = 0; i < s_runRoomCount; i++)
        Room_Delete(s_runRooms[i]);
    MemoryManager::Free(s_runRooms);
    s_runRooms = nullptr;
    s_runRoomCount = 0;
    g_RunRoom = nullptr;
}

void Run_FreeRoomRecordsSilently()
{
    for (int32_t i = 0; i < s_runRoomCount; i++) {
        CRoom* room = s_runRooms[i];
        if (!room)
            continue;
        for (InstanceChain* chain : {&room->m_active, &room->m_deactivated}) {
            while (CInstance* instance = chain->first) {
                Room_DeleteInstance(room, instance, true);
                if (chain->first == instance)
                    InstanceChain_Remove(chain, instance);
                Instance_Delete(instance);
            }
        }
        // The views' cameras belong to the camera manager, which a load has already replaced.
        for (CRoomView& view : room->m_views)
            view.cameraId = -1;
        if (g_RunRoom == room)
            g_RunRoom = nullptr;
        Room_Delete(room);
    }
    MemoryManager::Free(s_runRooms);
    s_runRooms = nullptr;
    s_runRoomCount = 0;
    g_RunRoom = nullptr;
}

// The cameras the room's views copied stay with a persistent room and go with any other.
static void Run_EndRoomCameras(CRoom* room)
{
    for (const CRoomView& view : room->m_views)
        if (CCamera* camera = view.cameraId >= 0 ? CameraManager_GetCamera(view.cameraId) : nullptr)
            camera->keep = room->m_persistent;
    if (GameData_NewFormat)
        CameraManager_RoomEnd();
}

void Run_RoomEnd(bool gameEnding)
{
    CRoom* room = g_RunRoom;
    if (!room)
        return;
    Run_EndRoomCameras(room);
    Run_UpdateAndRemove(room);
    int32_t saved = g_PendingRoomChange;
    g_PendingRoomChange = ROOM_CHANGE_NONE;
    PerformEvent_All(EVENT_OTHER, OTHER_EVENT_ROOM_END);
    Run_UpdateAndRemove(room);
    if (gameEnding) {
        Room_PerformCleanUp(room);
        PerformEvent_All(EVENT_OTHER, OTHER_EVENT_GAME_END);
        Run_UpdateAndRemove(room);
    }
    g_PendingRoomChange = saved;
    ParticleSystem_RoomEnd();
    // The room's input state ends with it: nothing typed, held or shown as a virtual key reaches the next.
    IO_Clear();
    VirtualKey_FreeAll();

    Room_ApplyActivation(room);
    PendingInstanceList_Clear(&Run_PendingActivations);
    CarryList_Clear();
    for (CInstance* instance = room->m_active.first; instance; instance = instance->m_roomNext) {
        instance->DestroyPhysicsBody();
        if ((instance->m_instanceFlags & ROOM_SWITCH_FATE_FLAGS) != INSTANCE_FLAG_PERSISTENT)
            continue;
        const CLayer* layer = CLayerManager::GetLayerFromID(room, instance->i_layer);
        CarryList_Append(instance, layer && !layer->dynamic ? layer->name : nullptr);
    }
    // Carried instances leave every room they are carried out of: a room record that is freed below
    // must not take them with it.
    for (int32_t i = 0; i < CarryList_Count(); i++)
        Room_DetachInstance(room, CarryList_Instance(i));
    Run_UpdateAndRemove(room);

    if (room->m_persistent) {
        for (CInstance* instance = room->m_active.first; instance; instance = instance->m_roomNext) {
            if (instance->m_instanceFlags & ROOM_SWITCH_FATE_FLAGS)
                continue;
            instance->LeaveObjectLists();
            int32_t layerId = instance->i_layer;
            CLayerManager::RemoveInstance(room, instance);
            instance->i_layer = layerId;
            InstanceIdMap_Remove(instance);
        }
        CLayerManager::CleanRoom(room);
        RTree_Reset();
    } else {
        CLayerManager::CleanRoom(room);
        Run_DeleteRoomInstances(room);
        Run_SetRoomSlot(g_RunCommand.room, nullptr);
        Room_Delete(room);
        g_RunRoom = nullptr;
    }
    PendingInstanceList_Clear(&Run_PendingActivations);
}

// ---- room start

// The carried instance joins the new room, or hands its state to the instance of its id that a
// re-entered persistent room already holds.
static void Run_BringInCarried(CRoom* room, CInstance* carried, const char* layerName)
{
    CLayer* layer = nullptr;
    if (layerName) {
        layer = CLayerManager::GetLayerFromName(room, layerName);
        if (!layer)
            layer = CLayerManager::AddLayer(room, Float_ToInt32Clamped(carried->i_depth), layerName);
    }
    CInstance* held = nullptr;
    for (CInstance* instance = room->m_active.first; instance; instance = instance->m_roomNext)
        if (instance->i_id == carried->i_id)
            held = instance;
    if (held) {
        // Its entry in the collision tree goes before its state does: the entry would be left behind,
        // naming an instance that no longer knows it is there. The box goes in again once the state is
        // in place.
        RTree_RemoveInstance(held);
        if (GameData_NewFormat) {
            held->i_depth = carried->i_depth;
            CLayerManager::RemoveInstance(room, held);
        }
        held->CopyFrom(carried, true);
        held->RecreatePhysicsBody(room);
        held->m_instanceFlags = (held->m_instanceFlags & ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_TREE))
                                | INSTANCE_FLAG_CARRIED;
        if (layer)
            CLayerManager::AddInstanceToLayer(room, layer, held);
        else
            CLayerManager::AddInstance(room, held);
        // The carried copy is forgotten: it must stop being a root, or it is never freed.
        carried->LeaveObjectLists();
        Instance_Delete(carried);
        RTree_AddInstance(held);
        return;
    }
    if (carried->m_object)
        carried->m_object->AddInstance(carried);
    carried->m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    carried->QueueCollisionUpdate();
    CLayerManager::RemoveInstance(room, carried);
    InstanceIdMap_Add(carried);
    InstanceChain_InsertByDepth(&room->m_active, carried);
    carried->m_instanceFlags =
        (carried->m_instanceFlags & ~(INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_IN_TREE | INSTANCE_FLAG_ON_LAYER))
        | INSTANCE_FLAG_CARRIED;
    carried->i_layer = -1;
    if (layer)
        CLayerManager::AddInstanceToLayer(room, layer, carried);
    else
        CLayerManager::AddInstance(room, carried);
    RTree_AddInstance(carried);
}

// Pre-Create, pre-creation code, Create and creation code of the instances the definition made.
static void Run_CreateDefinitionInstances(CRoom* room)
{
    for (int32_t i = 0; i < room->m_createdIdCount; i++) {
        CInstance* instance = InstanceIdMap_Find(room->m_createdIds[i]);
        if (!instance)
            continue;
        if (instance->m_instanceFlags & INSTANCE_FLAG_CARRIED) {
            instance->m_instanceFlags &= ~INSTANCE_FLAG_CARRIED;
            continue;
        }
        if (instance->m_instanceFlags & INSTANCE_FLAG_DESTROYED)
            continue;
        const RoomInstanceRecord* record = nullptr;
        for (int32_t d = 0; d < room->m_instanceDefinitions.count && !record; d++) {
            auto* candidate = reinterpret_cast<const RoomInstanceRecord*>(room->m_instanceDefinitions.records[d]);
            if (candidate && candidate->id == instance->i_id)
                record = candidate;
        }
        PerformEvent_Instance(instance, instance, EVENT_PRECREATE, 0);
        if (record && g_PendingRoomChange == ROOM_CHANGE_NONE)
            if (CCode* code = Code_Get(record->preCode)) {
                RValue scratch{{0}, 0, VALUE_UNDEFINED};
                Code_Execute(instance, instance, code, &scratch, 0);
                RValue_Release(&scratch);
            }
        PerformEvent_Instance(instance, instance, EVENT_CREATE, 0);
        if (record && g_PendingRoomChange == ROOM_CHANGE_NONE)
            if (CCode* code = Code_Get(record->code)) {
                RValue scratch{{0}, 0, VALUE_UNDEFINED};
                Code_Execute(instance, instance, code, &scratch, 0);
                RValue_Release(&scratch);
            }
        instance->m_instanceFlags |= INSTANCE_FLAG_CREATED;
    }
    MemoryManager::Free(room->m_createdIds);
    room->m_createdIds = nullptr;
    room->m_createdIdCount = 0;
}

static void Run_RoomCreationCode(CRoom* room)
{
    if (!room->m_code)
        return;
    int32_t object = g_EventObject, type = g_EventType, number = g_EventNumber;
    g_EventObject = -1;
    g_EventType = EVENT_TYPE_ROOM_CREATION;
    g_EventNumber = -1;
    RValue scratch{{0}, 0, VALUE_UNDEFINED};
    if (GameData_ScriptObjects) {
        CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        Code_Execute(global, global, room->m_code, &scratch, 0);
    } else {
        CInstance* fresh = new CInstance(0, 0, 0, -1, false);
        GC_PushContext(fresh);
        Code_Execute(fresh, fresh, room->m_code, &scratch, 0);
        GC_PopContext(1);
        delete fresh;
    }
    RValue_Release(&scratch);
    g_EventObject = object;
    g_EventType = type;
    g_EventNumber = number;
}

void Run_RoomStart(int32_t index, bool first)
{
    g_PendingRoomChange = ROOM_CHANGE_NONE;
    if (first)
        IO_Clear();
    Effect_ClearAll();
    if (index >= s_runRoomCount)
        Run_SetRoomSlot(index, nullptr);
    g_RunCommand.room = index;
    CRoom* room = s_runRooms[index];
    bool reentered = room != nullptr;
    if (reentered) {
        Run_SetCurrentRoomRecord(room);
        for (CInstance* instance = room->m_active.first; instance; instance = instance->m_roomNext) {
            if (instance->m_object && !(instance->m_instanceFlags & ROOM_SWITCH_FATE_FLAGS))
                instance->m_object->AddInstance(instance);
            // They left the id map when the room was left, and are found by id again.
            if (!InstanceIdMap_Find(instance->i_id))
                InstanceIdMap_Add(instance);
            CLayerManager::AddInstance(room, instance);
            instance->RecreatePhysicsBody(room);
        }
        for (CInstance* instance = room->m_deactivated.first; instance; instance = instance->m_roomNext) {
            instance->RecreatePhysicsBody(room);
            instance->m_instanceFlags &= ~INSTANCE_FLAG_IN_TREE;
        }
        RTree_Rebuild(false);
    } else {
        room = new CRoom();
        Run_SetRoomSlot(index, room);
        Run_SetCurrentRoomRecord(room);
        Room_CopyFrom(room, Room_Data(index), false, true);
    }
    if (GameData_NewFormat)
        CameraManager_RoomStart();
    // The layers' run data: instance elements bind to the room's instances, sequence elements get
    // their playing instances (again, for a persistent room, whose end cleaned them).
    CLayerManager::BuildRoom(room);
    ParticleSystem_RoomStart();
    Room_UpdateBackBufferSize();

    for (int32_t i = 0; i < CarryList_Count(); i++)
        Run_BringInCarried(room, CarryList_Instance(i), CarryList_LayerName(i));
    CarryList_Clear();

    if (!reentered)
        Run_CreateDefinitionInstances(room);
    Run_UpdateAndRemove(room);
    if (first) {
        PerformEvent_All(EVENT_OTHER, OTHER_EVENT_GAME_START);
        Run_UpdateAndRemove(room);
    }
    if (!reentered)
        Run_RoomCreationCode(room);
    PerformEvent_All(EVENT_OTHER, OTHER_EVENT_ROOM_START);
    Run_UpdateAndRemove(room);
}

void SwitchRoom(int32_t index)
{
    if (GameData_DebuggerHears())
        Debug_AddMessage(2, "Room switch from %s to %s", Room_GetName(g_RunCommand.room), Room_GetName(index));
    Trace_Event("SwitchRoom to %s", Room_GetName(index));
    Run_RoomEnd(false);
    Run_RoomStart(index, false);
}

// ---- the game

void Run_StartGame()
{
    GPUState_Pop();
    GPUState_Push();
    Object_BuildEventLists();
    if (!Extension_CallInitFunctions())
        return;
    for (int32_t i = 0; i < s_runRoomCount; i++)
        if (CRoom* room = s_runRooms[i]) {
            Run_DeleteRoomInstances(room);
            Room_Delete(room);
        }
    MemoryManager::Free(s_runRooms);
    s_runRooms = nullptr;
    s_runRoomCount = 0;
    g_RunRoom = nullptr;
    Run_FreeCarried();
    int32_t room = Room_First();
    if (Room_Exists(room)) {
        g_PendingRoomChange = room;
        Run_RoomStart(room, true);
        if (g_PendingRoomChange >= 0)
            SwitchRoom(g_PendingRoomChange);
    }
    g_pLogConsole->Output("Total memory used = %ld(0x%08lx) bytes\n", static_cast<long>(MemoryManager::GetStats().bytesInUse),
                          static_cast<unsigned long>(MemoryManager::GetStats().bytesInUse));
}

void Run_EndGame()
{
    try {
        Run_RoomEnd(true);
        // The room end above carried the persistent instances towards a room that never comes.
        Run_FreeCarried();
        for (int32_t i = 0; i < s_runRoomCount; i++)
            if (CRoom* room = s_runRooms[i]) {
                Run_DeleteRoomInstances(room);
                Room_Delete(room);
            }
        MemoryManager::Free(s_runRooms);
        s_runRooms = nullptr;
        s_runRoomCount = 0;
        g_RunRoom = nullptr;
        if (!Extension_CallFinalFunctions())
            return;
        // The next game starts with the default cursor, silence, and the default draw and GPU state.
        Window_SetCursor(0);
        Audio_StopAll(false);
        Draw_ResetState();
        while (g_Graphics.stateDepth > 0)
            GPUState_Pop();
        RTree_Reset();
        GC_Collect(4);
    } catch (const ZyQSLException& exception) {
        HandleUncaughtException(exception);
    }
}
