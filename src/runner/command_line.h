// The command line: the joined arguments and the option parser, which fills the launch options.
#pragma once
#include <cstdint>

#include "core/run_state.h"

constexpr int32_t DEBUG_OVERLAY_FRAME_RATE = 2;
constexpr int32_t DEBUG_OVERLAY_AUDIO = 16;

// The arguments after the program name, each followed by one blank, then "-game game.unx". An argument
// holding a blank or a tab is quoted; every '"' of an argument is doubled, so it stays one token
// (without its '"') and never swallows what follows. A memory-manager block the caller frees.
char* CommandLine_Join(int argc, const char* const* argv);
// The second pass's command line: -game "<name>". A memory-manager block the caller frees.
char* CommandLine_ForGame(const char* name);
// Resets the per-parse fields and parses; a null or empty text only resets.
void ParseCommandLine(const char* commandLine);
// Frees the parameter list and every stored option text.
void CommandLine_FreeAll();
