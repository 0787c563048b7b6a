// The run state: the pending room change, the run flags, the game's state outside any room and the
// frame clock. The runner writes it; every floor reads it.
#pragma once
#include <cstdint>

// g_HeadlessMode, which the collector reads.
#include "core/run_switches.h"

struct RefString;

constexpr int32_t ROOM_CHANGE_NONE = -1;
constexpr int32_t ROOM_CHANGE_GAME_END = -100;
constexpr int32_t ROOM_CHANGE_RESTART = -200;
// Loads a saved game kept by file name; only a restored saved game can hold it.
constexpr int32_t ROOM_CHANGE_LOAD = -300;
// Ends the main loop at the end of the current frame.
constexpr int32_t ROOM_CHANGE_END_GAME = -400;

extern int32_t g_PendingRoomChange;
// "-runTest": no error dialog and no dialog preparation.
extern bool g_TestRunMode;
// "-noerrors": error dialogs off.
extern bool g_ErrorDialogsOff;
// The options chunk's flag that makes every reported error end the run.
extern bool g_OptionAbortOnError;

// Every event pass takes the current value as its stamp and advances it; instances record it at creation.
extern int64_t g_EventStamp;
// Tell the active and the deactivated instance snapshots to rebuild.
extern bool g_ActiveListStale;
extern bool g_DeactivatedListStale;
// Instances marked for destruction since the room last removed its marked instances.
extern int32_t g_MarkedInstanceCount;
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

// The game's state outside any room; the builtin variables named after the fields read it.
struct Run_Command {
    bool running;            // the main loop runs while set
    bool paused;             // waiting for the remote debugger
    bool debuggerFlag;
    int32_t gameId;
    int32_t room;
    int32_t transitionKind;
    int32_t score;
    bool showScore;
    bool showScoreSet;
    RefString* captionScore;
    int32_t lives;
    bool showLives;
    RefString* captionLives;
    double health;
    bool showHealth;
    RefString* captionHealth;
    int32_t viewCurrent;
    bool fileFlag;
    int32_t cursorSprite;
    int32_t stepCount;       // steps since the game was prepared
    bool drawEventsEnabled;
};

extern Run_Command g_RunCommand;

// The sleep margin in milliseconds (default 10): "-sleepmargin", "@@SleepMargin" and display_set_sleep_margin
// set it, display_get_sleep_margin reports it; the wait does not use it.
extern int32_t g_SleepMargin;

// The frame clock the tick keeps: frame count, measured rate and speed.
struct FrameClock {
    int64_t lastFrame;     // µs of Timing_Time
    int64_t secondStart;
    int32_t frameCounter;
    int32_t measuredFps;   // frames of the last whole second
    int32_t speed;         // frames per second
    int64_t stepStart;
    int64_t deltaTime;     // µs between the starts of the last two frames
};

extern FrameClock g_FrameClock;
