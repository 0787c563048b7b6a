// Stopping the game for the debugger: breakpoints from the peer, the stepping rule the interpreter tests
// before each instruction, conditions of breakpoints and the loop that serves the peer while stopped.
#pragma once
#include <cstdint>

#include "vm/vm_breakpoints.h"

struct VMExec;

// Command 9: u32 n, then per breakpoint u64 address, u32 enable and (newer format) the condition bytes.
void Debug_SetBreakpoints(const uint8_t* bytes, int32_t size);
// Command 6.
void Debug_Step(int32_t mode);
// A fatal error shown to a connected peer in place of the error dialog: the text waits in the error slot
// (sent once with the paused state) while the break loop serves the peer until it resumes or steps.
void Debug_BreakForError(const char* text);
// Sum of (depth + 1) over the current run and those it is nested in.
int32_t Debug_TotalDepth();
// The source line of the instruction the run is at, -1 without debug lines.
int32_t Debug_SourceLine(const VMExec* vm);
