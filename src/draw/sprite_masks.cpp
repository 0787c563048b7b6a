// Collision masks of sprites made or changed at run time: from the frame bitmaps' alpha, from a shape
// over the bounding box, and from the run-length data of vector sprites.
#include <cstring>

#include "core/memory_manager.h"
#include "gpu/bitmap32.h"
#include "gpu/texture_draw.h"
#include "sprite/sprite.h"

// count zeroed masks of width × height bytes; the built flag is left to the caller.
static void Sprite_AllocMasks(CSprite* s, int32_t count)
{
    int32_t size = s->m_width > 0 && s->m_height > 0 ? s->m_width * s->m_height : 0;
    s->m_masks = static_cast<CSpriteMask*>(
        MemoryManager::Alloc(sizeof(CSpriteMask) * size_t(count), __FILE__, __LINE__, true));
    s->m_maskCount = count;
    for (int32_t i = 0; i < count; i++)
        s->m_masks[i] = CSpriteMask{size, static_cast<uint8_t*>(
            MemoryManager::Alloc(size_t(size > 0 ? size : 1), __FILE__, __LINE__, true))};
}

// The frame's bitmap when it matches the sprite's size; masks are indexed by the sprite's width.
static const uint32_t* Sprite_FramePixels(const CSprite* s, int32_t frame)
{
    if (!s->m_bitmaps || frame >= s->m_bitmapCount)
        return nullptr;
    const CBitmap32* b = s->m_bitmaps[frame];
    if (!b || !b->m_valid || !b->m_pixels || b->m_width != s->m_width || b->m_height != s->m_height)
        return nullptr;
    return b->m_pixels;
}

void CSprite::BuildMasks()
{
    FreeMasks();
    if (!m_precise || !m_transparent || m_kind != SPRITE_KIND_BITMAP || m_vector || m_frameCount < 1)
        return;
    if (m_entries && !m_ownsEntries)
        return;
    if (m_bitmapCount < m_frameCount || m_width < 1 || m_height < 1)
        return;
    Sprite_AllocMasks(this, m_frameCount);
    for (int32_t i = 0; i < m_frameCount; i++) {
        const uint32_t* pixels = Sprite_FramePixels(this, i);
        if (!pixels)
            continue;
        uint8_t* bytes = m_masks[i].bytes;
        for (int32_t p = 0; p < m_width * m_height; p++)
            bytes[p] = (pixels[p] >> 24) != 0;
    }
    m_masksBuilt = true;
}

