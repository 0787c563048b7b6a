// Vector sprites: reading vector data (sprite records and ".zys" files) into the item and frame tables,
// with every count, index and length checked, and freeing them.
#include "draw/vector_shapes.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "gpu/texture_page.h"
#include "os/load_save.h"
#include "sprite/sprite.h"

namespace {

// A bounds-checked cursor over the data; the first read past the end marks it failed.
struct VectorReader {
    const uint8_t* data;
    int64_t size;
    int64_t at;
    bool ok;

    // Compares with the bytes left instead of adding to the offset, so a huge length cannot
    // overflow the sum.
    bool Has(int64_t bytes) const { return ok && bytes >= 0 && bytes <= size - at; }
    uint32_t U32()
    {
        // A failed read returns 0, leaves the cursor where it is and makes every later read fail,
        // so callers can read several values and test ok once afterwards.
        if (!Has(4)) {
            ok = false;
            return 0;
        }
        uint32_t v;
        std::memcpy(&v, data + at, 4);
        at += 4;
        return v;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32()
    {
        uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // A count of elements of `bytes` each that the data left can hold; anything else fails the read.
    int32_t Count(int64_t bytes)
    {
        int32_t n = I32();
        // With 20 bytes left, Count(8) accepts 2, which needs 16, and refuses 3, which needs 24.
        // The elements are only checked for, not consumed.
        if (n < 0 || !Has(int64_t(n) * bytes))
            ok = false;
        return ok ? n : 0;
    }
    void Skip(int64_t bytes)
    {
        if (!Has(bytes))
            ok = false;
        else
            at += bytes;
    }
    // Padding is measured from the start of the data: offset 10 skips 2 bytes, and offset 12 skips
    // none thanks to the outer remainder.
    void Pad4() { Skip((4 - at % 4) % 4); }
};

template <typename T>
T* Vector_Alloc(int64_t count)
{
    return count > 0 ? static_cast<T*>(MemoryManager::Alloc(sizeof(T) * size_t(count), __FILE__, __LINE__, true))
                     : nullptr;
}

// Indices are stored in words and used as 16-bit values; each must name an element of its array.
bool Vector_ReadIndices(VectorReader& r, uint16_t* out, int64_t count, int32_t limit)
{
    for (int64_t i = 0; i < count; i++) {
        // Only the low 16 bits survive: a stored 65537 becomes 1 and is tested as 1. A limit of 0
        // refuses every index.
        uint16_t index = uint16_t(r.U32());
        if (index >= limit)
            return false;
        out[i] = index;
    }
    return r.ok;
}

void Vector_ReadFloats(VectorReader& r, float* out, int64_t count)
{
    for (int64_t i = 0; i < count; i++)
        out[i] = r.F32();
}

// Reads the counts, checks that the data can hold the arrays, then carves all of them from a
// single block. The block puts floats before shorts to keep both aligned, while the reads follow
// the order of the data, so the two orders differ.
bool Vector_ReadMesh(VectorReader& r, VectorMesh* m, int32_t version, const VectorSubshape& s)
{
    r.U32();
    m->fill = r.I32();
    m->line = r.I32();
    int32_t counts[9] = {};
    // Counts that an older version lacks stay 0, which empties their arrays: version 5 has no
    // outline fringe and version 4 no fringe at all.
    const int32_t fields = version >= 6 ? 9 : version >= 5 ? 7 : 5;
    for (int32_t i = 0; i < fields; i++) {
        counts[i] = r.I32();
        if (counts[i] < 0)
            return false;
    }
    if (!r.ok || m->fill >= s.fillCount || m->line >= s.lineCount)
        return false;
    const int32_t pairs = counts[1];
    m->vertexCount = counts[0];
    m->triangleCount = counts[2];
    m->outlineVertexCount = counts[3];
    m->outlineTriangleCount = counts[4];
    m->fringeEdgeCount = counts[5];
    m->fringeVectorCount = counts[6];
    m->outlineFringeEdgeCount = counts[7];
    m->outlineFringeVectorCount = counts[8];
    // Every array is stored in words: the whole mesh must fit in the data left before anything is allocated.
    const int64_t words = 2 * int64_t(m->vertexCount) + 2 * int64_t(pairs) + 3 * int64_t(m->triangleCount)
        + 2 * int64_t(m->outlineVertexCount) + 3 * int64_t(m->outlineTriangleCount) + 2 * int64_t(m->fringeEdgeCount)
        + 2 * int64_t(m->fringeVectorCount) + 2 * int64_t(m->outlineFringeEdgeCount)
        + 2 * int64_t(m->outlineFringeVectorCount);
    // Three vertices and one triangle alone need 2 * 3 + 3 * 1 = 9 words, 36 bytes. The sum is
    // 64-bit, so large counts cannot wrap it.
    if (!r.Has(4 * words))
        return false;
    const int64_t floats = 2 * (int64_t(m->vertexCount) + m->outlineVertexCount + m->fringeVectorCount
        + m->outlineFringeVectorCount);
    const int64_t shorts = 3 * (int64_t(m->triangleCount) + m->outlineTriangleCount)
        + 2 * (int64_t(m->fringeEdgeCount) + m->outlineFringeEdgeCount);
    // The same small mesh takes 6 floats and 3 shorts: 24 + 6 + 4 = 34 bytes. The spare 4 keep the
    // size above 0, so an empty mesh still asks for a block.
    uint8_t* block = Vector_Alloc<uint8_t>(4 * floats + 2 * shorts + 4);
    m->block = block;
    float* f = reinterpret_cast<float*>(block);
    uint16_t* h = reinterpret_cast<uint16_t*>(f + floats);
    m->vertices = f;
    f += 2 * int64_t(m->vertexCount);
    m->outlineVertices = f;
    f += 2 * int64_t(m->outlineVertexCount);
    m->fringeVectors = f;
    f += 2 * int64_t(m->fringeVectorCount);
    m->outlineFringeVectors = f;
    m->triangles = h;
    h += 3 * int64_t(m->triangleCount);
    m->outlineTriangles = h;
    h += 3 * int64_t(m->outlineTriangleCount);
    m->fringeEdges = h;
    h += 2 * int64_t(m->fringeEdgeCount);
    m->outlineFringeEdges = h;

    Vector_ReadFloats(r, m->vertices, 2 * int64_t(m->vertexCount));
    r.Skip(8 * int64_t(pairs)); // kept by the format, not used for drawing
    // A fringe index must be valid in both the vertex and the fringe vector array, so the smaller
    // count is the limit: 10 vertices and 8 vectors allow 0 to 7.
    const int32_t fringeLimit = m->vertexCount < m->fringeVectorCount ? m->vertexCount : m->fringeVectorCount;
    const int32_t outlineFringeLimit =
        m->outlineVertexCount < m->outlineFringeVectorCount ? m->outlineVertexCount : m->outlineFringeVectorCount;
    if (!Vector_ReadIndices(r, m->triangles, 3 * int64_t(m->triangleCount), m->vertexCount))
        return false;
    Vector_ReadFloats(r, m->outlineVertices, 2 * int64_t(m->outlineVertexCount));
    if (!Vector_ReadIndices(r, m->outlineTriangles, 3 * int64_t(m->outlineTriangleCount), m->outlineVertexCount)
        || !Vector_ReadIndices(r, m->fringeEdges, 2 * int64_t(m->fringeEdgeCount), fringeLimit))
        return false;
    Vector_ReadFloats(r, m->fringeVectors, 2 * int64_t(m->fringeVectorCount));
    if (!Vector_ReadIndices(r, m->outlineFringeEdges, 2 * int64_t(m->outlineFringeEdgeCount), outlineFringeLimit))
        return false;
    Vector_ReadFloats(r, m->outlineFringeVectors, 2 * int64_t(m->outlineFringeVectorCount));
    return r.ok;
}

bool Vector_ReadFill(VectorReader& r, VectorFill* f, int32_t version, const VectorItemTable& items,
    int32_t itemsRead, int32_t entryCount)
{
    // Marked as none first: Vector_FreeItems frees every texture from 0 up, and the bitmap search
    // runs only while bitmapItem is negative.
    f->texture = -1;
    f->entry = -1;
    f->bitmapItem = -1;
    f->type = r.I32();
    switch (f->type) {
    case VECTOR_FILL_SOLID:
        f->colour = r.U32();
        break;
    case VECTOR_FILL_GRADIENT:
        f->gradientKind = r.I32();
        if (version >= 8) {
            f->entry = r.I32();
            if (f->entry < -1 || f->entry >= entryCount)
                return false;
        }
        Vector_ReadFloats(r, f->matrix, 6);
        r.Skip(12);
        f->recordCount = r.Count(8);
        f->records = Vector_Alloc<VectorGradientRecord>(f->recordCount);
        for (int32_t i = 0; i < f->recordCount; i++) {
            f->records[i].ratio = r.I32();
            f->records[i].colour = r.U32();
        }
        // A gradient without an entry gets a texture of its own. The call takes only the fill, so
        // the records must be read before it.
        if (r.ok && f->entry < 0)
            VectorGradient_CreateTexture(f);
        break;
    case VECTOR_FILL_BITMAP: {
        f->repeat = r.I32();
        const int32_t id = r.I32();
        Vector_ReadFloats(r, f->matrix, 6);
        r.Skip(12);
        // Looks only at items read before this one, so a fill cannot refer to a later item. The
        // first match wins, and an unknown id leaves -1 without failing the read.
        for (int32_t i = 0; i < itemsRead && f->bitmapItem < 0; i++)
            if (items.items[i].id == id)
                f->bitmapItem = i;
        break;
    }
    default:
        // An unknown type is not an error: only its type word has been consumed, and reading goes
        // on from there.
        f->type = VECTOR_FILL_NONE;
        break;
    }
    return r.ok;
}

bool Vector_ReadShape(VectorReader& r, VectorItem* item, int32_t version, const VectorItemTable& items,
    int32_t itemsRead, int32_t entryCount)
{
    Vector_ReadFloats(r, item->bounds, 4);
    item->subshapeCount = r.Count(12);
    item->subshapes = Vector_Alloc<VectorSubshape>(item->subshapeCount);
    for (int32_t i = 0; i < item->subshapeCount && r.ok; i++) {
        VectorSubshape& s = item->subshapes[i];
        // The three counts lie together ahead of the arrays, so each is checked alone against the
        // bytes left, as if the others were empty.
        const int32_t fills = r.Count(8), lines = r.Count(4), meshes = r.Count(36);
        if (!r.ok)
            return false;
        s.fills = Vector_Alloc<VectorFill>(fills);
        s.fillCount = fills;
        for (int32_t k = 0; k < fills; k++)
            if (!Vector_ReadFill(r, &s.fills[k], version, items, itemsRead, entryCount))
                return false;
        // Checked again because the fills have consumed data since: 10 lines fit while 40 bytes
        // were left, but not once only 24 remain.
        if (!r.Has(4 * int64_t(lines)))
            return false;
        s.lineColours = Vector_Alloc<uint32_t>(lines);
        s.lineCount = lines;
        for (int32_t k = 0; k < lines; k++)
            s.lineColours[k] = r.U32();
        if (!r.Has(36 * int64_t(meshes)))
            return false;
        // The fill and line counts are already set in the subshape, because Vector_ReadMesh tests
        // each mesh's fill and line against them.
        s.meshes = Vector_Alloc<VectorMesh>(meshes);
        s.meshCount = meshes;
        for (int32_t k = 0; k < meshes; k++)
            if (!Vector_ReadMesh(r, &s.meshes[k], version, s))
                return false;
    }
    return r.ok;
}

bool Vector_ReadBitmap(VectorReader& r, VectorItem* item, int32_t version, int32_t entryCount, const uint8_t* tables,
    int64_t tablesSize)
{
    item->bitmapKind = r.I32();
    item->width = r.I32();
    item->height = r.I32();
    if (version >= 8) {
        item->entry = r.I32();
        return r.ok && item->entry >= -1 && item->entry < entryCount;
    }
    const int64_t a = r.U32(), d = r.U32(), p = r.U32();
    if (!r.Has(a + d + p))
        return false;
    const uint8_t* image = r.data + r.at;
    int32_t w = 0, h = 0;
    uint32_t* texels = VectorBitmap_Decode(item->bitmapKind, item->width, item->height, tables, tablesSize, image, a,
        image + a, d, image + a + d, p, &w, &h);
    // A failed decode does not fail the read: texture keeps the -1 given by Vector_ReadAll, and
    // the stored lengths, not the decoder, decide where the next item starts.
    if (texels) {
        item->texture = Texture_CreateFromData(w, h, reinterpret_cast<const uint8_t*>(texels), int64_t(w) * h * 4);
        MemoryManager::Free(texels);
    }
    r.Skip(a + d + p);
    r.Pad4();
    return r.ok;
}

// Masks from the stored runs (one length-prefixed block a frame), decoded by the sprite's own
// run decoder; a file claiming masks past the size limits is refused.
bool Vector_MasksFromRuns(CSprite* s, VectorReader& r, int32_t count, int32_t width, int32_t height)
{
    s->FreeMasks();
    const int64_t pixels = int64_t(width) * height;
    const bool build = count > 0 && s->m_precise && width > 0 && height > 0;
    // One mask may have 2^26 pixels and the whole set 2^28: 8192 × 8192 is exactly 2^26, so four
    // such masks pass and five are refused. The first test also keeps the product in the second
    // within 64 bits.
    if (build && (pixels > (int64_t(1) << 26) || pixels * count > (int64_t(1) << 28)))
        return false;
    // Each mask's block starts with its length word: a count the data cannot hold is refused before its
    // tables are made, or a few bytes could claim a gigabyte of them.
    if (!r.Has(int64_t(count) * 4))
        return false;
    const uint8_t** runs = build ? Vector_Alloc<const uint8_t*>(count) : nullptr;
    int32_t* lengths = build ? Vector_Alloc<int32_t>(count) : nullptr;
    bool ok = true;
    for (int32_t i = 0; i < count && ok; i++) {
        const int64_t length = r.U32();
        ok = r.Has(length) && length <= INT32_MAX;
        // Masks that are not wanted are still walked and checked, so the cursor ends in the same
        // place either way.
        if (ok && build) {
            runs[i] = r.data + r.at;
            lengths[i] = int32_t(length);
        }
        if (ok) {
            r.Skip(length);
            r.Pad4();
        }
    }
    ok = ok && r.ok;
    if (ok && build)
        s->MasksFromRuns(runs, lengths, count);
    MemoryManager::Free(runs);
    MemoryManager::Free(lengths);
    return ok;
}

// All arrays of a mesh lie in this one block, so none of them may be freed alone.
void Vector_FreeMesh(VectorMesh& m) { MemoryManager::Free(m.block); }

void Vector_FreeItems(VectorItemTable* t)
{
    if (t == nullptr)
        return;
    for (int32_t i = 0; i < t->count; i++) {
        VectorItem& item = t->items[i];
        if (item.texture >= 0)
            Texture_Free(item.texture);
        for (int32_t k = 0; k < item.subshapeCount; k++) {
            VectorSubshape& s = item.subshapes[k];
            for (int32_t m = 0; m < s.meshCount; m++)
                Vector_FreeMesh(s.meshes[m]);
            for (int32_t f = 0; f < s.fillCount; f++) {
                MemoryManager::Free(s.fills[f].records);
                if (s.fills[f].texture >= 0)
                    Texture_Free(s.fills[f].texture);
            }
            MemoryManager::Free(s.meshes);
            MemoryManager::Free(s.fills);
            MemoryManager::Free(s.lineColours);
        }
        MemoryManager::Free(item.subshapes);
    }
    MemoryManager::Free(t->items);
    MemoryManager::Free(t);
}

void Vector_FreeFrames(VectorFrameTable* t)
{
    if (t == nullptr)
        return;
    // frameCount is set before the array is allocated, and Vector_ReadAll can fail in between, so
    // a positive count may come with no array.
    for (int32_t i = 0; i < t->frameCount && t->frames; i++)
        MemoryManager::Free(t->frames[i].instances);
    MemoryManager::Free(t->frames);
    MemoryManager::Free(t);
}

// Reads header, items, frames and masks in the order of the data. The tables belong to the caller,
// who frees them when this returns false; the sprite's size and precise flag may already have
// changed by then.
bool Vector_ReadAll(CSprite* s, VectorReader& r, VectorItemTable* items, VectorFrameTable* frames)
{
    // Header: the long form carries the version.
    const uint32_t h = r.U32();
    int64_t tablesLength = h & 0x7fffffffu;
    int32_t version = 4;
    // The top bit marks the long form: 0x80000010 followed by 8 means 16 bytes of tables and
    // version 8, while 0x00000010 means 16 bytes and version 4.
    if (h & 0x80000000u)
        version = r.I32();
    if (!r.Has(tablesLength))
        return false;
    const uint8_t* tables = r.data + r.at;
    r.Skip(tablesLength);
    r.Pad4();

    const int32_t count = r.Count(8);
    items->items = Vector_Alloc<VectorItem>(count);
    items->count = count;
    for (int32_t i = 0; i < count && r.ok; i++) {
        VectorItem& item = items->items[i];
        item.texture = -1;
        item.entry = -1;
        item.kind = r.I32();
        item.id = r.I32();
        if (item.kind == VECTOR_ITEM_BITMAP) {
            if (!Vector_ReadBitmap(r, &item, version, s->m_vectorEntryCount, tables, tablesLength))
                return false;
        } else if (item.kind == VECTOR_ITEM_SHAPE) {
            if (!Vector_ReadShape(r, &item, version, *items, i, s->m_vectorEntryCount))
                return false;
        }
    }

    r.U32();
    frames->frameCount = r.Count(20);
    // The bounds become the box: kept inside the integer range, NaN as 0.
    for (float& b : frames->bounds) {
        b = r.F32() * 0.05f;
        // NaN fails both range comparisons and b == b as well, which is how it falls through to 0.
        // A stored 2000 arrives here as 100.
        b = b > 1e9f ? 1e9f : b < -1e9f ? -1e9f : b == b ? b : 0.0f;
    }
    frames->maskCount = r.I32();
    frames->width = r.I32();
    frames->height = r.I32();
    if (!r.ok || frames->maskCount < 0)
        return false;
    frames->frames = Vector_Alloc<VectorFrame>(frames->frameCount);
    for (int32_t f = 0; f < frames->frameCount && r.ok; f++) {
        VectorFrame& frame = frames->frames[f];
        frame.instanceCount = r.Count(4 * 25);
        for (float& b : frame.bounds)
            b = r.F32() * 0.05f;
        frame.instances = Vector_Alloc<VectorInstance>(frame.instanceCount);
        for (int32_t k = 0; k < frame.instanceCount && r.ok; k++) {
            VectorInstance& in = frame.instances[k];
            in.visible = r.I32();
            in.item = r.I32();
            in.depth = r.I32();
            in.clipDepth = r.I32();
            for (int32_t& m : in.multiply)
                m = r.I32();
            for (int32_t& a : in.add)
                a = r.I32();
            for (float& b : in.bounds)
                b = r.F32() * 0.05f;
            in.a = r.F32();
            in.c = r.F32();
            in.tx = r.F32();
            in.b = r.F32();
            in.d = r.F32();
            in.ty = r.F32();
            r.Skip(12);
            if (in.item < 0 || in.item >= count)
                return false;
        }
    }
    if (!r.ok)
        return false;

    // A sprite record keeps the precise flag it came with; for data from a file the flag follows
    // from whether masks are present.
    const bool fromRecord = s->m_vector;
    if (frames->maskCount > 0) {
        // Size and precise flag go in before the masks: Vector_MasksFromRuns reads the flag, and
        // MasksFromRuns is given no size.
        s->m_width = frames->width;
        s->m_height = frames->height;
        if (!fromRecord)
            s->m_precise = true;
        if (!Vector_MasksFromRuns(s, r, frames->maskCount, frames->width, frames->height))
            return false;
    } else {
        // Without masks the right and bottom bounds serve as the size: a right bound of 120.7
        // gives a width of 120.
        const float xMax = frames->bounds[1], yMax = frames->bounds[3];
        s->m_width = xMax > -2147483648.0f && xMax < 2147483648.0f ? int32_t(xMax) : 0;
        s->m_height = yMax > -2147483648.0f && yMax < 2147483648.0f ? int32_t(yMax) : 0;
        if (!fromRecord)
            s->m_precise = false;
    }
    return r.ok;
}

// Converting a float outside the int32 range is undefined in C++, and NaN fails both comparisons,
// so these give 0. 12.9 gives 12 and -3.7 gives -3.
int32_t Vector_Truncate(float v) { return v > -2147483648.0f && v < 2147483648.0f ? int32_t(v) : 0; }

} // namespace

// m_vector and m_vectorEntryCount must be set before the call, as they steer the read. The old
// tables go first and the new ones are attached only on success, so a failed read leaves the
// sprite with none.
bool SpriteDraw_ReadVectorData(CSprite* s, const uint8_t* data, int64_t size, int32_t originX, int32_t originY)
{
    SpriteDraw_FreeVector(s);
    VectorReader r{data, data ? size : 0, 0, true};
    auto* items = Vector_Alloc<VectorItemTable>(1);
    auto* frames = Vector_Alloc<VectorFrameTable>(1);
    if (!Vector_ReadAll(s, r, items, frames)) {
        Vector_FreeItems(items);
        Vector_FreeFrames(frames);
        s->FreeMasks();
        return false;
    }
    s->m_vectorShapes = items;
    s->m_vectorShapeCount = items->count;
    s->m_vectorFrames = frames;
    const bool fromRecord = s->m_vector;
    if (!fromRecord) {
        s->m_bboxMode = SPRITE_BBOX_AUTOMATIC;
        s->m_preload = true;
    }
    // A record sprite without precise collision keeps its box and origin, and the two origin
    // arguments are ignored.
    if (!fromRecord || s->m_precise) {
        // The bounds are held as left, right, top, bottom, hence the index order 0, 2, 1, 3.
        s->m_bbox = SpriteBox{Vector_Truncate(frames->bounds[0]), Vector_Truncate(frames->bounds[2]),
            Vector_Truncate(frames->bounds[1]), Vector_Truncate(frames->bounds[3])};
        s->m_xOrigin = originX;
        s->m_yOrigin = originY;
    }
    s->m_frameCount = frames->frameCount;
    s->m_transparent = true;
    // The farthest corner of the box from the origin, truncated.
    float radius = 0;
    const float xs[2] = {float(s->m_bbox.left), float(s->m_bbox.right)};
    const float ys[2] = {float(s->m_bbox.top), float(s->m_bbox.bottom)};
    for (float x : xs)
        for (float y : ys) {
            // For a box from 0, 0 to 30, 40 and an origin at 0, 0 the far corner is sqrt(900 +
            // 1600) = 50 away; an origin at 15, 20 brings that down to 25.
            const float dx = x - float(s->m_xOrigin), dy = y - float(s->m_yOrigin);
            radius = std::fmax(radius, std::sqrt(dx * dx + dy * dy));
        }
    s->m_cullRadius = Vector_Truncate(radius);
    return true;
}

void SpriteDraw_FreeVector(CSprite* s)
{
    Vector_FreeItems(static_cast<VectorItemTable*>(s->m_vectorShapes));
    Vector_FreeFrames(static_cast<VectorFrameTable*>(s->m_vectorFrames));
    s->m_vectorShapes = nullptr;
    s->m_vectorFrames = nullptr;
    s->m_vectorShapeCount = 0;
}

bool Sprite_LoadVectorFile(CSprite* s, const char* path, int32_t originX, int32_t originY)
{
    int64_t size = 0;
    // A save file with this path wins over the bundled one.
    uint8_t* data = LoadSave_SaveFileExists(path) ? LoadSave_ReadSaveFile(path, &size)
                                                  : LoadSave_ReadBundleFile(path, &size);
    if (data == nullptr)
        return false;
    s->m_vector = false; // the data comes from a file, not a sprite record
    // With no entries to name, data of version 8 or later may only store -1 as an entry; any other
    // number is refused.
    s->m_vectorEntryCount = 0;
    const bool read = SpriteDraw_ReadVectorData(s, data, size, originX, originY);
    MemoryManager::Free(data);
    if (read)
        s->m_kind = SPRITE_KIND_VECTOR;
    return read;
}
