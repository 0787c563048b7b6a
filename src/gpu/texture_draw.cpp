// Whole pages and entries as six-vertex quads of the batch.
#include "gpu/batch.h"

#include <cmath>

#include "core/console.h"
#include "format/game_file.h"
#include "gpu/camera.h"
#include "gpu/texture_page.h"
#include "gpu/vertex_format.h"

namespace {

// Angles are in radians. Below its threshold a draw skips sine and cosine and places its corners
// by plain addition. The TPE_DrawGeneral and Texture_DrawGeneral draws pass the tighter limit, so
// a turn of 0.0005 still rotates there but is ignored by the Ext and Part draws.
constexpr float ANGLE_ZERO = 0.001f;
constexpr float ANGLE_ZERO_GENERAL = 0.0001f;

struct Corner {
    float x, y;
};

// One colour: the alpha byte truncated; general and tiled draws round to nearest.
uint32_t OneColour(uint32_t colour, float alpha, bool rounded)
{
    float a = alpha * 255.0f;
    if (rounded)
        a = std::nearbyint(a);
    // The negated comparison sends NaN as well as negative alpha to 0, since converting NaN or
    // anything from -1 down to an unsigned integer is undefined. Alpha 0.5 gives 127.5, which
    // becomes byte 127 truncated and 128 rounded.
    uint32_t byte = !(a >= 0.0f) ? 0u : a > 255.0f ? 255u : uint32_t(a);
    return (colour & 0xFFFFFFu) | byte << 24;
}

// Local corners (left, top)-(right, bottom) about the pivot, turned counter-clockwise by the angle.
void PlaceCorners(Corner out[4], float x, float y, float l, float t, float r, float b, float angle, float threshold)
{
    const float px[4] = {l, r, r, l}, py[4] = {t, t, b, b};
    // Callers that never rotate pass angle 0 with threshold 1, which always takes this branch.
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; i++)
            out[i] = Corner{x + px[i], y + py[i]};
        return;
    }
    // With y growing downwards the sine is subtracted from y: at a quarter turn the local point
    // (10, 0) lands at (x, y - 10), above the pivot.
    float s = std::sin(angle), c = std::cos(angle);
    for (int i = 0; i < 4; i++)
        out[i] = Corner{x + px[i] * c + py[i] * s, y - px[i] * s + py[i] * c};
}

// The standard order: TL, TR, BR, BR, BL, TL.
void WriteQuad(const TexturePage* page, const Corner k[4], float uL, float vT, float uR, float vB, const uint32_t c[4])
{
    // Without room in the batch the quad is dropped silently; callers still return true, because
    // their result only tells whether the page was found.
    auto* v = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, page->texture, VERTEX_LAYOUT_TEXTURED, 6));
    if (v == nullptr)
        return;
    float z = Graphics_GetDepth();
    v[0] = BatchVertex{uL, vT, c[0], k[0].x, k[0].y, z};
    v[1] = BatchVertex{uR, vT, c[1], k[1].x, k[1].y, z};
    v[2] = BatchVertex{uR, vB, c[2], k[2].x, k[2].y, z};
    v[3] = v[2];
    v[4] = BatchVertex{uL, vB, c[3], k[3].x, k[3].y, z};
    v[5] = v[0];
}

// Turns the entry's texel rectangle into texture coordinates. With a texelWidth of 1/256, sourceX
// 32 and sourceWidth 16 give uL 0.125 and uR 0.1875.
void EntryCoords(const TexturePageEntry* e, const TexturePage* p, float* uL, float* vT, float* uR, float* vB)
{
    *uL = float(e->sourceX) * p->texelWidth;
    *vT = float(e->sourceY) * p->texelHeight;
    *uR = float(e->sourceX + e->sourceWidth) * p->texelWidth;
    *vB = float(e->sourceY + e->sourceHeight) * p->texelHeight;
}

// Writes to the entry itself, so the change outlasts the draw; this is why TPE_Draw and
// TPE_DrawExt take a non-const entry. Only an exact 0 is replaced.
void PatchZeroTarget(TexturePageEntry* e)
{
    if (e->targetWidth == 0)
        e->targetWidth = 1;
    if (e->targetHeight == 0)
        e->targetHeight = 1;
}

// A null entry and an entry without a page both come out as null, so callers need a single test.
const TexturePage* EntryPage(const TexturePageEntry* e)
{
    return e != nullptr ? Texture_Get(e->texturePage) : nullptr;
}

} // namespace

