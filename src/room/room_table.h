// The room table: room definitions by index with their names, and the room order.
#pragma once
#include <cstdint>

class CRoom;

int32_t Room_Count();
bool Room_Exists(int32_t index);
// The definition of the slot; null for an empty slot or an index outside the table.
CRoom* Room_Data(int32_t index);
// The room's name, "<undefined>" for an index that names no room.
const char* Room_GetName(int32_t index);
// Lowest index holding a room of exactly that name (case-sensitive); -1 for none.
int32_t Room_Find(const char* name);
int32_t Room_CountExisting();

// A new 640 x 480 room named "__newroom<index>"; its index.
int32_t Room_Add();
// A copy of the room (own definitions, no instances); its index, or -1 for an index naming no room.
int32_t Room_Duplicate(int32_t index);
// The definition at index becomes a copy of the source's; false when either names no room.
bool Room_Assign(int32_t index, int32_t source);

// The room being created while its creation code runs, for the error header; -1 otherwise.
extern int32_t g_RoomBeingCreated;

// The order rooms are played in.
int32_t Room_OrderCount();
// The room index at position n of the order, or -1.
int32_t Room_OrderAt(int32_t n);
// The first and the last room of the order; -1 for an empty order.
int32_t Room_First();
int32_t Room_Last();
// The neighbours in the order; -1 when the order has fewer than 2 rooms.
int32_t Room_Previous(int32_t room);
int32_t Room_Next(int32_t room);
