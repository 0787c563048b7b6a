// The runner's process-wide switches.
#include "runner/run_state.h"

int32_t g_PendingRoomChange = ROOM_CHANGE_NONE;
bool g_TestRunMode;
bool g_ErrorDialogsOff;
bool g_OptionAbortOnError;
bool g_HeadlessMode;
bool g_InAWindow;
bool g_SteamMode;
uint32_t g_DebugOverlayFlags;
char* g_GameFileName;
char* g_ProgramGameName;
