// One grid cell set from text.
#include "data/grid_cell_text.h"

#include "core/rvalue.h"
#include "core/text.h"
#include "data/ds_grid.h"

// Wraps the text in a temporary string value for the grid's setter, then releases it; the null
// tests come before InBounds is called.
void Support_GridSetCellText(CDS_Grid* grid, int32_t column, int32_t row, const char* text)
{
    if (grid == nullptr || text == nullptr || column < 0 || row < 0 || !grid->InBounds(column, row))
        return;
    RValue value;
    RValue_InitString(&value, text);
    DsGrid_SetCell(grid, column, row, &value);
    RValue_Release(&value);
}
