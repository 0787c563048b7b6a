// CNineSliceData: the settings object with its script properties, the cached geometry of tiled cells, and
// the direct drawing of a frame as nine stretched cells.
#include "draw/nine_slice.h"

#include <cmath>
#include <cstring>

#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/support.h"
#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"
#include "script/runtime_error.h"
#include "sprite/sprite.h"

namespace {

// Turns a sprite frame into a three by three grid whose corners keep their size while the edges
// and centre stretch, tile or disappear. The script setters for insets and modes raise `changed`,
// and DrawSprite picks the path. With stretch in all five modes it writes nine quads straight to
// the batch; otherwise Draw calls BuildGeometry when `changed` is up or a cached key differs, then
// DrawGeometry. Cached vertices are relative to the frame's top-left corner, so position, angle,
// colour and alpha vary without a rebuild. Each object owns its two vertex buffers; the script
// prototype is shared.
constexpr int32_t NO_INDEX = INT32_MIN;
// Must equal the length of CNineSliceData::tileModes, since it bounds the script index and the
// copy loop.
constexpr int32_t TILE_MODE_COUNT = 5;

ZyObjectBase* s_NineSlicePrototype; // a collector root once made

// Accessors receive the object as a CInstance pointer. The cast goes back through ZyObjectBase,
// the real base class, before the downcast; the caller must pass a NineSlice object, as the kind
// is not tested here.
CNineSliceData* NineSlice_Self(CInstance* self)
{
    return static_cast<CNineSliceData*>(reinterpret_cast<ZyObjectBase*>(self));
}

void NineSlice_Real(RValue& r, double value)
{
    r.real = value;
    r.flags = 0;
    r.kind = VALUE_REAL;
}

// The index a getter gets as its first argument, a setter as its second.
int32_t NineSlice_Index(int argc, RValue** args, int at)
{
    (void)argc;
    // A null argument means no index was given; INT32_MIN itself therefore cannot be told from a
    // missing index.
    return args[at] ? RValue_ToInt32(args[at]) : NO_INDEX;
}

// True means the error has been raised and the accessor must leave the property untouched. The
// scalar properties use it; tilemode accepts an index.
bool NineSlice_RefuseIndex(int32_t index)
{
    if (index == NO_INDEX)
        return false;
    RaiseError("trying to index a property which is not an array");
    return true;
}

// Field picks the inset at compile time: 0 left, 1 top, 2 right, 3 bottom. The property table
// relies on this order.
template <int Field>
int32_t& NineSlice_Inset(CNineSliceData* n)
{
    int32_t* insets[4] = {&n->left, &n->top, &n->right, &n->bottom};
    return *insets[Field];
}

template <int Field>
void NineSlice_GetInset(CInstance* self, CInstance*, RValue& result, int argc, RValue** args)
{
    if (!NineSlice_RefuseIndex(NineSlice_Index(argc, args, 0)))
        NineSlice_Real(result, NineSlice_Inset<Field>(NineSlice_Self(self)));
}

template <int Field>
void NineSlice_SetInset(CInstance* self, CInstance*, RValue&, int argc, RValue** args)
{
    if (NineSlice_RefuseIndex(NineSlice_Index(argc, args, 1)))
        return;
    // The value is stored without a range check; BuildGeometry widens the target to fit the insets
    // and skips cells whose source is empty or reversed.
    CNineSliceData* n = NineSlice_Self(self);
    NineSlice_Inset<Field>(n) = RValue_ToInt32(args[0]);
    // Without this, Draw would go on using vertices built with the old inset.
    n->changed = true;
}

void NineSlice_GetEnabled(CInstance* self, CInstance*, RValue& result, int argc, RValue** args)
{
    if (!NineSlice_RefuseIndex(NineSlice_Index(argc, args, 0)))
        NineSlice_Real(result, NineSlice_Self(self)->enabled ? 1.0 : 0.0);
}

// Switching drawing on or off keeps the geometry.
void NineSlice_SetEnabled(CInstance* self, CInstance*, RValue&, int argc, RValue** args)
{
    if (!NineSlice_RefuseIndex(NineSlice_Index(argc, args, 1)))
        NineSlice_Self(self)->enabled = RValue_ToBool(args[0]);
}

// Valid indices are 0 to 4. On false the error has already been raised, so the callers just skip
// the access.
bool NineSlice_ModeIndexInRange(int32_t index)
{
    if (index >= 0 && index < TILE_MODE_COUNT)
        return true;
    RaiseError("trying to access index %d from an array with %d elements", index, TILE_MODE_COUNT);
    return false;
}

void NineSlice_GetTileMode(CInstance* self, CInstance*, RValue& result, int argc, RValue** args)
{
    const CNineSliceData* n = NineSlice_Self(self);
    int32_t index = NineSlice_Index(argc, args, 0);
    // Without an index the script gets a new array of the modes in the order left, top, right,
    // bottom, centre; changing that array does not alter the settings.
    if (index == NO_INDEX) {
        const int32_t* m = n->tileModes;
        ZyCreateArray(&result, TILE_MODE_COUNT, double(m[0]), double(m[1]), double(m[2]), double(m[3]), double(m[4]));
    } else if (NineSlice_ModeIndexInRange(index)) {
        NineSlice_Real(result, n->tileModes[index]);
    }
}

// A whole array is checked cell by cell; one cell set by index is stored as given.
void NineSlice_SetTileMode(CInstance* self, CInstance*, RValue&, int argc, RValue** args)
{
    CNineSliceData* n = NineSlice_Self(self);
    int32_t index = NineSlice_Index(argc, args, 1);
    if (index != NO_INDEX) {
        if (NineSlice_ModeIndexInRange(index)) {
            n->tileModes[index] = RValue_ToInt32(args[0]);
            n->changed = true;
        }
        return;
    }
    // Without an index the value has to be an array; another kind, or an array value with no
    // storage, is ignored without an error and the modes stay as they were.
    const RValue* value = args[0];
    if (RValue_Kind(value) != VALUE_ARRAY || value->arr == nullptr)
        return;
    const RefDynamicArrayOfRValue* array = value->arr;
    if (array->m_length > 0 && array->m_items == nullptr) {
        RaiseError("Invalid array passed to tilemode property");
        return;
    }
    // A longer array is accepted and its cells after the fifth are ignored. Both array checks come
    // before the loop, so a refused array changes no mode.
    if (array->m_length < TILE_MODE_COUNT) {
        RaiseError("Array passed to tilemode property is too small - should have %d elements", TILE_MODE_COUNT);
        return;
    }
    for (int32_t i = 0; i < TILE_MODE_COUNT; i++) {
        int32_t mode = RValue_ToInt32(&array->m_items[i]);
        // An unknown mode does not stop the assignment: {1, 7, 2, 0, 4} logs the 7 and stores {1,
        // 0, 2, 0, 4}.
        if (mode < NINESLICE_STRETCH || mode > NINESLICE_HIDDEN) {
            g_pLogConsole->Output(
                "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n", mode);
            mode = NINESLICE_STRETCH;
        }
        n->tileModes[i] = mode;
    }
    n->changed = true;
}

// The names scripts see, with getter and setter. The constructor takes the row count from the size
// of this table, so a new row needs no other change there.
const ZyAccessorRow NINESLICE_PROPERTIES[] = {
    {"left", NineSlice_GetInset<0>, NineSlice_SetInset<0>},
    {"top", NineSlice_GetInset<1>, NineSlice_SetInset<1>},
    {"right", NineSlice_GetInset<2>, NineSlice_SetInset<2>},
    {"bottom", NineSlice_GetInset<3>, NineSlice_SetInset<3>},
    {"enabled", NineSlice_GetEnabled, NineSlice_SetEnabled},
    {"tilemode", NineSlice_GetTileMode, NineSlice_SetTileMode},
};

} // namespace