// Takes the GL texture directly, with no page lookup, and the caller supplies finished coordinates
// and colours with their alpha already in the top byte.
void GLTexture_DrawQuad(GLTexture* texture, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, float x1, float y1,
    float x2, float y2, float x3, float y3, float x4, float y4, float uL, float vT, float uR, float vB)
{
    auto* v = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_LAYOUT_TEXTURED, 6));
    if (v == nullptr)
        return;
    float z = Graphics_GetDepth();
    v[0] = BatchVertex{uL, vT, c0, x1, y1, z};
    v[1] = BatchVertex{uR, vT, c1, x2, y2, z};
    v[2] = BatchVertex{uR, vB, c2, x3, y3, z};
    v[3] = v[2];
    v[4] = BatchVertex{uL, vB, c3, x4, y4, z};
    v[5] = v[0];
}

bool Texture_DrawStretched(int32_t id, uint32_t colour, float x, float y, float w, float h, float alpha)
{
    const TexturePage* p = Texture_Get(id);
    if (p == nullptr)
        return false;
    Corner k[4];
    PlaceCorners(k, x, y, 0, 0, w, h, 0, 1);
    uint32_t one = OneColour(colour, alpha, false);
    const uint32_t c[4] = {one, one, one, one};
    // The far coordinates are the page size times the texel size, so the quad samples exactly
    // width by height texels however large it is drawn.
    WriteQuad(p, k, 0, 0, float(p->width) * p->texelWidth, float(p->height) * p->texelHeight, c);
    return true;
}

bool Texture_Draw(int32_t id, float x, float y)
{
    const TexturePage* p = Texture_Get(id);
    if (p == nullptr)
        return false;
    float w = p->width, h = p->height;
    Corner k[4];
    PlaceCorners(k, x, y, 0, 0, w, h, 0, 1);
    uint32_t c[4];
    // White leaves the texels untinted; the alpha is the current drawing alpha, as this call has
    // no alpha argument.
    Draw_QuadColours(0xFFFFFF, Draw_GetAlpha(), &c[0], &c[1], &c[2], &c[3]);
    WriteQuad(p, k, 0, 0, w * p->texelWidth, h * p->texelHeight, c);
    return true;
}

bool TPE_Draw(TexturePageEntry* e, float x, float y)
{
    const TexturePage* p = EntryPage(e);
    if (p == nullptr)
        return false;
    PatchZeroTarget(e);
    Corner k[4];
    // (x, y) is the corner of the full image, so the kept rectangle is moved in by its target
    // offset. The source texels are stretched to the target size where the two differ.
    PlaceCorners(k, x + e->targetX, y + e->targetY, 0, 0, e->targetWidth, e->targetHeight, 0, 1);
    float uL, vT, uR, vB;
    EntryCoords(e, p, &uL, &vT, &uR, &vB);
    uint32_t c[4];
    Draw_QuadColours(0xFFFFFF, Draw_GetAlpha(), &c[0], &c[1], &c[2], &c[3]);
    WriteQuad(p, k, uL, vT, uR, vB, c);
    return true;
}

