// CDS_Grid: sizing, copying, cell arithmetic over cells, rectangles, disks and grid regions.
#include "data/ds_grid.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/numbers.h"
#include "data/ds_native.h"
#include "core/rvalue.h"

// A clamped scan range: a rectangle, or the bounding box of a disk with its membership test.
struct DsGridRange {
    // Both ends are inclusive, and a range with x0 above x1 or y0 above y1 is empty: DsGrid_Scan
    // then visits nothing.
    int64_t x0, x1, y0, y1;
    bool disk;
    bool huge; // r * r would overflow: membership by hypot instead
    double xm, ym, r;
};

static int64_t DsGrid_Min(int64_t a, int64_t b)
{
    return a < b ? a : b;
}

static int64_t DsGrid_Max(int64_t a, int64_t b)
{
    return a > b ? a : b;
}

// Takes the corners in either order and cuts them to the grid. On a grid 10 wide, columns 12 and 7
// become 7 to 9. Columns 12 and 15 become 12 to 9, which is empty, so callers need no test of
// their own for a rectangle wholly outside.
static DsGridRange DsGrid_Rect(const CDS_Grid* g, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    DsGridRange range{};
    range.x0 = DsGrid_Max(DsGrid_Min(x1, x2), 0);
    range.x1 = DsGrid_Min(DsGrid_Max(x1, x2), int64_t(g->m_width) - 1);
    range.y0 = DsGrid_Max(DsGrid_Min(y1, y2), 0);
    range.y1 = DsGrid_Min(DsGrid_Max(y1, y2), int64_t(g->m_height) - 1);
    return range;
}

// A double coordinate as a bound, kept within [lo, hi]; NaN gives fallback.
static int64_t DsGrid_Bound(double x, int64_t lo, int64_t hi, int64_t fallback)
{
    if (std::isnan(x))
        return fallback;
    // The limits are compared as doubles before the cast, because converting a double that int64
    // cannot hold is undefined in C++.
    if (x <= static_cast<double>(lo))
        return lo;
    if (x >= static_cast<double>(hi))
        return hi;
    return static_cast<int64_t>(x);
}

// Builds only the bounding box; DsGrid_Scan does the exact test for each cell. With xm 2.5 and r 1
// on a grid 10 wide, the box is columns 1 to 4, and the test then drops 1 and 4, whose distance is
// 1.5.
static DsGridRange DsGrid_Disk(const CDS_Grid* g, double xm, double ym, double r)
{
    DsGridRange range{};
    int64_t w = g->m_width, h = g->m_height;
    // The start may reach w and the end may reach -1, each one step outside the grid, so a disk
    // beyond an edge gives an empty range instead of being pulled onto the border cells. The NaN
    // fallbacks, w and -1, are empty in the same way.
    range.x0 = DsGrid_Bound(std::floor(xm - r), 0, w, w);
    range.x1 = DsGrid_Bound(std::ceil(xm + r), -1, w - 1, -1);
    range.y0 = DsGrid_Bound(std::floor(ym - r), 0, h, h);
    range.y1 = DsGrid_Bound(std::ceil(ym + r), -1, h - 1, -1);
    range.disk = true;
    range.xm = xm;
    range.ym = ym;
    range.r = r;
    range.huge = r > 1e150;
    return range;
}

// Visits the cells of the range column by column (x outer, y inner).
template <typename Visit>
static void DsGrid_Scan(CDS_Grid* g, const DsGridRange& range, Visit visit)
{
    // The callers rely on this order: DsGrid_Extreme keeps the first of equal cells and
    // DsGrid_FindValue the first match, so a change of loop order changes their results.
    if (!g->m_cells)
        return;
    for (int64_t x = range.x0; x <= range.x1; ++x) {
        for (int64_t y = range.y0; y <= range.y1; ++y) {
            if (range.disk) {
                double dx = static_cast<double>(x) - range.xm, dy = static_cast<double>(y) - range.ym;
                // A cell exactly on the circle counts as inside in both forms.
                bool inside = range.huge ? std::hypot(dx, dy) <= range.r : range.r * range.r >= dx * dx + dy * dy;
                if (!inside)
                    continue;
            }
            visit(static_cast<int32_t>(x), static_cast<int32_t>(y), g->Cell(static_cast<int32_t>(x), static_cast<int32_t>(y)));
        }
    }
}

