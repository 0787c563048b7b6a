// Text drawing: line placement by the alignments, and each line's glyphs as six-vertex quads (with a
// one-pixel border and the font's texel inset) or as sprite frames.
#include "draw/sprite_draw.h"
#include "draw/text_draw.h"

#include <cmath>
#include <cstring>

#include "core/numbers.h"
#include "draw/font.h"
#include "draw/text_layout.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "sprite/sprite_table.h"

namespace {

// Draws a text in two stages. A public call packs its colours into a LineColours and hands over to
// a placing function, which selects the font, breaks the text into lines, shifts the block by the
// vertical and each line by the horizontal alignment, and calls one of the font's line methods.
// Those walk the codes with a pen position, drawing a glyph and then moving the pen by its shift.
// Plain lines write their own vertices through GlyphQuadWriter, while gradient lines pass each
// glyph to a general draw call; sprite fonts draw frames in both cases.
constexpr float PI_F = 3.1415927f;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
// In degrees, as the angle is compared before its conversion to radians; a smaller tilt either way
// takes the path without sine and cosine.
constexpr float AXIS_ALIGNED_ANGLE = 0.001f;
constexpr uint32_t TEXT_BAR_COLOUR = 0xFFFF00;

// Screen corners of one glyph. The colour array that goes with it uses the same order, so index 2
// is the bottom-right corner in both.
struct GlyphQuad {
    float x[4], y[4]; // top-left, top-right, bottom-right, bottom-left
};

// The page the font's glyphs are cut from, or null (a texture font without one draws nothing).
const TexturePage* Text_FontPage(const CFontQM* font)
{
    // A page entry wins over a texture of the font's own; a negative m_texture stands for none.
    if (font->m_pageEntry != nullptr)
        return Texture_Get(font->m_pageEntry->texturePage);
    return font->m_texture >= 0 ? Texture_Get(font->m_texture) : nullptr;
}

// A glyph's place on its page is known unless a FreeType glyph found no cache cell.
bool Text_GlyphPlaced(const CFontQM* font, const CFontGlyph* glyph)
{
    // Both coordinates have to be -1 for a cache font's glyph to count as unplaced. The line
    // methods then skip its quad but still move the pen, so the rest of the line stays where it
    // was.
    return font->m_cellPerGlyph == nullptr || glyph->x != -1 || glyph->y != -1;
}

[[gnu::always_inline]] inline void Text_PutVertex(BatchVertex* v, float u, float tv, uint32_t colour, float x, float y,
    float z)
{
    v->u = u;
    v->v = tv;
    v->colour = colour;
    v->x = x;
    v->y = y;
    v->z = z;
}

// Cuts a source rectangle one texel larger than the glyph on each side, to match the w + 2 by h +
// 2 quads the line methods build. With sourceX 100, g->x 20, g->w 8 and no inset, u runs from
// texel 119 to 129, scaled by texelWidth into texture coordinates.
[[gnu::always_inline]] inline void Text_WriteQuadAt(BatchVertex* v, const CFontQM* font, const TexturePage* page,
    const CFontGlyph* g, const GlyphQuad& q, const uint32_t colours[4], float z)
{
    const float t = font->m_texelInset;
    const float w = float(g->w + 2), h = float(g->h + 2);
    float uL, vT, uR, vB;
    // Glyph coordinates are relative to the entry's place on its page, hence the added source
    // position; without an entry they count from the texture's own corner.
    if (font->m_pageEntry != nullptr) {
        const TexturePageEntry* e = font->m_pageEntry;
        uL = (float(e->sourceX + g->x) - 1.0f - t) * page->texelWidth;
        vT = (float(e->sourceY + g->y) - 1.0f - t) * page->texelHeight;
        uR = (float(e->sourceX + g->x) - 1.0f + w + t) * page->texelWidth;
        vB = (float(e->sourceY + g->y) - 1.0f + h + t) * page->texelHeight;
    } else {
        uL = (float(g->x) - 1.0f) * page->texelWidth;
        vT = (float(g->y) - 1.0f) * page->texelHeight;
        uR = (float(g->x) - 1.0f + w) * page->texelWidth;
        vB = (float(g->y) - 1.0f + h) * page->texelHeight;
    }
    // Field by field: copying whole vertices (out of the batch or off the stack) waits on the narrow stores
    // that made them.
    Text_PutVertex(&v[0], uL, vT, colours[0], q.x[0], q.y[0], z);
    Text_PutVertex(&v[1], uR, vT, colours[1], q.x[1], q.y[1], z);
    Text_PutVertex(&v[2], uR, vB, colours[2], q.x[2], q.y[2], z);
    // The second triangle starts again at the bottom-right corner and goes by the bottom-left to
    // the top-left, as a triangle list shares no vertices.
    Text_PutVertex(&v[3], uR, vB, colours[2], q.x[2], q.y[2], z);
    Text_PutVertex(&v[4], uL, vB, colours[3], q.x[3], q.y[3], z);
    Text_PutVertex(&v[5], uL, vT, colours[0], q.x[0], q.y[0], z);
}

// Glyph quads of one line into the batch. Fonts without a glyph cache reserve the whole line at once and
// give back what missing glyphs left unused; a cache font reserves glyph by glyph, because placing a glyph
// in the cache may flush the batch, which would send a reservation still being written.
class GlyphQuadWriter {
public:
    // Keeps the colours by pointer, so the caller's array has to outlive the writer, and reads the
    // depth once, which gives the whole line the same z.
    GlyphQuadWriter(const CFontQM* font, const TexturePage* page, const uint32_t* text, const uint32_t colours[4])
        : m_font(font), m_page(page), m_colours(colours), m_z(Graphics_GetDepth())
    {
        if (page == nullptr) {
            m_refused = true; // sprite fonts draw frames, not quads
        } else if (font->m_cellPerGlyph == nullptr) {
            // Counts codes that may turn out to have no glyph as well, so one Write per code
            // cannot run past the reservation.
            m_reserved = 6 * Font_CodePointCount(text);
            m_run = static_cast<BatchVertex*>(
                Graphics_AllocVerts(PR_TRIANGLELIST, page->texture, VERTEX_LAYOUT_TEXTURED, m_reserved));
            m_refused = m_run == nullptr;
        }
    }
    ~GlyphQuadWriter()
    {
        // Runs on an early return of the line method too. Five codes, one of them without a glyph,
        // reserve 30 vertices, use 24 and release 6.
        if (m_run != nullptr && m_used < m_reserved)
            Graphics_ReleaseVerts(m_reserved - m_used);
    }
    // False when the batch refuses: the rest of the line is not drawn.
    bool Write(const CFontGlyph* g, const GlyphQuad& q)
    {
        BatchVertex* v;
        // With a run the space is already reserved and only the cursor moves. With neither run nor
        // refusal the font has a glyph cache, and six vertices are requested now, after the caller
        // has fetched the glyph.
        if (m_run != nullptr) {
            v = m_run + m_used;
            m_used += 6;
        } else {
            v = m_refused ? nullptr
                          : static_cast<BatchVertex*>(
                                Graphics_AllocVerts(PR_TRIANGLELIST, m_page->texture, VERTEX_LAYOUT_TEXTURED, 6));
        }
        if (v == nullptr)
            return false;
        Text_WriteQuadAt(v, m_font, m_page, g, q, m_colours, m_z);
        return true;
    }

private:
    const CFontQM* m_font;
    const TexturePage* m_page;
    const uint32_t* m_colours;
    float m_z;
    BatchVertex* m_run = nullptr;
    int32_t m_reserved = 0;
    int32_t m_used = 0;
    // Keeps Write from falling back to glyph-by-glyph requests when there is no page or the line's
    // reservation failed.
    bool m_refused = false;
};

// Sprite fonts draw nothing once their sprite is gone.
CSprite* Text_FontSprite(const CFontQM* font)
{
    return Sprite_Exists(font->m_sprite) ? Sprite_Data(font->m_sprite) : nullptr;
}

// A width of 0 gives fraction 0 instead of a division by zero.
float Text_Fraction(float position, int32_t total)
{
    return total > 0 ? position / float(total) : 0.0f;
}

void Text_GradientColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float p, float advance, int32_t total,
    uint32_t out[4])
{
    // Even corners (one colour along the line) need no blending: the merge of a colour with itself is it.
    if (c1 == c2 && c4 == c3) {
        // The mask keeps the 24 colour bits; alpha travels separately to the draw calls.
        out[0] = out[1] = c1 & 0xFFFFFFu;
        out[2] = out[3] = c4 & 0xFFFFFFu;
        return;
    }
    out[0] = Colour_Merge(c1, c2, Text_Fraction(p, total));
    out[1] = Colour_Merge(c1, c2, Text_Fraction(p + advance, total));
    out[2] = Colour_Merge(c4, c3, Text_Fraction(p + advance, total));
    out[3] = Colour_Merge(c4, c3, Text_Fraction(p, total));
}

