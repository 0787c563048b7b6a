// The room record: defaults, clearing, run-time rooms, copying and the room's own storage.
#include "room_record/room.h"

#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/run_switches.h"
#include "core/string_record.h"
#include "instance/collision_tree.h"
#include "instance/instance.h"
#include "instance/instance_chain.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"
#include "gpu/camera.h"
#include "gpu/camera_manager.h"
#include "physics_world/physics_world.h"
#include "room_record/layer.h"
#include "room/layer_manager.h"
#include "room/room_table.h"
#include "instance/carry_list.h"
#include "script/event.h"
#include "instance/perform_event.h"

CRoom* g_RunRoom;
int32_t g_LastInstanceId = 100000;
bool g_RoomLayerDepth;

static const uint8_t* s_imageStart;
static int64_t s_imageSize;

bool GameData_Contains(const void* pointer)
{
    auto* p = static_cast<const uint8_t*>(pointer);
    return s_imageStart && p >= s_imageStart && p <= s_imageStart + s_imageSize;
}

void GameData_SetImage(const uint8_t* start, int64_t size)
{
    s_imageStart = start;
    s_imageSize = start ? size : 0;
}

void CRoomBackground_Init(CRoomBackground* slot)
{
    *slot = CRoomBackground{false, false, -1, 0, 0, true, true, 0, 0, 1.0f, 1.0f, 0xFFFFFF, 1.0f};
}

void CRoomView_Init(CRoomView* view)
{
    int32_t surface = view->surfaceId;
    int32_t camera = view->cameraId;
    *view = CRoomView{false, 0, 0, 640.0f, 480.0f, 0, 0, 640, 480, 0, 32, 32, -1, -1, -1, surface, camera};
}

CRoom::CRoom()
{
    for (CRoomView& view : m_views) {
        view.surfaceId = -1;
        view.cameraId = -1;
    }
    Clear();
}

void CRoom::PerformCleanUp()
{
    for (CInstance* instance = m_active.first; instance;) {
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
        if (!(instance->m_instanceFlags & (INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_PERSISTENT)))
            PerformEvent_Instance(instance, instance, EVENT_CLEANUP, 0);
        instance = next;
    }
    for (int32_t i = 0; i < CarryList_Count(); i++) {
        CInstance* carried = CarryList_Instance(i);
        if (InstanceChain_Holds(&room->m_active, carried) || InstanceChain_Holds(&room->m_deactivated, carried))
            room->DetachInstance(carried);
    }
}

CRoom::~CRoom()
{
    CRoom* previous = g_RunRoom;
    g_RunRoom = this;
    if (GameData_NewFormat)
        Room_EndInstances(this);
    // The rest touches no script: the running room is what it was (none when it was this one).
    g_RunRoom = previous == this ? nullptr : previous;
    FreeDefinitions();
    for (int32_t i = 0; i < m_retiredCount; i++)
        MemoryManager::Free(m_retired[i]);
    MemoryManager::Free(m_retired);
    // Clearing the layers takes their sequence elements off the id list, which must still be there.
    Clear();
    MemoryManager::Free(m_sequenceElementIds);
    m_sequenceElementIds = nullptr;
    m_sequenceElementCount = 0;
    delete m_physicsWorld;
    m_physicsWorld = nullptr;
    delete m_replaced;
    InstanceOrder_Free(&m_activeOrder);
}

void CRoom::ResetSettings()
{
    MemoryManager::Free(m_caption);
    m_caption = nullptr;
    MemoryManager::Free(m_codeText);
    m_codeText = nullptr;
    m_code = nullptr;
    m_width = 640;
    m_height = 480;
    m_speed = 30;
    m_backgroundColour = 0xC0C0C0;
    m_showBackgroundColour = true;
    m_persistent = false;
    m_physicsEnabled = false;
    m_viewsEnabled = false;
    m_clearDisplayBuffer = false;
    m_clearViewBackground = false;
    for (CRoomBackground& slot : m_backgrounds)
        CRoomBackground_Init(&slot);
    for (CRoomView& view : m_views) {
        CRoomView_Init(&view);
        if (GameData_NewFormat)
            view.cameraId = -1;
    }
}

