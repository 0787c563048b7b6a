// The mouse position of an input device in room coordinates, through the views that show the room.
#pragma once
#include <cstdint>

// 0 for devices above 9; the raw window position without a room.
int32_t Views_DeviceMouseX(int32_t device);
int32_t Views_DeviceMouseY(int32_t device);
