// What the command line asked for: the parameter list and the launch options. The runner's parser
// writes them; the floors that act on an option read them.
#pragma once
#include <cstdint>

// Every token of the last parse in order, options and option arguments alike, as owned copies.
struct ParameterList {
    char** items;
    int32_t count;
    int32_t capacity;
};

extern ParameterList g_Parameters;

// The results of the options that live here; the rest set the flags of their owners (the game-file
// name, "-inawindow", "-steam" and the debug-overlay flags are in run_state.h, the sleep margin beside the runner's tick).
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
