// Drawing a motion grid.
#pragma once
#include <cstdint>

// The grid's cells as rectangle outlines, blocked cells red and free cells green; nothing for an index
// that names no grid.
void MPGrid_Draw(int32_t index);
