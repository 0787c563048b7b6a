// The room table: rooms by index, their names, and the room whose creation code is running.
#pragma once
#include <cstdint>

// Appends a room named `name` (copied); returns its index.
int32_t Room_Add(const char* name);
bool Room_Exists(int32_t index);
// The room's name, "<undefined>" for a bad index.
const char* Room_GetName(int32_t index);
int32_t Room_Count();
void Room_FreeAll();

// The room being created while its creation code runs, for the error header; -1 otherwise.
extern int32_t g_RoomBeingCreated;