CDS_Grid::CDS_Grid(int32_t width, int32_t height) : CDS_Container(DS_KIND_GRID)
{
    Resize(width, height);
}

// With no cells asked for, Resize releases every held value and frees the array.
CDS_Grid::~CDS_Grid()
{
    Resize(0, 0);
}

// The product is taken in 64 bits, and a grid without an array counts as empty whatever its stored
// width and height say.
int64_t CDS_Grid::CellCount() const
{
    if (!m_cells || m_width < 1 || m_height < 1)
        return 0;
    return static_cast<int64_t>(m_width) * m_height;
}

// Drops all contents; ResizePreserve is the variant that keeps them. The old cells must be
// released while m_width and m_height still describe them, since CellCount reads both.
void CDS_Grid::Resize(int32_t width, int32_t height)
{
    DsSlots_ReleaseRange(m_cells, CellCount());
    int64_t cells = width < 1 || height < 1 ? 0 : static_cast<int64_t>(width) * height;
    // 20000 by 20000 is 400,000,000 cells, above the limit of 134,217,728, so that request leaves
    // a 0 x 0 grid.
    if (cells > DS_GRID_MAX_CELLS) {
        width = height = 0;
        cells = 0;
    }
    m_cells = DsSlots_Resize(m_cells, cells);
    if (cells > 0 && !m_cells)
        width = height = 0; // the allocation failed
    m_width = width;
    m_height = height;
    // DsSlots_Resize zero-fills only growth, so the part reused from the old array still holds the
    // bytes of released values. Zero bytes read as the number 0, because VALUE_REAL is 0.
    if (m_cells)
        std::memset(static_cast<void*>(m_cells), 0, static_cast<size_t>(cells) * sizeof(RValue));
}

void CDS_Grid::SetCell(int32_t x, int32_t y, const RValue* value)
{
    if (!InBounds(x, y))
        return;
    // Must come before the store context, which takes m_proxy when it is constructed; in the other
    // order the first array or struct stored would run with a null proxy.
    ProxyTrigger(value);
    DsStoreContext context(this);
    DsSlot_Store(Cell(x, y), value);
}

void DsGrid_SetCell(CDS_Grid* grid, int32_t x, int32_t y, const RValue* value)
{
    grid->SetCell(x, y, value);
}

// Sets the old array aside, lets Resize build a zeroed one, copies the overlap and only then
// releases the old values. If the new array cannot be made, the overlap is empty and the old
// contents are lost.
void CDS_Grid::ResizePreserve(int32_t width, int32_t height)
{
    RValue* oldCells = m_cells;
    int64_t oldCount = CellCount();
    int32_t oldWidth = m_width, oldHeight = m_height;
    // With the array detached, CellCount is 0 and Resize neither releases nor reallocates the old
    // cells, which are still to be read.
    m_cells = nullptr;
    m_width = m_height = 0;
    Resize(width, height);
    if (oldCount > 0) {
        int32_t keepWidth = static_cast<int32_t>(DsGrid_Min(m_width, oldWidth));
        int32_t keepHeight = static_cast<int32_t>(DsGrid_Min(m_height, oldHeight));
        for (int32_t y = 0; y < keepHeight; ++y) {
            // The old array keeps its own row width. Going from 4 x 3 to 2 x 5 keeps 2 x 3 cells,
            // and cell (1,2) moves from index 9 to index 5.
            for (int32_t x = 0; x < keepWidth; ++x)
                SetCell(x, y, &oldCells[x + static_cast<int64_t>(y) * oldWidth]);
        }
    }
    DsSlots_ReleaseRange(oldCells, oldCount);
    DsSlots_Free(oldCells);
}

// A null source leaves this grid as it is, where DsCopy_Begin would clear the container.
void CDS_Grid::Copy(const CDS_Grid* source)
{
    if (source == this || !source)
        return;
    Resize(source->m_width, source->m_height);
    ProxyFrom(source);
    DsStoreContext context(this);
    // Both grids have the same width here, so one linear index names the same cell in each. The
    // smaller count matters when Resize failed and this grid has no cells.
    int64_t count = DsGrid_Min(CellCount(), source->CellCount());
    for (int64_t i = 0; i < count; ++i)
        DsSlot_Store(&m_cells[i], &source->m_cells[i]);
}

