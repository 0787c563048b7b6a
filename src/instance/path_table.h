// Paths: the path table, its "PATH" chunk reader and CPath, a list of control points with the
// straight polyline through them.
#pragma once
#include <cstddef>
#include <cstdint>

struct PathPoint {
    float x, y, speed;
};

struct PathComputedPoint {
    float x, y, speed, l;  // l: length along the path from the first point
};

class CPath {
public:
    CPath() = default;
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    int32_t AddPoint(float x, float y, float speed);
    void SetClosed(bool closed);
    void Clear();
    // x, y and speed (percent) at pos in 0..1 of the length.
    PathPoint GetPosition(float pos) const;
    float GetX(float pos) const { return GetPosition(pos).x; }
    float GetY(float pos) const { return GetPosition(pos).y; }
    float GetSpeed(float pos) const { return GetPosition(pos).speed; }
    float GetLength() const { return m_length; }
    int32_t GetNumber() const { return m_controlCount; }

    int32_t m_controlCapacity = 0;
    PathPoint* m_control = nullptr;
    int32_t m_computedCapacity = 0;
    PathComputedPoint* m_computed = nullptr;
    int32_t m_controlCount = 0;
    int32_t m_kind = 0;
    bool m_closed = true;
    int32_t m_precision = 4;
    int32_t m_computedCount = 0;
    float m_length = 0;

private:
    void Recompute();
};

// A new straight, closed path named "__newpath<index>"; returns its index.
int32_t Path_Add();
bool Path_Exists(int32_t index);
// The path, or null for an invalid or empty index.
CPath* Path_Data(int32_t index);
// Frees every path and name and empties the table.
void Path_Free();
struct GameReader;
bool Path_LoadChunk(GameReader* reader);