// trunc(alpha × 255) clamped to a byte.
static uint32_t NineSlice_AlphaByte(float alpha)
{
    // The range test comes before the cast because converting an out-of-range or NaN float to an
    // integer is undefined. 0.5 gives 127.5 and so 127; 2.0 gives 255; NaN fails `a != a` equality
    // and gives 0.
    float a = std::trunc(alpha * 255.0f);
    return a > 255.0f ? 255u : a < 0.0f || a != a ? 0u : uint32_t(a);
}

CNineSliceData::CNineSliceData() : ZyObjectBase(0, VALUE_UNSET)
{
    GC_RegisterNew(this);
    m_objectKind = OBJECT_KIND_NINESLICE;
    // The prototype pointer is passed by address and shared by the objects of this class.
    SetupPrototype(this, &s_NineSlicePrototype, "NineSlice", "NineSlicePrototype", NINESLICE_PROPERTIES,
        int(sizeof NINESLICE_PROPERTIES / sizeof NINESLICE_PROPERTIES[0]));
}

// Drops the root and clears the pointer together, so that the static does not keep pointing at an
// object the collector may now release.
void NineSlice_ResetPrototype()
{
    if (s_NineSlicePrototype)
        GC_RemoveRoot(s_NineSlicePrototype);
    s_NineSlicePrototype = nullptr;
}

