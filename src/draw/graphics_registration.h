// The graphics builtin family: every drawing, display, window, surface and texture name scripts call.
#pragma once

// Adds the family to the builtin function table in its fixed order.
void Graphics_RegisterFunctions();
// The mp_grid_draw row, which the runner adds inside the game family, where its place in the table is.
void MPGrid_RegisterDrawFunction();
