// The game window's sizes the graphics read: the window writes them, the back end's start-up and the
// view mappings read them.
#pragma once
#include <cstdint>

extern int32_t g_WindowWidth, g_WindowHeight;   // the client size as last requested
extern int32_t g_ClientWidth, g_ClientHeight;   // the size the game draws into
extern int32_t g_DisplayWidth, g_DisplayHeight; // the first monitor