// The width a gradient line blends over. Even corners do not blend (above), and a font without a glyph
// cache measures without touching anything: such a line of a letter drawn at a time skips the walk.
int32_t Text_GradientWidth(CFontQM* font, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4)
{
    // The colour test has to stay the same as the early exit in Text_GradientColours. Otherwise
    // the 0 returned here would pin each fraction to 0 and leave the whole line in its left-hand
    // colours.
    if (c1 == c2 && c4 == c3 && font->m_cellPerGlyph == nullptr)
        return 0;
    return font->TextWidth(text);
}

} // namespace

// Draws one unrotated line at the font's own scale, with y first raised by the scaled ascender
// offset. A code without a glyph is skipped and does not move the pen.
void CFontQM::DrawLine(const uint32_t* text, uint32_t colour, float x, float y, float alpha)
{
    const float sx = m_xScale, sy = m_yScale, t = m_texelInset;
    y -= float(m_ascenderOffset) * sy;
    if (m_sprite >= 0) {
        CSprite* sprite = Text_FontSprite(this);
        if (sprite == nullptr)
            return;
        for (; *text != 0; text++) {
            const CFontGlyph* g = GetGlyph(*text);
            if (g == nullptr)
                continue;
            // For a sprite font g->w is passed as the frame to draw, not as a width. A space draws
            // no frame but still advances the pen.
            if (*text != SPACE)
                SpriteDraw_Draw(sprite, colour, float(g->w), x + float(g->offset) * sx, y, sx, sy, 0.0f, alpha);
            x += float(g->shift) * sx;
        }
        return;
    }
    const TexturePage* page = Text_FontPage(this);
    // An empty line leaves before the writer is built, which would otherwise ask the batch for
    // zero vertices.
    if (*text == 0 || page == nullptr)
        return;
    uint32_t colours[4];
    Draw_QuadColours(colour, alpha, &colours[0], &colours[1], &colours[2], &colours[3]);
    GlyphQuadWriter writer(this, page, text, colours);
    // Makes room for the border row that the source rectangle includes above the glyph.
    y -= 1.0f;
    for (; *text != 0; text++) {
        const CFontGlyph* g = GetGlyph(*text);
        if (g == nullptr)
            continue;
        if (Text_GlyphPlaced(this, g)) {
            // Steps back one pixel for the border. With x 100, offset 2, scale 1, no inset and
            // g->w 8, the quad spans 101 to 111, ten pixels for the ten texels cut, and the glyph
            // itself starts at 102.
            const float left = x + float(g->offset) * sx - 1.0f;
            const float x0 = left - t, x1 = left + t + float(g->w + 2) * sx;
            const float y0 = y - t, y1 = y + t + float(g->h + 2) * sy;
            const GlyphQuad q = {{x0, x1, x1, x0}, {y0, y0, y1, y1}};
            if (!writer.Write(g, q))
                return;
        }
        x += float(g->shift) * sx;
    }
}

