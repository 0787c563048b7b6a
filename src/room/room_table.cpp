// The room table.
#include "room/room_table.h"

#include "core/name_table.h"

int32_t g_RoomBeingCreated = -1;

static NameTable s_rooms;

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
}
