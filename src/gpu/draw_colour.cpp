// The draw state: one colour and alpha for every untinted drawing call, and clearing the target.
#include "gpu/batch.h"

#include <cmath>

#include "core/numbers.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"

// Keeps the colour and alpha that drawing calls use when they bring none of their own, works out
// the corner colours of quads and clears the current target. Alpha is held as a byte, so every
// reader sees the same rounded-down value.
uint32_t g_DefaultDrawColour = 0xFFFFFF;

namespace {

struct DrawState {
    uint32_t colour;     // 24 bits
    uint32_t alphaByte;  // 0..255
    bool cornerIds;
};

DrawState s_draw = {0xFFFFFF, 255, false};

// The four plain and four corner-id colours of white at the last alpha: every textured quad asks for them.
struct WhiteQuadCache {
    float alpha;
    uint32_t plain;
};

// The starting pair already agrees, opaque alpha with opaque white, so the first white quad at
// alpha 1 needs no conversion.
WhiteQuadCache s_white = {1.0f, 0xFFFFFFFFu};

}  // namespace

void Draw_ResetColour()
{
    s_draw.colour = g_DefaultDrawColour & 0xFFFFFFu;
    s_draw.alphaByte = 255;
}

void Draw_SetColour(uint32_t colour)
{
    s_draw.colour = colour & 0xFFFFFFu;
}

uint32_t Draw_GetColour()
{
    return s_draw.alphaByte << 24 | s_draw.colour;
}

void Draw_SetAlpha(float alpha)
{
    s_draw.alphaByte = Colour_AlphaToByte(alpha);
}

// Returns the stored byte scaled back, not the value that was set: 0.5 becomes byte 127 and reads
// back as about 0.498.
float Draw_GetAlpha()
{
    return float(s_draw.alphaByte) / 255.0f;
}

uint32_t DrawColour_GetAlphaByte()
{
    return s_draw.alphaByte;
}

uint32_t DrawColour_WithAlpha(uint32_t colour)
{
    return Colour_WithAlpha(colour, s_draw.alphaByte);
}

void DrawColour_SetCornerIds(bool on)
{
    s_draw.cornerIds = on;
}

bool DrawColour_GetCornerIds()
{
    return s_draw.cornerIds;
}

void Draw_QuadColours(uint32_t colour, float alpha, uint32_t* c0, uint32_t* c1, uint32_t* c2, uint32_t* c3)
{
    uint32_t v;
    if ((colour & 0xFFFFFFu) == 0xFFFFFFu) {
        // A NaN difference is never greater than the tolerance, so the isnan test is what notices
        // a change to or from NaN. The tolerance is about 0.03 of one alpha byte step.
        if (std::fabs(alpha - s_white.alpha) > 0.0001f || std::isnan(alpha) != std::isnan(s_white.alpha)) {
            s_white.alpha = alpha;
            s_white.plain = Colour_WithAlpha(0xFFFFFFu, Colour_AlphaToByte(alpha));
        }
        v = s_white.plain;
    } else {
        v = Colour_WithAlpha(colour, Colour_AlphaToByte(alpha));
    }
    if (!s_draw.cornerIds) {
        *c0 = *c1 = *c2 = *c3 = v;
        return;
    }
    // Clears the two bits that carry the corner number before setting them: opaque white gives
    // 0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE and 0xFFFFFFFF.
    const uint32_t c = v & ~0x10001u;
    *c0 = c;
    *c1 = c | 0x1u;
    *c2 = c | 0x10000u;
    *c3 = c | 0x10001u;
}

void Draw_Clear(uint32_t colour32)
{
    constexpr uint32_t CLEAR_ALL = 7;
    // Drawing still pending goes out first, so that it cannot land on top of the cleared target.
    Graphics_Flush();
    const CSurface* surface = Surface_Get(Surface_GetTargetExt(0));
    const int32_t* vp = g_Graphics.userViewport;
    if (surface != nullptr && vp[0] == 0 && vp[1] == 0 && vp[2] == surface->width && vp[3] == surface->height) {
        const GLTexture* texture = Texture_GetGLTexture(surface->texturePage);
        if (texture != nullptr && (texture->width > surface->width || texture->height > surface->height)) {
            // vp points at the live viewport state, so the values are copied before the viewport
            // is changed.
            const int32_t saved[4] = {vp[0], vp[1], vp[2], vp[3]};
            // Takes in one extra column and row where the texture has them: a 300 by 200 surface
            // on a 512 by 256 texture is cleared as 301 by 201.
            const int32_t w = texture->width < surface->width + 1 ? texture->width : surface->width + 1;
            const int32_t h = texture->height < surface->height + 1 ? texture->height : surface->height + 1;
            Graphics_SetViewport(0, 0, w, h);
            Graphics_Clear(colour32, 0, CLEAR_ALL, 1.0f);
            Graphics_SetViewport(saved[0], saved[1], saved[2], saved[3]);
            return;
        }
    }
    Graphics_Clear(colour32, 0, CLEAR_ALL, 1.0f);
}

void Draw_ClearAlpha(uint32_t colour, float alpha)
{
    Draw_Clear(Colour_WithAlpha(colour, Colour_AlphaToByte(alpha)));
}
