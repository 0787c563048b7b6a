// Stopping the game for the debugger: breakpoints from the peer, the stepping rule the interpreter tests
// before each instruction, conditions of breakpoints and the loop that serves the peer while stopped.
#pragma once
#include <cstdint>

struct VMExec;
struct VMBreakpoint;

// Set while a server exists and a step or pause is pending: the interpreter then asks
// Debug_StepStops before each instruction.
extern bool g_DebugStepChecks;

// Command 9: u32 n, then per breakpoint u64 address, u32 enable and (newer format) the condition bytes.
void Debug_SetBreakpoints(const uint8_t* bytes, int32_t size);
// Command 6.
void Debug_Step(int32_t mode);
// The stepping rule for the instruction the run is about to execute; a stop clears the step mode.
bool Debug_StepStops(VMExec* vm);
// Whether a breakpoint stops the game: no condition, or one that errs or yields above 0.5.
bool Debug_BreakpointHit(const VMBreakpoint* entry);
// Serves the peer until it resumes (false) or asks for a step (true).
bool Debug_BreakLoop();
// A fatal error shown to a connected peer in place of the error dialog: the text waits in the error slot
// (sent once with the paused state) while the break loop serves the peer until it resumes or steps.
void Debug_BreakForError(const char* text);
// Sum of (depth + 1) over the current run and those it is nested in.
int32_t Debug_TotalDepth();
// The source line of the instruction the run is at, -1 without debug lines.
int32_t Debug_SourceLine(const VMExec* vm);
