// ds_grid_get and ds_grid_set in their validating and trusting forms, their pre and post forms and the direct entries.
#include "core/console.h"
#include "core/rvalue.h"
#include "data/ds_builtin_results.h"
#include "data/ds_builtins.h"
#include "data/ds_direct.h"
#include "data/ds_grid.h"
#include "data/ds_tables.h"
#include "script/builtin_table.h"

// The grid of an index without a call: these accessors are the grid calls compiled code makes most.
static inline CDS_Grid* DsGrid_At(int32_t index)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(g_DsGrids.count))
        return nullptr;
    return static_cast<CDS_Grid*>(g_DsGrids.items[index]);
}

// Compared unsigned, so negative coordinates fall outside.
static inline bool DsGrid_Holds(const CDS_Grid* grid, int32_t x, int32_t y)
{
    return grid->m_cells && static_cast<uint32_t>(x) < static_cast<uint32_t>(grid->m_width)
           && static_cast<uint32_t>(y) < static_cast<uint32_t>(grid->m_height);
}

// The trusting forms' whole test: the index and the cell, and nothing reported.
static inline CDS_Grid* DsGrid_Trusted(int32_t index, int32_t x, int32_t y)
{
    CDS_Grid* grid = DsGrid_At(index);
    return grid && DsGrid_Holds(grid, x, y) ? grid : nullptr;
}

// A bad index raises; a cell outside logs the reading or writing line.
[[gnu::cold, gnu::noinline]] static CDS_Grid* DsGrid_Refuse(int32_t index, int32_t x, int32_t y, const char* access)
{
    CDS_Grid* grid = DsGrid_GetOrError(index);
    if (grid)
        g_pLogConsole->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", index, access, x, y,
                              grid->m_width, grid->m_height);
    return nullptr;
}

static inline CDS_Grid* DsGrid_Checked(int32_t index, int32_t x, int32_t y, const char* access)
{
    CDS_Grid* grid = DsGrid_At(index);
    if (grid && DsGrid_Holds(grid, x, y)) [[likely]]
        return grid;
    return DsGrid_Refuse(index, x, y, access);
}

// A number into a result holding nothing to release is a plain copy.
static inline void DsGrid_CopyOut(RValue* result, CDS_Grid* grid, int32_t x, int32_t y)
{
    const RValue* cell = grid->Cell(x, y);
    if (cell->kind == VALUE_REAL && !RValue_KindHasRelease(result->kind)) {
        *result = *cell;
        return;
    }
    DsResult_Copy(*result, cell);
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

// A refused read leaves the result undefined, in either mode.
void F_DsGridGet(RValue* result, int32_t index, int32_t x, int32_t y)
{
    CDS_Grid* grid = g_DsGridChecks ? DsGrid_Checked(index, x, y, "reading") : DsGrid_Trusted(index, x, y);
    if (grid)
        DsGrid_CopyOut(result, grid, x, y);
    else
        RValue_Release(result);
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
