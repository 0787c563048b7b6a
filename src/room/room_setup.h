// What the runner calls to load, register, start and end the room floor's part of the game: the rooms'
// and backgrounds' chunks, the room order and the header's ids, the backgrounds' textures, the camera,
// view and layer builtins, and the room's builtin variables.
#pragma once
#include <cstdint>

struct GameReader;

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

// Reads the room order (a count, then that many room indices) at `offset` bytes into the reader's
// chunk; false on a fault. The order is the order rooms are played in.
bool Room_LoadOrder(GameReader* reader, int64_t offset);
// Reads the "ROOM" chunk into the room table; false after the reader's report.
bool Room_Load(GameReader* reader);
// The room step of the game's preparation: rooms are whole once loaded, so nothing is left to do.
bool Room_Prepare();
// The rooms' camera views back to the default camera.
void Room_InitDefaultCamera();

bool Background_Load(GameReader* reader);
// After the graphics start: every background's own texture remade from its pixels; entries in the game
// data stay.
void Background_InitTextures();
void Background_Free();
void Background_Shutdown();

// The camera builtins and the view builtins, which read and set the running room's views.
void Camera_RegisterFunctions();
// Registers every layer, element and layer-activation builtin, group by group; the last routine of
// the start-up registration.
void Layer_RegisterFunctions();
// Builtin variables over the current room, its backgrounds and views, handed over by name.
void Room_ProvideVariables();
