// The game file's code-id lists: global initialisation (GLOB) and game end (GMEN).
#pragma once
#include <cstdint>

struct GameReader;

struct GlobalInitList {
    int32_t* ids;
    int32_t count;
    int64_t fileOffset = -1;  // of the first id in the game file; -1 for a list that came from no file
};

// Run once before the first room.
extern GlobalInitList g_GlobalInitCodes;
// Run by the game-end operation.
extern GlobalInitList g_GameEndCodes;

// Replaces the list with a copy of `count` ids.
void GlobalInit_SetCodes(const int32_t* ids, int32_t count);
void GlobalInit_Free();
void GameEnd_SetCodes(const int32_t* ids, int32_t count);
void GameEnd_Free();
// The "GLOB" and "GMEN" chunks: u32 count, then that many code ids. False on a fault.
bool GLOB_Load(GameReader* reader);
bool GMEN_Load(GameReader* reader);
