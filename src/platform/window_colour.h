// The window's background colour and the allowed orientations, as the options set them.
#pragma once
#include <cstdint>

// The 24-bit colour the window is cleared with; stored with 255 in the top byte.
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
// The four allowed orientations; this platform has no orientation to change, so the hook keeps nothing.
void Platform_SetOrientations(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
