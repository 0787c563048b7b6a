// The room table, the room order and the rooms made at run time.
#include "room/room_table.h"

#include <cstdio>
#include <cstring>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/text.h"
#include "format/game_file.h"
#include "format/game_reader.h"
#include "gpu/camera.h"
#include "room/room_operations.h"
#include "room/room_setup.h"
#include "room_record/room.h"

int32_t g_RoomBeingCreated = -1;

static CRoom** s_rooms;
static char** s_names;
static int32_t s_count;
static int32_t* s_order;
static int32_t s_orderCount;

int32_t Room_Count()
{
    return s_count;
}

bool Room_Exists(int32_t index)
{
    return Room_Data(index) != nullptr;
}

CRoom* Room_Data(int32_t index)
{
    return index >= 0 && index < s_count ? s_rooms[index] : nullptr;
}

const char* Room_GetName(int32_t index)
{
    return Room_Exists(index) && s_names[index] ? s_names[index] : "<undefined>";
}

int32_t Room_Find(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < s_count; i++)
        if (s_rooms[i] && s_names[i] && std::strcmp(s_names[i], name) == 0)
            return i;
    return -1;
}

int32_t Room_CountExisting()
{
    int32_t n = 0;
    for (int32_t i = 0; i < s_count; i++)
        n += s_rooms[i] != nullptr;
    return n;
}

// One more slot in both tables (the table grows one at a time), named "__newroom<index>".
static int32_t Room_Append(CRoom* room)
{
    int32_t index = s_count;
    s_rooms = static_cast<CRoom**>(
        MemoryManager::ReAlloc(s_rooms, sizeof(CRoom*) * static_cast<size_t>(index + 1), __FILE__, __LINE__));
    s_names = static_cast<char**>(
        MemoryManager::ReAlloc(s_names, sizeof(char*) * static_cast<size_t>(index + 1), __FILE__, __LINE__));
    char name[128];
    std::snprintf(name, sizeof name, "__newroom%d", index);
    s_rooms[index] = room;
    s_names[index] = ZyStrDup(name);
    MemoryManager::Free(room->m_name);
    room->m_name = ZyStrDup(name);
    s_count = index + 1;
    return index;
}

int32_t Room_Add()
{
    auto* room = new CRoom();
    room->InitEmpty();
    return Room_Append(room);
}

int32_t Room_Duplicate(int32_t index)
{
    CRoom* source = Room_Data(index);
    if (!source)
        return -1;
    auto* room = new CRoom();
    room->InitEmpty(); // marks it as owning its definitions
    Room_CopyFrom(room, source, false, false);
    return Room_Append(room);
}

bool Room_Assign(int32_t index, int32_t source)
{
    CRoom* from = Room_Data(source);
    CRoom* old = Room_Data(index);
    if (!from || !old)
        return false;
    auto* room = new CRoom();
    Room_CopyDefinition(room, from);
    room->m_name = old->m_name ? ZyStrDup(old->m_name) : nullptr;
    // A running room may still share the old definition's lists: it lives on behind the new one.
    room->m_replaced = old;
    s_rooms[index] = room;
    return true;
}

void Room_Init()
{
    Room_Free();
    // A new game's drawing starts without the previous one's GUI size and port scale.
    RoomDrawState_ResetGUI();
}

void Room_Free()
{
    g_RunRoom = nullptr;
    for (int32_t i = 0; i < s_count; i++) {
        Room_Delete(s_rooms[i]);
        MemoryManager::Free(s_names[i]);
    }
    MemoryManager::Free(s_rooms);
    MemoryManager::Free(s_names);
    s_rooms = nullptr;
    s_names = nullptr;
    s_count = 0;
    MemoryManager::Free(s_order);
    s_order = nullptr;
    s_orderCount = 0;
    // The image goes after the rooms: their names and tile words in it are not freed.
    GameData_SetImage(nullptr, 0);
}