void CDS_Grid::Clear(const RValue* value)
{
    // The value may be one of the cells about to be overwritten, so a counted copy is used for the
    // whole fill.
    DsHeldValue held(value);
    DsGrid_Scan(this, DsGrid_Rect(this, 0, 0, m_width - int64_t(1), m_height - int64_t(1)),
                [&](int32_t x, int32_t y, RValue*) { SetCell(x, y, &held.v); });
}

static bool DsGrid_IsText(const RValue* v)
{
    return v->kind == VALUE_STRING;
}

static double DsGrid_Real(const RValue* v)
{
    return v->kind == VALUE_REAL ? v->real : RValue_ToReal(v);
}

// Releases the cell before writing, so a number worked out from that cell must be complete before
// the call, as both callers in DsGrid_Apply ensure.
static void DsGrid_SetNumber(RValue* cell, double x)
{
    RValue_Release(cell);
    cell->real = x;
    cell->kind = VALUE_REAL;
}

// One cell operation: set, add (texts join; a text or struct operand sets) or multiply.
static void DsGrid_Apply(RValue* cell, int32_t op, const RValue* value)
{
    switch (op) {
    case DS_GRID_SET:
        DsSlot_Store(cell, value);
        break;
    case DS_GRID_ADD:
        // Adding 3 to 2 gives 5 and "b" to "a" gives "ab", but adding 3 to "a" replaces the text
        // with 3. The joined text is built before the cell is overwritten, so a cell can be added
        // to itself.
        if (DsGrid_IsText(cell) && DsGrid_IsText(value)) {
            const char* a = cell->str && cell->str->text ? cell->str->text : "";
            const char* b = value->str && value->str->text ? value->str->text : "";
            char* joined = String_Concat(a, b);
            RValue_SetString(cell, joined ? joined : "");
            MemoryManager::Free(joined);
        } else if (RValue_Kind(cell) == VALUE_STRING || RValue_Kind(value) == VALUE_STRING
                   || RValue_Kind(cell) == VALUE_OBJECT || RValue_Kind(value) == VALUE_OBJECT) {
            DsSlot_Store(cell, value);
        } else {
            double sum = DsGrid_Real(cell) + DsGrid_Real(value);
            DsGrid_SetNumber(cell, sum);
        }
        break;
    case DS_GRID_MULTIPLY:
        // Multiplying with a text on either side leaves the cell unchanged.
        if (RValue_Kind(cell) == VALUE_STRING || RValue_Kind(value) == VALUE_STRING)
            break;
        DsGrid_SetNumber(cell, DsGrid_Real(cell) * DsGrid_Real(value));
        break;
    default:
        break;
    }
}

// The id serves only the log line. An outside cell is logged here whatever g_DsGridChecks says,
// while SetCell ignores one silently.
void CDS_Grid::CellOp(int32_t id, int32_t op, int32_t x, int32_t y, const RValue* value)
{
    if (!InBounds(x, y)) {
        g_pLogConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", id, x, y, m_width,
                              m_height);
        return;
    }
    DsHeldValue held(value);
    ProxyTrigger(&held.v);
    DsStoreContext context(this);
    DsGrid_Apply(Cell(x, y), op, &held.v);
}

void CDS_Grid::RegionOp(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value)
{
    // The operand may be a cell of the region. If cell (0,0) holds 2 and is added to a region that
    // includes it, it becomes 4; without the copy, every later cell would gain 4 instead of 2.
    DsHeldValue held(value);
    ProxyTrigger(&held.v);
    DsStoreContext context(this);
    DsGrid_Scan(this, DsGrid_Rect(this, x1, y1, x2, y2),
                [&](int32_t, int32_t, RValue* cell) { DsGrid_Apply(cell, op, &held.v); });
}

