// Clipping skeleton triangles: ear-clipping of the clip polygon into triangles, then each drawn triangle
// clipped against each of them (Sutherland–Hodgman), the pieces fanned back into triangles.
#include "skeleton/skeleton_clipping.h"

#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton/skeleton_text.h"

namespace {

// Cuts drawn triangles down to the area of a clip polygon. SkeletonClipper_Begin splits the
// polygon into counter-clockwise triangles and sets endSlot, which marks clipping as active;
// SkeletonClipper_ClipTriangles then cuts each drawn triangle against each of those and replaces
// the previous output. Clipping stops when the end slot is reached or SkeletonClipper_End is
// called. The buffers belong to the clipper and only grow until it is freed.
template <typename T>
void Clip_Grow(T*& array, int32_t* capacity, int32_t needed)
{
    if (needed <= *capacity)
        return;
    // Capacities count elements and double from 64: a need of 150 gives 256.
    int32_t grown = *capacity ? *capacity : 64;
    while (grown < needed)
        grown *= 2;
    T* fresh = SkeletonText_Array<T>(size_t(grown));
    if (*capacity)
        std::memcpy(fresh, array, sizeof(T) * size_t(*capacity));
    MemoryManager::Free(array);
    array = fresh;
    *capacity = grown;
}

// Twice the signed area of a, b, p, positive when p lies left of the line from a to b. For a 0, 0,
// b 1, 0 and p 0, 1 it is 1.
float Cross(const float* a, const float* b, const float* p)
{
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

// Ear clipping of a simple polygon (counter-clockwise) into triangles.
void Clip_Triangulate(SkeletonClipper* c, std::vector<float>& points)
{
    // Holds the indices of the vertices still left; ears are cut from this list while the points
    // stay in place.
    std::vector<int32_t> ring;
    for (int32_t i = 0; i < int32_t(points.size() / 2); i++)
        ring.push_back(i);
    c->triangleCount = 0;
    auto at = [&](int32_t k) { return &points[size_t(2 * ring[size_t(k)])]; };
    int32_t guard = 0;
    // Each round removes one vertex, by an ear or by the fallback below, so the loop ends. A
    // square gives two triangles in two rounds.
    while (ring.size() >= 3 && guard++ < 100000) {
        int32_t n = int32_t(ring.size());
        bool clipped = false;
        for (int32_t i = 0; i < n && !clipped; i++) {
            const float *a = at((i + n - 1) % n), *b = at(i), *d = at((i + 1) % n);
            if (Cross(a, b, d) <= 0)
                continue;  // reflex or flat: no ear
            bool empty = true;
            for (int32_t k = 0; k < n && empty; k++) {
                if (k == i || k == (i + n - 1) % n || k == (i + 1) % n)
                    continue;
                const float* p = at(k);
                // A vertex on an edge of the candidate counts as inside and blocks the ear.
                empty = !(Cross(a, b, p) >= 0 && Cross(b, d, p) >= 0 && Cross(d, a, p) >= 0);
            }
            if (!empty)
                continue;
            // triangleCapacity counts floats, six to a triangle, not triangles.
            Clip_Grow(c->polygon, &c->triangleCapacity, 6 * (c->triangleCount + 1));
            float* t = &c->polygon[6 * c->triangleCount++];
            t[0] = a[0], t[1] = a[1], t[2] = b[0], t[3] = b[1], t[4] = d[0], t[5] = d[1];
            ring.erase(ring.begin() + i);
            clipped = true;
        }
        if (!clipped)
            ring.erase(ring.begin());  // a degenerate polygon: drop a vertex and go on
    }
}

struct ClipPoint {
    float x, y, u, v;
};

// Appends one convex polygon to the output as a triangle fan; fewer than three points leave
// nothing to draw.
void Clip_Emit(SkeletonClipper* c, const std::vector<ClipPoint>& polygon)
{
    if (polygon.size() < 3)
        return;
    int32_t first = c->vertexCount;
    // Indices are 16 bits wide, so a piece that would pass the limit is dropped whole.
    if (first + int32_t(polygon.size()) > 65535)
        return;
    // Copied before the vertices grow, because that call raises vertexCapacity. Passing the raised
    // value for the UVs would skip their growth and leave them too short.
    int32_t uvCapacity = c->vertexCapacity;  // the UVs grow alongside the vertices
    Clip_Grow(c->vertices, &c->vertexCapacity, 2 * (first + int32_t(polygon.size())));
    Clip_Grow(c->uvs, &uvCapacity, 2 * (first + int32_t(polygon.size())));
    for (const ClipPoint& p : polygon) {
        c->vertices[2 * c->vertexCount] = p.x;
        c->vertices[2 * c->vertexCount + 1] = p.y;
        c->uvs[2 * c->vertexCount] = p.u;
        c->uvs[2 * c->vertexCount + 1] = p.v;
        c->vertexCount++;
    }
    int32_t triangles = int32_t(polygon.size()) - 2;
    Clip_Grow(c->indices, &c->indexCapacity, c->indexCount + 3 * triangles);
    // Five points starting at vertex 10 give 10 11 12, 10 12 13 and 10 13 14.
    for (int32_t i = 0; i < triangles; i++) {
        c->indices[c->indexCount++] = uint16_t(first);
        c->indices[c->indexCount++] = uint16_t(first + i + 1);
        c->indices[c->indexCount++] = uint16_t(first + i + 2);
    }
}

} // namespace

SkeletonClipper* SkeletonClipper_Create()
{
    auto* c = SkeletonText_Array<SkeletonClipper>(1);
    // Slot 0 is a real slot, so −1 has to mark the idle state.
    c->endSlot = -1;
    c->clipSlot = -1;
    return c;
}

void SkeletonClipper_Free(SkeletonClipper* c)
{
    if (!c)
        return;
    MemoryManager::Free(c->polygon);
    MemoryManager::Free(c->vertices);
    MemoryManager::Free(c->uvs);
    MemoryManager::Free(c->indices);
    MemoryManager::Free(c);
}

void SkeletonClipper_Begin(SkeletonClipper* c, const SkeletonPose* pose, int32_t slot, const SkeletonAttachment* clip)
{
    // While one clip is active another is ignored. Fewer than six floats cannot make a triangle.
    if (c->endSlot >= 0 || !clip || clip->worldVerticesLength < 6)
        return;
    std::vector<float> points(size_t(clip->worldVerticesLength));
    SkeletonPose_VertexWorldVertices(pose, slot, clip, points.data());
    double area = 0;
    size_t n = points.size() / 2;
    for (size_t i = 0; i < n; i++) {
        size_t j = (i + 1) % n;
        // Shoelace sum, twice the signed area; only its sign is used.
        area += double(points[2 * i]) * points[2 * j + 1] - double(points[2 * j]) * points[2 * i + 1];
    }
    if (area < 0)  // counter-clockwise for the ear test
        for (size_t i = 0; i < n / 2; i++) {
            std::swap(points[2 * i], points[2 * (n - 1 - i)]);
            std::swap(points[2 * i + 1], points[2 * (n - 1 - i) + 1]);
        }
    Clip_Triangulate(c, points);
    // Without an end slot of its own the clip ends at the slot it started on.
    c->endSlot = clip->endSlot >= 0 ? clip->endSlot : slot;
    c->clipSlot = slot;
}

bool SkeletonClipper_IsClipping(const SkeletonClipper* c)
{
    return c && c->endSlot >= 0;
}

// Needs an active clip: with no clip triangles the output comes out empty, not unclipped. Results
// stay in the clipper until the next call.
void SkeletonClipper_ClipTriangles(SkeletonClipper* c, const float* vertices, const uint16_t* indices,
    int32_t indexCount, const float* uvs)
{
    c->vertexCount = 0;
    c->indexCount = 0;
    std::vector<ClipPoint> polygon, next;
    for (int32_t t = 0; t + 2 < indexCount; t += 3) {
        ClipPoint corners[3];
        for (int k = 0; k < 3; k++) {
            int32_t i = indices[t + k];
            corners[k] = ClipPoint{vertices[2 * i], vertices[2 * i + 1], uvs[2 * i], uvs[2 * i + 1]};
        }
        for (int32_t k = 0; k < c->triangleCount; k++) {
            const float* clip = &c->polygon[6 * k];
            // Each clip triangle starts from the whole drawn triangle, and the pieces together
            // make up the visible part.
            polygon.assign(corners, corners + 3);
            for (int e = 0; e < 3 && !polygon.empty(); e++) {
                const float* a = &clip[2 * e];
                const float* b = &clip[2 * ((e + 1) % 3)];
                next.clear();
                for (size_t p = 0; p < polygon.size(); p++) {
                    const ClipPoint& s = polygon[p];
                    const ClipPoint& f = polygon[(p + 1) % polygon.size()];
                    float sp[2] = {s.x, s.y}, fp[2] = {f.x, f.y};
                    float ds = Cross(a, b, sp), df = Cross(a, b, fp);
                    // A point on the edge counts as inside and is kept.
                    if (ds >= 0)
                        next.push_back(s);
                    if ((ds >= 0) != (df >= 0)) {
                        // The fraction of the way from s to f where the edge is crossed: ds 3 and
                        // df −1 give 0.75. One distance is negative and the other is not, so the
                        // divisor is not zero. Position and UV use the same fraction, which keeps
                        // the texture in place.
                        float r = ds / (ds - df);
                        next.push_back(ClipPoint{s.x + (f.x - s.x) * r, s.y + (f.y - s.y) * r, s.u + (f.u - s.u) * r,
                            s.v + (f.v - s.v) * r});
                    }
                }
                polygon.swap(next);
            }
            Clip_Emit(c, polygon);
        }
    }
}

void SkeletonClipper_EndSlot(SkeletonClipper* c, int32_t slot)
{
    if (c && c->endSlot >= 0 && slot == c->endSlot)
        SkeletonClipper_End(c);
}

void SkeletonClipper_End(SkeletonClipper* c)
{
    if (!c)
        return;
    c->endSlot = -1;
    c->clipSlot = -1;
    // The buffers stay allocated for the next clip; only the triangle count is dropped.
    c->triangleCount = 0;
}