// Draws one line at xs and ys, which already include the font's own scale, turned by angle degrees
// about x, y. Sprite and page exclude each other: with a sprite the page is null, so the writer is
// built refused and stays unused.
void CFontQM::DrawLineTransformed(const uint32_t* text, uint32_t colour, float x, float y, float xs,
    float ys, float angle, float alpha)
{
    const float t = m_texelInset, asc = float(m_ascenderOffset);
    CSprite* sprite = m_sprite >= 0 ? Text_FontSprite(this) : nullptr;
    const TexturePage* page = m_sprite >= 0 ? nullptr : Text_FontPage(this);
    if (sprite == nullptr && page == nullptr)
        return;
    uint32_t colours[4];
    Draw_QuadColours(colour, alpha, &colours[0], &colours[1], &colours[2], &colours[3]);
    GlyphQuadWriter writer(this, page, text, colours);
    if (std::fabs(angle) < AXIS_ALIGNED_ANGLE) {
        y -= asc * ys;
        // The border scales with the glyph here: at ys 2 the row above it takes two pixels.
        const float top = y - ys;
        for (; *text != 0; text++) {
            const CFontGlyph* g = GetGlyph(*text);
            if (g == nullptr)
                continue;
            if (sprite != nullptr) {
                if (*text != SPACE)
                    SpriteDraw_Draw(sprite, colour, float(g->w), x + float(g->offset) * xs, y, xs, ys, angle, alpha);
            } else if (Text_GlyphPlaced(this, g)) {
                const float left = float(g->offset - 1) * xs + x;
                const float x0 = left - t, x1 = float(g->w + 2) * xs + left + t;
                const float y0 = top - t, y1 = float(g->h + 2) * ys + top + t;
                const GlyphQuad q = {{x0, x1, x1, x0}, {y0, y0, y1, y1}};
                if (!writer.Write(g, q))
                    return;
            }
            x += float(g->shift) * xs;
        }
        return;
    }
    const float r = angle * DEGREES_TO_RADIANS;
    const float s = std::sin(r), c = std::cos(r);
    // Screen y grows downwards, so the line runs along (c, -s) and its own down direction is (s,
    // c). The ascender offset is taken back along the latter; at 90 degrees, where the text climbs
    // the screen, a positive offset moves the start to the left.
    float px = x - s * ys * asc, py = y - c * ys * asc;
    for (; *text != 0; text++) {
        const CFontGlyph* g = GetGlyph(*text);
        if (g == nullptr)
            continue;
        const float offset = float(g->offset), w = float(g->w + 2), h = float(g->h + 2);
        if (sprite != nullptr) {
            if (*text != SPACE)
                SpriteDraw_Draw(sprite, colour, float(g->w), c * xs * offset + px, py - offset * s * xs, xs, ys, angle,
                    alpha);
        } else if (Text_GlyphPlaced(this, g)) {
            const float left = c * xs * offset - 1.0f + px;
            const float top = py - (offset * s * xs - 1.0f);
            // From the top-left corner the width adds w * xs along (c, -s) and the height adds h *
            // ys along (s, c). At 90 degrees with w 10, h 20, unit scales and no inset, the
            // top-right corner lies 10 above the top-left and the bottom-left 20 to its right. The
            // inset is applied along the screen axes, not the turned ones.
            const GlyphQuad q = {{left - t, left + c * w * xs - t, left + c * w * xs + h * ys * s + t, left + h * ys * s + t},
                {top - t, top - w * xs * s - t, top - w * xs * s + c * h * ys + t, top + c * h * ys + t}};
            if (!writer.Write(g, q))
                return;
        }
        // The pen follows the turned line: at 90 degrees a shift of 8 with xs 1 leaves px almost
        // unchanged and takes 8 from py.
        px += c * xs * float(g->shift);
        py -= float(g->shift) * s * xs;
    }
}

