// The room record's clearing, freeing and copying, and the instances a room copy makes from its definitions.
#include "room/room_operations.h"

#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/text.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "gpu/camera.h"
#include "physics/physics_world_instances.h"
#include "room_record/layer.h"
#include "room/layer_manager.h"
#include "room/room_table.h"
#include "script/event.h"
#include "instance/room_entry.h"
#include "script/code_unit.h"
#include "room_record/room.h"

// Runs Clean Up for the active persistent instances alone, the ones Room_EndInstances passes over.
// The deactivated list is not walked.
void Room_PerformCleanUp(CRoom* room)
{
    for (CInstance* instance = room->m_active.first; instance;) {
        // The next link is read before the event runs, because the event's script may unlink this
        // instance and change its links.
        CInstance* next = instance->m_roomNext;
        if (instance->m_instanceFlags & INSTANCE_FLAG_PERSISTENT)
            PerformEvent_Instance(instance, instance, EVENT_CLEANUP, 0);
        instance = next;
    }
}

// Clean Up for the room's ordinary active instances, then the carried persistent ones leave it alive.
static void Room_EndInstances(CRoom* room)
{
    for (CInstance* instance = room->m_active.first; instance;) {
        CInstance* next = instance->m_roomNext;
        // An instance with any one of these three flags is skipped: a destroyed or deactivated one
        // gets no Clean Up here, and persistent ones are left to Room_PerformCleanUp.
        if (!(instance->m_instanceFlags & (INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_PERSISTENT)))
            PerformEvent_Instance(instance, instance, EVENT_CLEANUP, 0);
        instance = next;
    }
    // Carried instances outlive the room, so they must be out of both chains before Room_Clear
    // empties those chains. One that is in neither chain is left alone.
    for (int32_t i = 0; i < CarryList_Count(); i++) {
        CInstance* carried = CarryList_Instance(i);
        if (InstanceChain_Holds(&room->m_active, carried) || InstanceChain_Holds(&room->m_deactivated, carried))
            Room_DetachInstance(room, carried);
    }
}

// Frees what the record holds but not the record itself, which Room_Delete does afterwards. The
// order matters: events run first, while layers, instances and definitions still exist, and the
// memory goes after them.
void Room_Release(CRoom* room)
{
    // Clean Up scripts must see this room as the running one, even when another room is being
    // played, so the global is switched for the events only.
    CRoom* previous = g_RunRoom;
    g_RunRoom = room;
    if (GameData_NewFormat)
        Room_EndInstances(room);
    // The rest touches no script: the running room is what it was (none when it was this one).
    g_RunRoom = previous == room ? nullptr : previous;
    room->FreeDefinitions();
    for (int32_t i = 0; i < room->m_retiredCount; i++)
        MemoryManager::Free(room->m_retired[i]);
    MemoryManager::Free(room->m_retired);
    room->m_retired = nullptr;
    room->m_retiredCount = 0;
    // Clearing the layers takes their sequence elements off the id list, which must still be there.
    Room_Clear(room);
    MemoryManager::Free(room->m_sequenceElementIds);
    room->m_sequenceElementIds = nullptr;
    room->m_sequenceElementCount = 0;
    PhysicsWorld_Delete(room->m_physicsWorld);
    room->m_physicsWorld = nullptr;
    // A replaced record is deleted the same way, so a chain of them is freed link by link until a
    // null one ends the recursion.
    Room_Delete(room->m_replaced);
    room->m_replaced = nullptr;
    InstanceOrder_Free(&room->m_activeOrder);
}

void Room_Delete(CRoom* room)
{
    if (!room)
        return;
    Room_Release(room);
    delete room;
}

// Empties the room's run-time state: settings, created ids, tiles, instances, layers and physics
// world. The definition lists are not freed here; Room_Release and Room_Fill do that through
// FreeDefinitions.
void Room_Clear(CRoom* room)
{
    room->ResetSettings();
    // A source record that belongs to someone else is only forgotten. An owned one stays, so that
    // Room_Fill can still see the ownership and replace it.
    if (!room->m_ownsSource)
        room->m_source = nullptr;
    MemoryManager::Free(room->m_createdIds);
    room->m_createdIds = nullptr;
    room->m_createdIdCount = 0;
    MemoryManager::Free(room->m_tiles);
    room->m_tiles = nullptr;
    room->m_tileCount = 0;
    room->m_tileCapacity = 0;
    room->m_cachedTile = -1;
    // Must be read before the two calls below, which empty both chains. When Room_Release drops
    // the running room, g_RunRoom is already null here, so the tree is not rebuilt.
    bool hadInstances = room->m_active.first || room->m_deactivated.first;
    Room_ClearActiveInstances(room);
    Room_ClearDeactivatedInstances(room);
    // The tree may hold the instances just dropped: it starts again from the running room.
    if (hadInstances && room == g_RunRoom) {
        RTree_AllInstances = false;
        RTree_Rebuild(true);
    }
    CLayerManager::CleanRoomLayers(room);
    PhysicsWorld_Delete(room->m_physicsWorld);
    room->m_physicsWorld = nullptr;
}

