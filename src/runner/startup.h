// The start-up steps the game-data load calls.
#pragma once

// Registers every builtin family; run once by the header pass.
void InitQSLFunctions();