// Gives each glyph its own stretch of a gradient that spans the line. p advances together with x
// but starts at 0, so p over total tells how far along the line the glyph stands.
void CFontQM::DrawLineColour(const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
    float x, float y, float alpha)
{
    const float sx = m_xScale, sy = m_yScale;
    const int32_t total = Text_GradientWidth(this, text, c1, c2, c3, c4);
    y -= float(m_ascenderOffset) * sy;
    CSprite* sprite = m_sprite >= 0 ? Text_FontSprite(this) : nullptr;
    if (m_sprite >= 0 && sprite == nullptr)
        return;
    // Only glyphs cut from a page or texture carry the border row; sprite frames start at y
    // itself.
    if (sprite == nullptr)
        y -= 1.0f;
    float p = 0.0f;
    for (; *text != 0; text++) {
        const CFontGlyph* g = GetGlyph(*text);
        if (g == nullptr)
            continue;
        const float advance = float(g->shift) * sx;
        uint32_t colours[4];
        Text_GradientColours(c1, c2, c3, c4, p, advance, total, colours);
        if (sprite != nullptr) {
            if (*text != SPACE)
                SpriteDraw_DrawGeneral(sprite, g->w, colours[0], colours[1], colours[2], colours[3], 0.0f, 0.0f,
                    float(sprite->m_width), float(sprite->m_height), x + float(g->offset) * sx, y, sx, sy, 0.0f, alpha);
        } else if (Text_GlyphPlaced(this, g)) {
            const float left = float(g->x - 1), top = float(g->y - 1), w = float(g->w + 2), h = float(g->h + 2);
            const float at = float(g->offset) + x - 1.0f;
            if (m_pageEntry != nullptr)
                TPE_DrawGeneral(m_pageEntry, colours[0], colours[1], colours[2], colours[3], left, top, w, h, at,
                    y, sx, sy, 0.0f, alpha);
            else
                Texture_DrawGeneral(m_texture, colours[0], colours[1], colours[2], colours[3], left, top, w, h,
                    at, y, 1.0f, 1.0f, 0.0f, alpha);
        }
        x += advance;
        p += advance;
    }
}

