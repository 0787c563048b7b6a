// Gamepads over evdev: the per-step device update and shutdown the input module calls.
#pragma once

void Gamepad_UpdateDevices();
void Gamepad_Shutdown();
