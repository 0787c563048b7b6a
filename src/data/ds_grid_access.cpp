// ds_grid_get and ds_grid_set in their validating and trusting forms, their pre and post forms and the direct entries.
#include "core/console.h"
#include "core/rvalue.h"
#include "data/ds_builtin_results.h"
#include "data/ds_builtins.h"
#include "data/ds_direct.h"
#include "data/ds_grid.h"
#include "data/ds_tables.h"
#include "script/builtin_table.h"

// The trusting forms' whole test: the index and the cell, compared unsigned, so negatives fall outside.
static CDS_Grid* DsGrid_Trusted(int32_t index, int32_t x, int32_t y)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(g_DsGrids.count))
        return nullptr;
    CDS_Grid* grid = static_cast<CDS_Grid*>(g_DsGrids.items[index]);
    if (!grid || !grid->m_cells || static_cast<uint32_t>(x) >= static_cast<uint32_t>(grid->m_width)
        || static_cast<uint32_t>(y) >= static_cast<uint32_t>(grid->m_height))
        return nullptr;
    return grid;
}

// The validating test: a bad index raises, a cell outside logs the reading or writing line.
static CDS_Grid* DsGrid_Checked(int32_t index, int32_t x, int32_t y, const char* access)
{
    CDS_Grid* grid = DsGrid_GetOrError(index);
    if (!grid)
        return nullptr;
    if (!grid->m_cells || static_cast<uint32_t>(x) >= static_cast<uint32_t>(grid->m_width)
        || static_cast<uint32_t>(y) >= static_cast<uint32_t>(grid->m_height)) {
        g_pLogConsole->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", index, access, x, y,
                              grid->m_width, grid->m_height);
        return nullptr;
    }
    return grid;
}

static void DsGrid_CopyOut(RValue* result, CDS_Grid* grid, int32_t x, int32_t y)
{
    DsResult_Copy(*result, grid->Cell(x, y));
}

void F_DsGridGet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t x = DsArg_Index(args, 1), y = DsArg_Index(args, 2);
    if (CDS_Grid* grid = DsGrid_Checked(DsArg_Index(args, 0), x, y, "reading"))
        DsGrid_CopyOut(&result, grid, x, y);
}

static void F_DsGridGetTrusting(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t x = DsArg_Index(args, 1), y = DsArg_Index(args, 2);
    if (CDS_Grid* grid = DsGrid_Trusted(DsArg_Index(args, 0), x, y))
        DsGrid_CopyOut(&result, grid, x, y);
}

void F_DsGridSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    int32_t x = DsArg_Index(args, 1), y = DsArg_Index(args, 2);
    if (CDS_Grid* grid = DsGrid_Checked(DsArg_Index(args, 0), x, y, "writing"))
        DsGrid_SetCell(grid, x, y, &args[3]);
}

static void F_DsGridSetTrusting(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    int32_t x = DsArg_Index(args, 1), y = DsArg_Index(args, 2);
    if (CDS_Grid* grid = DsGrid_Trusted(DsArg_Index(args, 0), x, y))
        DsGrid_SetCell(grid, x, y, &args[3]);
}

// The value stored.
void F_DsGridSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t x = DsArg_Index(args, 1), y = DsArg_Index(args, 2);
    CDS_Grid* grid = DsGrid_Checked(DsArg_Index(args, 0), x, y, "writing");
    if (!grid)
        return;
    DsGrid_SetCell(grid, x, y, &args[3]);
    RValue_Assign(&result, &args[3]);
}

// The value the cell held before.
void F_DsGridSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t x = DsArg_Index(args, 1), y = DsArg_Index(args, 2);
    CDS_Grid* grid = DsGrid_Checked(DsArg_Index(args, 0), x, y, "writing");
    if (!grid)
        return;
    DsGrid_CopyOut(&result, grid, x, y);
    DsGrid_SetCell(grid, x, y, &args[3]);
}

void F_DsGridGet(RValue* result, int32_t index, int32_t x, int32_t y)
{
    CDS_Grid* grid = g_DsGridChecks ? DsGrid_Checked(index, x, y, "reading") : DsGrid_Trusted(index, x, y);
    if (grid)
        DsGrid_CopyOut(result, grid, x, y);
}

void F_DsGridSet(int32_t index, int32_t x, int32_t y, const RValue* value)
{
    CDS_Grid* grid = g_DsGridChecks ? DsGrid_Checked(index, x, y, "writing") : DsGrid_Trusted(index, x, y);
    if (grid)
        DsGrid_SetCell(grid, x, y, value);
}

void DS_SetReleaseMode(bool checks)
{
    g_DsGridChecks = checks;
    Code_Function_Replace("ds_grid_set", checks ? static_cast<BuiltinFunction>(F_DsGridSet) : F_DsGridSetTrusting);
    Code_Function_Replace("ds_grid_get", checks ? static_cast<BuiltinFunction>(F_DsGridGet) : F_DsGridGetTrusting);
}