void CRoom::Clear()
{
    ResetSettings();
    if (!m_ownsSource)
        m_source = nullptr;
    MemoryManager::Free(m_createdIds);
    m_createdIds = nullptr;
    m_createdIdCount = 0;
    MemoryManager::Free(m_tiles);
    m_tiles = nullptr;
    m_tileCount = 0;
    m_tileCapacity = 0;
    m_cachedTile = -1;
    bool hadInstances = m_active.first || m_deactivated.first;
    ClearActiveInstances();
    ClearDeactivatedInstances();
    // The tree may hold the instances just dropped: it starts again from the running room.
    if (hadInstances && this == g_RunRoom) {
        RTree_AllInstances = false;
        RTree_Rebuild(true);
    }
    CLayerManager::CleanRoomLayers(this);
    delete m_physicsWorld;
    m_physicsWorld = nullptr;
}

void CRoom::FreeDefinitions()
{
    if (m_ownsInstanceDefinitions)
        MemoryManager::Free(m_instanceDefinitions.records);
    if (m_ownsTileDefinitions)
        MemoryManager::Free(m_tileDefinitions.records);
    if (m_ownsSource)
        MemoryManager::Free(m_source);
    m_instanceDefinitions = RoomRecordList{};
    m_tileDefinitions = RoomRecordList{};
    m_source = nullptr;
    m_ownsSource = m_ownsInstanceDefinitions = m_ownsTileDefinitions = false;
    MemoryManager::Free(m_name);
    m_name = nullptr;
}

// A block of count pointers followed by copies of the 48-byte records they point at (null stays null).
static uint8_t** Room_CopyRecordList(const RoomRecordList& from, int32_t extra)
{
    int32_t count = from.count + extra;
    size_t bytes = sizeof(uint8_t*) * static_cast<size_t>(count) + 48u * static_cast<size_t>(count);
    auto** block = static_cast<uint8_t**>(MemoryManager::Alloc(bytes ? bytes : 1, __FILE__, __LINE__, true));
    uint8_t* records = reinterpret_cast<uint8_t*>(block + count);
    for (int32_t i = 0; i < from.count; i++) {
        if (!from.records[i])
            continue;
        block[i] = records + 48 * i;
        std::memcpy(block[i], from.records[i], 48);
    }
    return block;
}

static uint8_t* Room_NewSourceRecord(int32_t speed)
{
    auto* record = static_cast<uint8_t*>(MemoryManager::Alloc(ROOM_RECORD_BYTES, __FILE__, __LINE__, true));
    uint32_t present = 1;
    std::memcpy(record + 16, &speed, 4);
    std::memcpy(record + 48, &present, 4);
    std::memcpy(record + 52, &present, 4);
    return record;
}

void CRoom::InitEmpty()
{
    FreeDefinitions();
    m_source = Room_NewSourceRecord(30);
    m_ownsSource = true;
    m_instanceDefinitions.records = Room_CopyRecordList(RoomRecordList{}, 0);
    m_tileDefinitions.records = Room_CopyRecordList(RoomRecordList{}, 0);
    m_ownsInstanceDefinitions = m_ownsTileDefinitions = true;
}