// The list a copy takes from the source: its own entries, whatever its source record's list fields say
// (a chunk room without instances reads 0 there even after room_instance_add gave it some).
static bool Room_HasRecords(const RoomRecordList& list)
{
    return list.count > 0 && list.records;
}

static void Room_CopyView(CRoomView* to, const CRoomView& from)
{
    // The whole-struct assignment below would overwrite these two ids, so they are saved and put
    // back. The view keeps its own surface rather than sharing the source's.
    int32_t surface = to->surfaceId;
    int32_t camera = to->cameraId;
    *to = from;
    to->surfaceId = surface;
    to->cameraId = camera;
    if (GameData_NewFormat) {
        // In the newer format the view gets a duplicate of the source's camera, so moving one
        // room's camera leaves the other's alone. If the source's id names no camera, or no
        // duplicate can be made, the id becomes -1. In the older format the view keeps the camera
        // id it had.
        CCamera* copy = CameraManager_GetCamera(from.cameraId) ? CameraManager_DuplicateCamera(from.cameraId) : nullptr;
        to->cameraId = copy ? copy->id : -1;
    }
}

// Run-time tiles from the tile definitions: integer places become floats, the colour splits in two.
static void Room_BuildTiles(CRoom* room, const RoomRecordList& definitions)
{
    MemoryManager::Free(room->m_tiles);
    room->m_tiles = nullptr;
    // Capacity is the number of definitions, while the count grows only for records that exist.
    // Five definitions with one null give capacity 5 and count 4, with the tiles packed at the
    // front.
    room->m_tileCount = room->m_tileCapacity = 0;
    if (!Room_HasRecords(definitions))
        return;
    room->m_tiles = static_cast<CRoomTile*>(MemoryManager::Alloc(
        sizeof(CRoomTile) * static_cast<size_t>(definitions.count), __FILE__, __LINE__, true));
    room->m_tileCapacity = definitions.count;
    for (int32_t i = 0; i < definitions.count; i++) {
        const uint8_t* record = definitions.records[i];
        if (!record)
            continue;
        // Record layout: nine int32 values fill bytes 0 to 35, two float scales follow at 36, and
        // the packed colour is at 44. Copying the bytes out avoids any demand on the record's
        // alignment.
        int32_t w[9];
        float scale[2];
        uint32_t colour;
        std::memcpy(w, record, sizeof w);
        std::memcpy(scale, record + 36, sizeof scale);
        std::memcpy(&colour, record + 44, 4);
        CRoomTile& tile = room->m_tiles[room->m_tileCount++];
        // Only elements 0, 1 and 7 turn into floats; the others stay integers. The mask keeps the
        // low 24 bits of the colour, so 0x80112233 is stored as 0x112233, and the alpha is taken
        // from the same word separately.
        tile = CRoomTile{static_cast<float>(w[0]), static_cast<float>(w[1]), w[2], w[3], w[4], w[5], w[6],
                         static_cast<float>(w[7]), w[8], scale[0], scale[1], colour & 0xFFFFFF,
                         Layer_ColourAlpha(colour), true};
    }
}

// A blank instance made a copy of one of the source room's, with its id, as a collector root.
static CInstance* Room_CopyInstance(CInstance* from, bool joinLists)
{
    auto* copy = new CInstance(0, 0, 0, -1, false);
    Instance_Adopt(copy);
    // joinLists is true for copies of active instances and false for copies of deactivated ones.
    // The flags are corrected after this call, since it brings over the source's.
    copy->CopyFrom(from, joinLists);
    // Not on a layer or in the tree yet: the room's start puts it there by the layer id it kept.
    copy->m_instanceFlags &= ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_TREE);
    Instance_AddRoot(copy);
    return copy;
}

