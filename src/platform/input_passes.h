// The keyboard and mouse event passes of the step: the frame copy of the input state turned into the
// Keyboard, Key Press, Key Release and Mouse events of the instances whose objects have them.
#pragma once
#include <cstdint>

// Performs (type, sub) on every eligible instance of every object in the event's list.
void Input_PerformForAll(int32_t type, int32_t sub);
// Mouse sub on the eligible instances of list (6, sub) whose shape holds the pass's mouse position.
void Mouse_PerformUnderCursor(int32_t sub);
// Mouse Enter and Mouse Leave, from each instance's last look.
void Mouse_EnterLeave();
// The flag window_get_visible reports; the mouse pass is skipped while it is clear.
extern bool g_WindowVisible;
