// Drawing one frame of a vector sprite: instances placed by their matrices, clip masks kept in the stencil
// buffer, meshes transformed into scratch tables and copied into the batch, with optional fringes.
#include <cmath>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "draw/display_window_builtins.h"
#include "draw/vector_shapes.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "sprite/sprite.h"

namespace {

// Render-state values of the stencil pass.
constexpr uint32_t CMP_EQUAL = 3, CMP_ALWAYS = 8;
constexpr uint32_t STENCIL_KEEP = 1, STENCIL_INCR = 7, STENCIL_DECR = 8;
constexpr uint32_t ADDRESS_REPEAT = 0, ADDRESS_CLAMP = 1;

// Written straight into reserved batch memory, so its fields must match VERTEX_LAYOUT_COLOUR.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

// x' = m00 x + m10 y + tx, y' = m01 x + m11 y + ty (row vectors).
struct Affine {
    float m00, m01, m10, m11, tx, ty;
};

// Applies a first, then b; swapping them changes the result. The translation of a passes through b
// as a point does: a shift of 10 followed by a scale of 2 and a shift of 5 gives 10 * 2 + 5 = 25.
Affine Affine_Then(const Affine& a, const Affine& b)
{
    return Affine{a.m00 * b.m00 + a.m01 * b.m10, a.m00 * b.m01 + a.m01 * b.m11, a.m10 * b.m00 + a.m11 * b.m10,
        a.m10 * b.m01 + a.m11 * b.m11, a.tx * b.m00 + a.ty * b.m10 + b.tx, a.tx * b.m01 + a.ty * b.m11 + b.ty};
}

// Scratch tables: the transformed points of one mesh and its fringe points.
float s_points[2 * VECTOR_MAX_MESH_VERTICES];
// Both tables hold one mesh at a time. Each fill or outline overwrites them, so it must be emitted
// before the next one is transformed.
float s_fringePoints[2 * (VECTOR_MAX_MESH_VERTICES + 1)];

// The settings shared by every instance of one draw call. tint carries the colour and alpha of the
// call and serves the mesh points; tint2 is the same colour with alpha 0 and serves the outer side
// of the fringes. The write masks are the caller's, put back whenever drawing to the target
// resumes.
struct VectorDraw {
    const CSprite* sprite;
    const VectorItemTable* items;
    int32_t tint[4], tint2[4];
    Affine sprite2D;
    bool antialias;
    float level;
    uint32_t colourWrite, depthWrite;
    float z;
    GLTexture* solidTexture; // while a shader is set: solid fills sample the first fill entry's corner
    float solidU, solidV;
};

uint8_t Clamp255(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Multiply and add words come from the data: the sums are formed in 64 bits before the clamp.
uint32_t Pack(const int64_t c[4])
{
    return uint32_t(Clamp255(c[0])) | uint32_t(Clamp255(c[1])) << 8 | uint32_t(Clamp255(c[2])) << 16
        | uint32_t(Clamp255(c[3])) << 24;
}

// ((C × T >> 8) × M >> 8) + A per channel: solid fills and outlines.
uint32_t SolidColour(uint32_t colour, const int32_t tint[4], const VectorInstance& in, const int32_t add[4])
{
    // For a channel of 200, a tint of 128, a multiply word of 256 and an add word of 10: 200 * 128
    // >> 8 is 100, times 256 >> 8 is still 100, plus 10 is 110. The shifts drop fractions, so 255
    // under a full tint of 255 comes out as 254.
    int64_t c[4];
    for (int k = 0; k < 4; k++)
        c[k] = ((int64_t(colour >> (8 * k) & 0xFF) * tint[k] >> 8) * in.multiply[k] >> 8) + add[k];
    return Pack(c);
}

// M × T / 256 + A per channel: the texture gives the colour.
uint32_t TexturedColour(const int32_t tint[4], const VectorInstance& in, const int32_t add[4])
{
    // One factor fewer than for solid fills: a tint of 255 with a multiply word of 256 stays 255.
    // Channel k takes bits 8k to 8k + 7 once packed, as in the solid case.
    int64_t c[4];
    for (int k = 0; k < 4; k++)
        c[k] = int64_t(in.multiply[k]) * tint[k] / 256 + add[k];
    return Pack(c);
}

// How a fill is sampled: its texture and how mesh positions become texture coordinates.
struct FillLook {
    bool drawn;
    bool textured;
    GLTexture* texture;
    float map[6];    // u = m0 x + m1 y + m2, v = m3 x + m4 y + m5
    uint32_t address;
};

// The index comes from the sprite's data, so it is tested against the entry count. A null result
// means there is no page entry, and callers then use another source or draw nothing.
const TexturePageEntry* FillEntry(const CSprite* s, int32_t index)
{
    return s->m_entries && index >= 0 && index < s->m_vectorEntryCount ? s->m_entries[index] : nullptr;
}

// Starts from a look that is not drawn. Each early return below therefore makes the caller leave
// out the fill, while the mesh's outline can still be drawn.
FillLook VectorDraw_FillLook(const VectorDraw& d, const VectorFill& f)
{
    FillLook look{};
    if (f.type == VECTOR_FILL_SOLID) {
        look.drawn = true;
        // Only the constant terms of the map are set, so every vertex samples the same point. This
        // lets a solid fill use the textured vertex layout; without the texture it goes out as
        // plain coloured vertices.
        if (d.solidTexture) {
            look.textured = true;
            look.texture = d.solidTexture;
            look.map[2] = d.solidU;
            look.map[5] = d.solidV;
            look.address = ADDRESS_CLAMP;
        }
        return look;
    }
    look.textured = true;
    const float* m = f.matrix;
    if (f.type == VECTOR_FILL_GRADIENT) {
        // position × gradient matrix / 32768 + 0.5, onto the entry's rectangle when there is one.
        float su = 1.0f / 32768, sv = 1.0f / 32768, ou = 0.5f, ov = 0.5f;
        // Before any entry is applied, the gradient covers matrix results from -16384 to 16384:
        // -16384 gives 0, 0 gives 0.5 and 16384 gives 1.
        const TexturePageEntry* entry = FillEntry(d.sprite, f.entry);
        int32_t page = f.texture;
        if (entry) {
            TexturePageEntry e;
            std::memcpy(&e, entry, sizeof e);
            page = e.texturePage;
            GLTexture* t = Texture_GetGLTexture(page);
            if (t == nullptr || t->width <= 0 || t->height <= 0)
                return look;
            // Scaling by the size less one makes coordinate 1 land on the entry's last column
            // instead of the pixel beyond it. For sourceX 128 and sourceWidth 65 on a page 256
            // wide, kw is 0.25, so 0 maps to 0.5 and 1 to 0.75.
            const float kw = float(e.sourceWidth - 1) / float(t->width), kh = float(e.sourceHeight - 1) / float(t->height);
            su *= kw;
            sv *= kh;
            ou = ou * kw + float(e.sourceX) / float(t->width);
            ov = ov * kh + float(e.sourceY) / float(t->height);
        }
        look.texture = Texture_GetGLTexture(page);
        // The scale multiplies the matrix's own translation too, while the offset is added last,
        // unscaled.
        const float map[6] = {m[0] * su, m[1] * su, m[2] * su + ou, m[3] * sv, m[4] * sv, m[5] * sv + ov};
        std::memcpy(look.map, map, sizeof map);
        look.address = ADDRESS_CLAMP;
    } else if (f.type == VECTOR_FILL_BITMAP) {
        if (f.bitmapItem < 0 || f.bitmapItem >= d.items->count)
            return look;
        const VectorItem& item = d.items->items[f.bitmapItem];
        float kx = 0, ky = 0, ox = 0, oy = 0;
        // An item's own texture goes before its page entry. With neither, the texture stays null
        // and the fill is not drawn.
        if (item.texture >= 0) {
            look.texture = Texture_GetGLTexture(item.texture);
            if (look.texture == nullptr)
                return look;
            kx = 1.0f / float(look.texture->width);
            ky = 1.0f / float(look.texture->height);
        } else if (const TexturePageEntry* entry = FillEntry(d.sprite, item.entry)) {
            TexturePageEntry e;
            std::memcpy(&e, entry, sizeof e);
            look.texture = Texture_GetGLTexture(e.texturePage);
            if (look.texture == nullptr || e.fullWidth == 0 || e.fullHeight == 0)
                return look;
            // Bitmap positions are in pixels of the full image, which the page may hold at a
            // smaller size. With a full width of 200 stored as 100 on a texture 400 wide, position
            // 200 becomes 200 * 0.5 / 400 = 0.25, the stored image's right edge before the offset.
            kx = float(e.sourceWidth) / float(e.fullWidth) / float(look.texture->width);
            ky = float(e.sourceHeight) / float(e.fullHeight) / float(look.texture->height);
            ox = float(e.sourceX) / float(look.texture->width);
            oy = float(e.sourceY) / float(look.texture->height);
        }
        const float map[6] = {m[0] * kx, m[1] * kx, m[2] * kx + ox, m[3] * ky, m[4] * ky, m[5] * ky + oy};
        std::memcpy(look.map, map, sizeof map);
        // Repeat values 0 and 2 tile the texture; any other value clamps it at the edge.
        look.address = f.repeat == 0 || f.repeat == 2 ? ADDRESS_REPEAT : ADDRESS_CLAMP;
    }
    // Gradient and bitmap fills need a texture, so a page that cannot be resolved leaves them
    // undrawn.
    look.drawn = look.texture != nullptr;
    return look;
}

// Outlines are coloured and sampled as solid fills.
constexpr VectorFill SOLID_LOOK = {VECTOR_FILL_SOLID, 0, 0, -1, {}, 0, nullptr, -1, 0, -1};

void VectorDraw_SamplerAddress(uint32_t mode)
{
    GPUState_SetSamplerState(0, SS_ADDRESSU, mode);
    GPUState_SetSamplerState(0, SS_ADDRESSV, mode);
}

// Triangles of point indices into the batch, in reservations of at most a third of the largest one.
void Emit_Triangles(const VectorDraw& d, const uint16_t* indices, int32_t vertexCount, const float* positions,
    const FillLook& look, uint32_t colour)
{
    // Rounded down to a multiple of 3 so that no triangle is split between two reservations: a
    // limit of 800 gives 266, then 264.
    const int32_t chunk = Graphics_GetMaxVerts() / 3 / 3 * 3;
    if (look.textured)
        VectorDraw_SamplerAddress(look.address);
    for (int32_t done = 0; done < vertexCount;) {
        const int32_t n = vertexCount - done < chunk ? vertexCount - done : chunk;
        if (look.textured) {
            auto* out = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, look.texture, VERTEX_LAYOUT_TEXTURED, n));
            // A refused reservation drops the rest of the mesh; the pieces already reserved stay
            // in the batch.
            if (out == nullptr)
                return;
            for (int32_t i = 0; i < n; i++) {
                const uint16_t k = indices[done + i];
                // Texture coordinates come from the untransformed mesh positions and screen
                // coordinates from s_points, both by the same index. The fill's image thus moves,
                // turns and scales with the shape. s_points must hold this mesh when the function
                // is called.
                const float px = positions[2 * k], py = positions[2 * k + 1];
                const float* m = look.map;
                *out++ = BatchVertex{m[0] * px + m[1] * py + m[2], m[3] * px + m[4] * py + m[5], colour,
                    s_points[2 * k], s_points[2 * k + 1], d.z};
            }
        } else {
            auto* out = static_cast<ColourVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_LAYOUT_COLOUR, n));
            if (out == nullptr)
                return;
            for (int32_t i = 0; i < n; i++) {
                const uint16_t k = indices[done + i];
                *out++ = ColourVertex{s_points[2 * k], s_points[2 * k + 1], d.z, colour};
            }
        }
        done += n;
    }
}

