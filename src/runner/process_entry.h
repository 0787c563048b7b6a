// The process entry: the outer loop over the launch state, with the platform hooks the entry owns.
#pragma once

#include "core/run_state.h"

// The whole process after its static initialisers: joins the arguments, moves to the executable's
// directory and runs one game per pass until no "-exit" game follows. The exit status.
int Process_Main(int argc, char** argv);

// The target of a symbolic link in a new memory-manager block, or null when it cannot be read or does
// not fit in `capacity` bytes with its terminator.
char* Process_ReadLink(const char* link, int capacity);
// The resolved "/proc/self/exe", cached; "ExeName= %s" on the main console when it resolves it. The
// empty text when the link cannot be read.
const char* GetExecutableName();
// Changes the working directory to the directory part of `path` (up to its last '/' or '\\');
// nothing for a path without one.
void Launch_ChangeToDirectoryOf(const char* path);
// When an "-exit" game is set: the next command line -game "<name>" and the restart flag; the "-exit"
// field is cleared.
void Runner_PrepareRestart();
