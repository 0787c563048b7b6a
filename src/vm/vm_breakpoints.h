// The breakpoint table the debugger fills, arming it in the code, and the stop at an armed breakpoint or
// a step, which enters the debugger.
#pragma once
#include <cstdint>

struct RValue;
struct VMExec;

constexpr int32_t VM_BREAKPOINT_COUNT = 256;
// Add and Find use the entries below this; arming and disarming cover all.
constexpr int32_t VM_BREAKPOINT_USABLE = 255;
constexpr uint32_t VM_BREAKPOINT_WORD = 0xFFFF0000u;
constexpr uintptr_t VM_BREAKPOINT_FREE = 0xFFFFFFFFu;

struct VMBreakpoint {
    uint32_t savedWord;        // the instruction word the breakpoint replaces
    uint8_t* address;          // the instruction in the code; VM_BREAKPOINT_FREE when free
    int32_t conditionLength;
    const uint8_t* condition;  // the debugger's condition bytecode (a memory-manager block the table owns), or null
};

extern VMBreakpoint g_VMBreakpoints[VM_BREAKPOINT_COUNT];
// Set while the breakpoint words are in the code: the run loop then decodes every word afresh.
extern bool g_VMBreakpointsArmed;
// Keeps breakpoints from being armed again after a stop.
extern bool g_VMBreakpointRearmSuppressed;

// The entry of the address; null when the address is no instruction start of live bytecode or the
// table is full. An address already present keeps its entry.
VMBreakpoint* VM_Breakpoint_Add(uint8_t* address, int32_t conditionLength, const uint8_t* condition);
void VM_Breakpoint_Remove(const uint8_t* address);
VMBreakpoint* VM_Breakpoint_Find(const uint8_t* address);
void VM_Breakpoints_Arm();
void VM_Breakpoints_Disarm();
void VM_Breakpoints_Reset();
// The start-up step "VM Init": an empty breakpoint table.
void VM_Init();
// The interpreter's shutdown step: it holds nothing the game's end must free; the breakpoint table
// lives for the process and the next start-up empties it.
void VM_Shutdown();

// Sub-operation 0 of break: a hit (no condition, or one that holds) stops for the debugger; then the
// real instruction runs with the breakpoints lifted, and they are armed again.
RValue* VM_BreakAtBreakpoint(RValue* sp, VMExec* vm);
// The stop before the run's current instruction, as for a breakpoint hit when hit is set.
RValue* VM_StopAndRun(RValue* sp, VMExec* vm, bool hit);

// Set while a server exists and a step or pause is pending: the checking loop then asks
// Debug_StepStops before each instruction. The debugger link sets it.
extern bool g_DebugStepChecks;

// The debugger's side of a stop, defined by the debugger link (debugger/), which stands above the
// interpreter it stops.
// The stepping rule for the instruction the run is about to execute; a stop clears the step mode.
bool Debug_StepStops(VMExec* vm);
// Whether a breakpoint stops the game: no condition, or one that errs or yields above 0.5.
bool Debug_BreakpointHit(const VMBreakpoint* entry);
// Serves the peer until it resumes (false) or asks for a step (true).
bool Debug_BreakLoop();