// Only the source rectangle of the entry matters here: the corners are final positions, so the
// target offset and size are neither applied nor patched.
bool TPE_DrawQuad(const TexturePageEntry* e, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
    float y3, float x4, float y4, float alpha)
{
    const TexturePage* p = EntryPage(e);
    if (p == nullptr)
        return false;
    const Corner k[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    float uL, vT, uR, vB;
    EntryCoords(e, p, &uL, &vT, &uR, &vB);
    uint32_t c[4];
    Draw_QuadColours(colour, alpha, &c[0], &c[1], &c[2], &c[3]);
    WriteQuad(p, k, uL, vT, uR, vB, c);
    return true;
}

bool Texture_DrawExt(int32_t id, uint32_t colour, float originX, float originY, float x, float y, float xScale,
    float yScale, float angle, float alpha)
{
    TexturePage* p = Texture_Get(id);
    if (p == nullptr)
        return false;
    // A page without a size is given 8 by 8 texels of 1/8 each, so the coordinates below still
    // reach 8 * 0.125 = 1. The values are stored in the page and stay for later draws.
    if (p->width == 0 || p->height == 0) {
        p->width = p->height = 8;
        p->texelWidth = p->texelHeight = 0.125f;
    }
    // The origin is given in unscaled texels and becomes the pivot. With width 64, originX 32 and
    // xScale 2, ox is 64 and the corners run from -64 to 64 around x.
    float ox = originX * xScale, oy = originY * yScale;
    Corner k[4];
    PlaceCorners(k, x, y, -ox, -oy, float(p->width) * xScale - ox, float(p->height) * yScale - oy, angle, ANGLE_ZERO);
    uint32_t one = OneColour(colour, alpha, false);
    const uint32_t c[4] = {one, one, one, one};
    WriteQuad(p, k, 0, 0, float(p->width) * p->texelWidth, float(p->height) * p->texelHeight, c);
    return true;
}

bool TPE_DrawExt(TexturePageEntry* e, uint32_t colour, float originX, float originY, float x, float y, float xScale,
    float yScale, float angle, float alpha)
{
    const TexturePage* p = EntryPage(e);
    if (p == nullptr)
        return false;
    uint32_t c[4];
    Draw_QuadColours(colour, alpha, &c[0], &c[1], &c[2], &c[3]);
    // The origin counts from the full image, the quad from the kept rectangle, so the target
    // offset comes off first. With originX 16, targetX 4 and xScale 2 the left edge lies 24 before
    // x: the full image would begin at 32 before, and 8 of that is trimmed margin.
    float ox = (originX - float(e->targetX)) * xScale, oy = (originY - float(e->targetY)) * yScale;
    PatchZeroTarget(e);
    Corner k[4];
    PlaceCorners(k, x, y, -ox, -oy, float(e->targetWidth) * xScale - ox, float(e->targetHeight) * yScale - oy, angle,
        ANGLE_ZERO);
    float uL, vT, uR, vB;
    EntryCoords(e, p, &uL, &vT, &uR, &vB);
    WriteQuad(p, k, uL, vT, uR, vB, c);
    return true;
}

// Shared by Texture_DrawPart and Texture_DrawGeneral, which differ only in their colours and angle
// threshold. The pivot is the rectangle's own top-left corner, so (x, y) stays fixed under
// rotation and scaling.
static bool Texture_DrawRect(int32_t id, const uint32_t c[4], float left, float top, float width, float height, float x,
    float y, float xScale, float yScale, float angle, float threshold)
{
    const TexturePage* p = Texture_Get(id);
    if (p == nullptr)
        return false;
    Corner k[4];
    PlaceCorners(k, x, y, 0, 0, width * xScale, height * yScale, angle, threshold);
    WriteQuad(p, k, left * p->texelWidth, top * p->texelHeight, (left + width) * p->texelWidth,
        (top + height) * p->texelHeight, c);
    return true;
}

bool Texture_DrawPart(int32_t id, uint32_t colour, float left, float top, float width, float height, float x, float y,
    float xScale, float yScale, float angle, float alpha)
{
    uint32_t one = OneColour(colour, alpha, false);
    const uint32_t c[4] = {one, one, one, one};
    return Texture_DrawRect(id, c, left, top, width, height, x, y, xScale, yScale, angle, ANGLE_ZERO);
}

bool Texture_DrawGeneral(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
    float width, float height, float x, float y, float xScale, float yScale, float angle, float alpha)
{
    // Alpha is truncated here, whereas TPE_DrawGeneral rounds it.
    const uint32_t c[4] = {OneColour(c1, alpha, false), OneColour(c2, alpha, false), OneColour(c3, alpha, false),
        OneColour(c4, alpha, false)};
    return Texture_DrawRect(id, c, left, top, width, height, x, y, xScale, yScale, angle, ANGLE_ZERO_GENERAL);
}

// The crop of a full-image rectangle to the entry's kept rectangle: corners and texture coordinates. False when
// nothing is left.
static bool TPE_Crop(const TexturePageEntry* e, const TexturePage* p, float left, float top, float width, float height,
    float x, float y, float xScale, float yScale, float angle, float threshold, Corner k[4], float uv[4])
{
    // The same test as in PlaceCorners, from the other side. Below the threshold sine and cosine
    // are exactly 0 and 1, so the shifts below agree with the unrotated corners.
    bool turned = std::fabs(angle) >= threshold;
    float s = turned ? std::sin(angle) : 0.0f, c = turned ? std::cos(angle) : 1.0f;
    float w1 = width, h1 = height, l, t;
    // The request starts in the trimmed margin: d texels are cut from its width, and the start
    // moves by d along the turned x axis, whose direction is (c, -s), so what remains stays where
    // it would have been in the full image.
    if (float(e->targetX) > left) {
        float d = float(e->targetX) - left;
        x += c * d * xScale;
        y -= s * d * yScale;
        w1 = width - d;
        l = 0;
    } else {
        // The request starts inside the kept rectangle; l is how far in, and the position needs no
        // shift.
        l = left - float(e->targetX);
    }
    if (float(e->targetY) > top) {
        float d = float(e->targetY) - top;
        // The turned y axis points along (s, c), hence the swapped factors compared with the x
        // shift.
        x += s * d * xScale;
        y += c * d * yScale;
        h1 = height - d;
        t = 0;
    } else {
        t = top - float(e->targetY);
    }
    // Cuts the far side at the end of the kept rectangle. With targetX 4, targetWidth 10, left 6
    // and width 12, l is 2, and since 10 < 14 the width becomes 8.
    float w2 = float(e->targetWidth) < w1 + l ? float(e->targetWidth) - l : w1;
    float h2 = float(e->targetHeight) < h1 + t ? float(e->targetHeight) - t : h1;
    // This return also guards the divisions below: l and t are not negative, so a target size of 0
    // or less always leaves nothing and ends here.
    if (w2 <= 0 || h2 <= 0)
        return false;
    PlaceCorners(k, x, y, 0, 0, w2 * xScale, h2 * yScale, angle, threshold);
    // Source texels per target texel. The crop is measured in target units, and the source
    // rectangle may have another size, so offsets and widths are scaled before they become
    // coordinates. The result is ordered left, top, right, bottom.
    float ru = float(e->sourceWidth) / float(e->targetWidth), rv = float(e->sourceHeight) / float(e->targetHeight);
    uv[0] = (float(e->sourceX) + l * ru) * p->texelWidth;
    uv[2] = (float(e->sourceX) + l * ru + w2 * ru) * p->texelWidth;
    uv[1] = (float(e->sourceY) + t * rv) * p->texelHeight;
    uv[3] = (float(e->sourceY) + t * rv + h2 * rv) * p->texelHeight;
    return true;
}

bool TPE_DrawPart(const TexturePageEntry* e, uint32_t colour, float left, float top, float width, float height,
    float x, float y, float xScale, float yScale, float angle, float alpha)
{
    const TexturePage* p = EntryPage(e);
    if (p == nullptr)
        return false;
    Corner k[4];
    float uv[4];
    // A crop that leaves nothing counts as drawn; false is kept for a missing entry or page.
    if (!TPE_Crop(e, p, left, top, width, height, x, y, xScale, yScale, angle, ANGLE_ZERO, k, uv))
        return true;
    uint32_t c[4];
    Draw_QuadColours(colour, alpha, &c[0], &c[1], &c[2], &c[3]);
    // Not WriteQuad, because this quad is split along the diagonal from top-right to bottom-left,
    // while WriteQuad splits from top-left to bottom-right. With unequal corner colours the two
    // blend differently.
    auto* v = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, p->texture, VERTEX_LAYOUT_TEXTURED, 6));
    if (v == nullptr)
        return true;
    float z = Graphics_GetDepth();
    // Top-left, top-right, bottom-left, top-right, bottom-right, bottom-left.
    v[0] = BatchVertex{uv[0], uv[1], c[0], k[0].x, k[0].y, z};
    v[1] = BatchVertex{uv[2], uv[1], c[1], k[1].x, k[1].y, z};
    v[2] = BatchVertex{uv[0], uv[3], c[3], k[3].x, k[3].y, z};
    v[3] = v[1];
    v[4] = BatchVertex{uv[2], uv[3], c[2], k[2].x, k[2].y, z};
    v[5] = v[2];
    return true;
}

