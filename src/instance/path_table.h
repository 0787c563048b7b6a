// Paths: the path table, its "PATH" chunk reader and CPath, a list of control points with the
// polyline computed through them (straight, or smoothed by subdividing quadratic curves). With them, the
// motion grids, whose searches write their routes into paths.
#pragma once
#include <cstddef>
#include <cstdint>

#include "instance/motion_grid.h"

struct PathPoint {
    float x, y, speed;
};

struct PathComputedPoint {
    float x, y, speed, l;  // l: length along the path from the first point
};

struct GameReader;

constexpr int32_t PATH_KIND_STRAIGHT = 0;
constexpr int32_t PATH_KIND_SMOOTH = 1;
constexpr int32_t PATH_PRECISION_MAX = 8;

class CPath {
public:
    CPath() = default;
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Every setter and edit recomputes the path at once.
    void SetKind(int32_t kind);         // anything but 0 or 1 stores 0
    void SetClosed(bool closed);
    void SetPrecision(int32_t precision);  // clamped to 0..8
    void Clear();
    // As Clear, but the arrays stay allocated with room for at least `points` points, for routes
    // that are rebuilt point by point again and again.
    void ClearForRoute(int32_t points);
    int32_t AddPoint(float x, float y, float speed);
    // 0 <= n <= count; otherwise nothing.
    void InsertPoint(int32_t n, float x, float y, float speed);
    // 0 <= n < count; otherwise nothing.
    void ChangePoint(int32_t n, float x, float y, float speed);
    void DeletePoint(int32_t n);

    // x, y and speed (percent) at pos in 0..1 of the length; (0, 0, 100) without points.
    PathPoint GetPosition(float pos) const;
    float GetX(float pos) const { return GetPosition(pos).x; }
    float GetY(float pos) const { return GetPosition(pos).y; }
    float GetSpeed(float pos) const { return GetPosition(pos).speed; }

    // Transformations of the control points; the centre is the middle of their box. Speeds never change.
    void Reverse();
    void Mirror();
    void Flip();
    void Rotate(float degrees);
    void Scale(float xscale, float yscale);
    void Shift(float dx, float dy);
    // The line strip of draw_path in the draw colour and alpha at the drawing depth: offset by (x, y)
    // when absolute, else moved so that its start lies at (x, y). Defined with the drawing
    // (draw/path_draw.cpp), which batches it.
    void BuildDrawVertices(bool absolute, float x, float y) const;
    // Appends the other path's control points (a path appended to itself doubles).
    void Append(const CPath* other);
    // Takes kind, closed flag, precision and a copy of the control points.
    void Assign(const CPath* other);

    float GetLength() const { return m_length; }
    int32_t GetNumber() const { return m_controlCount; }
    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int32_t GetPrecision() const { return m_precision; }
    // Control point n, or a shared {0, 0, 1} outside 0..count-1.
    const PathPoint& GetPoint(int32_t n) const;

    // The record at file offset `at`: false (the reader failed) when it does not fit the file.
    bool LoadFromChunk(GameReader* reader, int64_t at);

    int32_t m_controlCapacity = 0;
    PathPoint* m_control = nullptr;
    int32_t m_computedCapacity = 0;
    PathComputedPoint* m_computed = nullptr;
    int32_t m_controlCount = 0;
    int32_t m_kind = PATH_KIND_STRAIGHT;
    bool m_closed = true;
    int32_t m_precision = 4;
    int32_t m_computedCount = 0;
    float m_length = 0;

private:
    void Recompute();
    void ComputeStraight();
    void ComputeSmooth();
    void SubdivideCurve(int32_t depth, PathPoint s, PathPoint k, PathPoint e);
    void AddComputed(PathPoint point);
    void ComputeLengths();
    bool ReserveControl(int32_t count);
    void Centre(float* cx, float* cy) const;
};

// A new straight, closed path named "__newpath<index>"; returns its index. Slots of deleted paths are
// not reused.
int32_t Path_Add();
// A copy of the path in a new slot at the end (the table grows by exactly one); -1 for a missing path.
int32_t Path_Duplicate(int32_t index);
// Copies source into target; an empty target slot gets a new path. Self-assignment raises an error.
bool Path_Assign(int32_t target, int32_t source);
bool Path_Delete(int32_t index);
bool Path_Exists(int32_t index);
// The path, or null for an invalid or empty index.
CPath* Path_Data(int32_t index);
// The name, or "<undefined>" for an invalid or empty index.
const char* Path_GetName(int32_t index);
// The first filled slot with exactly that name, else -1.
int32_t Path_Find(const char* name);
int32_t Path_Count();      // slots, empty ones included
int32_t Path_CountLive();  // filled slots
// Frees every path and name and empties the table.
void Path_FreeAll();
// Forgets the table's arrays without freeing them: the table is empty from here on.
void Path_ResetTable();
// Fills the table from the "PATH" chunk; false (the reader failed) for a record outside the file.
bool Path_LoadChunk(GameReader* reader);
