// Collision masks of sprites made or changed at run time: from the frame bitmaps' alpha and from a shape
// over the bounding box.
#pragma once
#include <cstdint>

#include "sprite/sprite.h"

// Collision masks from the frame bitmaps' alpha.
void SpriteDraw_BuildMasks(CSprite* sprite);
// One frame's mask by shape kind (as SpriteDraw_SetCollisionMask) over the bounding box, then united with
// `unite` when given; a bitmap of another size than the sprite's counts as fully transparent.
void SpriteDraw_BuildMask(CSprite* sprite, const CBitmap32* frame, uint8_t* mask, const uint8_t* unite, int32_t kind,
    uint32_t tolerance);
// New bounding box by mode and masks by shape kind (0 precise, 1 rectangle, 2 ellipse, 3 diamond);
// the tolerance is the alpha threshold in the top byte. A game-file sprite only drops its built masks.
void SpriteDraw_SetCollisionMask(CSprite* sprite, bool separate, uint32_t mode, SpriteBox box, int32_t kind,
    uint32_t tolerance);
