// Custom attachments of a skeleton state made from a texture page's region or a sprite's frame: the page's
// size and the frame's placement are read from the textures.
#include "draw/skeleton_custom_attachment.h"

#include "core/console.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"
#include "skeleton/skeleton_animation.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

// Adds the page's pixel size to the caller's values and passes them on as a region attachment. If
// the texture has no page, the size goes through as 0 by 0 and the call is still made, so the
// result is whatever AddRegionAttachment decides.
bool SkeletonInstance_CreateAttachment(SkeletonInstance* r, const char* name, const char* pageName, int32_t texture,
    float width, float height, const float* rectangle, float x, float y, float xScale, float yScale, float rotation,
    const float* colour)
{
    const TexturePage* tp = Texture_Get(texture);
    return SkeletonInstance_AddRegionAttachment(r, name, pageName, texture, tp ? tp->width : 0, tp ? tp->height : 0,
        width, height, rectangle, x, y, xScale, yScale, rotation, colour);
}

bool SkeletonInstance_CreateColouredAttachment(SkeletonInstance* r, const char* name, const char* pageName,
    int32_t texture, float width, float height, const float* rectangle, float x, float y, float xScale, float yScale,
    float rotation, uint32_t colour, float alpha)
{
    // Red is the low byte: 0xFF8000 becomes red 0, green 128 / 255 or about 0.5, and blue 1. Bits
    // above the low 24 are ignored, since alpha has its own parameter.
    float rgba[4] = {float(colour & 0xFF) / 255.0f, float(colour >> 8 & 0xFF) / 255.0f,
        float(colour >> 16 & 0xFF) / 255.0f, alpha};
    return SkeletonInstance_CreateAttachment(r, name, pageName, texture, width, height, rectangle, x, y, xScale, yScale,
        rotation, rgba);
}

bool SkeletonInstance_CreateSpriteAttachment(SkeletonInstance* r, const char* name, int32_t spriteIndex,
    int32_t frame, uint32_t colour, float xOrigin, float yOrigin, float xScale, float yScale, float rotation,
    float alpha)
{
    CSprite* sprite = Sprite_Data(spriteIndex);
    if (!r || !sprite)
        return false;
    // Besides catching sprites without frames, this keeps the remainder below from dividing by
    // zero.
    if (!sprite->m_entries || sprite->m_frameCount <= 0) {
        g_pLogConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", Sprite_GetName(spriteIndex));
        return false;
    }
    // Frames past the end wrap around, so frame 5 of a four-frame sprite uses entry 1. The frame
    // must not be negative, which callers ensure.
    const TexturePageEntry* e = sprite->m_entries[frame % sprite->m_frameCount];
    const TexturePage* page = e ? Texture_Get(e->texturePage) : nullptr;
    if (!e || !page)
        return false;
    // Left, top, right and bottom in texture coordinates. With a texelWidth of 1/256, a region 32
    // wide starting at x 64 runs from 0.25 to 0.375.
    float rectangle[4] = {float(e->sourceX) * page->texelWidth, float(e->sourceY) * page->texelHeight,
        float(e->sourceX + e->sourceWidth) * page->texelWidth, float(e->sourceY + e->sourceHeight) * page->texelHeight};
    // This only warns. The attachment is still made, with the size of the trimmed region.
    if (e->sourceWidth != e->fullWidth || e->sourceHeight != e->fullHeight)
        g_pLogConsole->Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
            Sprite_GetName(spriteIndex));
    // The trimmed region starts targetX, targetY inside the full frame, so the origin is moved by
    // that much: an origin of 32 with a targetX of 4 becomes 28. The sprite's name doubles as the
    // page name.
    return SkeletonInstance_CreateColouredAttachment(r, name, Sprite_GetName(spriteIndex), e->texturePage,
        float(e->sourceWidth), float(e->sourceHeight), rectangle, xOrigin - float(e->targetX),
        yOrigin - float(e->targetY), xScale, yScale, rotation, colour, alpha);
}
