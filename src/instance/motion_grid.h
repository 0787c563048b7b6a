// Motion grids: a regular grid of free and blocked cells over part of a room, and a breadth-first
// search through the free cells that writes its route into a path.
#pragma once
#include <cstddef>
#include <cstdint>

class CInstance;
class CPath;

class CGrid {
public:
    CGrid(int32_t left, int32_t top, int32_t h, int32_t v, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Blocks the cells the instance's shape covers; not precise blocks its whole box unless its sprite
    // demands per-pixel tests.
    void AddInstance(CInstance* instance, bool precise);
    // Breadth-first search from start to goal; on success the path becomes start, cell centres, goal.
    bool FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool allowDiagonals);
    int32_t& Cell(int32_t i, int32_t j) { return m_cells[int64_t(i) * m_v + j]; }

    int32_t m_left;
    int32_t m_top;
    int32_t m_cellWidth;
    int32_t m_cellHeight;
    int32_t m_h;
    int32_t m_v;
    int32_t* m_cells;  // cell (i, j) at i × v + j: 0 free, -1 blocked, > 0 wave distance during a search
    int32_t m_cellCount;

private:
    void BuildPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, int32_t si, int32_t sj, int32_t gi,
        int32_t gj, bool allowDiagonals);
};

constexpr int64_t MPGRID_MAX_CELLS = int64_t(1) << 24;

// The first empty slot or a new one; -1 (no grid) for non-positive counts or sizes or more than 2^24 cells.
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t h, int32_t v, int32_t cellWidth, int32_t cellHeight);
void MPGrid_Destroy(int32_t index);
// The grid of a valid index, else null.
CGrid* MPGrid_Data(int32_t index);
void MPGrid_ClearAll(int32_t index);
void MPGrid_ClearCell(int32_t index, int32_t i, int32_t j);
void MPGrid_AddCell(int32_t index, int32_t i, int32_t j);
// The cell's value; -1 for an invalid grid or a cell outside.
int32_t MPGrid_GetCell(int32_t index, int32_t i, int32_t j);
void MPGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MPGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MPGrid_AddInstance(int32_t index, CInstance* instance, bool precise);
bool MPGrid_Path(int32_t index, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool allowDiagonals);
// Copies the cells into the ds_grid of the same size; raises an error otherwise.
void MPGrid_ToDsGrid(int32_t index, int32_t dsGrid);
// Deletes every grid, the table and the search queue.
void MPGrid_FreeAll();
int32_t MPGrid_Count();
