// Moving between rooms and leaving the game.
#pragma once

// Leaves the game: the room table is emptied and the pushed render states are popped.
void Run_EndGame();
