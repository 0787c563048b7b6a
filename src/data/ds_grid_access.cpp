// ds_grid_get and ds_grid_set in their validating and trusting forms, their pre and post forms and the direct entries.
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "core/console.h"
#include "core/rvalue.h"
#include "data/ds_builtin_results.h"
#include "data/ds_builtins.h"
#include "data/ds_direct.h"
#include "data/ds_grid.h"
#include "data/ds_native.h"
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

// Out of line, so that the plain copy below needs no registers saved around a call.
[[gnu::noinline]] static void DsGrid_CopyCounted(RValue* result, const RValue* cell)
{
    DsResult_Copy(*result, cell);
}

// A number into a result holding nothing to release is a plain copy.
static inline void DsGrid_CopyOut(RValue* result, CDS_Grid* grid, int32_t x, int32_t y)
{
    const RValue* cell = grid->Cell(x, y);
    if (cell->kind == VALUE_REAL && !RValue_KindHasRelease(result->kind)) {
        *result = *cell;
        return;
    }
    DsGrid_CopyCounted(result, cell);
}

// The getters' integer of a real: truncated, the smallest int64 for NaN and reals outside int64, then its
// low 32 bits. The x86-64 truncating conversion gives exactly that for every real, so a real needs no
// range test; elsewhere the portable form does the same.
static inline int32_t DsArg_RealIndex(double x)
{
#if defined(__x86_64__)
    return Int64_Low32(_mm_cvttsd_si64(_mm_set_sd(x)));
#else
    return Int64_Low32(Number_TruncInt64(x));
#endif
}

// The three arguments of a cell read, when all are plain reals: the read's common case, with no call
// on its way and so no registers to save, and one branch for the three kinds.
static inline bool DsArgs_PlainCell(const RValue* args, int32_t* index, int32_t* x, int32_t* y)
{
    static_assert(VALUE_REAL == 0, "plain reals are told by one or of the kinds");
    if ((args[0].kind | args[1].kind | args[2].kind) != VALUE_REAL) [[unlikely]]
        return false;
    *index = DsArg_RealIndex(args[0].real);
    *x = DsArg_RealIndex(args[1].real);
    *y = DsArg_RealIndex(args[2].real);
    return true;
}

// Any other arguments go through the getters, which convert or raise in the order x, y, index.
[[gnu::cold, gnu::noinline]] static void DsGrid_GetConverted(RValue& result, RValue* args, bool checks)
{
    int32_t x = DsArg_Index(args, 1), y = DsArg_Index(args, 2);
    int32_t index = DsArg_Index(args, 0);
    if (CDS_Grid* grid = checks ? DsGrid_Checked(index, x, y, "reading") : DsGrid_Trusted(index, x, y))
        DsGrid_CopyOut(&result, grid, x, y);
}

// Every call on the way is the last thing done, so the read saves no registers.
void F_DsGridGet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t index, x, y;
    if (!DsArgs_PlainCell(args, &index, &x, &y)) [[unlikely]]
        return DsGrid_GetConverted(result, args, true);
    CDS_Grid* grid = DsGrid_At(index);
    if (!grid || !DsGrid_Holds(grid, x, y)) [[unlikely]] {
        DsGrid_Refuse(index, x, y, "reading");
        return;
    }
    DsGrid_CopyOut(&result, grid, x, y);
}

static void F_DsGridGetTrusting(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t index, x, y;
    if (!DsArgs_PlainCell(args, &index, &x, &y)) [[unlikely]]
        return DsGrid_GetConverted(result, args, false);
    if (CDS_Grid* grid = DsGrid_Trusted(index, x, y))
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
