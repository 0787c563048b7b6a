// The mouse in room positions: each input device through the views that show the room, the pointer
// through one view, and window points scaled to the display.
#pragma once
#include <cstdint>

// 0 for devices above 9; the raw window position without a room.
int32_t Views_DeviceMouseX(int32_t device);
int32_t Views_DeviceMouseY(int32_t device);
void Views_DeviceWindowToRoom(int32_t device, int32_t* roomX, int32_t* roomY);
// Mouse device 0 through one view; 0 for a view that cannot map it.
int32_t View_MouseX(int32_t view);
int32_t View_MouseY(int32_t view);
int32_t Window_MouseX();
int32_t Window_MouseY();
// Moves the system pointer to where the room point is shown through the view; nothing for an unusable
// view or one of zero size.
void View_WarpMouse(int32_t view, float x, float y);
// The same through the lowest-numbered visible view, if any.
void View_WarpMouseFirstView(float x, float y);
// A window point scaled to the display override size (each side -1: the window's own).
void Window_ScaleToDisplay(int32_t x, int32_t y, int32_t* displayX, int32_t* displayY);
void Window_SetDisplayOverride(int32_t width, int32_t height);
