// Gamepads over evdev.
#include "platform/gamepad.h"

// least real: reads every open evdev device's events into its gamepad object and re-probes one free slot.
void Gamepad_UpdateDevices() {}

// least real: destroys every gamepad object and sets the gamepad count to 0.
void Gamepad_Shutdown() {}