bool TPE_DrawGeneral(const TexturePageEntry* e, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left,
    float top, float width, float height, float x, float y, float xScale, float yScale, float angle, float alpha)
{
    const TexturePage* p = EntryPage(e);
    if (p == nullptr)
        return false;
    Corner k[4];
    float uv[4];
    if (!TPE_Crop(e, p, left, top, width, height, x, y, xScale, yScale, angle, ANGLE_ZERO_GENERAL, k, uv))
        return true;
    uint32_t c[4] = {OneColour(c1, alpha, true), OneColour(c2, alpha, true), OneColour(c3, alpha, true),
        OneColour(c4, alpha, true)};
    // Done after the colours are final, and only two bits change, so tint and alpha stay nearly as
    // given. White becomes FEFFFE, FEFFFF, FFFFFE and FFFFFF for top-left, top-right, bottom-right
    // and bottom-left.
    if (DrawColour_GetCornerIds()) {
        // The lowest bits of red (bit 0) and blue (bit 16) number the corner.
        c[0] &= ~0x10001u;
        c[1] = (c[1] & ~0x10000u) | 0x1u;
        c[2] = (c[2] & ~0x1u) | 0x10000u;
        c[3] |= 0x10001u;
    }
    WriteQuad(p, k, uv[0], uv[1], uv[2], uv[3], c);
    return true;
}

