// The room table: rooms by index, their names, and the room whose creation code is running.
#pragma once
#include <cstdint>

struct GameReader;

// Appends a room named `name` (copied); returns its index.
int32_t Room_Add(const char* name);
bool Room_Exists(int32_t index);
// The room's name, "<undefined>" for a bad index.
const char* Room_GetName(int32_t index);
int32_t Room_Count();
void Room_FreeAll();

// The room being created while its creation code runs, for the error header; -1 otherwise.
extern int32_t g_RoomBeingCreated;

// The last instance and tile ids the rooms of the game file use; new ones count up from them.
extern int32_t g_RoomLastInstanceId;
extern int32_t g_RoomLastTileId;
// Reads the room order (a count, then that many room indices) at `offset` bytes into the reader's
// chunk; false on a fault. The order is the order rooms are played in.
bool Room_LoadOrder(GameReader* reader, int64_t offset);
int32_t Room_OrderCount();
// The room index at position n of the order, or -1.
int32_t Room_OrderAt(int32_t n);
// The first and the last room of the order; -1 for an empty order.
int32_t Room_First();
int32_t Room_Last();
// Reads the "ROOM" chunk into the room table.
bool Room_Load(GameReader* reader);
// The rooms' camera views back to the default camera.
void Room_InitDefaultCamera();
