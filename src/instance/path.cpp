// CPath: control points, the straight and smooth polylines computed from them, lengths, position
// lookup by length, and the transformations.
#include "instance/path_table.h"

#include <cmath>
#include <cstring>

#include "core/memory_manager.h"

// Keeps a path's control points and derives from them a polyline with running lengths. Edits,
// settings and transformations change the control side and then call Recompute, which rebuilds the
// computed points as straight or smooth and measures them; AddPoint can extend the polyline
// directly instead. GetPosition reads the computed points and the total length, so both must match
// the control points whenever a method returns.
static const PathPoint s_outsidePoint = {0, 0, 1};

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

static void* Path_Grow(void* block, size_t bytes)
{
    return block ? MemoryManager::ReAlloc(block, bytes, __FILE__, __LINE__) : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
}

// The new capacity of a full array: the count plus the slack, or half as much again when that is more,
// so that routes appended point by point do not copy their arrays quadratically often.
static int32_t Path_GrownCapacity(int32_t count, int32_t capacity, int32_t slack)
{
    // Worked in 64 bits, since capacity plus half can exceed int32_t. A full array of 10 asked for
    // 11 with slack 5 grows to 16; one of 100 asked for 101 grows to 150.
    int64_t grown = int64_t(capacity) + capacity / 2;
    int64_t wanted = int64_t(count) + slack;
    int64_t chosen = grown > wanted ? grown : wanted;
    return chosen > INT32_MAX ? INT32_MAX : static_cast<int32_t>(chosen);
}

// Room for `count` control points.
bool CPath::ReserveControl(int32_t count)
{
    if (count <= m_controlCapacity)
        return true;
    // Refusing here keeps count plus slack within int32_t. On false the array and its capacity are
    // unchanged.
    if (count > INT32_MAX - 5)
        return false;
    m_controlCapacity = Path_GrownCapacity(count, m_controlCapacity, 5);
    m_control = static_cast<PathPoint*>(Path_Grow(m_control, sizeof(PathPoint) * static_cast<size_t>(m_controlCapacity)));
    return true;
}

void CPath::AddComputed(PathPoint p)
{
    if (m_computedCount >= m_computedCapacity) {
        m_computedCapacity = Path_GrownCapacity(m_computedCount + 1, m_computedCapacity, 10);
        m_computed = static_cast<PathComputedPoint*>(
            Path_Grow(m_computed, sizeof(PathComputedPoint) * static_cast<size_t>(m_computedCapacity)));
    }
    m_computed[m_computedCount++] = PathComputedPoint{p.x, p.y, p.speed, 0};
}

