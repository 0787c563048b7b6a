// The run state every floor reads and the runner writes.
#include "core/run_state.h"

int32_t g_PendingRoomChange = ROOM_CHANGE_NONE;
bool g_TestRunMode;
bool g_ErrorDialogsOff;
bool g_OptionAbortOnError;
int64_t g_EventStamp;
bool g_ActiveListStale;
int32_t g_MarkedInstanceCount;
bool g_DeactivatedListStale;
bool g_InAWindow;
bool g_SteamMode;
uint32_t g_DebugOverlayFlags;
char* g_GameFileName;
char* g_ProgramGameName;
Run_Command g_RunCommand;
FrameClock g_FrameClock;
int32_t g_SleepMargin = 10;
