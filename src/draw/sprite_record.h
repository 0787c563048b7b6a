// The sprite record's operations that free, texture, read back and copy it, and that keep its bounding
// box and its nine-slice, with the collector proxy of the nine-slice.
#pragma once
#include <cstdint>

#include "core/object_model.h"
#include "sprite/sprite.h"

// Back to the initial state; the rotated-box and vector flags, speed and speed type are kept.
void SpriteDraw_Clear(CSprite* sprite);
// Clears the sprite and deletes it; null does nothing. Every sprite ends here.
void SpriteDraw_Destroy(CSprite* sprite);

void SpriteDraw_FreeTextures(CSprite* sprite);
void SpriteDraw_CreateTextures(CSprite* sprite);
void SpriteDraw_CreateTextureEntries(CSprite* sprite);
// The frame bitmaps rebuilt from the frame entries' texture pages; false at the first page that cannot be read.
bool SpriteDraw_ReadBackFrames(CSprite* sprite);
// The frame's rectangle: its place in the full image by its entry, else the bitmap's pixels of
// non-zero alpha, for a vector sprite the frame's bounds; all zero for a frame out of range.
SpriteBox SpriteDraw_GetFrameBounds(const CSprite* sprite, int32_t frame);
void SpriteDraw_SetBoundingBoxMode(CSprite* sprite, uint32_t mode);
void SpriteDraw_ComputeBoundingBox(CSprite* sprite);
void SpriteDraw_SetNineSlice(CSprite* sprite, CNineSliceData* nineSlice);
void SpriteDraw_CopyFrom(CSprite* sprite, const CSprite* source);

// Represents a sprite to the collector and keeps its nine-slice alive; a root while attached.
class Sprite_GCProxy : public ZyObjectBase {
public:
    explicit Sprite_GCProxy(CSprite* sprite);
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;
    // Forgets the sprite and stops being a root; the collector frees the proxy.
    void Detach();

    CSprite* m_sprite;
};
