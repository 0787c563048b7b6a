// The gamepad builtins.
#pragma once

// Registers the gamepad builtins, loads the mapping database and starts the devices.
void Gamepad_RegisterFunctions();
