// Motion grids: the grid table, cells by index and rectangle, instances, the search and its route.
#include "instance/motion_grid.h"

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_containers.h"
#include "data/ds_native.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "instance/instance.h"
#include "instance/path_table.h"
#include "instance/collision_moves.h"
#include "instance/collision_query.h"
#include "script/runtime_error.h"

namespace {

struct GridTable {
    // A null entry is a destroyed grid whose index is free to be handed out again.
    CGrid** grids;
    int32_t length;
};

// One ring queue of cell indices for every search; it only grows.
struct SearchQueue {
    int32_t* cells;
    // The power of two lets positions wrap with `& (capacity - 1)` instead of a division.
    int32_t capacity;  // a power of two
    int32_t head;
    int32_t tail;
    // Kept apart from head and tail, which are equal in an empty queue.
    int32_t count;
};

GridTable s_grids;
SearchQueue s_queue;

void MPGrid_GrowQueue()
{
    // The first growth starts from capacity 0 and gives 4096; doubling from there keeps the power
    // of two.
    int32_t capacity = s_queue.capacity ? s_queue.capacity * 2 : 4096;
    auto* cells = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(capacity), __FILE__, __LINE__, false));
    // The cells are copied in queue order, oldest first, which undoes the wrap: with head 4090 the
    // entry at 4090 moves to 0. That is why head restarts at 0 and tail at count. With an empty
    // first queue the loop doesn't run, so the mask is never built from capacity 0.
    for (int32_t k = 0; k < s_queue.count; k++)
        cells[k] = s_queue.cells[(s_queue.head + k) & (s_queue.capacity - 1)];
    MemoryManager::Free(s_queue.cells);
    s_queue.cells = cells;
    s_queue.capacity = capacity;
    s_queue.head = 0;
    s_queue.tail = s_queue.count;
}

void Queue_Reset()
{
    // The block is kept, so later searches reuse the room that earlier ones needed.
    s_queue.head = s_queue.tail = s_queue.count = 0;
}

void Queue_Push(int32_t cell)
{
    // Growth happens while one slot is still unused, so at 4096 the queue grows with 4095 cells in
    // it. It also covers the very first push, when there is no block yet.
    if (s_queue.count + 1 >= s_queue.capacity)
        MPGrid_GrowQueue();
    s_queue.cells[s_queue.tail] = cell;
    s_queue.tail = (s_queue.tail + 1) & (s_queue.capacity - 1);
    s_queue.count++;
}

int32_t Queue_Pop()
{
    // There is no check for an empty queue; the caller tests count first.
    int32_t cell = s_queue.cells[s_queue.head];
    s_queue.head = (s_queue.head + 1) & (s_queue.capacity - 1);
    s_queue.count--;
    return cell;
}

// The cell range of a room rectangle, clamped to the grid; false when nothing is left.
bool Grid_Range(const CGrid* g, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t out[4])
{
    // The corners may come in either order. With left 0 and cells 16 wide, x from 40 to 20 gives
    // columns 1 to 2. The 64-bit arithmetic keeps the subtraction of int32 coordinates from
    // overflowing.
    int64_t i1 = ((x1 < x2 ? x1 : x2) - g->m_left) / g->m_cellWidth;
    int64_t i2 = ((x1 < x2 ? x2 : x1) - g->m_left) / g->m_cellWidth;
    int64_t j1 = ((y1 < y2 ? y1 : y2) - g->m_top) / g->m_cellHeight;
    int64_t j2 = ((y1 < y2 ? y2 : y1) - g->m_top) / g->m_cellHeight;
    // Only the low end is raised and only the high end lowered, so a rectangle past the right or
    // bottom edge ends up with its low index above its high one and is rejected below.
    i1 = i1 < 0 ? 0 : i1;
    j1 = j1 < 0 ? 0 : j1;
    i2 = i2 > g->m_h - 1 ? g->m_h - 1 : i2;
    j2 = j2 > g->m_v - 1 ? g->m_v - 1 : j2;
    if (i1 > i2 || j1 > j2)
        return false;
    out[0] = int32_t(i1), out[1] = int32_t(j1), out[2] = int32_t(i2), out[3] = int32_t(j2);
    return true;
}

void Grid_SetRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    CGrid* g = MPGrid_Data(index);
    int32_t r[4];
    if (!g || !Grid_Range(g, x1, y1, x2, y2, r))
        return;
    // Both ends of the range are inclusive, so the cell holding the far corner is set as well.
    for (int32_t i = r[0]; i <= r[2]; i++)
        for (int32_t j = r[1]; j <= r[3]; j++)
            g->Cell(i, j) = value;
}