// Moves its pen along (c, -s) as DrawLineTransformed does, but without a separate path for small
// angles: at 0 the sine is 0 and the cosine 1, which gives the straight line.
void CFontQM::DrawLineColourTransformed(const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
    uint32_t c4, float x, float y, float xs, float ys, float angle, float alpha)
{
    const float sx = m_xScale, asc = float(m_ascenderOffset);
    const int32_t total = Text_GradientWidth(this, text, c1, c2, c3, c4);
    const float r = angle * DEGREES_TO_RADIANS;
    const float s = std::sin(r), c = std::cos(r);
    float px = x - s * ys * asc, py = y - c * ys * asc, p = 0.0f;
    CSprite* sprite = m_sprite >= 0 ? Text_FontSprite(this) : nullptr;
    if (m_sprite >= 0 && sprite == nullptr)
        return;
    for (; *text != 0; text++) {
        const CFontGlyph* g = GetGlyph(*text);
        if (g == nullptr)
            continue;
        // Gradient progress uses the font's own scale rather than xs, because total comes from
        // TextWidth, which is not told the caller's scale.
        const float advance = float(g->shift) * sx;
        const float stepX = c * float(g->shift) * xs, stepY = s * float(g->shift) * xs;
        if (sprite != nullptr && *text == SPACE) {
            px += stepX;
            py -= stepY;
            continue;
        }
        uint32_t colours[4];
        Text_GradientColours(c1, c2, c3, c4, p, advance, total, colours);
        const float offset = float(g->offset);
        if (sprite != nullptr) {
            SpriteDraw_DrawGeneral(sprite, g->w, colours[0], colours[1], colours[2], colours[3], 0.0f, 0.0f,
                float(sprite->m_width), float(sprite->m_height), c * xs * offset + px, py - offset * s * xs, xs, ys,
                angle, alpha);
        } else if (Text_GlyphPlaced(this, g)) {
            const float left = float(g->x - 1), top = float(g->y - 1), w = float(g->w + 2), h = float(g->h + 2);
            const float atX = (offset - 1.0f) * xs + px, atY = py - ys;
            // These two draws get the angle in radians, while the sprite draw above gets it in
            // degrees.
            if (m_pageEntry != nullptr)
                TPE_DrawGeneral(m_pageEntry, colours[0], colours[1], colours[2], colours[3], left, top, w, h,
                    atX, atY, xs, ys, r, alpha);
            else
                Texture_DrawGeneral(m_texture, colours[0], colours[1], colours[2], colours[3], left, top, w, h,
                    atX, atY, xs, ys, r, alpha);
        }
        px += stepX;
        py -= stepY;
        p += advance;
    }
}

