// Moving between rooms and leaving the game.
#pragma once

#include <cstdint>

// Asks for a room change to index (the transition is not used) and resets transition_kind; an
// index naming no room raises "Unexisting room number: <index>" and asks the loop to end.
void Run_RoomGoto(int32_t index, int32_t transition);
// Leaves the game: the room table is emptied and the pushed render states are popped.
void Run_EndGame();
