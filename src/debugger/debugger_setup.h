// What the runner calls to register, start, tick and end the debugger's part of the game: the debug
// builtins' rows, the link's port and restart request, the wait for a debugger before any game code runs,
// and the frame's pause, poll and restart.
#pragma once
#include <cstdint>

// show_debug_message, show_debug_overlay, debug_event and debug_get_callstack: the "Misc.." family's rows
// after the window's.
void Debug_RegisterFunctions();

void Debug_SetPort(int32_t port);
// Test seam: what the restart command asks of the game; null restores the room-change request.
using DebugRestartRequest = void (*)();
void Debug_SetRestartRequest(DebugRestartRequest request);
// Script preparation's wait while the switch is on: polls until a peer has sent its breakpoints and the
// switch has gone off, or until the server is gone.
void Debug_WaitForDebugger();

bool Debug_Paused();
bool Debug_RestartPending();
// The per-frame service: lifts breakpoints around one server pass, announces, samples the frame rate
// and ends a server the peer asked to quit once no peer is connected. Nothing without a server.
void Debug_Poll();
// The per-game state (stepping, a requested pause, frame-rate samples) forgotten when the game restarts.
void Debug_ResetGame();
// After a restart the tick has carried out: breakpoints go back into the code.
void Debug_RearmAfterRestart();