// Each fringe edge (a, b): triangles (a, b, fringe a) and (fringe a, b, fringe b), inner colour on the mesh
// points and outer colour on the fringe points, in reservations of at most a sixth of the largest one.
void Emit_Fringes(const VectorDraw& d, const uint16_t* edges, int32_t edgeCount, const float* positions,
    const float* fringeVectors, float width, const FillLook& look, uint32_t inner, uint32_t outer)
{
    // Counted in whole edges of 6 vertices: a limit of 800 gives 133, then 22 edges, or 132
    // vertices.
    const int32_t perChunk = Graphics_GetMaxVerts() / 6 / 6;
    for (int32_t done = 0; done < edgeCount;) {
        const int32_t n = edgeCount - done < perChunk ? edgeCount - done : perChunk;
        const int32_t count = 6 * n;
        // Exactly one of the two pointers is requested per pass, and the vertex loop uses
        // whichever is set.
        BatchVertex* textured = nullptr;
        ColourVertex* plain = nullptr;
        if (look.textured)
            textured = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, look.texture, VERTEX_LAYOUT_TEXTURED, count));
        else
            plain = static_cast<ColourVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_LAYOUT_COLOUR, count));
        if (textured == nullptr && plain == nullptr)
            return;
        for (int32_t e = done; e < done + n; e++) {
            const uint16_t a = edges[2 * e], b = edges[2 * e + 1];
            // Corners: mesh a, mesh b, fringe a, fringe a, mesh b, fringe b.
            const uint16_t corner[6] = {a, b, a, a, b, b};
            // A fringe point has the same index as the mesh point it grows from, so corner and
            // fringe together choose between the two tables.
            const bool fringe[6] = {false, false, true, true, false, true};
            for (int c = 0; c < 6; c++) {
                const uint16_t k = corner[c];
                const float* p = fringe[c] ? s_fringePoints : s_points;
                const uint32_t colour = fringe[c] ? outer : inner;
                if (textured) {
                    float px = positions[2 * k], py = positions[2 * k + 1];
                    if (fringe[c]) {
                        // The fringe point's position in mesh units, used for sampling only, so
                        // that the fill's image continues outwards instead of stretching its edge.
                        // Its screen position is already in s_fringePoints.
                        px += fringeVectors[2 * k] * width;
                        py += fringeVectors[2 * k + 1] * width;
                    }
                    const float* m = look.map;
                    *textured++ = BatchVertex{m[0] * px + m[1] * py + m[2], m[3] * px + m[4] * py + m[5], colour,
                        p[2 * k], p[2 * k + 1], d.z};
                } else {
                    *plain++ = ColourVertex{p[2 * k], p[2 * k + 1], d.z, colour};
                }
            }
        }
        done += n;
    }
}

