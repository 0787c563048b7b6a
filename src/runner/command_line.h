// The command line: the joined arguments, the option parser and its results, and the parameter list.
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
// name, "-inawindow", "-steam" and the debug-overlay flags are in run_state.h, the sleep margin beside the tick).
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
    bool trace;
    bool gpuQuirk;           // "-intel"
    bool networkDebug;
};

extern LaunchOptions g_LaunchOptions;

constexpr int32_t DEBUG_OVERLAY_FRAME_RATE = 2;
constexpr int32_t DEBUG_OVERLAY_AUDIO = 16;

// The arguments after the program name, each followed by one blank, then "-game game.unx". An argument
// holding a blank, a tab or '"' is quoted, its own '"' doubled, so it stays one token (without its '"')
// and never swallows what follows. A memory-manager block the caller frees.
char* CommandLine_Join(int argc, const char* const* argv);
// The second pass's command line: -game "<name>". A memory-manager block the caller frees.
char* CommandLine_ForGame(const char* name);
// Resets the per-parse fields and parses; a null or empty text only resets.
void ParseCommandLine(const char* commandLine);
// Frees the parameter list and every stored option text.
void CommandLine_FreeAll();