namespace {

// The colour of the plain draws: the draw colour; the gradient draws pass their four corners.
struct LineColours {
    // When false, the corners and alpha here go unread, and the placing functions take colour and
    // alpha from the draw state.
    bool gradient;
    uint32_t c1, c2, c3, c4;
    float alpha;
};

// The font is selected before the breaking because Text_BreakLines measures with the active font.
// The lines point into the list's buffer, so the list is cleared only after the last one is drawn.
void Text_DrawPlaced(char* text, int32_t sep, int32_t width, float x, float y, const LineColours& colours)
{
    CFontQM* font = Text_SelectFont();
    TextLines lines;
    Text_BreakLines(text, width, &lines);
    const int32_t n = lines.count;
    if (sep < 0)
        sep = font->TextHeight(nullptr);
    // The block counts as n full separations, the last line's included. Integer division drops the
    // half: 3 lines of 15 make 45 and move up by 22.
    if (g_TextState.valign == 1)
        y -= float((sep * n) / 2);
    else if (g_TextState.valign == 2)
        y -= float(sep * n);
    for (int32_t i = 0; i < n; i++) {
        const uint32_t* line = lines.lines[i];
        if (line[0] != 0) {
            // Each line is shifted by its own width, so lines of different length are centred one
            // by one; a width of 45 gives -22.
            int32_t dx = 0;
            if (g_TextState.halign == 1)
                dx = font->TextWidth(line) / -2;
            else if (g_TextState.halign == 2)
                dx = -font->TextWidth(line);
            if (colours.gradient)
                font->DrawLineColour(line, colours.c1, colours.c2, colours.c3, colours.c4, x + float(dx), y,
                    colours.alpha);
            else
                font->DrawLine(line, Draw_GetColour(), x + float(dx), y, Draw_GetAlpha());
        }
        // An empty line draws nothing but still takes up its row.
        y += float(sep);
    }
    TextLines_Clear(&lines);
}

// Applies the alignments along the turned axes and in floats, so halves are kept where
// Text_DrawPlaced drops them.
void Text_DrawPlacedTransformed(char* text, int32_t sep, int32_t width, float x, float y, float xscale, float yscale,
    float angle, const LineColours& colours)
{
    CFontQM* font = Text_SelectFont();
    TextLines lines;
    Text_BreakLines(text, width, &lines);
    const int32_t n = lines.count;
    // These radians serve only to place the lines; the line methods get the angle in degrees and
    // work out their own sine and cosine.
    const float a = angle * PI_F / 180.0f;
    const float s = std::sin(a), c = std::cos(a);
    if (sep < 0)
        sep = font->TextHeight(nullptr);
    // The step from one line to the next, at right angles to the text: with sep 20, yscale 1 and
    // 90 degrees it goes 20 to the right and about 0 down.
    const float dx = float(sep) * s * yscale, dy = float(sep) * c * yscale;
    float ox = x, oy = y;
    if (g_TextState.valign == 1) {
        ox = x - float(n) * dx * 0.5f;
        oy = y - float(n) * dy * 0.5f;
    } else if (g_TextState.valign == 2) {
        ox = x - float(n) * dx;
        oy = y - float(n) * dy;
    }
    // The font's scale is multiplied in here because the transformed line methods use xs and ys as
    // they come.
    const float xs = xscale * font->m_xScale, ys = yscale * font->m_yScale;
    for (int32_t i = 0; i < n; i++) {
        const uint32_t* line = lines.lines[i];
        if (line[0] != 0) {
            float h = 0.0f;
            if (g_TextState.halign == 1)
                h = float(font->TextWidth(line)) * xscale * -0.5f;
            else if (g_TextState.halign == 2)
                h = -(float(font->TextWidth(line)) * xscale);
            if (colours.gradient)
                font->DrawLineColourTransformed(line, colours.c1, colours.c2, colours.c3, colours.c4, ox + c * h,
                    oy - h * s, xs, ys, angle, colours.alpha);
            else
                font->DrawLineTransformed(line, Draw_GetColour(), ox + c * h, oy - h * s, xs, ys, angle,
                    Draw_GetAlpha());
        }
        ox += dx;
        oy += dy;
    }
    TextLines_Clear(&lines);
}

} // namespace

// Push and pop have to stay paired, so nothing may return between them. The zeros are fillers, as
// gradient is false.
void Text_Draw(char* text, int32_t sep, int32_t width, float x, float y)
{
    DebugOverlay_PushTimer(TEXT_BAR_COLOUR, "Text");
    Text_DrawPlaced(text, sep, width, x, y, LineColours{false, 0, 0, 0, 0, 0.0f});
    DebugOverlay_PopTimer();
}

void Text_DrawTransformed(char* text, int32_t sep, int32_t width, float x, float y, float xscale, float yscale,
    float angle)
{
    DebugOverlay_PushTimer(TEXT_BAR_COLOUR, "Text");
    Text_DrawPlacedTransformed(text, sep, width, x, y, xscale, yscale, angle, LineColours{false, 0, 0, 0, 0, 0.0f});
    DebugOverlay_PopTimer();
}

// Takes alpha from the caller instead of the draw state, and pushes no overlay timer.
void Text_DrawColour(char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
    float x, float y, float alpha)
{
    Text_DrawPlaced(text, sep, width, x, y, LineColours{true, c1, c2, c3, c4, alpha});
}

void Text_DrawColourTransformed(char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2, uint32_t c3,
    uint32_t c4, float x, float y, float xscale, float yscale, float angle, float alpha)
{
    Text_DrawPlacedTransformed(text, sep, width, x, y, xscale, yscale, angle, LineColours{true, c1, c2, c3, c4, alpha});
}