// Writes 2 * count floats, so the caller must keep count within VECTOR_MAX_MESH_VERTICES when out
// is s_points.
void VectorDraw_TransformPoints(const Affine& w, const float* in, int32_t count, float* out)
{
    for (int32_t i = 0; i < count; i++) {
        const float x = in[2 * i], y = in[2 * i + 1];
        out[2 * i] = w.m00 * x + w.m10 * y + w.tx;
        out[2 * i + 1] = w.m01 * x + w.m11 * y + w.ty;
    }
}

// Reads s_points, so the points of the same mesh must be transformed first. The vectors are
// offsets, not positions: they take only the linear part of the matrix, as the translation is
// already in the point they are added to.
void VectorDraw_TransformFringes(const Affine& w, const float* vectors, int32_t count, float width)
{
    for (int32_t i = 0; i < count; i++) {
        const float x = vectors[2 * i] * width, y = vectors[2 * i + 1] * width;
        s_fringePoints[2 * i] = s_points[2 * i] + w.m00 * x + w.m10 * y;
        s_fringePoints[2 * i + 1] = s_points[2 * i + 1] + w.m01 * x + w.m11 * y;
    }
}

// The fringe width: one over half the longer on-screen length of the instance's unit vectors, times the level.
float Fringe_Width(const VectorDraw& d, const Affine& w)
{
    Matrix world, view, projection, wv, wvp;
    Graphics_GetMatrix(MATRIX_WORLD, &world);
    Graphics_GetMatrix(MATRIX_VIEW, &view);
    Graphics_GetMatrix(MATRIX_PROJECTION, &projection);
    Matrix_Multiply(&wv, &world, &view);
    Matrix_Multiply(&wvp, &wv, &projection);
    // Clip space runs from -1 to 1, so half the viewport size turns a clip length into pixels.
    // Only the x and y terms are used, with no division by w.
    const float halfW = float(g_Graphics.viewport[2]) / 2, halfH = float(g_Graphics.viewport[3]) / 2;
    float longest = 0;
    const float units[2][2] = {{w.m00, w.m01}, {w.m10, w.m11}};
    for (const auto& u : units) {
        const float cx = u[0] * wvp.m[0] + u[1] * wvp.m[4], cy = u[0] * wvp.m[1] + u[1] * wvp.m[5];
        longest = std::fmax(longest, std::sqrt(cx * halfW * cx * halfW + cy * halfH * cy * halfH));
    }
    const float L = longest / 2;
    // If the longer unit vector covers 4 pixels, L is 2 and the width is 0.5 mesh units at level
    // 1, which is 2 pixels on screen. The result is in mesh units, so enlarging the sprite does
    // not thicken the fringe. A matrix that collapses to nothing gives 1 instead of a division by
    // zero.
    return (L > 0 ? 1.0f / L : 1.0f) * d.level;
}