// Makes the instances of the definitions (skipping object -1 and carried ids) into CreatedInstanceIds.
static void Room_CreateDefinedInstances(CRoom* room, const RoomRecordList& definitions)
{
    MemoryManager::Free(room->m_createdIds);
    // Sized for every definition, and for at least one entry so that an empty list still gets a
    // block. Skipped definitions leave the tail unfilled, so readers must go by m_createdIdCount.
    room->m_createdIds = static_cast<int32_t*>(MemoryManager::Alloc(
        sizeof(int32_t) * static_cast<size_t>(definitions.count > 0 ? definitions.count : 1), __FILE__, __LINE__,
        false));
    room->m_createdIdCount = 0;
    for (int32_t i = 0; i < definitions.count; i++) {
        if (!definitions.records[i])
            continue;
        RoomInstanceRecord r;
        std::memcpy(&r, definitions.records[i], sizeof r);
        // A carried instance with this id is already alive, and making a second one would put two
        // instances under one id in the map.
        if (r.object < 0 || CarryList_HasId(r.id))
            continue;
        // The record's own id: a room started twice gets the same ids, and the counter stays.
        CInstance* instance = RoomEntry_NewInstance(static_cast<float>(r.x), static_cast<float>(r.y), r.id, r.object);
        instance->m_creationCode = Code_Get(r.code);
        instance->m_preCreationCode = Code_Get(r.preCode);
        instance->SetImageScaleX(r.xscale);
        instance->SetImageScaleY(r.yscale);
        instance->i_imagespeed = r.imageSpeed;
        instance->i_imageindex = static_cast<float>(r.imageIndex);
        // The low 24 bits are the blend colour and the top byte is the alpha: 0x40FFFFFF gives
        // blend 0xFFFFFF and alpha 64/255, about 0.25.
        instance->i_imageblend = r.colour & 0xFFFFFF;
        instance->i_imagealpha = static_cast<float>(r.colour >> 24) / 255.0f;
        instance->UpdateSimpleDraw();
        instance->SetImageAngle(r.angle);
        g_EventObject = instance->i_objindex;
        instance->CreatePhysicsBody(room);
        // The layer is found by the instance id stored in this room's own elements, so the layers
        // must have been copied first. An instance with no element joins no layer here.
        if (CLayer* layer = CLayerManager::GetLayerFromID(room, CLayerManager::GetLayerIdOfInstance(room, r.id)))
            CLayerManager::AddInstanceToLayer(room, layer, instance);
        Instance_AddRoot(instance);
        InstanceChain_InsertByDepth(&room->m_active, instance);
        InstanceIdMap_Add(instance);
        RTree_AddInstance(instance);
        room->m_createdIds[room->m_createdIdCount++] = r.id;
    }
}

