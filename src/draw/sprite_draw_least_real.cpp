// Sprite frame drawing for bitmap sprites with texture-page entries, as the text and sprite builtins need it.
#include <cmath>

#include "draw/draw_colour.h"
#include "draw/sprite_table.h"
#include "gpu/texture_draw.h"
#include "instance/instance.h"

namespace {

constexpr float PI_F = 3.1415927f;

// The entry of the frame wrapped into range, or null when there is nothing to draw.
TexturePageEntry* Sprite_FrameEntry(const CSprite* sprite, int32_t frame)
{
    if (sprite->m_frameCount < 1 || sprite->m_frameEntries == nullptr || sprite->m_kind != SPRITE_KIND_BITMAP)
        return nullptr;
    int32_t f = frame % sprite->m_frameCount;
    if (f < 0)
        f += sprite->m_frameCount;
    return sprite->m_frameEntries[f];
}

int32_t Sprite_FrameOf(float frame)
{
    return int32_t(std::floor(frame));
}

} // namespace

// least real: also culls against the visible room, and draws vector, skeleton and nine-slice sprites and
// frames held as textures.
void CSprite::Draw(uint32_t colour, float frame, float x, float y, float xscale, float yscale, float angle, float alpha)
{
    if (TexturePageEntry* entry = Sprite_FrameEntry(this, Sprite_FrameOf(frame)))
        TPE_DrawExt(entry, colour, float(m_xOrigin), float(m_yOrigin), x, y, xscale, yscale, angle * PI_F / 180.0f,
            alpha);
}

// least real: as CSprite::Draw, for the other kinds and culling.
void CSprite::DrawSimple(int32_t frame, float x, float y)
{
    if (TexturePageEntry* entry = Sprite_FrameEntry(this, frame))
        TPE_Draw(entry, x - float(m_xOrigin), y - float(m_yOrigin));
}

// least real: as CSprite::Draw, with the skeleton frame of the instance.
void CSprite::DrawInstance(CInstance* instance)
{
    Draw(instance->i_imageblend, instance->GetImageIndex(), instance->i_x, instance->i_y, instance->i_imagescalex,
        instance->i_imagescaley, instance->i_imageangle, instance->i_imagealpha);
}

// least real: also vector sprites and nine-slices.
void CSprite::DrawStretched(int32_t frame, uint32_t colour, float x, float y, float width, float height, float alpha)
{
    if (width <= 0 || height <= 0 || m_width < 1 || m_height < 1)
        return;
    if (TexturePageEntry* entry = Sprite_FrameEntry(this, frame))
        TPE_DrawExt(entry, colour, 0, 0, x, y, width / float(m_width), height / float(m_height), 0, alpha);
}

// least real: also the nine-slice refusal.
void CSprite::DrawPart(int32_t frame, uint32_t colour, float left, float top, float width, float height, float x,
    float y, float xscale, float yscale, float alpha)
{
    if (TexturePageEntry* entry = Sprite_FrameEntry(this, frame))
        TPE_DrawPart(entry, colour, left, top, width, height, x, y, xscale, yscale, 0, alpha);
}

// least real: also culling and the nine-slice refusal.
void CSprite::DrawGeneral(int32_t frame, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
    float width, float height, float x, float y, float xscale, float yscale, float angle, float alpha)
{
    if (TexturePageEntry* entry = Sprite_FrameEntry(this, frame))
        TPE_DrawGeneral(entry, c1, c2, c3, c4, left, top, width, height, x, y, xscale, yscale, angle * PI_F / 180.0f,
            alpha);
}

// least real: also the nine-slice refusal.
void CSprite::DrawPos(int32_t frame, uint32_t colour, float x1, float y1, float x2, float y2, float x3, float y3,
    float x4, float y4, float alpha)
{
    if (TexturePageEntry* entry = Sprite_FrameEntry(this, frame))
        TPE_DrawQuad(entry, colour, x1, y1, x2, y2, x3, y3, x4, y4, alpha);
}

// least real: also vector tiling and the nine-slice refusal.
void CSprite::DrawTiled(int32_t frame, bool tileX, bool tileY, uint32_t colour, float x, float y, float xscale,
    float yscale, float, float, float, float, float alpha)
{
    if (TexturePageEntry* entry = Sprite_FrameEntry(this, frame))
        TPE_DrawTiled(entry, tileX, tileY, colour, float(m_xOrigin), float(m_yOrigin), x, y, xscale, yscale, alpha);
}
