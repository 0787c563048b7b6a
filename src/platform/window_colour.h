// The window's background colour and the allowed orientations, as the options set them.
#pragma once
#include <cstdint>

// The 24-bit colour the window is cleared with; stored with 255 in the top byte.
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
// The orientations the options allow, by display orientation (landscape, portrait, landscape flipped,
// portrait flipped); all allowed until the options say otherwise. The runner writes them.
bool* Window_AllowedOrientations();
