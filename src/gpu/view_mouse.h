// The mouse position of an input device in room coordinates, through the current room's views.
#pragma once
#include <cstdint>

// Device 0 has the mouse; other devices read 0. With views enabled the first visible view whose port
// holds the mouse maps it into its area; otherwise the window position is the room position.
int32_t Views_DeviceMouseX(int32_t device);
int32_t Views_DeviceMouseY(int32_t device);
