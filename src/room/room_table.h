// The room table: room definitions by index with their names, the room order, and the counters new
// instance and tile ids are taken from.
#pragma once
#include <cstdint>

class CRoom;
struct GameReader;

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

// Empties the table, the names and the order (the start of loading the game data).
void Room_Init();
// No room is current any more; frees every room definition, the names and the order. The run loop frees
// its running rooms first (Run_FreeRoomRecords).
void Room_Free();
// Room_Free, and the run loop's step count back to 0 (the game ends or restarts).
void Room_Shutdown();
// The header's last instance and tile ids, which new ids count up from.
void Room_SetLastInstanceId(int32_t id);
void Room_SetLastTileId(int32_t id);

// The room being created while its creation code runs, for the error header; -1 otherwise.
extern int32_t g_RoomBeingCreated;

// Reads the room order (a count, then that many room indices) at `offset` bytes into the reader's
// chunk; false on a fault. The order is the order rooms are played in.
bool Room_LoadOrder(GameReader* reader, int64_t offset);
int32_t Room_OrderCount();
// The room index at position n of the order, or -1.
int32_t Room_OrderAt(int32_t n);
// The first and the last room of the order; -1 for an empty order.
int32_t Room_First();
int32_t Room_Last();
// The neighbours in the order; -1 when the order has fewer than 2 rooms.
int32_t Room_Previous(int32_t room);
int32_t Room_Next(int32_t room);
// Reads the "ROOM" chunk into the room table; false after the reader's report.
bool Room_Load(GameReader* reader);
// The room step of the game's preparation: rooms are whole once loaded, so nothing is left to do.
bool Room_Prepare();
// The rooms' camera views back to the default camera.
void Room_InitDefaultCamera();
