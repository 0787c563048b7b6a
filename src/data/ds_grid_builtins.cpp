// The ds_grid builtins other than the cell accessors: shape, cell arithmetic, regions, disks, statistics.
#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_builtin_results.h"
#include "data/ds_builtins.h"
#include "data/ds_grid.h"
#include "data/ds_native.h"

// Adapts script calls to grid methods: apart from create and destroy, a builtin resolves argument
// 0 to a grid, converts the other arguments and makes one grid call. Families that differ only in
// an operation code or a member-function pointer share a static helper, so the argument positions
// of a family are fixed in one place. When the lookup gives null the builtin stops there, and the
// result stays as it came in unless a default was written first. Region and disk statistics pass
// through one more step, which clears the ownership flag on a pointer result.
static CDS_Grid* DsGridArg(RValue* args)
{
    return DsGrid_GetOrError(DsArg_Index(args, 0));
}

// A value the grid produced for a script: a pointer the grid owns stays the grid's.
static void DsGrid_Disown(RValue& result)
{
    // Results of other kinds keep their flags; only a pointer is handed out without ownership.
    if (RValue_Kind(&result) == VALUE_PTR)
        result.flags &= ~RVALUE_FLAG_OWNED;
}

void F_DsGridCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, DsGrid_Create(ZyGetInt32(args, 0), ZyGetInt32(args, 1)));
}

// An empty slot raises as well as an index outside the table.
void F_DsGridDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Goes to the shared container table by kind instead of through DsGridArg, so the table does
    // the checking.
    DsTable_Destroy(DS_KIND_GRID, ZyGetInt32(args, 0));
}

void F_DsGridCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The destination is argument 0 and the source argument 1. If both indices are bad, only the
    // destination lookup runs.
    CDS_Grid* destination = DsGridArg(args);
    if (!destination)
        return;
    if (CDS_Grid* source = DsGrid_GetOrError(ZyGetInt32(args, 1)))
        destination->Copy(source);
}

void F_DsGridResize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Sizes are not range-checked here; negative or very large ones reach ResizePreserve as
    // converted.
    if (CDS_Grid* grid = DsGridArg(args))
        grid->ResizePreserve(ZyGetInt32(args, 1), ZyGetInt32(args, 2));
}

void F_DsGridWidth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Written before the lookup, so a bad index still leaves the number 0 if the script goes on.
    BuiltinResult_Real(result, 0);
    if (CDS_Grid* grid = DsGridArg(args))
        BuiltinResult_Real(result, grid->m_width);
}

void F_DsGridHeight(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, 0);
    if (CDS_Grid* grid = DsGridArg(args))
        BuiltinResult_Real(result, grid->m_height);
}

void F_DsGridClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The fill value goes in unconverted, so a script value of whatever kind reaches the grid.
    if (CDS_Grid* grid = DsGridArg(args))
        grid->Clear(&args[1]);
}

static void DsGrid_CellOp(RValue* args, int32_t op)
{
    // The index is kept in a local because CellOp takes it as well as the grid it resolves to.
    // Argument 3 is the operand, passed as a script value.
    int32_t index = DsArg_Index(args, 0);
    if (CDS_Grid* grid = DsGrid_GetOrError(index))
        grid->CellOp(index, op, ZyGetInt32(args, 1), ZyGetInt32(args, 2), &args[3]);
}

void F_DsGridAdd(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_CellOp(args, DS_GRID_ADD);
}

void F_DsGridMultiply(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_CellOp(args, DS_GRID_MULTIPLY);
}

// The four region integers are arguments 1 to 4 and the operand is argument 5. With arguments (g,
// 0, 0, 2, 2, 5) and DS_GRID_ADD the call becomes RegionOp(DS_GRID_ADD, 0, 0, 2, 2, &5).
static void DsGrid_RegionOp(RValue* args, int32_t op)
{
    if (CDS_Grid* grid = DsGridArg(args))
        grid->RegionOp(op, ZyGetInt32(args, 1), ZyGetInt32(args, 2), ZyGetInt32(args, 3), ZyGetInt32(args, 4),
                       &args[5]);
}

void F_DsGridSetRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_RegionOp(args, DS_GRID_SET);
}

void F_DsGridAddRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_RegionOp(args, DS_GRID_ADD);
}

void F_DsGridMultiplyRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_RegionOp(args, DS_GRID_MULTIPLY);
}

// The operand is argument 4 for the script but comes ahead of the three numbers in DiskOp. Those
// numbers are read as reals, so a fraction such as 2.5 is not cut to an integer.
static void DsGrid_DiskOp(RValue* args, int32_t op)
{
    if (CDS_Grid* grid = DsGridArg(args))
        grid->DiskOp(op, &args[4], ZyGetReal(args, 1), ZyGetReal(args, 2), ZyGetReal(args, 3));
}

void F_DsGridSetDisk(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_DiskOp(args, DS_GRID_SET);
}

void F_DsGridAddDisk(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_DiskOp(args, DS_GRID_ADD);
}

void F_DsGridMultiplyDisk(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_DiskOp(args, DS_GRID_MULTIPLY);
}

// The destination is checked before the source.
static void DsGrid_GridRegionOp(RValue* args, int32_t op)
{
    // Nothing here stops both indices from naming one grid, so GridRegionOp can be given its own
    // grid as the source.
    CDS_Grid* grid = DsGridArg(args);
    if (!grid)
        return;
    if (CDS_Grid* source = DsGrid_GetOrError(ZyGetInt32(args, 1)))
        grid->GridRegionOp(op, source, ZyGetInt32(args, 2), ZyGetInt32(args, 3), ZyGetInt32(args, 4),
                           ZyGetInt32(args, 5), ZyGetInt32(args, 6), ZyGetInt32(args, 7));
}