void Room_Shutdown()
{
    Room_Free();
    g_RunCommand.stepCount = 0;
}

// New instances count up from the file's last id, so none takes an id a room record still holds.
void Room_SetLastInstanceId(int32_t id)
{
    // Held below the integer end, so that the next id counted from it is still an id.
    id = id < INT32_MAX ? id : INT32_MAX - 1;
    g_RoomLastInstanceId = id;
    g_LastInstanceId = id;
}

void Room_SetLastTileId(int32_t id)
{
    g_RoomLastTileId = id;
}

bool Room_LoadOrder(GameReader* reader, int64_t offset)
{
    uint32_t count;
    if (!GameReader_ChunkU32(reader, offset, &count) || !GameReader_CountFits(reader, count, offset + 4, 4))
        return false;
    MemoryManager::Free(s_order);
    s_order = nullptr;
    s_orderCount = 0;
    if (count == 0)
        return true;
    s_order = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * count, __FILE__, __LINE__, false));
    for (uint32_t i = 0; i < count; i++)
        GameReader_ChunkI32(reader, offset + 4 + 4 * int64_t(i), &s_order[i]);
    s_orderCount = static_cast<int32_t>(count);
    return true;
}

int32_t Room_OrderCount()
{
    return s_orderCount;
}

int32_t Room_OrderAt(int32_t n)
{
    return n >= 0 && n < s_orderCount ? s_order[n] : -1;
}

int32_t Room_First()
{
    return Room_OrderAt(0);
}

int32_t Room_Last()
{
    return Room_OrderAt(Room_OrderCount() - 1);
}

int32_t Room_Previous(int32_t room)
{
    int32_t n = s_orderCount;
    if (n < 2)
        return -1;
    for (int32_t k = 1; k < n; k++)
        if (s_order[k] == room)
            return s_order[k - 1];
    return s_order[n - 2];
}

int32_t Room_Next(int32_t room)
{
    int32_t n = s_orderCount;
    if (n < 2)
        return -1;
    for (int32_t k = n - 2; k >= 0; k--)
        if (s_order[k] == room)
            return s_order[k + 1];
    return s_order[1];
}

bool Room_Prepare()
{
    return true;
}

// The default camera and the cameras of the room definitions lie below where the search for a free id
// starts, so the cameras a running room copies and the room-end scan never take or free them.
static void Room_KeepLoadedCameras()
{
    CameraManager_SetFirstSearch(CameraManager_GetCacheIndex());
}

bool Room_Load(GameReader* r)
{
    uint32_t count;
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    GameData_SetImage(r->file, r->size);
    for (int32_t i = 0; i < s_count; i++) {
        Room_Delete(s_rooms[i]);
        MemoryManager::Free(s_names[i]);
    }
    MemoryManager::Free(s_rooms);
    MemoryManager::Free(s_names);
    s_rooms = nullptr;
    s_names = nullptr;
    s_count = 0;
    if (count == 0) {
        Room_KeepLoadedCameras();
        return true;
    }
    s_rooms = static_cast<CRoom**>(MemoryManager::Alloc(sizeof(CRoom*) * count, __FILE__, __LINE__, true));
    s_names = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * count, __FILE__, __LINE__, true));
    s_count = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t at;
        GameReader_ChunkU32(r, 4 + 4 * int64_t(i), &at);
        if (at == 0)
            continue;
        auto* room = new CRoom();
        s_rooms[i] = room;
        if (!Room_LoadFromChunk(room, r, at))
            return false;
        s_names[i] = room->m_name ? ZyStrDup(room->m_name) : nullptr;
    }
    Room_KeepLoadedCameras();
    return true;
}

// The camera that views-off drawing and surface targets point at the area they draw.
void Room_InitDefaultCamera()
{
    CCamera* camera = CameraManager_CreateCamera();
    g_DefaultCameraId = camera ? camera->id : -1;
}
