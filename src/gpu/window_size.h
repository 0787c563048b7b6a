// The game window's sizes the graphics read: the window writes them, the back end's start-up and the
// view mappings read them.
#pragma once
#include <cstdint>

extern int32_t g_WindowWidth, g_WindowHeight;   // the client size as last requested
extern int32_t g_ClientWidth, g_ClientHeight;   // the size the game draws into
extern int32_t g_DisplayWidth, g_DisplayHeight; // the first monitor

// The screen the graphics start-up has the window make and the shutdown has it free: the window
// defines these (platform/window_operations.cpp), since sizing the screen sets the window's cursor.
// Sizes the device and client to the window (the display while full screen) and makes a w × h screen
// surface in place of any earlier one; a screen that cannot be made ends the process with status -1.
bool Window_CreateScreen(int32_t w, int32_t h);
// Frees the screen surface and the cursors the operations made.
void Window_ReleaseScreen();
