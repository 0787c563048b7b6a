// Room requests, room switching, game start and end, and the running rooms with the persistent
// instances carried between them.
#pragma once
#include "instance/room_entry.h"

#include <cstdint>

class CInstance;
class CRoom;

// Room requests: they only record PendingRoomCode (and reset transition_kind); the tick acts on it.
// A room that does not exist raises "Unexisting room number: <index>" and asks the loop to quit,
// never leaving the missing index pending. The transition is not used.
void Run_RoomGoto(int32_t index, int32_t transition);
void Run_RoomGotoPrevious();
void Run_RoomGotoNext();
void Run_RoomRestart();
// Runs the game-end code list (once per game), then asks for -100.
void Run_GameEnd();
// Asks for -200.
void Run_GameRestart();
// True while the game-end code list runs.
extern bool g_GameEndRunning;

// Ends the current room and starts the room at index.
void SwitchRoom(int32_t index);
void Run_RoomStart(int32_t index, bool first);
void Run_RoomEnd(bool gameEnding);
// Enters the first room of the room order with Game Start; nothing starts for an empty order.
void Run_StartGame();
// Leaves the game: its rooms, their records and any carried instance are freed.
void Run_EndGame();

// Destroys the carried instances and empties the carry list (shutdown).
void Run_FreeCarried();
// The running room of a room index (kept while a persistent room is not current); null for none.
CRoom* Run_RoomRecord(int32_t index);
// Puts a running room record in the slot of a room index (the table grows to hold it).
void Run_SetRoomRecord(int32_t index, CRoom* room);
// Frees every running room and empties the running-room table; no room is current afterwards. Called
// before the room table is freed (a new game's load, its end, shutdown).
void Run_FreeRoomRecords();
// Frees every running room and its instances without any event (a saved game replaces them); no room is
// current afterwards.
void Run_FreeRoomRecordsSilently();
