// One pass's start and end: early initialisation, the start-up sequence, game preparation, the builtin
// registration and the shutdown routines.
#pragma once
#include <cstdint>

// Set when the last start-up failed in early initialisation, graphics start-up, the game-data load or
// the game preparation; the process then ends with status 1.
extern bool g_StartupFailed;
// Seconds since the epoch when the game file was loaded.
extern int64_t g_LaunchTime;

bool Runner_EarlyInit();
void Runner_Startup();
bool InitGraphics();
bool DoTheWork();
bool PrepareGame();
// The game-start reset of the run state: score, lives, cursor, transition and step counter.
void Run_ResetGameValues();
void InitQSLFunctions();
// The text of the skeleton runtime's error report, cut to the report's size. Returns the text length.
int Runner_FormatSkeletonErrors(char* out, int size, int32_t count, const char* lastError);
void Runner_ShutdownInput();
void Runner_FreeAll();
void Runner_ReleaseGameData();
