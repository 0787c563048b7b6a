// Collision masks of sprites made or changed at run time: from the frame bitmaps' alpha and from a shape
// over the bounding box.
#include <cstring>

#include "core/memory_manager.h"
#include "gpu/image.h"
#include "gpu/batch.h"
#include "draw/sprite_masks.h"
#include "sprite/sprite.h"

// The frame's bitmap when it matches the sprite's size; masks are indexed by the sprite's width.
static const uint32_t* SpriteDraw_FramePixels(const CSprite* s, int32_t frame)
{
    if (!s->m_bitmaps || frame >= s->m_bitmapCount)
        return nullptr;
    const CBitmap32* b = s->m_bitmaps[frame];
    // The exact size match is what lets callers index these pixels as y * m_width + x.
    if (!b || !b->m_valid || !b->m_pixels || b->m_width != s->m_width || b->m_height != s->m_height)
        return nullptr;
    return b->m_pixels;
}

void SpriteDraw_BuildMasks(CSprite* s)
{
    // The old masks go first, so a sprite that fails a test below ends without masks and not with
    // stale ones.
    s->FreeMasks();
    if (!s->m_precise || !s->m_transparent || s->m_kind != SPRITE_KIND_BITMAP || s->m_vector || s->m_frameCount < 1)
        return;
    // Entries that the sprite does not own lie in the game file, and such a sprite gets no masks
    // from bitmaps here.
    if (s->m_entries && !s->m_ownsEntries)
        return;
    if (s->m_bitmapCount < s->m_frameCount || s->m_width < 1 || s->m_height < 1)
        return;
    s->AllocMasks(s->m_frameCount);
    for (int32_t i = 0; i < s->m_frameCount; i++) {
        const uint32_t* pixels = SpriteDraw_FramePixels(s, i);
        // A frame without a fitting bitmap is skipped, and its mask stays as AllocMasks left it.
        if (!pixels)
            continue;
        uint8_t* bytes = s->m_masks[i].bytes;
        // Any alpha at all is solid: 0x01FFFFFF gives 1 and 0x00FFFFFF gives 0. There is no
        // tolerance here, unlike in SpriteDraw_BuildMask.
        for (int32_t p = 0; p < s->m_width * s->m_height; p++)
            bytes[p] = (pixels[p] >> 24) != 0;
    }
    s->m_masksBuilt = true;
}

void SpriteDraw_BuildMask(CSprite* s, const CBitmap32* frame, uint8_t* mask, const uint8_t* unite, int32_t kind,
    uint32_t tolerance)
{
    int32_t w = s->m_width, h = s->m_height;
    const uint32_t* pixels = frame && frame->m_valid && frame->m_width == w && frame->m_height == h ? frame->m_pixels
                                                                                                     : nullptr;
    // The mask is one byte per pixel, so the caller must supply w * h bytes. Clearing it first
    // makes everything outside the shape empty, and a kind outside 0 to 3 leaves only what unite
    // adds.
    std::memset(mask, 0, size_t(w) * size_t(h));
    const SpriteBox& b = s->m_bbox;
    // The box clipped to the frame, so a manual box beyond it writes nothing outside the mask.
    int32_t left = b.left < 0 ? 0 : b.left, top = b.top < 0 ? 0 : b.top;
    // Right and bottom are inclusive, so the last allowed values are w - 1 and h - 1, and the
    // loops below use <=.
    int32_t right = b.right >= w ? w - 1 : b.right, bottom = b.bottom >= h ? h - 1 : b.bottom;
    if (kind == 0) {
        // This kind covers the whole frame and ignores the box. Alpha is compared in place in the
        // top byte: with a tolerance of 0x80000000, alpha 0x80 is empty and 0x81 is solid.
        if (pixels)
            for (int64_t p = 0, n = int64_t(w) * h; p < n; p++)
                mask[p] = (pixels[p] & 0xFF000000u) > tolerance;
    } else if (kind >= 1 && kind <= 3) {
        // The centre comes from the unclipped box, so a box reaching outside the frame keeps its
        // shape and is only cut off. The sums are 64-bit because two large edges could overflow.
        int32_t cx = int32_t((int64_t(b.left) + b.right) / 2), cy = int32_t((int64_t(b.top) + b.bottom) / 2);
        // The extra half pixel keeps the outermost column inside the curve. For edges 2 and 8 the
        // centre is 5 and the radius 3.5, so column 2 gives dx of about -0.86 and is solid on the
        // centre row.
        double rx = double(cx) - b.left + 0.5, ry = double(cy) - b.top + 0.5;
        for (int32_t y = top; y <= bottom; y++) {
            for (int32_t x = left; x <= right; x++) {
                bool solid = true;
                if (kind != 1) {
                    if (!(rx > 0 && ry > 0)) {
                        solid = false;
                    } else {
                        double dx = (x - cx) / rx, dy = (y - cy) / ry;
                        solid = kind == 2 ? dx * dx + dy * dy < 1.0 : (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) < 1.0;
                    }
                }
                mask[size_t(y) * size_t(w) + size_t(x)] = solid;
            }
        }
    }
    // Merged last, so the clearing and the shape above cannot wipe out the united pixels.
    if (unite)
        for (int64_t p = 0, n = int64_t(w) * h; p < n; p++)
            mask[p] |= unite[p];
}