// The vertex buffers come from the memory manager, so they go back to it and not to delete.
CNineSliceData::~CNineSliceData()
{
    MemoryManager::Free(positions);
    MemoryManager::Free(uvs);
}

void CNineSliceData::Free(bool keepSmallMap)
{
    // The script slots belong to the base object and are released first, while the object still
    // exists; delete then runs the destructor, which frees the vertex buffers.
    FreeSlots(this, keepSmallMap, nullptr);
    delete this;
}

void CNineSliceData::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    // Same order as Free, but the release record is handed on to FreeSlots.
    FreeSlots(this, keepSmallMap, record);
    delete this;
}

void CNineSliceData::Draw(uint32_t colour, int32_t frame, CSprite* sprite, float x, float y, float width,
    float height, float angle, float alpha)
{
    // Exact float comparison is intended: a slightly different size needs other vertices. A NaN
    // size never equals its cached copy, so it rebuilds on each call. A null sprite skips the
    // sprite test and reuses what the last build left.
    bool cached = !changed && width == cachedWidth && height == cachedHeight && frame == cachedFrame
        && (sprite == nullptr || sprite->m_index == cachedSprite);
    if (!cached)
        BuildGeometry(frame, sprite, width, height);
    DrawGeometry(colour, sprite, x, y, angle, alpha);
}