// Serves visible instances as well as masks being added to or taken out of the stencil; the render
// states set beforehand decide which. Hidden instances, items outside the table and items that are
// not shapes draw nothing.
void Draw_Instance(const VectorDraw& d, const VectorInstance& in, bool fringes)
{
    if (in.visible == 0 || in.item < 0 || in.item >= d.items->count)
        return;
    const VectorItem& item = d.items->items[in.item];
    if (item.kind != VECTOR_ITEM_SHAPE)
        return;
    // The instance's own matrix comes first and the sprite's placement second, so the result maps
    // mesh units straight to drawing coordinates.
    const Affine world = Affine_Then(Affine{in.a, in.b, in.c, in.d, in.tx, in.ty}, d.sprite2D);
    const float width = fringes ? Fringe_Width(d, world) : 0.0f;
    const int32_t add2[4] = {0, in.add[1], in.add[2], in.add[3]};
    for (int32_t si = 0; si < item.subshapeCount; si++) {
        const VectorSubshape& s = item.subshapes[si];
        for (int32_t mi = 0; mi < s.meshCount; mi++) {
            const VectorMesh& m = s.meshes[mi];
            const bool filled = m.fill >= 0 && m.triangleCount > 0;
            // The scratch tables are of fixed size, so a larger mesh would write past them. The
            // continue skips the whole mesh, outline included.
            if (filled && m.vertexCount > VECTOR_MAX_MESH_VERTICES) {
                g_pLogConsole->Output("SWF subshape has too many verts!!");
                continue;
            }
            if (fringes && m.fringeVectorCount > VECTOR_MAX_MESH_VERTICES) {
                g_pLogConsole->Output("SWF subshape has too many aa verts!!");
                continue;
            }
            if (filled) {
                const VectorFill& f = s.fills[m.fill];
                const FillLook look = VectorDraw_FillLook(d, f);
                if (look.drawn) {
                    VectorDraw_TransformPoints(world, m.vertices, m.vertexCount, s_points);
                    const bool solid = f.type == VECTOR_FILL_SOLID;
                    // The inner colour uses the full tint and the outer one tint2, whose zero
                    // alpha cancels the fill's own alpha before the add word is applied.
                    const uint32_t inner = solid ? SolidColour(f.colour, d.tint, in, in.add) : TexturedColour(d.tint, in, in.add);
                    const uint32_t outer = solid ? SolidColour(f.colour, d.tint2, in, add2) : TexturedColour(d.tint2, in, add2);
                    Emit_Triangles(d, m.triangles, 3 * m.triangleCount, m.vertices, look, inner);
                    if (fringes && m.fringeEdgeCount > 0) {
                        // Must run after the points of this fill were transformed and before the
                        // outline below replaces them.
                        VectorDraw_TransformFringes(world, m.fringeVectors, m.fringeVectorCount, width);
                        Emit_Fringes(d, m.fringeEdges, m.fringeEdgeCount, m.vertices, m.fringeVectors, width, look, inner, outer);
                    }
                }
            }
            if (m.line >= 0 && m.outlineTriangleCount > 0) {
                const uint32_t line = s.lineColours[m.line];
                const int32_t count = m.outlineVertexCount < VECTOR_MAX_MESH_VERTICES ? m.outlineVertexCount : VECTOR_MAX_MESH_VERTICES;
                // Reuses s_points from here on, which is possible because the fill and its fringes
                // were already copied into the batch.
                VectorDraw_TransformPoints(world, m.outlineVertices, count, s_points);
                // Only the type of SOLID_LOOK matters here: the look ignores its colour, and the
                // line colour is passed separately.
                const FillLook plain = VectorDraw_FillLook(d, SOLID_LOOK);
                Emit_Triangles(d, m.outlineTriangles, 3 * m.outlineTriangleCount, m.outlineVertices, plain,
                    SolidColour(line, d.tint, in, in.add));
                if (fringes && m.outlineFringeEdgeCount > 0 && m.outlineFringeVectorCount <= VECTOR_MAX_MESH_VERTICES) {
                    VectorDraw_TransformFringes(world, m.outlineFringeVectors, m.outlineFringeVectorCount, width);
                    Emit_Fringes(d, m.outlineFringeEdges, m.outlineFringeEdgeCount, m.outlineVertices,
                        m.outlineFringeVectors, width, plain, SolidColour(line, d.tint, in, in.add),
                        SolidColour(line, d.tint2, in, add2));
                }
            }
        }
    }
}

