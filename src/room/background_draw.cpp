// Drawing a background: a part of it, a general quad, or tiled over an area.
#include "gpu/batch.h"
#include "room/background.h"

// Draws a background from one of two sources: its texture-page item when it has one, otherwise a
// texture of its own. Each drawing method makes the same choice and passes its arguments to the
// matching TPE_ or Texture_ call; a background with neither draws nothing. The item is kept as raw
// bytes of the game image, so it is cast to TexturePageEntry here.
static const TexturePageEntry* Background_Entry(const CBackground* background)
{
    return reinterpret_cast<const TexturePageEntry*>(background->entry);
}

void CBackground::DrawPart(uint32_t colour, float left, float top, float w, float h, float x, float y, float xScale,
    float yScale, float alpha)
{
    if (entry)
        TPE_DrawPart(Background_Entry(this), colour, left, top, w, h, x, y, xScale, yScale, 0.0f, alpha);
    else if (textureId >= 0)
        Texture_DrawPart(textureId, colour, left, top, w, h, x, y, xScale, yScale, 0.0f, alpha);
}

void CBackground::DrawGeneral(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top, float w,
    float h, float x, float y, float xScale, float yScale, float angle, float alpha)
{
    // Callers give degrees and both calls below take radians: 90 becomes about 1.5708.
    float radians = angle * 3.1415927f / 180.0f;
    if (entry)
        TPE_DrawGeneral(Background_Entry(this), c1, c2, c3, c4, left, top, w, h, x, y, xScale, yScale, radians, alpha);
    else if (textureId >= 0)
        Texture_DrawGeneral(textureId, c1, c2, c3, c4, left, top, w, h, x, y, xScale, yScale, radians, alpha);
}

void CBackground::DrawTiled(float x, float y, float xScale, float yScale, float areaLeft, float areaTop, float areaWidth,
    float areaHeight, bool tileH, bool tileV, uint32_t colour, float alpha)
{
    // TPE_DrawTiled takes a non-const entry, hence the cast.
    if (entry)
        TPE_DrawTiled(const_cast<TexturePageEntry*>(Background_Entry(this)), tileH, tileV, colour, 0.0f, 0.0f, x, y,
            xScale, yScale, alpha);
    else if (textureId >= 0)
        Texture_DrawTiled(textureId, tileH, tileV, colour, 0.0f, 0.0f, x, y, xScale, yScale, areaLeft, areaTop,
            areaWidth, areaHeight, alpha);
}
