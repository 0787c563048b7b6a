// Textured quads: whole pages and texture-page entries drawn into the batch, plain, scaled, rotated and cropped.
#pragma once
#include <cstdint>

struct GLTexture;

// The TPAG item, 22 bytes used in place in the game data.
struct TexturePageEntry {
    int16_t sourceX, sourceY, sourceWidth, sourceHeight; // rectangle on the page
    int16_t targetX, targetY, targetWidth, targetHeight; // kept rectangle inside the full image
    int16_t fullWidth, fullHeight;
    int16_t texturePage;
};
static_assert(sizeof(TexturePageEntry) == 22);

bool Texture_Draw(int32_t id, float x, float y);
// The whole page stretched to w × h at (x, y), one colour.
bool Texture_DrawStretched(int32_t id, uint32_t colour, float x, float y, float w, float h, float alpha);
// A GL texture's coordinate rectangle onto the quadrilateral of corners 1–4 (top-left, top-right,
// bottom-right, bottom-left), colours c0–c3 in the same order.
void GLTexture_DrawQuad(GLTexture* texture, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, float x1, float y1,
    float x2, float y2, float x3, float y3, float x4, float y4, float uL, float vT, float uR, float vB);
bool TPE_Draw(TexturePageEntry* entry, float x, float y);
// Corners top-left, top-right, bottom-right, bottom-left.
bool TPE_DrawQuad(const TexturePageEntry* entry, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
    float y3, float x4, float y4, float alpha);
bool Texture_DrawExt(int32_t id, uint32_t colour, float originX, float originY, float x, float y, float xScale,
    float yScale, float angle, float alpha);
bool TPE_DrawExt(TexturePageEntry* entry, uint32_t colour, float originX, float originY, float x, float y, float xScale,
    float yScale, float angle, float alpha);
bool Texture_DrawPart(int32_t id, uint32_t colour, float left, float top, float width, float height, float x, float y,
    float xScale, float yScale, float angle, float alpha);
bool Texture_DrawGeneral(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
    float width, float height, float x, float y, float xScale, float yScale, float angle, float alpha);
bool TPE_DrawPart(const TexturePageEntry* entry, uint32_t colour, float left, float top, float width, float height,
    float x, float y, float xScale, float yScale, float angle, float alpha);
bool TPE_DrawGeneral(const TexturePageEntry* entry, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left,
    float top, float width, float height, float x, float y, float xScale, float yScale, float angle, float alpha);
// The page repeated over an area, one triangle fan per tile; false when a step truncates to 0 or less.
bool Texture_DrawTiled(int32_t id, bool tileH, bool tileV, uint32_t colour, float originX, float originY, float x,
    float y, float xScale, float yScale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha);
// In camera mode, an active camera that is not axis-aligned: the visible rectangle no longer bounds what shows,
// so entries are drawn once instead of tiled and sprites are not culled.
bool Texture_CameraRotated();
// The entry repeated over the visible rectangle in triangle-list chunks; the origin is not used when tiling.
bool TPE_DrawTiled(TexturePageEntry* entry, bool tileH, bool tileV, uint32_t colour, float originX, float originY,
    float x, float y, float xScale, float yScale, float alpha);