// The first tile position at or before the area's start that lines up with p in steps of the tile.
static float Texture_TileStart(float p, int32_t step, float areaStart)
{
    // The remainder takes the sign of p, so a positive one is moved back one step, leaving r
    // between -step + 1 and 0. The step must be at least 1, which Texture_DrawTiled checks first.
    int32_t r = int32_t(std::nearbyint(p)) % step;
    if (r > 0)
        r -= step;
    float at = float(r);
    // Stops at the last tile that still reaches the area. With p 70, step 32 and areaStart 100, r
    // goes from 6 to -26, then at climbs through 6 and 38 to 70, whose tile ends at 102.
    while (at + float(step) < areaStart)
        at += float(step);
    return at;
}

bool Texture_DrawTiled(int32_t id, bool tileH, bool tileV, uint32_t colour, float originX, float originY, float x,
    float y, float xScale, float yScale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha)
{
    const TexturePage* p = Texture_Get(id);
    if (p == nullptr)
        return false;
    float w = float(p->width) * xScale, h = float(p->height) * yScale;
    // Each tile must cover at least one whole unit, or the truncated step would be 0 and the loops
    // would never advance. The negated form refuses NaN too.
    if (!(w >= 1.0f) || !(h >= 1.0f) || !std::isfinite(w) || !std::isfinite(h))
        return false;
    // Tiles advance by the truncated size but are drawn at the full one: a width of 10.5 steps by
    // 10, so neighbours overlap by half a unit.
    int32_t sw = int32_t(w), sh = int32_t(h);
    uint32_t c = OneColour(colour, alpha, true);
    float ox = originX * xScale, oy = originY * yScale;
    float right = areaLeft + areaWidth, bottom = areaTop + areaHeight;
    float cx = tileH ? Texture_TileStart(x, sw, areaLeft) : std::nearbyint(x);
    if (cx >= right)
        return true;
    float uR = float(p->width) * p->texelWidth, vB = float(p->height) * p->texelHeight;
    // Tiles are not clipped, so the last column and row may reach past the area. An axis that does
    // not tile leaves its loop after one pass.
    for (; cx < right; cx += float(sw)) {
        float cy = tileV ? Texture_TileStart(y, sh, areaTop) : std::nearbyint(y);
        for (; cy < bottom; cy += float(sh)) {
            auto* v = static_cast<BatchVertex*>(
                Graphics_AllocVerts(PR_TRIANGLEFAN, p->texture, VERTEX_LAYOUT_TEXTURED, 4));
            if (v != nullptr) {
                float z = Graphics_GetDepth();
                // The origin shifts only the drawn vertices; the start and the end of the tiling
                // are worked out without it.
                v[0] = BatchVertex{0, 0, c, cx - ox, cy - oy, z};
                v[1] = BatchVertex{uR, 0, c, cx + w - ox, cy - oy, z};
                v[2] = BatchVertex{uR, vB, c, cx + w - ox, cy + h - oy, z};
                v[3] = BatchVertex{0, vB, c, cx - ox, cy + h - oy, z};
            }
            if (!tileV)
                break;
        }
        if (!tileH)
            break;
    }
    return true;
}

// Tile counts above this stall the frame; such draws are refused.
static constexpr int64_t MAX_TILES = 4194304;

bool Texture_CameraRotated()
{
    // Outside the new format, and with no active camera, the view counts as not rotated, so tiling
    // and culling by the visible rectangle stay in force.
    if (!GameData_NewFormat)
        return false;
    const CCamera* camera = CameraManager_GetActiveCamera();
    return camera != nullptr && !Camera_IsAxisAligned(camera);
}

