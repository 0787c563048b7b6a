// One grid cell set from text, for loaders that fill grids (the CSV reader).
#pragma once
#include <cstdint>

class CDS_Grid;

// Stores a new string of text in the cell through the grid's cell setter; does nothing for a null
// grid or text, a negative column or row, or a cell outside the grid.
void Support_GridSetCellText(CDS_Grid* grid, int32_t column, int32_t row, const char* text);