namespace {

// One quad: top-left, top-right, bottom-left, bottom-left, top-right, bottom-right.
struct NineSliceQuad {
    float x0, y0, x1, y1; // destination
    float u0, v0, u1, v1;
};

// Adds one quad as two triangles, six vertices without an index buffer. False means the vertex
// limit is reached and the quad was not added.
bool NineSlice_Append(CNineSliceData* n, const NineSliceQuad& q)
{
    // Tests for room for a whole quad, so no partial quad is stored. With a limit of 1048576 the
    // last accepted quad brings the count to 1048572.
    if (n->vertexCount > NINESLICE_MAX_VERTICES - 6)
        return false;
    // Capacity counts vertices, each taking two floats in both buffers. It doubles from 1, so the
    // first quad goes 1, 2, 4, 8 and the second, needing 12, grows it to 16. Both buffers must
    // grow together because they share this one capacity.
    while (n->vertexCount + 6 > n->vertexCapacity) {
        int32_t capacity = n->vertexCapacity ? n->vertexCapacity * 2 : 1;
        size_t bytes = sizeof(float) * 2 * size_t(capacity);
        n->positions = static_cast<float*>(n->positions ? MemoryManager::ReAlloc(n->positions, bytes, __FILE__, __LINE__)
                                                        : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        n->uvs = static_cast<float*>(n->uvs ? MemoryManager::ReAlloc(n->uvs, bytes, __FILE__, __LINE__)
                                            : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        n->vertexCapacity = capacity;
    }
    const float corners[6][4] = {{q.x0, q.y0, q.u0, q.v0}, {q.x1, q.y0, q.u1, q.v0}, {q.x0, q.y1, q.u0, q.v1},
        {q.x0, q.y1, q.u0, q.v1}, {q.x1, q.y0, q.u1, q.v0}, {q.x1, q.y1, q.u1, q.v1}};
    for (const auto& c : corners) {
        n->positions[2 * n->vertexCount] = c[0];
        n->positions[2 * n->vertexCount + 1] = c[1];
        n->uvs[2 * n->vertexCount] = c[2];
        n->uvs[2 * n->vertexCount + 1] = c[3];
        n->vertexCount++;
    }
    return true;
}

// Where the frame's image lies: the page, the crop inside the full frame, and its corner on the page.
struct NineSliceImage {
    int32_t page;
    float cx, cy, iw, ih, sx, sy;
    float texelW, texelH;
};

// Starts from an uncropped image at the page's corner, then takes either the frame's page entry or
// its plain texture page. False means there is nothing to draw: a frame out of range, an empty
// entry, or a page without a texture.
bool NineSlice_Image(const CSprite* sprite, int32_t frame, NineSliceImage* out)
{
    *out = NineSliceImage{-1, 0, 0, float(sprite->m_width), float(sprite->m_height), 0, 0, 0, 0};
    if (sprite->m_entries) {
        if (frame < 0 || frame >= sprite->m_frameCount || sprite->m_entries[frame] == nullptr)
            return false;
        TexturePageEntry e;
        std::memcpy(&e, sprite->m_entries[frame], sizeof e);
        *out = NineSliceImage{e.texturePage, float(e.targetX), float(e.targetY), float(e.targetWidth),
            float(e.targetHeight), float(e.sourceX), float(e.sourceY), 0, 0};
    } else if (sprite->m_textures && frame >= 0 && frame < sprite->m_textureCount) {
        out->page = sprite->m_textures[frame];
    }
    const TexturePage* p = Texture_Get(out->page);
    if (p == nullptr || p->texture == nullptr)
        return false;
    // Multiplying by the texel size later turns page pixels into texture coordinates.
    out->texelW = p->texelWidth;
    out->texelH = p->texelHeight;
    return true;
}

// A stretched cell: the source cut to the cropped image, the destination cut in proportion.
void NineSlice_Stretch(CNineSliceData* n, const NineSliceImage& im, float sx0, float sy0, float sx1, float sy1,
    float dx0, float dy0, float dx1, float dy1)
{
    // Works in full-frame pixels, where the cropped image covers cx to cx + iw. Transparent
    // margins cut away on the page have no texels, so the cell is cut to what remains.
    float cx0 = std::fmax(sx0, im.cx), cy0 = std::fmax(sy0, im.cy);
    float cx1 = std::fmin(sx1, im.cx + im.iw), cy1 = std::fmin(sy1, im.cy + im.ih);
    if (!(cx1 > cx0) || !(cy1 > cy0))
        return;
    // Example: source 10 to 20, target 10 to 50, crop starting at 12. The scale is 4, so the quad
    // starts at 10 + 2 × 4 = 18 and the cut margin stays as an empty gap.
    const float kx = (dx1 - dx0) / (sx1 - sx0), ky = (dy1 - dy0) / (sy1 - sy0);
    NineSliceQuad q{dx0 + (cx0 - sx0) * kx, dy0 + (cy0 - sy0) * ky, dx0 + (cx1 - sx0) * kx, dy0 + (cy1 - sy0) * ky,
        (cx0 - im.cx + im.sx) * im.texelW, (cy0 - im.cy + im.sy) * im.texelH, (cx1 - im.cx + im.sx) * im.texelW,
        (cy1 - im.cy + im.sy) * im.texelH};
    NineSlice_Append(n, q);
}

// One axis of a tile: where it starts and ends inside the cell, and its coordinates; false past the cell.
bool NineSlice_TileSpan(float base, float lo, float hi, float t0, float t1, float cellEnd, float* p0, float* p1,
    float* c0, float* c1)
{
    *p0 = base + lo;
    *p1 = base + hi;
    *c0 = t0;
    *c1 = t1;
    // Tiles are walked in rising order, so once one starts at or past the cell's end the caller
    // can stop.
    if (!(*p0 < cellEnd))
        return false;
    // A tile over the edge is cut, with its coordinate cut in the same proportion: 20 to 30 in a
    // cell ending at 25 keeps half its width and half its texture span.
    if (*p1 > cellEnd) {
        *c1 = t0 + (t1 - t0) * (cellEnd - *p0) / (*p1 - *p0);
        *p1 = cellEnd;
    }
    return true;
}

// Repeated, mirrored or single tiles of the source rectangle over the destination cell.
void NineSlice_Tile(CNineSliceData* n, const NineSliceImage& im, int32_t mode, float sx0, float sy0, float sx1,
    float sy1, float dx0, float dy0, float dx1, float dy1)
{
    const float tw = sx1 - sx0, th = sy1 - sy0;
    // The visible part of a tile, measured from the tile's own start. For source 10 to 20 with the
    // crop starting at 12 it is 2 to 10, so each repeat keeps its 2 pixel gap.
    const float ol = std::fmax(sx0, im.cx) - sx0, orr = std::fmin(sx1, im.cx + im.iw) - sx0;
    const float ot = std::fmax(sy0, im.cy) - sy0, ob = std::fmin(sy1, im.cy + im.ih) - sy0;
    if (!(orr > ol) || !(ob > ot))
        return;
    // Modes other than repeat and mirror get a single tile at source size, cut at the cell's end.
    // Repeating rounds up: a 25 pixel cell with 10 pixel tiles takes 3, the last one cut.
    double nx = 1, ny = 1;
    if (mode == NINESLICE_REPEAT || mode == NINESLICE_MIRROR) {
        nx = std::ceil(double(dx1 - dx0) / tw);
        ny = std::ceil(double(dy1 - dy0) / th);
    }
    const float u0 = (sx0 + ol - im.cx + im.sx) * im.texelW, u1 = (sx0 + orr - im.cx + im.sx) * im.texelW;
    const float v0 = (sy0 + ot - im.cy + im.sy) * im.texelH, v1 = (sy0 + ob - im.cy + im.sy) * im.texelH;
    const bool mirror = mode == NINESLICE_MIRROR;
    // The vertex limit ends the walk long before a count of 1e9 tiles would.
    for (double r = 0; r < ny; r++) {
        // Odd tiles are flipped. Their coordinates swap ends and the gap changes sides too: a
        // visible part of 2 to 10 in a tile of 10 becomes 0 to 8.
        const bool flipY = mirror && std::fmod(r, 2.0) == 1.0;
        NineSliceQuad q;
        // The vertical span is the same for the whole row, so it is filled in once and the inner
        // loop rewrites just the horizontal fields of q.
        if (!NineSlice_TileSpan(dy0 + float(r) * th, flipY ? th - ob : ot, flipY ? th - ot : ob, flipY ? v1 : v0,
                flipY ? v0 : v1, dy1, &q.y0, &q.y1, &q.v0, &q.v1))
            break;
        for (double c = 0; c < nx; c++) {
            const bool flipX = mirror && std::fmod(c, 2.0) == 1.0;
            if (!NineSlice_TileSpan(dx0 + float(c) * tw, flipX ? tw - orr : ol, flipX ? tw - ol : orr, flipX ? u1 : u0,
                    flipX ? u0 : u1, dx1, &q.x0, &q.x1, &q.u0, &q.u1))
                break;
            if (!NineSlice_Append(n, q))
                return;
        }
        if (n->vertexCount > NINESLICE_MAX_VERTICES - 6)
            return;
    }
}

} // namespace

void CNineSliceData::BuildGeometry(int32_t frame, CSprite* sprite, float width, float height)
{
    // The keys are recorded and the count reset before the early returns, so a build that finds no
    // image leaves an empty geometry, for which DrawGeometry draws nothing.
    cachedWidth = width;
    cachedHeight = height;
    cachedSprite = sprite ? sprite->m_index : -1;
    cachedFrame = frame;
    cachedPage = -1;
    vertexCount = 0;
    changed = false;
    buildCount++;
    NineSliceImage im;
    if (sprite == nullptr || !NineSlice_Image(sprite, frame, &im))
        return;
    cachedPage = im.page;
    const float SW = float(sprite->m_width), SH = float(sprite->m_height);
    if (!(SW > 0) || !(SH > 0)) // the origin offset divides by the size
        return;
    const float L = float(left), T = float(top), R = float(right), B = float(bottom);
    // The target is never smaller than the insets: width 10 with insets 8 and 8 becomes 16,
    // leaving a middle of 0 and whole corners.
    const float W = width > L + R ? width : L + R, H = height > T + B ? height : T + B; // NaN takes the insets
    // The origin moves with the size: an origin at 16 in a 32 pixel sprite lies at 50 when drawn
    // 100 wide.
    originOffsetX = W / SW * float(sprite->m_xOrigin);
    originOffsetY = H / SH * float(sprite->m_yOrigin);
    // Cell borders in the source and the target. A 32 pixel sprite with insets of 8 drawn 100 wide
    // has source borders 0, 8, 24, 32 and target borders 0, 8, 92, 100.
    const float sc[4] = {0, L, SW - R, SW}, sr[4] = {0, T, SH - B, SH};
    const float dc[4] = {0, L, W - R, W}, dr[4] = {0, T, H - B, H};
    // Cell modes row by row; the corners always stretch.
    const int32_t modes[3][3] = {{NINESLICE_STRETCH, tileModes[1], NINESLICE_STRETCH},
        {tileModes[0], tileModes[4], tileModes[2]}, {NINESLICE_STRETCH, tileModes[3], NINESLICE_STRETCH}};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            const int32_t mode = modes[r][c];
            // Insets wider than the sprite reverse the middle: 20 and 20 in 32 pixels give borders
            // 0, 20, 12, 32, so the middle column is skipped. This also keeps the scale and tile
            // counts from dividing by zero. Cells that end before the crop are skipped too.
            if (mode == NINESLICE_HIDDEN || !(sc[c + 1] > sc[c]) || !(sr[r + 1] > sr[r]) || sc[c + 1] < im.cx
                || sr[r + 1] < im.cy)
                continue;
            if (mode == NINESLICE_STRETCH)
                NineSlice_Stretch(this, im, sc[c], sr[r], sc[c + 1], sr[r + 1], dc[c], dr[r], dc[c + 1], dr[r + 1]);
            else
                NineSlice_Tile(this, im, mode, sc[c], sr[r], sc[c + 1], sr[r + 1], dc[c], dr[r], dc[c + 1], dr[r + 1]);
        }
    }
}

