// The options chunk "OPTN": game settings and the user constants.
#pragma once

struct GameReader;

// True, or false for a newer layout of another version than 2 (the load goes on) and on a fault.
bool OPTN_Load(GameReader* reader);