// Shared body of the two copies below. With createInstances, tiles come from the source's
// definitions, and so do instances if makeInstances is also set; without it, the source's run-time
// tiles are copied instead. Live instances of the source are copied in either case. A null source
// leaves the room as the optional clearing left it.
static void Room_Fill(CRoom* room, CRoom* source, bool clearFirst, bool createInstances, bool makeInstances)
{
    if (clearFirst)
        Room_Clear(room);
    if (!source)
        return;
    // Room and source must be different records: each string is freed here before the source's is
    // duplicated.
    MemoryManager::Free(room->m_caption);
    room->m_caption = source->m_caption ? ZyStrDup(source->m_caption) : nullptr;
    MemoryManager::Free(room->m_codeText);
    room->m_codeText = source->m_codeText ? ZyStrDup(source->m_codeText) : nullptr;
    room->m_width = source->m_width;
    room->m_height = source->m_height;
    room->m_speed = source->m_speed;
    room->m_persistent = source->m_persistent;
    room->m_backgroundColour = source->m_backgroundColour;
    room->m_showBackgroundColour = source->m_showBackgroundColour;
    room->m_code = source->m_code;
    room->m_physicsEnabled = source->m_physicsEnabled;
    room->m_gravityX = source->m_gravityX;
    room->m_gravityY = source->m_gravityY;
    room->m_pixelsToMetres = source->m_pixelsToMetres;
    for (int32_t i = 0; i < ROOM_BACKGROUND_COUNT; i++)
        room->m_backgrounds[i] = source->m_backgrounds[i];
    room->m_viewsEnabled = source->m_viewsEnabled;
    room->m_clearDisplayBuffer = source->m_clearDisplayBuffer;
    room->m_clearViewBackground = source->m_clearViewBackground;
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; i++)
        Room_CopyView(&room->m_views[i], source->m_views[i]);
    // A source without physics leaves this room's world alone; after a clearing there is none.
    if (source->m_physicsWorld) {
        PhysicsWorld_Delete(room->m_physicsWorld);
        room->m_physicsWorld = PhysicsWorld_Copy(source->m_physicsWorld);
    }
    // Layers come before instances, because Room_CreateDefinedInstances looks up each instance's
    // layer in this room.
    CLayerManager::CopyRoomLayers(room, source);

    // An owning room gets its own copies of the source record and both lists, so later edits to
    // either room stay apart. The flag is kept in a local because it is still needed after the
    // definitions are freed and rebuilt.
    bool owns = room->m_ownsSource;
    if (owns) {
        // The new source record starts with the speed read from byte 16 of the source's record, or
        // 30 when the source has none.
        int32_t speed = 30;
        if (source->m_source)
            std::memcpy(&speed, source->m_source + 16, 4);
        room->FreeDefinitions();
        room->m_source = RoomRecord_NewSource(speed);
        room->m_ownsSource = true;
        RoomRecordList none{};
        bool instances = Room_HasRecords(source->m_instanceDefinitions);
        bool tiles = Room_HasRecords(source->m_tileDefinitions);
        // List and count are chosen by the same test, so a source whose list is unusable gives an
        // empty list with count 0, never a count without records.
        room->m_instanceDefinitions.records = RoomRecord_CopyList(instances ? source->m_instanceDefinitions : none, 0);
        room->m_instanceDefinitions.count = instances ? source->m_instanceDefinitions.count : 0;
        room->m_tileDefinitions.records = RoomRecord_CopyList(tiles ? source->m_tileDefinitions : none, 0);
        room->m_tileDefinitions.count = tiles ? source->m_tileDefinitions.count : 0;
        room->m_ownsInstanceDefinitions = room->m_ownsTileDefinitions = true;
        room->m_tileCount = room->m_tileDefinitions.count;
    } else {
        // Here the room borrows the source's record and lists, so the source must keep them for as
        // long as this room uses them.
        room->m_source = source->m_source;
        room->m_instanceDefinitions = source->m_instanceDefinitions;
        room->m_tileDefinitions = source->m_tileDefinitions;
    }

    if (createInstances && source->m_source) {
        if (makeInstances && Room_HasRecords(source->m_instanceDefinitions))
            Room_CreateDefinedInstances(room, source->m_instanceDefinitions);
        Room_BuildTiles(room, source->m_tileDefinitions);
    }
    // A copy that does not build from definitions takes the tiles as they are now, including
    // run-time changes. Capacity equals count, with no spare room.
    if (!createInstances && !owns && source->m_tileCount > 0 && source->m_tiles) {
        MemoryManager::Free(room->m_tiles);
        room->m_tiles = static_cast<CRoomTile*>(MemoryManager::Alloc(
            sizeof(CRoomTile) * static_cast<size_t>(source->m_tileCount), __FILE__, __LINE__, false));
        std::memcpy(room->m_tiles, source->m_tiles, sizeof(CRoomTile) * static_cast<size_t>(source->m_tileCount));
        room->m_tileCount = room->m_tileCapacity = source->m_tileCount;
    }

    // Active copies are inserted by depth and enter the id map under the ids they took from the
    // source.
    for (CInstance* from = source->m_active.first; from; from = from->m_roomNext) {
        CInstance* copy = Room_CopyInstance(from, true);
        InstanceChain_InsertByDepth(&room->m_active, copy);
        InstanceIdMap_Add(copy);
    }
    for (CInstance* from = source->m_deactivated.first; from; from = from->m_roomNext) {
        CInstance* copy = Room_CopyInstance(from, false);
        // CopyFrom did not join any list for this copy, so the flag and the chain are set here.
        // Appending keeps the source's order.
        copy->m_instanceFlags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
        InstanceChain_Append(&room->m_deactivated, copy);
        InstanceIdMap_Add(copy);
    }
}

// One flag serves for both tiles and instances: either both come from the definitions or neither
// does.
void Room_CopyFrom(CRoom* room, CRoom* source, bool clearFirst, bool createInstances)
{
    Room_Fill(room, source, clearFirst, createInstances, createInstances);
}

// Builds tiles from the definitions but makes no instances from them, and does not clear the room
// first.
void Room_CopyDefinition(CRoom* room, CRoom* source)
{
    Room_Fill(room, source, false, true, false);
}

