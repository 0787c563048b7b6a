// The run state: the switches of the command line and the header, the pending room change, the run
// flags, the frame clock, the launch options and the target list of with-iterations.
#pragma once
#include <cstdint>

// The process-wide switches the ground floor reads, set by the command line and the game file's header.

// Set by the header pass when the game file's major version is above 1.
extern bool GameData_NewFormat;
// The header's first byte: 0 lets the game queue messages for the remote debugger.
extern uint8_t GameData_DebuggerOff;
// Debugger messages of the game flow, graphics and surfaces are queued by newer-format games that
// leave debugging on.
inline bool GameData_DebuggerHears()
{
    return GameData_NewFormat && GameData_DebuggerOff == 0;
}
// The header's script-object mode (info-flags bit 15): script objects are set up at load, and the
// collector looks for "dispose" members.
extern bool GameData_ScriptObjects;
// "-headless": no error dialog, the collector switched off and no full collection at shutdown.
extern bool g_HeadlessMode;

// The run state: the pending room change, the run flags, the game's state outside any room and the
// frame clock. The runner writes it; every floor reads it.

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

// What the command line asked for: the parameter list and the launch options. The runner's parser
// writes them; the floors that act on an option read them.

// Every token of the last parse in order, options and option arguments alike, as owned copies.
struct ParameterList {
    char** items;
    int32_t count;
    int32_t capacity;
};

extern ParameterList g_Parameters;

// The results of the options that live here; the rest set the flags of their owners (the game-file
// name, "-inawindow", "-steam" and the debug-overlay flags are above, the sleep margin beside the runner's tick).
struct LaunchOptions {
    char* exitGame;          // "-exit": the game file to run after this one
    char* minidumpDir;
    char* dir;
    char* zydebugPath;
    char* inputFile;         // "-record" and "-playback" share it
    char* output;
    char* debugOutput;
    char* profileDumpFile;
    int32_t profileDumpCount;
    bool extensionCalls;     // off with "-ext"
    bool record;
    bool playback;
    bool noAudio;
    bool gpuQuirk;           // "-intel"
    bool networkDebug;
};

extern LaunchOptions g_LaunchOptions;

// The process entry's launch state: the command line, the restart and splash flags, the executable path.
struct LaunchState {
    char* commandLine;    // memory-manager block
    bool restart;         // the outer loop runs another pass while set
    bool splashShowing;
    bool refusalShowing;  // the error form of a refused game file waits for the player; a closed window ends it
    char* executablePath; // cached; null until resolved
};

extern LaunchState g_Launch;

// The target instance list: instances a with-iteration names, once each, in order of last addition.

class CInstance;

// Embedded in every instance. A link in no list points to itself both ways and has no owner.
struct TargetLink {
    TargetLink* next;
    TargetLink* previous;
    TargetLink* owner; // the list head, or null
};

// The head's next and previous are the first and last links; the empty list points at the head.
extern TargetLink g_TargetList;
// Distance of the link from the start of its instance.
extern int32_t g_TargetLinkOffset;

inline void TargetLink_Init(TargetLink* link)
{
    link->next = link;
    link->previous = link;
    link->owner = nullptr;
}

inline TargetLink* TargetList_LinkOf(CInstance* instance)
{
    return reinterpret_cast<TargetLink*>(reinterpret_cast<char*>(instance) + g_TargetLinkOffset);
}

inline CInstance* TargetList_InstanceOf(TargetLink* link)
{
    return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - g_TargetLinkOffset);
}

// Every member becomes self-linked without owner; the list becomes empty.
void TargetList_Clear();
// Moves the instance to the end; true when it was already in the list.
bool TargetList_Append(CInstance* instance);
int32_t TargetList_Count();
// Unlinks the instance when it is in the list.
void TargetList_Remove(CInstance* instance);
