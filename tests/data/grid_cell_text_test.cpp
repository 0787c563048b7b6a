// Support_GridSetCellText: one grid cell set from text, and the requests it ignores.
#include "data/grid_cell_text.h"

#include <gtest/gtest.h>

#include "core/rvalue.h"
#include "data/ds_grid.h"

namespace {

TEST(GridCellText, StoresANewStringAndIgnoresCellsOutsideTheGrid)
{
    // Three columns by two rows, so columns run 0 to 2 and rows 0 to 1; (2, 1) is the last cell.
    CDS_Grid grid(3, 2);
    Support_GridSetCellText(&grid, 2, 1, "last");
    Support_GridSetCellText(&grid, 0, 0, "first");
    Support_GridSetCellText(&grid, 0, 0, "again");  // the old string is released, not leaked
    ASSERT_EQ(RValue_Kind(grid.Cell(2, 1)), VALUE_STRING);
    EXPECT_STREQ(grid.Cell(2, 1)->str->text, "last");
    EXPECT_EQ(grid.Cell(2, 1)->str->count, 1);  // the local value was released
    EXPECT_STREQ(grid.Cell(0, 0)->str->text, "again");

    // The first four requests each step just past one edge, then come a null text and a null grid.
    const struct {
        CDS_Grid* grid;
        int32_t column, row;
        const char* text;
    } ignored[] = {
        {&grid, -1, 0, "x"}, {&grid, 0, -1, "x"}, {&grid, 3, 0, "x"}, {&grid, 0, 2, "x"},
        {&grid, 1, 1, nullptr}, {nullptr, 1, 1, "x"},
    };
    for (const auto& c : ignored)
        Support_GridSetCellText(c.grid, c.column, c.row, c.text);
    // The cells not written above must still hold reals. If cells lie row by row, an unchecked
    // column 3 in row 0 would land on (0, 1), which this loop would catch.
    for (int32_t y = 0; y < 2; y++)
        for (int32_t x = 0; x < 3; x++)
            if (!(x == 0 && y == 0) && !(x == 2 && y == 1)) {
                EXPECT_EQ(RValue_Kind(grid.Cell(x, y)), VALUE_REAL) << x << "," << y;
            }

    CDS_Grid empty(0, 0);
    // An empty grid has no cell storage, so the range check has to return before the cells are
    // touched.
    Support_GridSetCellText(&empty, 0, 0, "x");
    EXPECT_EQ(empty.m_cells, nullptr);
}

} // namespace
