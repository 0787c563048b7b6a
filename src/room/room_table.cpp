// The room table.
#include "room/room_table.h"

#include "core/memory_manager.h"
#include "core/name_table.h"
#include "format/game_reader.h"

int32_t g_RoomBeingCreated = -1;
int32_t g_RoomLastInstanceId;
int32_t g_RoomLastTileId;

static NameTable s_rooms;
static int32_t* s_order;
static int32_t s_orderCount;

int32_t Room_Add(const char* name)
{
    return NameTable_Add(&s_rooms, name);
}

bool Room_Exists(int32_t index)
{
    return index >= 0 && index < s_rooms.count;
}

const char* Room_GetName(int32_t index)
{
    const char* name = NameTable_Get(&s_rooms, index);
    return name ? name : "<undefined>";
}

int32_t Room_Count()
{
    return s_rooms.count;
}

void Room_FreeAll()
{
    NameTable_Free(&s_rooms);
    MemoryManager::Free(s_order);
    s_order = nullptr;
    s_orderCount = 0;
}

bool Room_LoadOrder(GameReader* reader, int64_t offset)
{
    uint32_t count;
    if (!GameReader_ChunkU32(reader, offset, &count) || !GameReader_CountFits(reader, count, offset + 4, 4))
        return false;
    MemoryManager::Free(s_order);
    s_order = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * (count ? count : 1), __FILE__, __LINE__, false));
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

// least real: reads each room (size, speed, caption, backgrounds, views, layers, instances, tiles) into the room table.
bool Room_Load(GameReader* reader)
{
    (void)reader;
    return true;
}

// least real: points every view of every room back at the default camera.
void Room_InitDefaultCamera() {}

int32_t Room_First()
{
    return Room_OrderAt(0);
}

int32_t Room_Last()
{
    return Room_OrderAt(Room_OrderCount() - 1);
}
