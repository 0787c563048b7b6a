// The platform services' turn in each step: the pause event, and the analytics and pause builtins.
#pragma once

// A pause reported by the platform (the window losing focus, say) since the last step.
void PauseEvent_Register();
// A platform's pause (true) or resume (false); resuming also releases the debugger's hold on the game
// unless a debugger is connected or awaited.
void PauseEvent_Set(bool pause);
// The pause part of the step: a registered pause holds the game paused for exactly one step.
void PauseEvent_Process();
// Registers os_is_paused, analytics_event and analytics_event_ext.
void PlatformStep_RegisterFunctions();