int32_t CRoom::AddInstanceDefinition(int32_t objectIndex, float x, float y)
{
    // The counter new instances take their ids from; a saved counter at the integer end starts over
    // from the file's last id, as instance creation does.
    if (g_LastInstanceId == INT32_MAX)
        g_LastInstanceId = g_RoomLastInstanceId;
    int32_t id = ++g_LastInstanceId;
    uint8_t** block = Room_CopyRecordList(m_instanceDefinitions, 1);
    int32_t n = m_instanceDefinitions.count;
    block[n] = reinterpret_cast<uint8_t*>(block + n + 1) + 48 * n;
    RoomInstanceRecord record{static_cast<int32_t>(x), static_cast<int32_t>(y), objectIndex, id, 0, 1.0f, 1.0f, 1.0f,
                              0, 0xFFFFFFFFu, 0.0f, 0};
    std::memcpy(block[n], &record, sizeof record);
    // A running room copied from this definition may still walk the old list: keep it until this room goes.
    if (m_ownsInstanceDefinitions && m_instanceDefinitions.records) {
        m_retired = static_cast<uint8_t**>(MemoryManager::ReAlloc(
            m_retired, sizeof(uint8_t*) * static_cast<size_t>(m_retiredCount + 1), __FILE__, __LINE__));
        m_retired[m_retiredCount++] = reinterpret_cast<uint8_t*>(m_instanceDefinitions.records);
    }
    m_instanceDefinitions.records = block;
    m_instanceDefinitions.count = n + 1;
    m_ownsInstanceDefinitions = true;
    return id;
}

void CRoom::AddSequenceElementId(int32_t id)
{
    if (m_sequenceElementCount == m_sequenceElementCapacity) {
        m_sequenceElementCapacity = m_sequenceElementCapacity ? m_sequenceElementCapacity * 2 : 1;
        m_sequenceElementIds = static_cast<int32_t*>(MemoryManager::ReAlloc(
            m_sequenceElementIds, sizeof(int32_t) * static_cast<size_t>(m_sequenceElementCapacity), __FILE__,
            __LINE__));
    }
    m_sequenceElementIds[m_sequenceElementCount++] = id;
}

void CRoom::RemoveSequenceElementId(int32_t id)
{
    for (int32_t i = 0; i < m_sequenceElementCount; i++) {
        if (m_sequenceElementIds[i] == id) {
            m_sequenceElementIds[i] = m_sequenceElementIds[--m_sequenceElementCount];
            return;
        }
    }
}

// The list a copy takes from the source: its own entries, whatever its source record's list fields say
// (a chunk room without instances reads 0 there even after room_instance_add gave it some).
static bool Room_HasRecords(const RoomRecordList& list)
{
    return list.count > 0 && list.records;
}

static void Room_CopyView(CRoomView* to, const CRoomView& from)
{
    int32_t surface = to->surfaceId;
    int32_t camera = to->cameraId;
    *to = from;
    to->surfaceId = surface;
    to->cameraId = camera;
    if (GameData_NewFormat) {
        CCamera* copy = CameraManager_GetCamera(from.cameraId) ? CameraManager_DuplicateCamera(from.cameraId) : nullptr;
        to->cameraId = copy ? copy->id : -1;
    }
}

// Run-time tiles from the tile definitions: integer places become floats, the colour splits in two.
static void Room_BuildTiles(CRoom* room, const RoomRecordList& definitions)
{
    MemoryManager::Free(room->m_tiles);
    room->m_tiles = nullptr;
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
        int32_t w[9];
        float scale[2];
        uint32_t colour;
        std::memcpy(w, record, sizeof w);
        std::memcpy(scale, record + 36, sizeof scale);
        std::memcpy(&colour, record + 44, 4);
        CRoomTile& tile = room->m_tiles[room->m_tileCount++];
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
    copy->CopyFrom(from, joinLists);
    // Not on a layer or in the tree yet: the room's start puts it there by the layer id it kept.
    copy->m_instanceFlags &= ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_TREE);
    Instance_AddRoot(copy);
    return copy;
}

void CRoom::Assign(CRoom* source, bool clearFirst, bool createInstances)
{
    AssignFrom(source, clearFirst, createInstances, createInstances);
}

void CRoom::AssignDefinition(CRoom* source)
{
    AssignFrom(source, false, true, false);
}