void CDS_Grid::DiskOp(int32_t op, const RValue* value, double xm, double ym, double r)
{
    DsHeldValue held(value);
    ProxyTrigger(&held.v);
    DsStoreContext context(this);
    DsGrid_Scan(this, DsGrid_Disk(this, xm, ym, r),
                [&](int32_t, int32_t, RValue* cell) { DsGrid_Apply(cell, op, &held.v); });
}

// Applies each source cell to the target cell at a fixed shift, cutting the region to both grids
// first. The source may be this same grid.
void CDS_Grid::GridRegionOp(int32_t op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t xpos, int32_t ypos)
{
    if (!source)
        return;
    // One check on the source's proxy replaces a ProxyTrigger for each cell, and it too has to
    // precede the store context.
    ProxyFrom(source);
    // A negative xpos skips source columns: with x1 0 and xpos -2, source column 2 lands on target
    // column 0.
    int64_t sx0 = DsGrid_Max(DsGrid_Min(x1, x2), 0) - DsGrid_Min(xpos, 0);
    int64_t sx1 = DsGrid_Min(DsGrid_Max(x1, x2), int64_t(source->m_width) - 1);
    int64_t dx0 = DsGrid_Max(xpos, 0);
    int64_t ox = dx0 - sx0;
    int64_t sy0 = DsGrid_Max(DsGrid_Min(y1, y2), 0) - DsGrid_Min(ypos, 0);
    int64_t sy1 = DsGrid_Min(DsGrid_Max(y1, y2), int64_t(source->m_height) - 1);
    int64_t dy0 = DsGrid_Max(ypos, 0);
    int64_t oy = dy0 - sy0;
    // Source columns 3 to 8 with xpos 6 give ox 3. Column 8 would land on 11, so on a target 10
    // wide sx1 becomes 6, and columns 3 to 6 fill 6 to 9.
    if (sx1 + ox >= m_width)
        sx1 = m_width - 1 - ox;
    if (sy1 + oy >= m_height)
        sy1 = m_height - 1 - oy;
    if (sx1 < sx0 || sy1 < sy0)
        return;
    // Run against the direction of the shift, so a copy within one grid reads each cell before it is written.
    int64_t xStep = sx0 < dx0 ? -1 : 1, yStep = sy0 < dy0 ? -1 : 1;
    // Moving columns 0 to 2 one to the right runs 2, 1, 0; ascending order would overwrite column
    // 1 before reading it. When the columns do not shift, the row direction gives the same
    // protection.
    int64_t xFirst = xStep < 0 ? sx1 : sx0, xLast = xStep < 0 ? sx0 : sx1;
    int64_t yFirst = yStep < 0 ? sy1 : sy0, yLast = yStep < 0 ? sy0 : sy1;
    DsStoreContext context(this);
    for (int64_t sx = xFirst; sx != xLast + xStep; sx += xStep) {
        for (int64_t sy = yFirst; sy != yLast + yStep; sy += yStep) {
            if (!source->InBounds(sx, sy) || !InBounds(sx + ox, sy + oy))
                continue;
            DsGrid_Apply(Cell(static_cast<int32_t>(sx + ox), static_cast<int32_t>(sy + oy)), op,
                         source->Cell(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
        }
    }
}

// Every cell goes through ZyGetReal, whereas GetMean and the disk sums pass over cells that are
// not plain reals.
void CDS_Grid::GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    double sum = 0.0;
    DsGrid_Scan(this, DsGrid_Rect(this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* cell) { sum += ZyGetReal(cell, 0); });
    DsGrid_SetNumber(out, sum);
}

// Cells of other kinds count neither in the sum nor in the divisor: 2, a text and 4 have the mean
// 3. With no real in the range the result is 0, which also avoids dividing by zero.
static void DsGrid_PlainMean(CDS_Grid* g, const DsGridRange& range, RValue* out, bool mean)
{
    double sum = 0.0;
    int64_t count = 0;
    DsGrid_Scan(g, range, [&](int32_t, int32_t, RValue* cell) {
        if (cell->kind == VALUE_REAL) {
            sum += cell->real;
            ++count;
        }
    });
    DsGrid_SetNumber(out, mean ? (count ? sum / static_cast<double>(count) : 0.0) : sum);
}

void CDS_Grid::GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    DsGrid_PlainMean(this, DsGrid_Rect(this, x1, y1, x2, y2), out, true);
}

