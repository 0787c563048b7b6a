// Skeleton bounds: the world polygons of the bounding-box attachments the pose shows, and their box.
#include <cstring>
#include <type_traits>

#include "core/memory_manager.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton/skeleton_text.h"

// Collects the world polygon of each slot that shows a bounding box, and the box around them all.
// Each update starts again from count 0 but keeps the arrays and polygon buffers, which grow when
// needed and are reused. The attachments listed are borrowed from the pose.
static void SkeletonBounds_Grow(SkeletonBounds* b, int32_t capacity)
{
    if (capacity <= b->capacity)
        return;
    // The five arrays share one capacity, so they must grow together, and that capacity may change
    // only after the last copy.
    auto grow = [&](auto*& array) {
        using T = std::remove_reference_t<decltype(*array)>;
        T* grown = SkeletonText_Array<T>(size_t(capacity));
        if (b->capacity)
            std::memcpy(grown, array, sizeof(T) * size_t(b->capacity));
        MemoryManager::Free(array);
        array = grown;
    };
    grow(b->boxes);
    grow(b->slots);
    grow(b->polygons);
    grow(b->polygonLengths);
    grow(b->polygonCapacities);
    b->capacity = capacity;
}

void SkeletonBounds_Update(SkeletonBounds* b, const SkeletonPose* pose)
{
    if (!b || !pose)
        return;
    const SkeletonData* d = pose->data;
    b->count = 0;
    // Inverted extremes, so the first vertex replaces all four.
    b->minX = b->minY = 3.4e38f;
    b->maxX = b->maxY = -3.4e38f;
    for (int32_t i = 0; i < d->slotCount; i++) {
        const SkeletonAttachment* at = pose->slots[i].attachment;
        if (!at || at->kind != SKELETON_ATTACHMENT_BOUNDINGBOX)
            continue;
        SkeletonBounds_Grow(b, b->count + 1);
        int32_t n = b->count++;
        int32_t length = at->worldVerticesLength;
        // Reads the capacity of a fresh entry before it is set, so new entries must start zeroed.
        // A buffer of 8 floats is kept for a later polygon of 6.
        if (b->polygonCapacities[n] < length) {
            MemoryManager::Free(b->polygons[n]);
            b->polygons[n] = SkeletonText_Array<float>(size_t(length));
            b->polygonCapacities[n] = length;
        }
        b->boxes[n] = at;
        b->slots[n] = i;
        b->polygonLengths[n] = length;
        SkeletonPose_VertexWorldVertices(pose, i, at, b->polygons[n]);
        for (int32_t k = 0; k + 1 < length; k += 2) {
            float x = b->polygons[n][k], y = b->polygons[n][k + 1];
            b->minX = x < b->minX ? x : b->minX;
            b->minY = y < b->minY ? y : b->minY;
            b->maxX = x > b->maxX ? x : b->maxX;
            b->maxY = y > b->maxY ? y : b->maxY;
        }
    }
    // With no polygon the inverted extremes would remain, so the box becomes zero.
    if (b->count == 0)
        b->minX = b->minY = b->maxX = b->maxY = 0;
}