// Off blocks both colour and depth, so a mask changes the stencil alone. On restores the caller's
// masks instead of enabling everything, so a channel the caller had disabled stays disabled.
void Writes(const VectorDraw& d, bool on)
{
    GPUState_SetRenderState(RS_COLORWRITEENABLE, on ? d.colourWrite : 0);
    GPUState_SetRenderState(RS_ZWRITEENABLE, on ? d.depthWrite : 0);
}

// The mask's shape taken out of the stencil again.
void Erase_Mask(const VectorDraw& d, const VectorInstance& mask)
{
    // Redraws the shape that was added, again without fringes, so the same pixels go down as went
    // up. The stencil must still be enabled, and Test_Masks has to follow before anything visible
    // is drawn.
    GPUState_SetRenderState(RS_STENCILFUNC, CMP_ALWAYS);
    GPUState_SetRenderState(RS_STENCILPASS, STENCIL_DECR);
    Writes(d, false);
    Draw_Instance(d, mask, false);
}

// Equal to the number of masks in force: only pixels inside all of them pass.
void Test_Masks(const VectorDraw& d, int32_t depth)
{
    // With two masks in force the reference is 2: a pixel inside only one of them holds 1 and is
    // rejected. This relies on the stencil being 0 under the sprite when the draw begins.
    GPUState_SetRenderState(RS_STENCILREF, uint32_t(depth));
    GPUState_SetRenderState(RS_STENCILFUNC, CMP_EQUAL);
    GPUState_SetRenderState(RS_STENCILPASS, STENCIL_KEEP);
    Writes(d, true);
}