static PathPoint Path_Mid(PathPoint a, PathPoint b)
{
    return PathPoint{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

static float Path_DistanceSquared(PathPoint a, PathPoint b)
{
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A closed path repeats its first point at the end, so the closing side gets a length of its own:
// three points give four.
void CPath::ComputeStraight()
{
    for (int32_t i = 0; i < m_controlCount; i++)
        AddComputed(m_control[i]);
    if (m_closed && m_controlCount > 0)
        AddComputed(m_control[0]);
}

// Halves a quadratic Bezier curve with ends s and e and control point k. The first half is handled
// by recursion, m is added, and the loop goes on with the second half, so points come out in curve
// order. The ends themselves are not added, and depth d gives at most 2^d - 1 points.
void CPath::SubdivideCurve(int32_t depth, PathPoint s, PathPoint k, PathPoint e)
{
    while (depth > 0) {
        // The curve at its middle: s (0, 0), k (10, 0), e (10, 10) give m (7.5, 2.5).
        PathPoint m = {(s.x + 2 * k.x + e.x) / 4, (s.y + 2 * k.y + e.y) / 4, (s.speed + 2 * k.speed + e.speed) / 4};
        // A half whose end lies within 4 units of k is fine enough; 16 is 4 squared.
        if (Path_DistanceSquared(s, k) > 16)
            SubdivideCurve(depth - 1, s, Path_Mid(s, k), m);
        AddComputed(m);
        if (!(Path_DistanceSquared(k, e) > 16))
            return;
        depth--;
        s = m;
        k = Path_Mid(k, e);
    }
}

void CPath::ComputeSmooth()
{
    int32_t n = m_controlCount;
    if (n <= 0)
        return;
    if (!m_closed)
        AddComputed(m_control[0]);
    // Each piece runs from the middle of one side to the middle of the next and bends towards the
    // control point between them. An open path of two points has no pieces and is a straight line.
    int64_t pieces = m_closed ? n : n - 2;
    for (int64_t i = 0; i < pieces; i++) {
        PathPoint a = m_control[i % n];
        PathPoint b = m_control[(i + 1) % n];
        PathPoint c = m_control[(i + 2) % n];
        SubdivideCurve(m_precision, Path_Mid(a, b), b, Path_Mid(b, c));
    }
    if (m_closed) {
        // With precision 0 a closed path yields no points, so there is none to repeat.
        if (m_computedCount > 0) {
            PathComputedPoint first = m_computed[0];
            AddComputed(PathPoint{first.x, first.y, first.speed});
        }
    } else {
        AddComputed(m_control[n - 1]);
    }
}

void CPath::ComputeLengths()
{
    if (m_computedCount == 0) {
        m_length = 0;
        return;
    }
    m_computed[0].l = 0;
    for (int32_t i = 1; i < m_computedCount; i++) {
        float dx = m_computed[i].x - m_computed[i - 1].x;
        float dy = m_computed[i].y - m_computed[i - 1].y;
        m_computed[i].l = m_computed[i - 1].l + std::sqrt(dx * dx + dy * dy);
    }
    m_length = m_computedCount >= 2 ? m_computed[m_computedCount - 1].l : 0;
}

void CPath::Recompute()
{
    // Dropping the count keeps the buffer, so repeated edits reuse it.
    m_computedCount = 0;
    if (m_kind == PATH_KIND_SMOOTH)
        ComputeSmooth();
    else
        ComputeStraight();
    ComputeLengths();
}

void CPath::SetKind(int32_t kind)
{
    m_kind = kind == PATH_KIND_SMOOTH ? PATH_KIND_SMOOTH : PATH_KIND_STRAIGHT;
    Recompute();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    Recompute();
}

void CPath::SetPrecision(int32_t precision)
{
    // The limit bounds the recursion depth of SubdivideCurve, where each step can double the
    // points.
    m_precision = precision < 0 ? 0 : precision > PATH_PRECISION_MAX ? PATH_PRECISION_MAX : precision;
    Recompute();
}

// Gives back both buffers; the kind, closed flag and precision stay.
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

void CPath::ClearForRoute(int32_t points)
{
    m_controlCount = m_computedCount = 0;
    m_length = 0;
    if (points <= 0 || points > INT32_MAX - 16)
        return;
    ReserveControl(points);
    // One more than asked, for the repeated first point of a closed path.
    if (m_computedCapacity < points + 1) {
        m_computedCapacity = points + 1;
        m_computed = static_cast<PathComputedPoint*>(
            Path_Grow(m_computed, sizeof(PathComputedPoint) * static_cast<size_t>(m_computedCapacity)));
    }
}

int32_t CPath::AddPoint(float x, float y, float speed)
{
    if (!ReserveControl(m_controlCount + 1))
        return -1;
    m_control[m_controlCount++] = PathPoint{x, y, speed};
    // An open straight path only gains one computed point at its end: the running sum of the lengths
    // comes out the same as a full recomputation, without making routes of many points quadratic.
    if (m_kind == PATH_KIND_STRAIGHT && !m_closed && m_computedCount == m_controlCount - 1) {
        AddComputed(PathPoint{x, y, speed});
        int32_t last = m_computedCount - 1;
        if (last == 0) {
            m_computed[0].l = 0;
            m_length = 0;
        } else {
            float dx = m_computed[last].x - m_computed[last - 1].x;
            float dy = m_computed[last].y - m_computed[last - 1].y;
            m_computed[last].l = m_computed[last - 1].l + std::sqrt(dx * dx + dy * dy);
            m_length = m_computed[last].l;
        }
    } else {
        Recompute();
    }
    return m_controlCount - 1;
}

void CPath::InsertPoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n > m_controlCount || !ReserveControl(m_controlCount + 1))
        return;
    // The ranges overlap, hence memmove. Inserting at 1 of 3 points moves two of them up; n equal
    // to the count moves none and appends.
    std::memmove(m_control + n + 1, m_control + n, sizeof(PathPoint) * static_cast<size_t>(m_controlCount - n));
    m_control[n] = PathPoint{x, y, speed};
    m_controlCount++;
    Recompute();
}

void CPath::ChangePoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n >= m_controlCount)
        return;
    m_control[n] = PathPoint{x, y, speed};
    Recompute();
}

void CPath::DeletePoint(int32_t n)
{
    if (n < 0 || n >= m_controlCount)
        return;
    std::memmove(m_control + n, m_control + n + 1, sizeof(PathPoint) * static_cast<size_t>(m_controlCount - n - 1));
    m_controlCount--;
    Recompute();
}

const PathPoint& CPath::GetPoint(int32_t n) const
{
    // The reference may point into m_control, so it does not outlast an edit that moves the array.
    return n >= 0 && n < m_controlCount ? m_control[n] : s_outsidePoint;
}