// A sprite whose collisions are tested per pixel (collision kind precise) is tested cell by cell even by
// a plain add; the sprite record has no other flag that asks for it.
bool Grid_SpriteDemandsPixelTest(const CInstance* instance)
{
    const CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    return sprite && sprite->m_precise;
}

}  // namespace

void* CGrid::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void CGrid::operator delete(void* block)
{
    MemoryManager::Free(block);
}

CGrid::CGrid(int32_t left, int32_t top, int32_t h, int32_t v, int32_t cellWidth, int32_t cellHeight)
    : m_left(left), m_top(top), m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_h(h), m_v(v),
      m_cellCount(h * v)
{
    // The product h * v fits an int32 because MPGrid_Create refuses anything above
    // MPGRID_MAX_CELLS before it builds a grid.
    m_cells = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(m_cellCount), __FILE__, __LINE__, true));
}

CGrid::~CGrid()
{
    MemoryManager::Free(m_cells);
}

void CGrid::AddInstance(CInstance* instance, bool precise)
{
    // A stale box would select the wrong cells, so it is brought up to date before it is read.
    if (instance->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        instance->Compute_BoundingBox(true);
    const InstanceBox& b = instance->i_bbox;
    int32_t r[4];
    if (!Grid_Range(this, b.left, b.top, b.right, b.bottom, r))
        return;
    bool test = precise || Grid_SpriteDemandsPixelTest(instance);
    // In a plain add the sprite's own demand counts only when the sprite exists and no separate
    // mask is set. Otherwise every cell under the box is blocked.
    if (!precise && (instance->i_maskindex >= 0 || !Sprite_Exists(instance->i_spriteindex)))
        test = false;
    for (int32_t i = r[0]; i <= r[2]; i++) {
        for (int32_t j = r[1]; j <= r[3]; j++) {
            int32_t& cell = Cell(i, j);
            if (!test) {
                cell = -1;
                continue;
            }
            // An already blocked cell can't change any more, so the costly collision test is
            // skipped.
            if (cell == -1)
                continue;
            // The tested rectangle ends one unit before the next cell so that neighbours don't
            // overlap: with left 0 and width 16, column 2 runs from 32 to 47.
            float x1 = float(int64_t(m_left) + int64_t(i) * m_cellWidth);
            float y1 = float(int64_t(m_top) + int64_t(j) * m_cellHeight);
            float x2 = float(int64_t(m_left) + int64_t(i + 1) * m_cellWidth - 1);
            float y2 = float(int64_t(m_top) + int64_t(j + 1) * m_cellHeight - 1);
            if (instance->CollisionRectangle(true, x1, y1, x2, y2))
                cell = -1;
        }
    }
}

bool CGrid::FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool allowDiagonals)
{
    if (!path)
        return false;
    Queue_Reset();
    int64_t right = int64_t(m_left) + int64_t(m_cellWidth) * m_h;
    int64_t bottom = int64_t(m_top) + int64_t(m_cellHeight) * m_v;
    // The outer edges right and bottom are exclusive. This test must precede the division, which
    // truncates toward zero: a point 5 units left of the grid would otherwise land in column 0.
    if (xs < m_left || xs >= right || ys < m_top || ys >= bottom || xg < m_left || xg >= right || yg < m_top
        || yg >= bottom)
        return false;
    int32_t si = int32_t((int64_t(xs) - m_left) / m_cellWidth), sj = int32_t((int64_t(ys) - m_top) / m_cellHeight);
    int32_t gi = int32_t((int64_t(xg) - m_left) / m_cellWidth), gj = int32_t((int64_t(yg) - m_top) / m_cellHeight);
    // Returning here is still free of cleanup, as no wave value has been written yet.
    if (Cell(si, sj) == -1 || Cell(gi, gj) == -1)
        return false;
    // The wave starts at 1 because 0 means free and unvisited; with 0 the start would be visited
    // again.
    Cell(si, sj) = 1;
    Queue_Push(si * m_v + sj);
    bool found = false;
    int32_t v = m_v;
    while (s_queue.count > 0) {
        int32_t index = Queue_Pop();
        int32_t i = index / v, j = index % v;
        // Cells leave the queue in order of wave value, so the goal is reached with the fewest
        // steps. Its own value was already set when it was pushed, and BuildPath starts from it.
        if (i == gi && j == gj) {
            found = true;
            break;
        }
        // Index v cells away is the next column and index 1 away the next row, as a column's cells
        // lie together. The edge tests on i and j keep a step from slipping into the neighbouring
        // column.
        int32_t d = m_cells[index];
        // Which neighbours are free and unvisited before any of them is set.
        bool left = i > 0 && m_cells[index - v] == 0;
        bool right = i < m_h - 1 && m_cells[index + v] == 0;
        bool up = j > 0 && m_cells[index - 1] == 0;
        bool down = j < v - 1 && m_cells[index + 1] == 0;
        // A cell is marked when it is pushed, not when it is popped, so no cell enters the queue
        // twice.
        auto visit = [&](bool qualifies, int32_t cell) {
            if (qualifies && m_cells[cell] == 0) {
                m_cells[cell] = d + 1;
                Queue_Push(cell);
            }
        };
        visit(left, index - v);
        visit(right, index + v);
        visit(up, index - 1);
        visit(down, index + 1);
        if (allowDiagonals) {
            // A diagonal needs both its side cells to be free and unvisited as they were before
            // the straight visits; read afterwards, they would already hold d + 1 and block every
            // diagonal. Both flags together also prove that the diagonal index lies inside the
            // grid.
            visit(down && left, index - v + 1);
            visit(up && left, index - v - 1);
            visit(down && right, index + v + 1);
            visit(up && right, index + v - 1);
        }
    }
    if (found)
        BuildPath(path, xs, ys, xg, yg, si, sj, gi, gj, allowDiagonals);
    // Wave values are wiped so that the next search finds its free cells at 0, while blocked cells
    // keep -1. This must wait until BuildPath has followed the values, and it is also needed after
    // a failed search.
    for (int32_t k = 0; k < m_cellCount; k++)
        if (m_cells[k] > 0)
            m_cells[k] = 0;
    return found;
}