void CDS_Grid::GetDiskSum(RValue* out, double xm, double ym, double r)
{
    DsGrid_PlainMean(this, DsGrid_Disk(this, xm, ym, r), out, false);
}

void CDS_Grid::GetDiskMean(RValue* out, double xm, double ym, double r)
{
    DsGrid_PlainMean(this, DsGrid_Disk(this, xm, ym, r), out, true);
}

// The first cell is the choice; a later one replaces it only when strictly above (max) or below (min).
static void DsGrid_Extreme(CDS_Grid* g, const DsGridRange& range, RValue* out, int direction, const char* name)
{
    RValue* choice = nullptr;
    bool mixed = false;
    DsGrid_Scan(g, range, [&](int32_t, int32_t, RValue* cell) {
        if (!choice) {
            choice = cell;
            return;
        }
        // The flag is raised during the scan but logged once after it, so a large mixed region
        // gives a single line.
        if (DsGrid_IsText(choice) != DsGrid_IsText(cell))
            mixed = true;
        int c = RValue_Compare(choice, cell, false, g_DsPrecision);
        if ((direction > 0 && c < 0) || (direction < 0 && c > 0))
            choice = cell;
    });
    if (choice)
        RValue_Assign(out, choice);
    if (mixed && g_DsGridChecks)
        g_pLogConsole->Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
}

void CDS_Grid::GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    DsGrid_Extreme(this, DsGrid_Rect(this, x1, y1, x2, y2), out, 1, "ds_grid_get_max");
}

void CDS_Grid::GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    DsGrid_Extreme(this, DsGrid_Rect(this, x1, y1, x2, y2), out, -1, "ds_grid_get_min");
}

void CDS_Grid::GetDiskMax(RValue* out, double xm, double ym, double r)
{
    DsGrid_Extreme(this, DsGrid_Disk(this, xm, ym, r), out, 1, "ds_grid_get_disk_max");
}

void CDS_Grid::GetDiskMin(RValue* out, double xm, double ym, double r)
{
    DsGrid_Extreme(this, DsGrid_Disk(this, xm, ym, r), out, -1, "ds_grid_get_disk_min");
}

// What the value searches answer: whether a match exists, its x, or its y.
enum DsGridAnswer { DS_GRID_EXISTS, DS_GRID_X, DS_GRID_Y };

// The scan has no early exit, so the found flag is what keeps the first match. As columns are the
// outer loop, a match at (0,5) wins over one at (1,0). Without a match, x and y are both -1.
static void DsGrid_FindValue(CDS_Grid* g, const DsGridRange& range, const RValue* value, RValue* out, DsGridAnswer answer)
{
    int32_t fx = -1, fy = -1;
    bool found = false;
    DsGrid_Scan(g, range, [&](int32_t x, int32_t y, RValue* cell) {
        if (!found && RValue_Compare(cell, value, false, g_DsPrecision) == 0) {
            found = true;
            fx = x;
            fy = y;
        }
    });
    double result = answer == DS_GRID_EXISTS ? (found ? 1.0 : 0.0) : answer == DS_GRID_X ? fx : fy;
    DsGrid_SetNumber(out, result);
}

void CDS_Grid::ValueExists(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value)
{
    DsGrid_FindValue(this, DsGrid_Rect(this, x1, y1, x2, y2), value, out, DS_GRID_EXISTS);
}

// ValueX and ValueY scan in the same order, so with equal arguments on an unchanged grid they name
// the same cell.
void CDS_Grid::ValueX(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value)
{
    DsGrid_FindValue(this, DsGrid_Rect(this, x1, y1, x2, y2), value, out, DS_GRID_X);
}

void CDS_Grid::ValueY(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value)
{
    DsGrid_FindValue(this, DsGrid_Rect(this, x1, y1, x2, y2), value, out, DS_GRID_Y);
}

void CDS_Grid::ValueDiskExists(RValue* out, const RValue* value, double xm, double ym, double r)
{
    DsGrid_FindValue(this, DsGrid_Disk(this, xm, ym, r), value, out, DS_GRID_EXISTS);
}