bool TPE_DrawTiled(TexturePageEntry* e, bool tileH, bool tileV, uint32_t colour, float originX, float originY,
    float x, float y, float xScale, float yScale, float alpha)
{
    if (e == nullptr || !(xScale >= 0.0001f) || !(yScale >= 0.0001f))
        return false;
    const TexturePage* p = Texture_Get(e->texturePage);
    if (p == nullptr)
        return false;
    if (Texture_CameraRotated())
        tileH = tileV = false;
    // A single copy goes through TPE_DrawExt, which does apply the origin.
    if (!tileH && !tileV)
        return TPE_DrawExt(e, colour, originX, originY, x, y, xScale, yScale, 0, alpha);
    // Tiles are spaced by the full image size while only the kept rectangle is drawn, so trimmed
    // margins remain as gaps between them.
    float tw = float(e->fullWidth) * xScale, th = float(e->fullHeight) * yScale;
    if (!(tw > 0.0f) || !(th > 0.0f) || !std::isfinite(tw) || !std::isfinite(th))
        return false;
    int32_t vis[4];
    Graphics_VisibleRect(vis);
    float left = float(vis[0]), top = float(vis[1]), right = float(vis[2]), bottom = float(vis[3]);
    // Enough tiles to cross the view, plus two, as the start can lie almost two tiles before the
    // left edge. For tw 100 and a view 640 wide, 739 / 100 + 2 floors to 9 tiles.
    double spanX = tileH ? std::floor((double(tw) - 1 + (right - left)) / tw + 2) * tw : tw;
    // fmod keeps the sign of its first argument, so taking off one more tile always puts the start
    // left of the view: x 30 starts at -70 and x -30 at -130, with left 0 and tw 100. Nine tiles
    // then end at 830 or 770, past 640.
    double startX = tileH ? std::fmod(x - left, tw) + left - tw : x;
    double spanY = tileV ? std::floor((double(th) - 1 + (bottom - top)) / th + 2) * th : th;
    double startY = tileV ? std::fmod(y - top, th) + top - th : y;
    int64_t rows = int64_t(spanY / th), columns = int64_t(spanX / tw);
    if (rows <= 0 || columns <= 0)
        return true;
    if (rows * columns > MAX_TILES) {
        g_pLogConsole->Output("Tiled draw refused: %lld tiles\n", static_cast<long long>(rows * columns));
        return false;
    }
    uint32_t c[4];
    Draw_QuadColours(colour, alpha, &c[0], &c[1], &c[2], &c[3]);
    float uL, vT, uR, vB;
    EntryCoords(e, p, &uL, &vT, &uR, &vB);
    float qw = float(e->targetWidth) * xScale, qh = float(e->targetHeight) * yScale;
    float z = Graphics_GetDepth();
    int64_t remaining = rows * columns * 6, written = 0;
    int32_t maxVerts = Graphics_GetMaxVerts();
    while (remaining > 0) {
        int64_t chunk = remaining < maxVerts ? remaining : maxVerts;
        // Keeps a chunk to whole quads: a limit of 1000 vertices gives 996, or 166 tiles, and the
        // rest follow in later chunks.
        if (chunk >= 7)
            chunk -= chunk % 6;
        auto* v = static_cast<BatchVertex*>(
            Graphics_AllocVerts(PR_TRIANGLELIST, p->texture, VERTEX_LAYOUT_TEXTURED, int32_t(chunk)));
        // Tiles from earlier chunks stay in the batch; the remaining ones are given up.
        if (v == nullptr)
            return true;
        for (int64_t k = 0; k < chunk; k += 6, written += 6) {
            // The count of written vertices runs on across chunks, so the grid continues where the
            // last chunk ended. With 9 columns, 66 vertices written means tile 11: row 1, column
            // 2.
            int64_t tile = written / 6, i = tile / columns, j = tile % columns;
            // Worked out from the start for each tile, in double, so rounding errors do not add up
            // across a long row.
            float t = float(startY + double(e->targetY) * yScale + double(i) * e->fullHeight * yScale);
            float l = float(startX + double(e->targetX) * xScale + double(j) * e->fullWidth * xScale);
            BatchVertex* q = v + k;
            // Bottom-left, top-left, top-right, then top-right, bottom-right, bottom-left.
            q[0] = BatchVertex{uL, vB, c[0], l, t + qh, z};
            q[1] = BatchVertex{uL, vT, c[1], l, t, z};
            q[2] = BatchVertex{uR, vT, c[2], l + qw, t, z};
            q[3] = q[2];
            q[4] = BatchVertex{uR, vB, c[3], l + qw, t + qh, z};
            q[5] = q[0];
        }
        remaining -= chunk;
    }
    return true;
}