// From the goal back to the start along falling wave values. A diagonal step is taken only when
// neither side cell is blocked, so the route never cuts between two blocked cells; the cell the wave
// came from always qualifies.
void CGrid::BuildPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, int32_t si, int32_t sj, int32_t gi,
    int32_t gj, bool allowDiagonals)
{
    // The route has one point per wave step plus the start and the goal.
    path->ClearForRoute(Cell(gi, gj) + 1);
    path->SetKind(PATH_KIND_STRAIGHT);
    path->SetClosed(false);
    // The route begins and ends at the exact points asked for, not at the centres of their cells.
    path->AddPoint(float(xg), float(yg), 100);
    // Outside cells read as -1, so they never match a wave value and count as blocked in the
    // diagonal test.
    auto value = [&](int32_t i, int32_t j) { return i >= 0 && i < m_h && j >= 0 && j < m_v ? Cell(i, j) : -1; };
    int32_t i = gi, j = gj;
    while (!(i == si && j == sj)) {
        int32_t w = Cell(i, j);
        struct Step {
            int32_t di, dj;
        };
        // The four straight steps come first, so a straight step wins over a diagonal with the
        // same wave value, and a count of 4 leaves the diagonals out.
        static const Step steps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        int32_t count = allowDiagonals ? 8 : 4;
        bool moved = false;
        for (int32_t k = 0; k < count && !moved; k++) {
            int32_t ni = i + steps[k].di, nj = j + steps[k].dj;
            // Each step goes down by exactly one: from a goal of value 3 to a cell of 2, then to
            // the start at 1. The second test keeps free cells, which hold 0, from being taken.
            if (value(ni, nj) != w - 1 || w - 1 <= 0)
                continue;
            if (k >= 4 && (value(ni, j) == -1 || value(i, nj) == -1))
                continue;
            i = ni, j = nj;
            moved = true;
        }
        // Without a qualifying neighbour the walk ends, since i and j would otherwise never
        // change.
        if (!moved)
            break;
        // The start cell adds no centre, because the exact start point follows after the loop.
        if (i == si && j == sj)
            break;
        // With left 0 and width 16, column 2 gives 32 + 8 = 40; an odd width of 15 rounds its half
        // down to 7.
        path->AddPoint(float(int64_t(m_left) + int64_t(m_cellWidth) * i + m_cellWidth / 2),
                       float(int64_t(m_top) + int64_t(m_cellHeight) * j + m_cellHeight / 2), 100);
    }
    path->AddPoint(float(xs), float(ys), 100);
    // The points were collected from the goal backwards, so they are turned round to lead from
    // start to goal.
    path->Reverse();
}

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t h, int32_t v, int32_t cellWidth, int32_t cellHeight)
{
    // The product is taken in 64 bits, so large counts can't wrap around and slip under the limit.
    if (h <= 0 || v <= 0 || cellWidth <= 0 || cellHeight <= 0 || int64_t(h) * v > MPGRID_MAX_CELLS)
        return -1;
    int32_t slot = 0;
    // The lowest free slot is reused, so an index kept after MPGrid_Destroy may later name a
    // different grid.
    while (slot < s_grids.length && s_grids.grids[slot])
        slot++;
    if (slot == s_grids.length) {
        size_t bytes = sizeof(CGrid*) * size_t(s_grids.length + 1);
        s_grids.grids = static_cast<CGrid**>(s_grids.grids ? MemoryManager::ReAlloc(s_grids.grids, bytes, __FILE__, __LINE__)
                                                           : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        s_grids.length++;
    }
    s_grids.grids[slot] = new CGrid(left, top, h, v, cellWidth, cellHeight);
    return slot;
}

CGrid* MPGrid_Data(int32_t index)
{
    return index >= 0 && index < s_grids.length ? s_grids.grids[index] : nullptr;
}

void MPGrid_Destroy(int32_t index)
{
    if (CGrid* g = MPGrid_Data(index)) {
        delete g;
        // The cleared slot makes MPGrid_Data answer null for this index and lets MPGrid_Create
        // reuse it.
        s_grids.grids[index] = nullptr;
    }
}

void MPGrid_ClearAll(int32_t index)
{
    if (CGrid* g = MPGrid_Data(index))
        for (int32_t k = 0; k < g->m_cellCount; k++)
            g->m_cells[k] = 0;
}

static void MPGrid_SetCell(int32_t index, int32_t i, int32_t j, int32_t value)
{
    CGrid* g = MPGrid_Data(index);
    // Both bounds are needed: j equal to m_v would still address memory, but in the first row of
    // the next column.
    if (g && i >= 0 && i < g->m_h && j >= 0 && j < g->m_v)
        g->Cell(i, j) = value;
}

void MPGrid_ClearCell(int32_t index, int32_t i, int32_t j)
{
    MPGrid_SetCell(index, i, j, 0);
}

void MPGrid_AddCell(int32_t index, int32_t i, int32_t j)
{
    MPGrid_SetCell(index, i, j, -1);
}

int32_t MPGrid_GetCell(int32_t index, int32_t i, int32_t j)
{
    CGrid* g = MPGrid_Data(index);
    if (!g || i < 0 || i >= g->m_h || j < 0 || j >= g->m_v)
        return -1;
    return g->Cell(i, j);
}

void MPGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Grid_SetRectangle(index, x1, y1, x2, y2, 0);
}

void MPGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Grid_SetRectangle(index, x1, y1, x2, y2, -1);
}

void MPGrid_AddInstance(int32_t index, CInstance* instance, bool precise)
{
    if (CGrid* g = MPGrid_Data(index); g && instance)
        g->AddInstance(instance, precise);
}

bool MPGrid_Path(int32_t index, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool allowDiagonals)
{
    CGrid* g = MPGrid_Data(index);
    return g && g->FindPath(path, xs, ys, xg, yg, allowDiagonals);
}

void MPGrid_ToDsGrid(int32_t index, int32_t dsGrid)
{
    CGrid* g = MPGrid_Data(index);
    int32_t count = 0;
    CDS_Container** table = DsGrid_GetTable(&count);
    if (!g || dsGrid < 0 || dsGrid >= count || !table[dsGrid]) {
        RaiseErrorText("Invalid source or destination grid");
        return;
    }
    auto* target = static_cast<CDS_Grid*>(table[dsGrid]);
    // Columns match the width and rows the height: a grid of 20 by 15 cells needs a ds_grid 20
    // wide and 15 high.
    if (target->m_width != g->m_h || target->m_height != g->m_v) {
        RaiseErrorText("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int32_t j = 0; j < g->m_v; j++) {
        for (int32_t i = 0; i < g->m_h; i++) {
            RValue value;
            // Cells arrive in the ds_grid with the grid's own numbers, 0 for free and -1 for
            // blocked.
            value.real = g->Cell(i, j);
            value.flags = 0;
            value.kind = VALUE_REAL;
            target->SetCell(i, j, &value);
        }
    }
}

void MPGrid_FreeAll()
{
    // Slots of destroyed grids are null, and deleting null does nothing.
    for (int32_t k = 0; k < s_grids.length; k++)
        delete s_grids.grids[k];
    MemoryManager::Free(s_grids.grids);
    // With both records back to zero, the next MPGrid_Create hands out index 0 again and the next
    // search allocates a new queue.
    s_grids = GridTable{};
    MemoryManager::Free(s_queue.cells);
    s_queue = SearchQueue{};
}

int32_t MPGrid_Count()
{
    // Counts slots, including those of destroyed grids, so it is the upper bound for indices
    // rather than the number of live grids.
    return s_grids.length;
}