// Automatic box: every pixel whose alpha in the top byte exceeds the tolerance, over all frames.
static SpriteBox SpriteDraw_AlphaBox(const CSprite* s, uint32_t tolerance)
{
    // The box starts inside out, so the first pixel that passes sets all four edges.
    SpriteBox box{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
    for (int32_t i = 0; i < s->m_frameCount; i++) {
        const uint32_t* pixels = SpriteDraw_FramePixels(s, i);
        for (int32_t y = 0; pixels && y < s->m_height; y++)
            for (int32_t x = 0; x < s->m_width; x++) {
                if ((pixels[size_t(y) * size_t(s->m_width) + size_t(x)] & 0xFF000000u) <= tolerance)
                    continue;
                box.left = x < box.left ? x : box.left;
                box.top = y < box.top ? y : box.top;
                box.right = x > box.right ? x : box.right;
                box.bottom = y > box.bottom ? y : box.bottom;
            }
    }
    // Still inside out means that no pixel passed, and the box becomes all zeros.
    if (box.left > box.right)
        box = SpriteBox{0, 0, 0, 0};
    return box;
}

// Each owned frame entry trimmed to the rectangle of its pixels with any alpha.
static void SpriteDraw_TrimOwnedEntries(CSprite* s)
{
    // Owned entries are made one per bitmap, so their number can differ from the frame count, and
    // the loop stops at the smaller.
    for (int32_t i = 0; i < s->m_ownedEntryCount && i < s->m_frameCount; i++) {
        TexturePageEntry* e = s->m_entries[i];
        const uint32_t* pixels = SpriteDraw_FramePixels(s, i);
        if (!e || !pixels)
            continue;
        int32_t l = s->m_width, t = s->m_height, r = -1, b = -1;
        for (int32_t y = 0; y < s->m_height; y++)
            for (int32_t x = 0; x < s->m_width; x++)
                if (pixels[size_t(y) * size_t(s->m_width) + size_t(x)] & 0xFF000000u) {
                    l = x < l ? x : l;
                    t = y < t ? y : t;
                    r = x > r ? x : r;
                    b = y > b ? y : b;
                }
        // With no visible pixel r is still -1, and the target becomes a 1 by 1 area at the corner
        // instead of getting a negative size.
        if (r < 0) {
            e->targetX = e->targetY = 0;
            e->targetWidth = e->targetHeight = 1;
            continue;
        }
        e->targetX = int16_t(l);
        e->targetY = int16_t(t);
        // Both edges are inclusive, hence the + 1: pixels in columns 4 to 11 give a width of 8.
        e->targetWidth = e->sourceWidth = int16_t(r - l + 1);
        e->targetHeight = e->sourceHeight = int16_t(b - t + 1);
        e->sourceX = int16_t(e->sourceX + l);
        e->sourceY = int16_t(e->sourceY + t);
    }
}

void SpriteDraw_SetCollisionMask(CSprite* s, bool separate, uint32_t mode, SpriteBox box, int32_t kind,
    uint32_t tolerance)
{
    if (s->m_kind != SPRITE_KIND_BITMAP || s->m_vector)
        return;
    s->FreeMasks();
    if (s->m_entries && !s->m_ownsEntries)
        return; // a game-file sprite: its stored masks are decoded again when a test needs them
    if (s->m_frameCount < 1 || s->m_width < 1 || s->m_height < 1)
        return;
    s->AllocMasks(s->m_frameCount);
    // The box has to be settled before the masks, because SpriteDraw_BuildMask reads m_bbox. A
    // mode outside these three keeps the current box.
    if (mode == SPRITE_BBOX_FULL) {
        s->m_bbox = SpriteBox{0, 0, s->m_width - 1, s->m_height - 1};
    } else if (mode == SPRITE_BBOX_MANUAL) {
        // Clamps to the last valid pixel: at a width of 32, a left of -4 becomes 0 and a right of
        // 50 becomes 31.
        auto clamp = [](int32_t v, int32_t last) { return v < 0 ? 0 : v > last ? last : v; };
        s->m_bbox = SpriteBox{clamp(box.left, s->m_width - 1), clamp(box.top, s->m_height - 1), clamp(box.right,
            s->m_width - 1),
            clamp(box.bottom, s->m_height - 1)};
    } else if (mode == SPRITE_BBOX_AUTOMATIC) {
        s->m_bbox = SpriteDraw_AlphaBox(s, tolerance);
        if (s->m_ownsEntries && s->m_entries)
            SpriteDraw_TrimOwnedEntries(s);
    }
    for (int32_t i = 0; i < s->m_frameCount; i++) {
        // Without separate masks, each later frame also gets the solid pixels of frame 0, whose
        // mask the first pass has finished by then.
        const uint8_t* unite = !separate && i > 0 ? s->m_masks[0].bytes : nullptr;
        // A missing bitmap is passed as null: the precise kind then finds no pixels of its own,
        // while the shape kinds still fill the box.
        SpriteDraw_BuildMask(s, i < s->m_bitmapCount && s->m_bitmaps ? s->m_bitmaps[i] : nullptr, s->m_masks[i].bytes,
            unite, kind, tolerance);
    }
    s->m_masksBuilt = true;
}

