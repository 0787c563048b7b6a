// CDS_Grid: the ds_grid container, a fixed-size two-dimensional array of script values.
#pragma once
#include <cstdint>

#include "data/ds_container.h"

// Cell operation codes.
enum DsGridOp : int32_t {
    DS_GRID_SET = 1,
    DS_GRID_ADD = 2,
    DS_GRID_MULTIPLY = 3,
};

// More cells than this count as a failed allocation: the grid is left 0 x 0.
constexpr int64_t DS_GRID_MAX_CELLS = int64_t(1) << 27;

class CDS_Grid : public CDS_Container {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid() override;

    // Every old cell is released; a width or height below 1 leaves no cells.
    void Resize(int32_t width, int32_t height);
    // Keeps the overlapping top-left block.
    void ResizePreserve(int32_t width, int32_t height);
    void Copy(const CDS_Grid* source);

    // The ds text: a new memory-manager hex text for the caller; Read replaces the contents and is
    // false, leaving them, for a text it does not accept.
    void Write(char** out);
    bool Read(const char* text, bool legacy);
    void Clear(const RValue* value);
    // Proxy trigger, release, store; the caller checks the coordinates.
    void SetCell(int32_t x, int32_t y, const RValue* value);
    RValue* Cell(int32_t x, int32_t y) { return &m_cells[x + static_cast<int64_t>(y) * m_width]; }
    bool InBounds(int64_t x, int64_t y) const { return m_cells && x >= 0 && x < m_width && y >= 0 && y < m_height; }

    void CellOp(int32_t id, int32_t op, int32_t x, int32_t y, const RValue* value);
    void RegionOp(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void DiskOp(int32_t op, const RValue* value, double xm, double ym, double r);
    void GridRegionOp(int32_t op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t xpos, int32_t ypos);

    void GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetDiskSum(RValue* out, double xm, double ym, double r);
    void GetDiskMean(RValue* out, double xm, double ym, double r);
    void GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetDiskMax(RValue* out, double xm, double ym, double r);
    void GetDiskMin(RValue* out, double xm, double ym, double r);
    void ValueExists(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void ValueX(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void ValueY(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void ValueDiskExists(RValue* out, const RValue* value, double xm, double ym, double r);
    void ValueDiskX(RValue* out, const RValue* value, double xm, double ym, double r);
    void ValueDiskY(RValue* out, const RValue* value, double xm, double ym, double r);

    void Shuffle();
    // sign +1 ascending, -1 descending, by the cells of one column.
    void Sort(int32_t column, int32_t sign);

    void VisitHeld(DsValueVisitor visit, void* context) override;

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;

private:
    int64_t CellCount() const;
};

// ds_grid_set and the other single-cell writers: the store with the proxy trigger.
void DsGrid_SetCell(CDS_Grid* grid, int32_t x, int32_t y, const RValue* value);
