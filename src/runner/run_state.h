// The runner's process-wide switches: the pending room change and the options that steer error reports.
#pragma once
#include <cstdint>

constexpr int32_t ROOM_CHANGE_NONE = -1;
constexpr int32_t ROOM_CHANGE_RESTART = -200;
// Ends the main loop at the end of the current frame.
constexpr int32_t ROOM_CHANGE_END_GAME = -400;

extern int32_t g_PendingRoomChange;
// "-runTest": no error dialog and no dialog preparation.
extern bool g_TestRunMode;
// "-noerrors": error dialogs off.
extern bool g_ErrorDialogsOff;
// The options chunk's flag that makes every reported error end the run.
extern bool g_OptionAbortOnError;
// "-headless": no error dialog, the collector switched off and no full collection at shutdown.
extern bool g_HeadlessMode;
// "-inawindow": windowed; the header's full-screen bit and the options' full-screen setting read false.
extern bool g_InAWindow;
// "-steam", or the header's Steam bit.
extern bool g_SteamMode;
// The debug-overlay flags: 2 frame-rate display ("-debug", or "Debug" in options.ini).
extern uint32_t g_DebugOverlayFlags;
// The "-game" argument (owned); the game-file loader replaces it with the resolved path.
extern char* g_GameFileName;
// A copy of the first "-game" argument, kept once per process.
extern char* g_ProgramGameName;