void CRoom::AssignFrom(CRoom* source, bool clearFirst, bool createInstances, bool makeInstances)
{
    if (clearFirst)
        Clear();
    if (!source)
        return;
    MemoryManager::Free(m_caption);
    m_caption = source->m_caption ? ZyStrDup(source->m_caption) : nullptr;
    MemoryManager::Free(m_codeText);
    m_codeText = source->m_codeText ? ZyStrDup(source->m_codeText) : nullptr;
    m_width = source->m_width;
    m_height = source->m_height;
    m_speed = source->m_speed;
    m_persistent = source->m_persistent;
    m_backgroundColour = source->m_backgroundColour;
    m_showBackgroundColour = source->m_showBackgroundColour;
    m_code = source->m_code;
    m_physicsEnabled = source->m_physicsEnabled;
    m_gravityX = source->m_gravityX;
    m_gravityY = source->m_gravityY;
    m_pixelsToMetres = source->m_pixelsToMetres;
    for (int32_t i = 0; i < ROOM_BACKGROUND_COUNT; i++)
        m_backgrounds[i] = source->m_backgrounds[i];
    m_viewsEnabled = source->m_viewsEnabled;
    m_clearDisplayBuffer = source->m_clearDisplayBuffer;
    m_clearViewBackground = source->m_clearViewBackground;
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; i++)
        Room_CopyView(&m_views[i], source->m_views[i]);
    if (source->m_physicsWorld) {
        delete m_physicsWorld;
        m_physicsWorld = new CPhysicsWorld(source->m_physicsWorld);
    }
    CLayerManager::CopyRoomLayers(this, source);

    bool owns = m_ownsSource;
    if (owns) {
        int32_t speed = 30;
        if (source->m_source)
            std::memcpy(&speed, source->m_source + 16, 4);
        FreeDefinitions();
        m_source = Room_NewSourceRecord(speed);
        m_ownsSource = true;
        RoomRecordList none{};
        bool instances = Room_HasRecords(source->m_instanceDefinitions);
        bool tiles = Room_HasRecords(source->m_tileDefinitions);
        m_instanceDefinitions.records = Room_CopyRecordList(instances ? source->m_instanceDefinitions : none, 0);
        m_instanceDefinitions.count = instances ? source->m_instanceDefinitions.count : 0;
        m_tileDefinitions.records = Room_CopyRecordList(tiles ? source->m_tileDefinitions : none, 0);
        m_tileDefinitions.count = tiles ? source->m_tileDefinitions.count : 0;
        m_ownsInstanceDefinitions = m_ownsTileDefinitions = true;
        m_tileCount = m_tileDefinitions.count;
    } else {
        m_source = source->m_source;
        m_instanceDefinitions = source->m_instanceDefinitions;
        m_tileDefinitions = source->m_tileDefinitions;
    }

    if (createInstances && source->m_source) {
        if (makeInstances && Room_HasRecords(source->m_instanceDefinitions))
            CreateDefinedInstances(source->m_instanceDefinitions);
        Room_BuildTiles(this, source->m_tileDefinitions);
    }
    if (!createInstances && !owns && source->m_tileCount > 0 && source->m_tiles) {
        MemoryManager::Free(m_tiles);
        m_tiles = static_cast<CRoomTile*>(MemoryManager::Alloc(
            sizeof(CRoomTile) * static_cast<size_t>(source->m_tileCount), __FILE__, __LINE__, false));
        std::memcpy(m_tiles, source->m_tiles, sizeof(CRoomTile) * static_cast<size_t>(source->m_tileCount));
        m_tileCount = m_tileCapacity = source->m_tileCount;
    }

    for (CInstance* from = source->m_active.first; from; from = from->m_roomNext) {
        CInstance* copy = Room_CopyInstance(from, true);
        InstanceChain_InsertByDepth(&m_active, copy);
        InstanceIdMap_Add(copy);
    }
    for (CInstance* from = source->m_deactivated.first; from; from = from->m_roomNext) {
        CInstance* copy = Room_CopyInstance(from, false);
        copy->m_instanceFlags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
        InstanceChain_Append(&m_deactivated, copy);
        InstanceIdMap_Add(copy);
    }
}