// Needs BuildGeometry to have run for the wanted frame and size; it reads the cached page, offsets
// and vertices and takes nothing from the sprite argument.
void CNineSliceData::DrawGeometry(uint32_t colour, CSprite*, float x, float y, float angle, float alpha)
{
    GLTexture* texture = Texture_GetGLTexture(cachedPage);
    if (texture == nullptr || vertexCount < 3)
        return;
    // The low 24 bits keep the colour; its own top byte is replaced by the alpha.
    const uint32_t vertexColour = (colour & 0x00FFFFFFu) | NineSlice_AlphaByte(alpha) << 24;
    const bool turned = angle != 0.0f;
    const float radians = angle * 3.1415927f / 180.0f;
    const float s = turned ? std::sin(radians) : 0.0f, c = turned ? std::cos(radians) : 1.0f;
    const float z = Graphics_GetDepth();
    // Rounded down to whole triangles so that no triangle is split between two reservations: a
    // limit of 1000 gives pieces of 999.
    const int32_t chunk = Graphics_GetMaxVerts() / 3 * 3;
    for (int32_t done = 0; done + 2 < vertexCount;) {
        int32_t n = vertexCount - done < chunk ? (vertexCount - done) / 3 * 3 : chunk;
        auto* out = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_LAYOUT_TEXTURED, n));
        if (out == nullptr)
            return;
        for (int32_t i = done; i < done + n; i++) {
            // The origin is subtracted before turning, so the frame turns about its origin, which
            // lands on (x, y). With y pointing down a positive angle turns counterclockwise: at 90
            // degrees the point (1, 0) goes to (0, -1).
            const float lx = positions[2 * i] - originOffsetX, ly = positions[2 * i + 1] - originOffsetY;
            *out++ = BatchVertex{uvs[2 * i], uvs[2 * i + 1], vertexColour, x + (turned ? c * lx + s * ly : lx),
                y + (turned ? -s * lx + c * ly : ly), z};
        }
        done += n;
    }
}

