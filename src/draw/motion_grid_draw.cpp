// mp_grid_draw: a motion grid's cells as rectangle outlines, blocked cells red and free cells green.
#include "draw/motion_grid_draw.h"

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "draw/draw_setup.h"
#include "draw/draw_shapes.h"
#include "instance/path_table.h"
#include "script/builtin_table.h"

// Draws each cell of a motion grid and offers this to scripts as mp_grid_draw, whose native turns
// its first argument into the grid index. An index without a grid draws nothing.
void MPGrid_Draw(int32_t index)
{
    CGrid* g = MPGrid_Data(index);
    if (!g)
        return;
    for (int32_t i = 0; i < g->m_h; i++) {
        for (int32_t j = 0; j < g->m_v; j++) {
            // A cell value of -1 marks a blocked cell. 255 fills the low, red byte, and 32768 is
            // 128 << 8, a half-bright green.
            uint32_t colour = g->Cell(i, j) == -1 ? 255u : 32768u;
            // Corners are summed in 64-bit integers before turning to float; with left 0 and cell
            // width 16, column 2 spans 32 to 48.
            float x1 = float(int64_t(g->m_left) + int64_t(i) * g->m_cellWidth);
            float y1 = float(int64_t(g->m_top) + int64_t(j) * g->m_cellHeight);
            float x2 = float(int64_t(g->m_left) + int64_t(i + 1) * g->m_cellWidth);
            float y2 = float(int64_t(g->m_top) + int64_t(j + 1) * g->m_cellHeight);
            Draw_RectangleColour(colour, colour, colour, colour, false, x1, y1, x2, y2);
        }
    }
}

static void F_MpGridDraw(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    MPGrid_Draw(ZyGetInt32(args, 0));
}

void MotionGridDraw_RegisterFunction()
{
    Code_Function_Add("mp_grid_draw", F_MpGridDraw, 1, false);
}