void CDS_Grid::ValueDiskX(RValue* out, const RValue* value, double xm, double ym, double r)
{
    DsGrid_FindValue(this, DsGrid_Disk(this, xm, ym, r), value, out, DS_GRID_X);
}

void CDS_Grid::ValueDiskY(RValue* out, const RValue* value, double xm, double ym, double r)
{
    DsGrid_FindValue(this, DsGrid_Disk(this, xm, ym, r), value, out, DS_GRID_Y);
}

// Makes eight swap attempts for each cell: a 2 x 3 grid runs 48 rounds. All four random calls come
// before the test for equal cells, so their number depends only on the grid's size.
void CDS_Grid::Shuffle()
{
    if (CellCount() < 1)
        return;
    int64_t rounds = CellCount() * 8;
    for (int64_t i = 0; i < rounds; ++i) {
        int32_t c1 = static_cast<int32_t>(Random_Int(m_width));
        int32_t c2 = static_cast<int32_t>(Random_Int(m_width));
        int32_t r1 = static_cast<int32_t>(Random_Int(m_height));
        int32_t r2 = static_cast<int32_t>(Random_Int(m_height));
        if (c1 == c2 && r1 == r2)
            continue;
        // A raw swap: references (owned pointers included) travel with their cells.
        RValue swap = *Cell(c1, r1);
        *Cell(c1, r1) = *Cell(c2, r2);
        *Cell(c2, r2) = swap;
    }
}

// qsort hands no context to its comparison; sorting runs on the main thread only.
static const CDS_Grid* s_sortGrid;
// Together with s_sortGrid, these are set by Sort just before qsort and read by
// DsGrid_CompareRows.
static int32_t s_sortColumn;
static int32_t s_gridSortSign;

// Compares two row numbers by their cells in the sort column. The cells themselves stay in place
// while qsort runs, so the numbers remain valid.
static int DsGrid_CompareRows(const void* a, const void* b)
{
    if (!a || !b)
        return 0;
    int32_t ra = *static_cast<const int32_t*>(a), rb = *static_cast<const int32_t*>(b);
    const RValue* cells = s_sortGrid->m_cells;
    int64_t w = s_sortGrid->m_width;
    return RValue_Compare(&cells[s_sortColumn + ra * w], &cells[s_sortColumn + rb * w], false, g_DsPrecision) * s_gridSortSign;
}

// Sorts a list of row numbers, then moves whole rows once. For a column of 10, 30, 20 ascending,
// order becomes 0, 2, 1: each entry is the old row that belongs at that place. Rows that compare
// equal have no guaranteed order, as qsort is not stable.
void CDS_Grid::Sort(int32_t column, int32_t sign)
{
    if (column < 0 || column >= m_width || CellCount() < 1)
        return;
    size_t rows = static_cast<size_t>(m_height);
    int32_t* order = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * rows, __FILE__, __LINE__, false));
    for (size_t i = 0; i < rows; ++i)
        order[i] = static_cast<int32_t>(i);
    s_sortGrid = this;
    s_sortColumn = column;
    s_gridSortSign = sign;
    std::qsort(order, rows, sizeof(int32_t), DsGrid_CompareRows);
    s_sortGrid = nullptr;
    size_t rowBytes = sizeof(RValue) * static_cast<size_t>(m_width);
    RValue* before = static_cast<RValue*>(MemoryManager::Alloc(rowBytes * rows, __FILE__, __LINE__, false));
    // Rows move as raw bytes with no reference counting. This holds because order names each row
    // exactly once, so every reference ends up in one cell again; the temporary copy is therefore
    // freed without releasing its values.
    std::memcpy(static_cast<void*>(before), m_cells, rowBytes * rows);
    for (size_t i = 0; i < rows; ++i)
        std::memcpy(static_cast<void*>(&m_cells[i * m_width]), &before[static_cast<size_t>(order[i]) * m_width], rowBytes);
    MemoryManager::Free(before);
    MemoryManager::Free(order);
}

// Shows the collector all cells, plain numbers included; the visitor has to tell the kinds apart.
void CDS_Grid::VisitHeld(DsValueVisitor visit, void* context)
{
    int64_t count = CellCount();
    for (int64_t i = 0; i < count; ++i)
        visit(&m_cells[i], context);
}