// Kept between draws and only ever enlarged. Its pointers refer to instances in the frame table
// and mean nothing once the draw is over.
const VectorInstance** s_maskStack;
int32_t s_maskCapacity;

} // namespace

void SpriteDraw_DrawVector(CSprite* s, int32_t frame, uint32_t colour, float originX, float originY, float x, float y,
    float xScale, float yScale, float angle, float alpha)
{
    const auto* items = static_cast<const VectorItemTable*>(s->m_vectorShapes);
    const auto* frames = static_cast<const VectorFrameTable*>(s->m_vectorFrames);
    if (items == nullptr || frames == nullptr || frames->frameCount <= 0)
        return;
    // Read before any state is changed and put back at the end in the same index order. Entries 4
    // and 5 also serve as the write masks during the draw.
    const uint32_t saved[6] = {GPUState_GetRenderState(RS_STENCILREF), GPUState_GetRenderState(RS_STENCILENABLE),
        GPUState_GetRenderState(RS_STENCILFUNC), GPUState_GetRenderState(RS_STENCILPASS),
        GPUState_GetRenderState(RS_COLORWRITEENABLE), GPUState_GetRenderState(RS_ZWRITEENABLE)};
    const uint32_t savedU = GPUState_GetSamplerState(0, SS_ADDRESSU), savedV = GPUState_GetSamplerState(0, SS_ADDRESSV);

    // Wraps in both directions: with 10 frames, -1 becomes 9 and 12 becomes 2.
    int32_t f = frame % frames->frameCount;
    if (f < 0)
        f += frames->frameCount;
    const VectorFrame& fr = frames->frames[f];

    VectorDraw d{};
    d.sprite = s;
    d.items = items;
    float a = std::trunc(alpha * 255.0f);
    // An alpha of 0.5 gives 127.5, cut to 127. Values out of range are clamped, and NaN, the only
    // value unequal to itself, becomes 0 because converting it to an integer is undefined.
    const int32_t alphaByte = a > 255.0f ? 255 : a < 0.0f || a != a ? 0 : int32_t(a);
    for (int k = 0; k < 3; k++)
        d.tint[k] = d.tint2[k] = int32_t(colour >> (8 * k) & 0xFF);
    d.tint[3] = alphaByte;
    d.tint2[3] = 0;
    // translate(−origin / 0.05) × scale(scale × 0.05) × rotate(angle) × translate(x, y)
    const float radians = angle * 3.1415927f / 180.0f, c = std::cos(radians), sn = std::sin(radians);
    // One mesh unit is a twentieth of a pixel: at scale 1, 400 units span 20 pixels.
    const float sx = xScale * 0.05f, sy = yScale * 0.05f;
    // Row vectors with y growing downwards: at 90 degrees the x axis maps to (0, -1), so positive
    // angles turn anticlockwise on screen.
    const Affine place{c * sx, -sn * sx, sn * sy, c * sy, 0, 0};
    // The origin is given in pixels and is converted to mesh units, as it is subtracted before
    // scaling: 16 becomes 320 units, which the scale brings back to 16 pixels. The origin
    // therefore lands on (x, y) at any angle or scale.
    d.sprite2D = Affine_Then(Affine{1, 0, 0, 1, -originX / 0.05f, -originY / 0.05f}, place);
    d.sprite2D.tx += x;
    d.sprite2D.ty += y;
    d.antialias = Draw_GetSwfAA();
    d.level = Draw_GetSwfAALevel();
    d.colourWrite = saved[4];
    d.depthWrite = saved[5];
    d.z = Graphics_GetDepth();
    const ShaderSelection& shaders = g_ShaderSelection;
    // A shader that was chosen but not yet applied is the one this draw will use, so while the
    // selection is dirty the pending one decides.
    if ((shaders.dirty ? shaders.pending : shaders.current) != nullptr) {
        if (const TexturePageEntry* entry = FillEntry(s, 0)) {
            TexturePageEntry e;
            std::memcpy(&e, entry, sizeof e);
            GLTexture* t = Texture_GetGLTexture(e.texturePage);
            if (t && t->width > 0 && t->height > 0) {
                d.solidTexture = t;
                d.solidU = float(e.sourceX) / float(t->width);
                d.solidV = float(e.sourceY) / float(t->height);
            }
        }
    }

    // Each instance adds at most one mask, so the instance count is enough room. The stack is
    // empty at this point, so the old block is freed without copying it.
    if (s_maskCapacity < fr.instanceCount) {
        MemoryManager::Free(s_maskStack);
        s_maskStack = static_cast<const VectorInstance**>(
            MemoryManager::Alloc(sizeof(VectorInstance*) * size_t(fr.instanceCount), __FILE__, __LINE__, false));
        s_maskCapacity = fr.instanceCount;
    }
    int32_t masks = 0;
    for (int32_t i = 0; i < fr.instanceCount; i++) {
        const VectorInstance& in = fr.instances[i];
        // Ends the masks that no longer reach this instance before it is drawn. A mask with
        // clipDepth 5 still covers an instance at depth 5 and is dropped at depth 6, which relies
        // on the instances being listed by rising depth.
        for (int32_t k = masks - 1; k >= 0; k--) {
            if (s_maskStack[k]->clipDepth >= in.depth)
                continue;
            Erase_Mask(d, *s_maskStack[k]);
            // Closes the gap, since a mask that ends need not be the last one added. The pointer
            // is used by Erase_Mask first, because this move overwrites it.
            std::memmove(&s_maskStack[k], &s_maskStack[k + 1], sizeof(VectorInstance*) * size_t(masks - k - 1));
            masks--;
            Test_Masks(d, masks);
            // Restarts the search at the top of the shortened stack: the loop's own decrement
            // makes the next k masks - 1.
            k = masks;
        }
        const bool isMask = in.clipDepth > 0;
        if (isMask) {
            // A mask raises the stencil wherever its shape lies, even outside the masks already in
            // force. That is harmless, since a pixel must reach the full count to pass.
            s_maskStack[masks++] = &in;
            GPUState_SetRenderState(RS_STENCILENABLE, 1);
            GPUState_SetRenderState(RS_STENCILFUNC, CMP_ALWAYS);
            GPUState_SetRenderState(RS_STENCILPASS, STENCIL_INCR);
            Writes(d, false);
        }
        if (masks == 0)
            GPUState_SetRenderState(RS_STENCILENABLE, 0);
        // Masks are drawn without fringes, because a fringe would raise the stencil outside the
        // shape and the erasing pass would not lower it again.
        Draw_Instance(d, in, d.antialias && !isMask);
        if (isMask)
            Test_Masks(d, masks);
    }
    // Masks still in force after the last instance are erased as well, so that their counts do not
    // remain in the stencil for later draws. This must come before the states are restored, as it
    // needs the stencil enabled.
    for (int32_t k = masks - 1; k >= 0; k--)
        Erase_Mask(d, *s_maskStack[k]);
    GPUState_SetRenderState(RS_STENCILREF, saved[0]);
    GPUState_SetRenderState(RS_STENCILENABLE, saved[1]);
    GPUState_SetRenderState(RS_STENCILFUNC, saved[2]);
    GPUState_SetRenderState(RS_STENCILPASS, saved[3]);
    GPUState_SetRenderState(RS_COLORWRITEENABLE, saved[4]);
    GPUState_SetRenderState(RS_ZWRITEENABLE, saved[5]);
    GPUState_SetSamplerState(0, SS_ADDRESSU, savedU);
    GPUState_SetSamplerState(0, SS_ADDRESSV, savedV);
}
