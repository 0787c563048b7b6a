// CNineSliceData: the settings object and the direct drawing of a frame as nine stretched cells.
#include "draw/nine_slice.h"

#include <cmath>

#include "core/gc.h"
#include "core/rvalue.h"
#include "draw/sprite.h"
#include "gpu/batch.h"
#include "gpu/texture_draw.h"
#include "gpu/texture_page.h"
#include "gpu/transform.h"

// least real: also sets up the "NineSlice" prototype with its left, top, right, bottom, enabled and
// tilemode accessors.
CNineSliceData::CNineSliceData() : ZyObjectBase(0, VALUE_UNSET)
{
    GC_RegisterNew(this);
    m_objectKind = OBJECT_KIND_NINESLICE;
}

CNineSliceData::~CNineSliceData() = default;

void CNineSliceData::Free(bool keepSmallMap)
{
    FreeSlots(this, keepSmallMap, nullptr);
    delete this;
}

void CNineSliceData::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    FreeSlots(this, keepSmallMap, record);
    delete this;
}

// least real: builds (when the settings, size, frame or sprite changed) and draws the cached geometry of
// repeated, mirrored, single and hidden cells.
void CNineSliceData::Draw(uint32_t, int32_t, CSprite*, float, float, float, float, float, float) {}

static float NineSlice_Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

void CNineSliceData::DrawSprite(uint32_t colour, int32_t frame, CSprite* sprite, float x, float y, float width,
    float height, float angle, float alpha)
{
    if (!sprite || sprite->m_kind != SPRITE_KIND_BITMAP || sprite->m_vector || sprite->m_frameCount < 1)
        return;
    frame = sprite->WrapFrame(frame);
    for (int32_t mode : tileModes) {
        if (mode != NINESLICE_STRETCH) {
            Draw(colour, frame, sprite, x, y, width, height, angle, alpha);
            return;
        }
    }
    float xo = 0, yo = 0, tw = float(sprite->m_width), th = float(sprite->m_height), px = 0, py = 0;
    int32_t page = -1;
    if (sprite->m_entries) {
        const TexturePageEntry* e = sprite->m_entries[frame];
        if (!e)
            return;
        xo = e->targetX;
        yo = e->targetY;
        tw = e->targetWidth;
        th = e->targetHeight;
        px = e->sourceX;
        py = e->sourceY;
        page = e->texturePage;
    } else if (sprite->m_textures && frame < sprite->m_textureCount) {
        page = sprite->m_textures[frame];
    }
    const TexturePage* p = Texture_Get(page);
    if (!p || !p->texture)
        return;

    const float sw = float(sprite->m_width), sh = float(sprite->m_height);
    const float L = float(left), T = float(top), R = float(right), B = float(bottom);
    const float sourceCols[4] = {0, L, sw - R, sw}, sourceRows[4] = {0, T, sh - B, sh};
    float cols[4], rows[4], u[4], v[4];
    for (int i = 0; i < 4; i++) {
        cols[i] = NineSlice_Clamp(sourceCols[i], xo, xo + tw);
        rows[i] = NineSlice_Clamp(sourceRows[i], yo, yo + th);
        u[i] = (px + cols[i] - xo) * p->texelWidth;
        v[i] = (py + rows[i] - yo) * p->texelHeight;
    }
    const float W = width > L + R ? width : L + R, H = height > T + B ? height : T + B;
    // When the insets fill the frame the middle has no source to stretch: it gets no width.
    float middleW = sw - L - R, middleH = sh - T - B;
    float dc[4] = {cols[0], cols[1], 0, 0}, dr[4] = {rows[0], rows[1], 0, 0};
    dc[2] = dc[1] + (middleW > 0 ? (cols[2] - cols[1]) * (W - L - R) / middleW : 0.0f);
    dc[3] = dc[2] + (cols[3] - cols[2]);
    dr[2] = dr[1] + (middleH > 0 ? (rows[2] - rows[1]) * (H - T - B) / middleH : 0.0f);
    dr[3] = dr[2] + (rows[3] - rows[2]);

    const float ox = float(sprite->m_xOrigin) * W / sw, oy = float(sprite->m_yOrigin) * H / sh;
    const bool turned = angle != 0.0f;
    const float radians = angle * 3.1415927f / 180.0f;
    const float s = turned ? std::sin(radians) : 0.0f, c = turned ? std::cos(radians) : 1.0f;
    float gx[4][4], gy[4][4];
    for (int r = 0; r < 4; r++) {
        for (int k = 0; k < 4; k++) {
            float lx = dc[k] - ox, ly = dr[r] - oy;
            gx[r][k] = x + (turned ? c * lx + s * ly : lx);
            gy[r][k] = y + (turned ? -s * lx + c * ly : ly);
        }
    }

    float a = std::trunc(alpha * 255.0f);
    uint32_t alphaByte = a > 255.0f ? 255u : a < 0.0f || a != a ? 0u : uint32_t(a);
    uint32_t vertexColour = (colour & 0x00FFFFFFu) | alphaByte << 24;
    auto* out = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, p->texture, VERTEX_LAYOUT_TEXTURED, 54));
    if (!out)
        return;
    const float z = Graphics_GetDepth();
    for (int r = 0; r < 3; r++) {
        for (int k = 0; k < 3; k++) {
            const int corners[6][2] = {{r, k}, {r, k + 1}, {r + 1, k}, {r + 1, k}, {r, k + 1}, {r + 1, k + 1}};
            for (const auto& q : corners)
                *out++ = BatchVertex{u[q[1]], v[q[0]], vertexColour, gx[q[0]][q[1]], gy[q[0]][q[1]], z};
        }
    }
}
