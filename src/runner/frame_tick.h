// Frame timing: the main-loop entry, the frame tick and the timing settings it reads.
#pragma once
#include <cstdint>

#include "core/run_state.h"

// The timing-wait flag: on by default; while it is off the tick never sleeps. The remote debugger can
// clear it, and so does VANTREL_FRAME_WAIT=0 at start-up (tests and benchmarks run frames back to back).
extern bool g_TimingWait;
// Reads VANTREL_FRAME_WAIT: exactly "0" clears the timing-wait flag; anything else, or no such
// variable, sets it.
void Run_ReadFrameWaitSwitch();


// The wait before a frame: the rest of 1,000,000 / speed µs after `elapsed`, within 0 and 1 s; a speed
// below 1 counts as 1.
int64_t Run_FrameWait(int32_t speed, int64_t elapsed);
// The frames per second the tick runs at: the game timer's fixed rate (at least 1) or 60 in the newer
// format; the room's speed (0 or less set to 1 in the room) or 60 without a room in the older.
int32_t Run_Speed();
// This frame's wait: none in the newer format without a fixed rate, else Run_FrameWait at Run_Speed.
int64_t Run_FrameWaitNow(int64_t elapsed);
// Counts a frame ending at `now`; the measured rate (`fps`) changes when a new whole second begins.
void Run_CountFrame(int64_t now);
// Acts on the pending room code at the end of a frame: -100 and -400 clear running (false: the loop
// ends), -200 restarts the game, -300 becomes -1, a room index switches to it; any other code quits.
bool Run_ApplyPendingRoomCode();
// Frames left before a pending display reset runs: the flag raised by a window resize or display_reset
// starts it at 2; at 1 the tick runs Graphics_ResetDisplay.
extern int32_t g_DisplayResetCountdown;
void Run_DisplayResetCountdown();
// Enters the main loop: the game started in its first room, the frame clock reset, the "Entering main
// loop." lines and the profiler.
void Run_Start();
// One frame: waits out the frame time, runs the step between the scene's begin and end, then acts on
// the pending room code. Returns the speed in frames per second.
int32_t Run_Tick();