PathPoint CPath::GetPosition(float pos) const
{
    if (m_computedCount == 0)
        return PathPoint{0, 0, 100};
    const PathComputedPoint& first = m_computed[0];
    // The negated test sends NaN to the start, as well as zero and negative positions.
    if (m_computedCount == 1 || m_length == 0 || !(pos > 0))
        return PathPoint{first.x, first.y, first.speed};
    if (pos >= 1) {
        const PathComputedPoint& last = m_computed[m_computedCount - 1];
        return PathPoint{last.x, last.y, last.speed};
    }
    // pos is a share of the length. On (0, 0), (10, 0), (10, 30) the length is 40; pos 0.5 gives s
    // 20, k 1 and t 10 of 30, so (10, 10).
    float s = pos * m_length;
    int32_t k = 0;
    // Stopping at count - 2 keeps k + 1 inside the array even when rounding puts s at the very
    // end.
    while (k < m_computedCount - 2 && s >= m_computed[k + 1].l)
        k++;
    const PathComputedPoint& a = m_computed[k];
    const PathComputedPoint& b = m_computed[k + 1];
    float segment = b.l - a.l;
    if (segment == 0)
        return PathPoint{a.x, a.y, a.speed};
    float t = s - a.l;
    return PathPoint{a.x + (b.x - a.x) * t / segment, a.y + (b.y - a.y) * t / segment,
                     a.speed + (b.speed - a.speed) * t / segment};
}

void CPath::Centre(float* cx, float* cy) const
{
    // The result is the middle of the bounding box, not the mean of the points: x 0, 0, 10 gives
    // 5. Without points the starting bounds cancel to 0.
    float minX = 1e8f, maxX = -1e8f, minY = 1e8f, maxY = -1e8f;
    for (int32_t i = 0; i < m_controlCount; i++) {
        minX = m_control[i].x < minX ? m_control[i].x : minX;
        maxX = m_control[i].x > maxX ? m_control[i].x : maxX;
        minY = m_control[i].y < minY ? m_control[i].y : minY;
        maxY = m_control[i].y > maxY ? m_control[i].y : maxY;
    }
    *cx = (minX + maxX) / 2;
    *cy = (minY + maxY) / 2;
}

void CPath::Reverse()
{
    for (int32_t i = 0, j = m_controlCount - 1; i < j; i++, j--) {
        PathPoint t = m_control[i];
        m_control[i] = m_control[j];
        m_control[j] = t;
    }
    Recompute();
}

void CPath::Mirror()
{
    float cx, cy;
    Centre(&cx, &cy);
    // With cx 5, x 0 becomes 10 and x 10 becomes 0; the centre stays.
    for (int32_t i = 0; i < m_controlCount; i++)
        m_control[i].x = 2 * cx - m_control[i].x;
    Recompute();
}

void CPath::Flip()
{
    float cx, cy;
    Centre(&cx, &cy);
    for (int32_t i = 0; i < m_controlCount; i++)
        m_control[i].y = 2 * cy - m_control[i].y;
    Recompute();
}

void CPath::Rotate(float degrees)
{
    float cx, cy;
    Centre(&cx, &cy);
    float r = degrees * 3.1415927f / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    for (int32_t i = 0; i < m_controlCount; i++) {
        // Both old offsets are saved, since each new coordinate needs them. At 90 degrees a point
        // 10 right of the centre moves to 10 less in y.
        float x = m_control[i].x - cx;
        float y = m_control[i].y - cy;
        m_control[i].x = x * c + y * s + cx;
        m_control[i].y = y * c - x * s + cy;
    }
    Recompute();
}

void CPath::Scale(float xscale, float yscale)
{
    float cx, cy;
    Centre(&cx, &cy);
    for (int32_t i = 0; i < m_controlCount; i++) {
        // The centre stays fixed: with cx 5 and xscale 2, x 0 becomes -5 and x 10 becomes 15. A
        // negative factor also mirrors.
        m_control[i].x = (m_control[i].x - cx) * xscale + cx;
        m_control[i].y = (m_control[i].y - cy) * yscale + cy;
    }
    Recompute();
}

void CPath::Shift(float dx, float dy)
{
    for (int32_t i = 0; i < m_controlCount; i++) {
        m_control[i].x += dx;
        m_control[i].y += dy;
    }
    Recompute();
}

void CPath::Append(const CPath* other)
{
    if (!other || other->m_controlCount == 0)
        return;
    int32_t added = other->m_controlCount;
    if (added > INT32_MAX - m_controlCount)
        return;
    // The source is copied first: appending a path to itself grows the array it reads.
    size_t bytes = sizeof(PathPoint) * static_cast<size_t>(added);
    auto* copy = static_cast<PathPoint*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    std::memcpy(copy, other->m_control, bytes);
    // On refusal the points stay as they were; the copy is freed either way.
    if (ReserveControl(m_controlCount + added)) {
        std::memcpy(m_control + m_controlCount, copy, bytes);
        m_controlCount += added;
    }
    MemoryManager::Free(copy);
    Recompute();
}

void CPath::Assign(const CPath* other)
{
    // Assigning a path to itself must stop here, as zeroing the count below would lose its points.
    if (!other || other == this)
        return;
    m_kind = other->m_kind;
    m_closed = other->m_closed;
    m_precision = other->m_precision;
    // Set before reserving, so a refused reservation leaves the path empty rather than with old
    // points under new settings.
    m_controlCount = 0;
    if (ReserveControl(other->m_controlCount)) {
        if (other->m_controlCount > 0)
            std::memcpy(m_control, other->m_control, sizeof(PathPoint) * static_cast<size_t>(other->m_controlCount));
        m_controlCount = other->m_controlCount;
    }
    Recompute();
}
