// Attachments: making and freeing them, and a region's local corners and UVs.
#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_text.h"

// Makes attachments with neutral defaults, works out the quad of a region attachment and frees
// attachments. The corners and UVs are derived from size, scale, rotation, position and region, so
// SkeletonAttachment_UpdateRegion has to run again after one of these changes. An attachment owns
// its strings and arrays but only borrows its region, which must outlive its use here.
SkeletonAttachment* SkeletonAttachment_New(int32_t kind, const char* name, const char* path)
{
    auto* at = SkeletonText_Array<SkeletonAttachment>(1);
    at->kind = kind;
    at->name = SkeletonText_Copy(name ? name : "");
    at->path = SkeletonText_Copy(path ? path : at->name);
    at->colour[0] = at->colour[1] = at->colour[2] = at->colour[3] = 1.0f;
    at->scaleX = at->scaleY = 1.0f;
    at->endSlot = -1;
    return at;
}

void SkeletonAttachment_UpdateRegion(SkeletonAttachment* at)
{
    const SkeletonAtlasRegion* g = at->region;
    // Without a region, or with an original size of 0, the attachment's own size stands in.
    float originalW = g && g->originalWidth > 0 ? float(g->originalWidth) : at->width;
    float originalH = g && g->originalHeight > 0 ? float(g->originalHeight) : at->height;
    float packedW = g ? float(g->width) : at->width, packedH = g ? float(g->height) : at->height;
    float offsetX = g ? float(g->offsetX) : 0.0f, offsetY = g ? float(g->offsetY) : 0.0f;
    // Attachment units per original pixel: width 50 over an original 100 at scale 2 gives 1. A
    // zero size skips the division.
    float regionScaleX = originalW != 0 ? at->width / originalW * at->scaleX : at->scaleX;
    float regionScaleY = originalH != 0 ? at->height / originalH * at->scaleY : at->scaleY;
    // Corners in the attachment's frame before its rotation and placement: the trimmed part of the
    // original picture, centred on the attachment.
    float left = -at->width / 2 * at->scaleX + offsetX * regionScaleX;
    float bottom = -at->height / 2 * at->scaleY + offsetY * regionScaleY;
    // Width and original 100, scale 1, offset 10 and packed width 60 give left −40 and right 20.
    float right = left + packedW * regionScaleX;
    float top = bottom + packedH * regionScaleY;
    double radians = double(at->rotation) * M_PI / 180.0;
    float c = float(std::cos(radians)), s = float(std::sin(radians));
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int i = 0; i < 8; i += 2) {
        at->offset[i] = corners[i] * c - corners[i + 1] * s + at->x;
        at->offset[i + 1] = corners[i] * s + corners[i + 1] * c + at->y;
    }
    // Corner order: bottom left, top left, top right, bottom right; v grows down the page.
    float u = g ? g->u : 0, v = g ? g->v : 0, u2 = g ? g->u2 : 1, v2 = g ? g->v2 : 1;
    // For a region turned on the page the same four UV corners are handed out one step on: bottom
    // left takes u, v where an upright region gives it u, v2.
    if (g && g->rotate) {
        const float uvs[8] = {u, v, u2, v, u2, v2, u, v2};
        std::memcpy(at->uvs, uvs, sizeof uvs);
    } else {
        const float uvs[8] = {u, v2, u, v, u2, v, u2, v2};
        std::memcpy(at->uvs, uvs, sizeof uvs);
    }
}

void SkeletonAttachment_Free(SkeletonAttachment* at)
{
    if (!at)
        return;
    MemoryManager::Free(at->name);
    MemoryManager::Free(at->path);
    MemoryManager::Free(at->bones);
    MemoryManager::Free(at->vertices);
    MemoryManager::Free(at->regionUVs);
    MemoryManager::Free(at->meshUVs);
    MemoryManager::Free(at->triangles);
    MemoryManager::Free(at->lengths);
    MemoryManager::Free(at);
}
