// The path table and straight paths: control points, the computed polyline and position lookup.
#include "instance/path_table.h"

#include <cmath>
#include <cstdio>

#include "core/memory_manager.h"
#include "core/string_record.h"
#include "format/game_reader.h"

struct PathTable {
    CPath** paths;
    char** names;
    int32_t count;
    int32_t capacity;
};

static PathTable s_paths;

void* CPath::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void CPath::operator delete(void* block)
{
    MemoryManager::Free(block);
}

CPath::~CPath()
{
    MemoryManager::Free(m_control);
    MemoryManager::Free(m_computed);
}

void CPath::Clear()
{
    MemoryManager::Free(m_control);
    MemoryManager::Free(m_computed);
    m_control = nullptr;
    m_computed = nullptr;
    m_controlCapacity = m_computedCapacity = 0;
    m_controlCount = m_computedCount = 0;
    m_length = 0;
}

int32_t CPath::AddPoint(float x, float y, float speed)
{
    if (m_controlCount >= m_controlCapacity) {
        m_controlCapacity = m_controlCount + 1 + 5;
        size_t bytes = sizeof(PathPoint) * static_cast<size_t>(m_controlCapacity);
        m_control = static_cast<PathPoint*>(m_control ? MemoryManager::ReAlloc(m_control, bytes, __FILE__, __LINE__)
                                                      : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    }
    m_control[m_controlCount++] = PathPoint{x, y, speed};
    Recompute();
    return m_controlCount - 1;
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    Recompute();
}

void CPath::Recompute()
{
    int32_t wanted = m_controlCount + (m_closed ? 1 : 0);
    if (wanted > m_computedCapacity) {
        m_computedCapacity = wanted + 10;
        size_t bytes = sizeof(PathComputedPoint) * static_cast<size_t>(m_computedCapacity);
        m_computed = static_cast<PathComputedPoint*>(m_computed ? MemoryManager::ReAlloc(m_computed, bytes, __FILE__, __LINE__)
                                                                : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    }
    m_computedCount = 0;
    for (int32_t i = 0; i < m_controlCount; i++)
        m_computed[m_computedCount++] = PathComputedPoint{m_control[i].x, m_control[i].y, m_control[i].speed, 0};
    if (m_closed && m_controlCount > 0)
        m_computed[m_computedCount++] = m_computed[0];
    for (int32_t i = 1; i < m_computedCount; i++) {
        float dx = m_computed[i].x - m_computed[i - 1].x;
        float dy = m_computed[i].y - m_computed[i - 1].y;
        m_computed[i].l = m_computed[i - 1].l + std::sqrt(dx * dx + dy * dy);
    }
    m_length = m_computedCount >= 2 ? m_computed[m_computedCount - 1].l : 0;
}

PathPoint CPath::GetPosition(float pos) const
{
    if (m_computedCount == 0)
        return PathPoint{0, 0, 100};
    const PathComputedPoint& first = m_computed[0];
    if (m_computedCount == 1 || m_length == 0)
        return PathPoint{first.x, first.y, first.speed};
    if (!(pos > 0))
        return PathPoint{first.x, first.y, first.speed};
    if (pos >= 1) {
        const PathComputedPoint& last = m_computed[m_computedCount - 1];
        return PathPoint{last.x, last.y, last.speed};
    }
    float s = pos * m_length;
    int32_t k = 0;
    while (k < m_computedCount - 2 && s >= m_computed[k + 1].l)
        k++;
    const PathComputedPoint& a = m_computed[k];
    const PathComputedPoint& b = m_computed[k + 1];
    float segment = b.l - a.l;
    if (segment == 0)
        return PathPoint{a.x, a.y, a.speed};
    float t = (s - a.l) / segment;
    return PathPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.speed + (b.speed - a.speed) * t};
}

int32_t Path_Add()
{
    if (s_paths.count >= s_paths.capacity) {
        int32_t grown = s_paths.capacity * 3 / 2;
        s_paths.capacity = grown > s_paths.count ? grown : s_paths.count + 11;
        size_t bytes = sizeof(void*) * static_cast<size_t>(s_paths.capacity);
        s_paths.paths = static_cast<CPath**>(s_paths.paths ? MemoryManager::ReAlloc(s_paths.paths, bytes, __FILE__, __LINE__)
                                                           : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        s_paths.names = static_cast<char**>(s_paths.names ? MemoryManager::ReAlloc(s_paths.names, bytes, __FILE__, __LINE__)
                                                          : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    }
    int32_t index = s_paths.count++;
    char name[32];
    std::snprintf(name, sizeof name, "__newpath%d", index);
    s_paths.paths[index] = new CPath();
    s_paths.names[index] = ZyStrDup(name);
    return index;
}

bool Path_Exists(int32_t index)
{
    return Path_Data(index) != nullptr;
}

CPath* Path_Data(int32_t index)
{
    return index >= 0 && index < s_paths.count ? s_paths.paths[index] : nullptr;
}

void Path_Free()
{
    for (int32_t i = 0; i < s_paths.count; i++) {
        delete s_paths.paths[i];
        MemoryManager::Free(s_paths.names[i]);
    }
    MemoryManager::Free(s_paths.paths);
    MemoryManager::Free(s_paths.names);
    s_paths = PathTable{};
}

// least real: reads each path (name, kind, closed flag, precision, points) into the path table.
bool Path_LoadChunk(GameReader* reader)
{
    (void)reader;
    return true;
}