void F_DsGridSetGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_GridRegionOp(args, DS_GRID_SET);
}

void F_DsGridAddGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_GridRegionOp(args, DS_GRID_ADD);
}

void F_DsGridMultiplyGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_GridRegionOp(args, DS_GRID_MULTIPLY);
}

// The statistics and searches of a region: the grid writes the result, or leaves it for an empty region.
typedef void (CDS_Grid::*DsGridRegionQuery)(RValue*, int32_t, int32_t, int32_t, int32_t);
// Disks are described by three doubles where regions take four integers, so the two need separate
// pointer types and helpers.
typedef void (CDS_Grid::*DsGridDiskQuery)(RValue*, double, double, double);

// Calling through the member pointer means another region statistic needs only a grid method of
// this signature and a one-line builtin.
static void DsGrid_Region(RValue& result, RValue* args, DsGridRegionQuery query)
{
    if (CDS_Grid* grid = DsGridArg(args)) {
        (grid->*query)(&result, ZyGetInt32(args, 1), ZyGetInt32(args, 2), ZyGetInt32(args, 3), ZyGetInt32(args, 4));
        // Has to follow the query, since the flag to clear is on the value the query wrote.
        DsGrid_Disown(result);
    }
}

static void DsGrid_Disk(RValue& result, RValue* args, DsGridDiskQuery query)
{
    if (CDS_Grid* grid = DsGridArg(args)) {
        (grid->*query)(&result, ZyGetReal(args, 1), ZyGetReal(args, 2), ZyGetReal(args, 3));
        DsGrid_Disown(result);
    }
}

void F_DsGridGetSum(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_Region(result, args, &CDS_Grid::GetSum);
}

void F_DsGridGetMax(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_Region(result, args, &CDS_Grid::GetMax);
}

void F_DsGridGetMin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_Region(result, args, &CDS_Grid::GetMin);
}

void F_DsGridGetMean(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_Region(result, args, &CDS_Grid::GetMean);
}

void F_DsGridGetDiskSum(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_Disk(result, args, &CDS_Grid::GetDiskSum);
}

void F_DsGridGetDiskMax(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_Disk(result, args, &CDS_Grid::GetDiskMax);
}

void F_DsGridGetDiskMin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_Disk(result, args, &CDS_Grid::GetDiskMin);
}

void F_DsGridGetDiskMean(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_Disk(result, args, &CDS_Grid::GetDiskMean);
}

typedef void (CDS_Grid::*DsGridRegionSearch)(RValue*, int32_t, int32_t, int32_t, int32_t, const RValue*);
// The sought value comes second here but last in the region form; the two search helpers hide that
// difference from the builtins.
typedef void (CDS_Grid::*DsGridDiskSearch)(RValue*, const RValue*, double, double, double);

static void DsGrid_RegionSearch(RValue& result, RValue* args, DsGridRegionSearch search)
{
    if (CDS_Grid* grid = DsGridArg(args))
        (grid->*search)(&result, ZyGetInt32(args, 1), ZyGetInt32(args, 2), ZyGetInt32(args, 3), ZyGetInt32(args, 4),
                        &args[5]);
}

// Scripts give the sought value last, as argument 4, and the helper moves it ahead of the three
// disk numbers.
static void DsGrid_DiskSearch(RValue& result, RValue* args, DsGridDiskSearch search)
{
    if (CDS_Grid* grid = DsGridArg(args))
        (grid->*search)(&result, &args[4], ZyGetReal(args, 1), ZyGetReal(args, 2), ZyGetReal(args, 3));
}

void F_DsGridValueExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_RegionSearch(result, args, &CDS_Grid::ValueExists);
}

void F_DsGridValueX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_RegionSearch(result, args, &CDS_Grid::ValueX);
}

void F_DsGridValueY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_RegionSearch(result, args, &CDS_Grid::ValueY);
}

void F_DsGridValueDiskExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_DiskSearch(result, args, &CDS_Grid::ValueDiskExists);
}

void F_DsGridValueDiskX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_DiskSearch(result, args, &CDS_Grid::ValueDiskX);
}

void F_DsGridValueDiskY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsGrid_DiskSearch(result, args, &CDS_Grid::ValueDiskY);
}

void F_DsGridShuffle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Grid* grid = DsGridArg(args))
        grid->Shuffle();
}

void F_DsGridWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Grid* grid = DsGridArg(args);
    if (!grid)
        return;
    // Starts null so that a Write that produces nothing can be told apart, and the script then
    // gets an empty string.
    char* text = nullptr;
    grid->Write(&text);
    RValue_SetString(&result, text ? text : "");
    // The text belongs to this function once Write returns, and it must stay alive until the
    // result has been set from it.
    MemoryManager::Free(text);
}

void F_DsGridRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Grid* grid = DsGridArg(args);
    // Anything but a string with text is ignored without an error and leaves the grid unchanged.
    // The kind is tested first because str is meaningful only for a string.
    if (!grid || RValue_Kind(&args[1]) != VALUE_STRING || !args[1].str || !args[1].str->text)
        return;
    // Argument 2 is optional and is read only when exactly three arguments came in. A value of 1
    // turns the flag on; 0 and -1 leave it off.
    grid->Read(args[1].str->text, argc == 3 && ZyGetInt32(args, 2) > 0);
}

// A negative column, or one at or beyond the width, leaves the grid as it is.
void F_DsGridSort(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // True becomes 1 and false becomes -1, the same pair CDS_List::Sort hands to DsValues_Sort.
    if (CDS_Grid* grid = DsGridArg(args))
        grid->Sort(ZyGetInt32(args, 1), ZyGetBool(args, 2) ? 1 : -1);
}
