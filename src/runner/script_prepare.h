// The scripts' step of the game's preparation.
#pragma once

// Makes the method prototype when missing, binds every script to its game function, waits for a
// debugger that asked to be awaited and runs the global initialisation units once. False when a
// code index lies past the game-function table.
bool Script_Prepare();
