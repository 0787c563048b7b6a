// Drawing a motion grid, and the mp_grid_draw row.
#pragma once
#include <cstdint>

// The grid's cells as rectangle outlines, blocked cells red and free cells green; nothing for an index
// that names no grid.
void MPGrid_Draw(int32_t index);
// The mp_grid_draw row, which the runner adds inside the game family, where its place in the table is.
void MotionGridDraw_RegisterFunction();
