// The CSV reader behind load_csv: a comma-separated file cut into rows and fields of a new ds_grid.
#pragma once
#include <cstdint>

// The file from the save area, else the bundle, as a new grid as wide as its first row's field count
// and one row per line, every field a string; -1 for a missing or empty file or a grid not made.
int32_t Csv_LoadToGrid(const char* name);
// Parses each row text (a null row is empty) into the cells of the grid; fields beyond the grid's
// width are dropped. False for no rows or a grid id outside the grid table.
bool Csv_FillGrid(char** rows, int32_t rowCount, int32_t grid);