static float NineSlice_Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

void CNineSliceData::DrawSprite(uint32_t colour, int32_t frame, CSprite* sprite, float x, float y, float width,
    float height, float angle, float alpha)
{
    if (!sprite || sprite->m_kind != SPRITE_KIND_BITMAP || sprite->m_vector || sprite->m_frameCount < 1)
        return;
    // Must come before the frame indexes the entries or textures below, and before Draw, which
    // compares it with the cached frame.
    frame = sprite->WrapFrame(frame);
    // One mode other than stretch is enough to send the whole frame through the cache.
    for (int32_t mode : tileModes) {
        if (mode != NINESLICE_STRETCH) {
            Draw(colour, frame, sprite, x, y, width, height, angle, alpha);
            return;
        }
    }
    // An uncropped image by default; a page entry replaces it with the crop's place in the frame
    // and on the page.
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
    // Borders are clamped to the crop. A 32 pixel sprite cropped to 4 to 28 with insets of 8 has
    // borders 4, 8, 24, 28, and the first texture column falls on the crop's left edge.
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
    // Corners keep their source size and the middle takes the rest. In that example at width 100
    // the scale is 84 / 16, giving target borders 4, 8, 92, 96.
    dc[2] = dc[1] + (middleW > 0 ? (cols[2] - cols[1]) * (W - L - R) / middleW : 0.0f);
    dc[3] = dc[2] + (cols[3] - cols[2]);
    dr[2] = dr[1] + (middleH > 0 ? (rows[2] - rows[1]) * (H - T - B) / middleH : 0.0f);
    dr[3] = dr[2] + (rows[3] - rows[2]);

    const float ox = float(sprite->m_xOrigin) * W / sw, oy = float(sprite->m_yOrigin) * H / sh;
    const bool turned = angle != 0.0f;
    const float radians = angle * 3.1415927f / 180.0f;
    const float s = turned ? std::sin(radians) : 0.0f, c = turned ? std::cos(radians) : 1.0f;
    // The sixteen grid points are turned once and shared by neighbouring cells, so their edges
    // meet exactly at any angle.
    float gx[4][4], gy[4][4];
    for (int r = 0; r < 4; r++) {
        for (int k = 0; k < 4; k++) {
            float lx = dc[k] - ox, ly = dr[r] - oy;
            gx[r][k] = x + (turned ? c * lx + s * ly : lx);
            gy[r][k] = y + (turned ? -s * lx + c * ly : ly);
        }
    }

    uint32_t vertexColour = (colour & 0x00FFFFFFu) | NineSlice_AlphaByte(alpha) << 24;
    // Nine cells of six vertices. The loops below fill the full reservation, writing cells of no
    // size as well.
    auto* out = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, p->texture, VERTEX_LAYOUT_TEXTURED, 54));
    if (!out)
        return;
    const float z = Graphics_GetDepth();
    for (int r = 0; r < 3; r++) {
        for (int k = 0; k < 3; k++) {
            // Pairs of row and column: the column selects u, the row selects v, and both select
            // the turned point.
            const int corners[6][2] = {{r, k}, {r, k + 1}, {r + 1, k}, {r + 1, k}, {r, k + 1}, {r + 1, k + 1}};
            for (const auto& q : corners)
                *out++ = BatchVertex{u[q[1]], v[q[0]], vertexColour, gx[q[0]][q[1]], gy[q[0]][q[1]], z};
        }
    }
}