void CSprite::BuildMask(const CBitmap32* frame, uint8_t* mask, const uint8_t* unite, int32_t kind,
    uint32_t tolerance)
{
    int32_t w = m_width, h = m_height;
    const uint32_t* pixels = frame && frame->m_valid && frame->m_width == w && frame->m_height == h ? frame->m_pixels
                                                                                                     : nullptr;
    std::memset(mask, 0, size_t(w) * size_t(h));
    const SpriteBox& b = m_bbox;
    // The box clipped to the frame, so a manual box beyond it writes nothing outside the mask.
    int32_t left = b.left < 0 ? 0 : b.left, top = b.top < 0 ? 0 : b.top;
    int32_t right = b.right >= w ? w - 1 : b.right, bottom = b.bottom >= h ? h - 1 : b.bottom;
    if (kind == 0) {
        if (pixels)
            for (int64_t p = 0, n = int64_t(w) * h; p < n; p++)
                mask[p] = (pixels[p] & 0xFF000000u) > tolerance;
    } else if (kind >= 1 && kind <= 3) {
        int32_t cx = int32_t((int64_t(b.left) + b.right) / 2), cy = int32_t((int64_t(b.top) + b.bottom) / 2);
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
    if (unite)
        for (int64_t p = 0, n = int64_t(w) * h; p < n; p++)
            mask[p] |= unite[p];
}

// Automatic box: every pixel whose alpha in the top byte exceeds the tolerance, over all frames.
static SpriteBox Sprite_AlphaBox(const CSprite* s, uint32_t tolerance)
{
    SpriteBox box{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
    for (int32_t i = 0; i < s->m_frameCount; i++) {
        const uint32_t* pixels = Sprite_FramePixels(s, i);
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
    if (box.left > box.right)
        box = SpriteBox{0, 0, 0, 0};
    return box;
}

// Each owned frame entry trimmed to the rectangle of its pixels with any alpha.
static void Sprite_TrimOwnedEntries(CSprite* s)
{
    for (int32_t i = 0; i < s->m_ownedEntryCount && i < s->m_frameCount; i++) {
        TexturePageEntry* e = s->m_entries[i];
        const uint32_t* pixels = Sprite_FramePixels(s, i);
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
        if (r < 0) {
            e->targetX = e->targetY = 0;
            e->targetWidth = e->targetHeight = 1;
            continue;
        }
        e->targetX = int16_t(l);
        e->targetY = int16_t(t);
        e->targetWidth = e->sourceWidth = int16_t(r - l + 1);
        e->targetHeight = e->sourceHeight = int16_t(b - t + 1);
        e->sourceX = int16_t(e->sourceX + l);
        e->sourceY = int16_t(e->sourceY + t);
    }
}

void CSprite::SetCollisionMask(bool separate, uint32_t mode, SpriteBox box, int32_t kind, uint32_t tolerance)
{
    if (m_kind != SPRITE_KIND_BITMAP || m_vector)
        return;
    FreeMasks();
    if (m_entries && !m_ownsEntries)
        return; // a game-file sprite: its stored masks are decoded again when a test needs them
    if (m_frameCount < 1 || m_width < 1 || m_height < 1)
        return;
    Sprite_AllocMasks(this, m_frameCount);
    if (mode == SPRITE_BBOX_FULL) {
        m_bbox = SpriteBox{0, 0, m_width - 1, m_height - 1};
    } else if (mode == SPRITE_BBOX_MANUAL) {
        auto clamp = [](int32_t v, int32_t last) { return v < 0 ? 0 : v > last ? last : v; };
        m_bbox = SpriteBox{clamp(box.left, m_width - 1), clamp(box.top, m_height - 1), clamp(box.right, m_width - 1),
            clamp(box.bottom, m_height - 1)};
    } else if (mode == SPRITE_BBOX_AUTOMATIC) {
        m_bbox = Sprite_AlphaBox(this, tolerance);
        if (m_ownsEntries && m_entries)
            Sprite_TrimOwnedEntries(this);
    }
    for (int32_t i = 0; i < m_frameCount; i++) {
        const uint8_t* unite = !separate && i > 0 ? m_masks[0].bytes : nullptr;
        BuildMask(i < m_bitmapCount && m_bitmaps ? m_bitmaps[i] : nullptr, m_masks[i].bytes, unite, kind, tolerance);
    }
    m_masksBuilt = true;
}

void CSprite::MasksFromRuns(const uint8_t* const* runs, const int32_t* lengths, int32_t count)
{
    FreeMasks();
    if (count <= 0 || !m_precise || !runs || !lengths || m_width < 1 || m_height < 1)
        return;
    Sprite_AllocMasks(this, count);
    int64_t size = int64_t(m_width) * m_height;
    for (int32_t i = 0; i < count; i++) {
        uint8_t* bytes = m_masks[i].bytes;
        int64_t at = 0;
        for (int32_t j = 0; runs[i] && j < lengths[i] && at < size; j++) {
            uint8_t run = runs[i][j];
            int64_t n = (run & 0x7F) + 1;
            if (n > size - at)
                n = size - at; // runs beyond the frame are cut at the mask's end
            std::memset(bytes + at, run >> 7, size_t(n));
            at += n;
        }
    }
    m_masksBuilt = true;
}
