// The sprite record's clearing, frames as textures and texture entries, read-back, bounding box, copies,
// and the collector proxy that keeps a sprite's nine-slice alive.
#include <cmath>
#include <cstring>

#include "anim/sequence.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "draw/nine_slice.h"
#include "draw/sprite_masks.h"
#include "draw/sprite_record.h"
#include "draw/vector_shapes.h"
#include "gpu/image.h"
#include "gpu/texture_page.h"
#include "gpu/batch.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "draw/skeleton_sprite_load.h"

// Releases, builds, reads back and copies what a sprite holds. m_ownsEntries steers much of it:
// entries in the game file are borrowed and only their pointer array is freed, while entries made
// here from bitmaps are registered and freed with the sprite. Frames go from bitmaps to textures
// to entries, in that order, and SpriteDraw_ReadBackFrames goes the other way, from page texels to
// bitmaps. The nine-slice belongs to the collector, so a rooted Sprite_GCProxy marks it for as
// long as the sprite holds it.
static void SpriteDraw_FreeOwnedEntries(CSprite* s)
{
    if (s->m_ownsEntries && s->m_entries)
        for (int32_t i = 0; i < s->m_ownedEntryCount; i++) {
            // Unregistered while the entry still exists, so the registry is not left with a
            // pointer to freed memory.
            TextureEntry_Unregister(s->m_entries[i]);
            MemoryManager::Free(s->m_entries[i]);
        }
    // Entries in the game file are not the sprite's, but the array of pointers to them is.
    MemoryManager::Free(s->m_entries);
    s->m_entries = nullptr;
    s->m_ownsEntries = false;
    s->m_ownedEntryCount = 0;
}

static void SpriteDraw_FreeBitmaps(CSprite* s)
{
    for (int32_t i = 0; i < s->m_bitmapCount && s->m_bitmaps; i++)
        delete s->m_bitmaps[i];
    MemoryManager::Free(s->m_bitmaps);
    s->m_bitmaps = nullptr;
    s->m_bitmapCount = 0;
}

// Releases everything and sets the fields to those of an empty 1 by 1 bitmap sprite. The name and
// index go too, so a caller that keeps the slot must save them first, as SpriteDraw_CopyFrom does.
void SpriteDraw_Clear(CSprite* s)
{
    SpriteDraw_FreeVector(s);
    s->m_vectorEntryCount = 0;
    SkeletonSprite_Free(s->m_skeleton);
    s->m_skeleton = nullptr;
    SpriteDraw_FreeOwnedEntries(s);
    SpriteDraw_FreeBitmaps(s);
    if (s->m_sequence) {
        // The sequence is not deleted here: without its root it is left to the collector.
        GC_RemoveRoot(s->m_sequence);
        s->m_sequence = nullptr;
    }
    SpriteDraw_SetNineSlice(s, nullptr);
    // Needs the texture array and its count, so both are dropped only afterwards.
    SpriteDraw_FreeTextures(s);
    MemoryManager::Free(s->m_textures);
    s->m_textures = nullptr;
    s->m_textureCount = 0;
    s->FreeMasks();
    // These masks lie in the game file's memory, so the pointer is only dropped.
    s->m_storedMasks = nullptr;
    s->m_storedMaskCount = 0;
    s->m_frameCount = 0;
    s->m_bbox.left = s->m_bbox.top = s->m_bbox.right = s->m_bbox.bottom = 0;
    s->m_transparent = true;
    s->m_smooth = false;
    s->m_preload = true;
    s->m_bboxMode = SPRITE_BBOX_AUTOMATIC;
    s->m_precise = true;
    s->m_width = s->m_height = 1;
    s->m_xOrigin = s->m_yOrigin = 0;
    s->m_cullRadius = 0;
    s->m_name = nullptr;
    s->m_index = 0;
    s->m_customMask = false;
    s->m_kind = SPRITE_KIND_BITMAP;
}

// Frees the textures but keeps the array. Each slot becomes -1, which makes a second call
// harmless, as when Sprite_Free is followed by the clearing in Sprite_Init.
void SpriteDraw_FreeTextures(CSprite* s)
{
    for (int32_t i = 0; i < s->m_textureCount && s->m_textures; i++) {
        if (s->m_textures[i] >= 0)
            Texture_Free(s->m_textures[i]);
        s->m_textures[i] = -1;
    }
}

void SpriteDraw_CreateTextures(CSprite* s)
{
    SpriteDraw_FreeTextures(s);
    if (s->m_entries && !s->m_ownsEntries)
        return; // the frames live on the game file's texture pages
    // The array is made anew because the frame count may have changed since it was allocated.
    MemoryManager::Free(s->m_textures);
    s->m_textures = nullptr;
    s->m_textureCount = 0;
    if (s->m_frameCount < 1)
        return;
    s->m_textures = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * size_t(s->m_frameCount), __FILE__, __LINE__, false));
    s->m_textureCount = s->m_frameCount;
    for (int32_t i = 0; i < s->m_frameCount; i++) {
        // A frame beyond the bitmaps passes null. A negative result counts as no texture, here and
        // in SpriteDraw_FreeTextures.
        s->m_textures[i] = Texture_CreateFromBitmap(i < s->m_bitmapCount ? s->m_bitmaps[i] : nullptr);
        if (s->m_preload && s->m_textures[i] >= 0)
            Texture_Touch(s->m_textures[i]);
    }
}

// Makes one owned entry per bitmap, each covering the whole bitmap. Entries in the game file are
// left as they are.
void SpriteDraw_CreateTextureEntries(CSprite* s)
{
    if (s->m_entries && !s->m_ownsEntries)
        return;
    SpriteDraw_FreeOwnedEntries(s);
    // Tested after the old owned entries are gone, so a sprite without bitmaps ends with no
    // entries.
    if (s->m_bitmapCount < 1)
        return;
    s->m_entries = static_cast<TexturePageEntry**>(
        MemoryManager::Alloc(sizeof(TexturePageEntry*) * size_t(s->m_bitmapCount), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < s->m_bitmapCount; i++) {
        const CBitmap32* b = s->m_bitmaps[i];
        auto* e = static_cast<TexturePageEntry*>(
            MemoryManager::Alloc(sizeof(TexturePageEntry), __FILE__, __LINE__, true));
        int16_t w = int16_t(b ? b->m_width : 0), h = int16_t(b ? b->m_height : 0);
        e->sourceWidth = e->targetWidth = e->fullWidth = w;
        e->sourceHeight = e->targetHeight = e->fullHeight = h;
        // The texture number is copied, so SpriteDraw_CreateTextures must run first, and the
        // entries must be made again whenever the textures are. A frame without a texture gets -1.
        e->texturePage = int16_t(i < s->m_textureCount ? s->m_textures[i] : -1);
        s->m_entries[i] = e;
        TextureEntry_Register(e);
    }
    s->m_ownsEntries = true;
    s->m_ownedEntryCount = s->m_bitmapCount;
}

// The RGBA texels of a page and their size; *decoded means the caller frees them with PNG_FreeDecoded.
static const uint8_t* SpriteDraw_PageTexels(int32_t page, int32_t* w, int32_t* h, bool* decoded)
{
    *decoded = false;
    GLTexture* t = Texture_GetGLTexture(page);
    if (!t)
        return nullptr;
    int32_t format;
    // A texture that still has its source data takes its size from that data; otherwise the
    // texture's own fields give it.
    if (t->source) {
        if (GLTexture_ReadSourceInfo(t->source, t->sourceSize, w, h, &format) == GLTEX_SOURCE_NONE)
            return nullptr;
    } else {
        *w = t->width;
        *h = t->height;
    }
    const uint8_t* texels = GLTexture_GetPixelData(t, decoded);
    if (!texels || *w < 1 || *h < 1) {
        // The caller gets null and a false flag, so it would not free the decoded image; that has
        // to happen here.
        if (*decoded)
            PNG_FreeDecoded();
        *decoded = false;
        return nullptr;
    }
    return texels;
}

// Fills m_bitmaps from the texture pages and returns whether bitmaps are there, which is true at
// once when some already exist. A page that cannot be read ends it with false, and the frames
// before it stay.
bool SpriteDraw_ReadBackFrames(CSprite* s)
{
    if (s->m_kind != SPRITE_KIND_BITMAP || !s->m_entries || s->m_frameCount < 1 || s->m_bitmapCount > 0)
        return s->m_bitmapCount > 0;
    s->m_bitmaps = static_cast<CBitmap32**>(
        MemoryManager::Alloc(sizeof(CBitmap32*) * size_t(s->m_frameCount), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < s->m_frameCount; i++) {
        const TexturePageEntry* e = s->m_entries[i];
        int32_t pw = 0, ph = 0;
        bool decoded = false;
        const uint8_t* texels = e ? SpriteDraw_PageTexels(e->texturePage, &pw, &ph, &decoded) : nullptr;
        if (!texels)
            return false;
        // A page image the packer shrank holds the frame at 1 / d of its size.
        int32_t d = e->sourceWidth > 0 ? e->targetWidth / e->sourceWidth : 1;
        // A target smaller than its source divides to 0, and d is a divisor below.
        if (d < 1)
            d = 1;
        // With a target width of 64 and a source width of 32, d is 2, and a frame 100 wide is read
        // back 50 wide.
        int32_t fw = e->fullWidth / d, fh = e->fullHeight / d;
        CBitmap32* b = new CBitmap32();
        // A size that does not fit leaves the new bitmap empty, but it still takes its place so
        // that later frames keep their index.
        if (Bitmap32_SizeFits(fw, fh)) {
            uint32_t* frame = static_cast<uint32_t*>(
                MemoryManager::Alloc(size_t(fw) * size_t(fh) * 4, __FILE__, __LINE__, true));
            int32_t dx = e->targetX / d, dy = e->targetY / d;
            for (int32_t row = 0; row < e->sourceHeight; row++) {
                int32_t sy = e->sourceY + row, ty = dy + row;
                // Rows and columns are checked against both the page and the frame, so an entry
                // reaching over either edge is cut and not read or written out of range.
                if (sy < 0 || sy >= ph || ty < 0 || ty >= fh)
                    continue;
                for (int32_t col = 0; col < e->sourceWidth; col++) {
                    int32_t sx = e->sourceX + col, tx = dx + col;
                    if (sx < 0 || sx >= pw || tx < 0 || tx >= fw)
                        continue;
                    // Texels are 4 bytes each: on a page 256 wide, column 10 of row 2 starts at
                    // byte (2 * 256 + 10) * 4 = 2088.
                    std::memcpy(&frame[size_t(ty) * size_t(fw) + size_t(tx)],
                        texels + (size_t(sy) * size_t(pw) + size_t(sx)) * 4, 4);
                }
            }
            b->InitFromPixels32(reinterpret_cast<const uint8_t*>(frame), fw, fh, false, false);
            MemoryManager::Free(frame);
        }
        // PNG_FreeDecoded takes no argument, so the decoded page is released before the next frame
        // asks for one.
        if (decoded)
            PNG_FreeDecoded();
        s->m_bitmaps[i] = b;
        // Raised frame by frame, so that after a later failure the count covers exactly the slots
        // that are filled.
        s->m_bitmapCount = i + 1;
    }
    return true;
}

// A vector bound in whole pixels: NaN and values outside the integer range as 0.
static int32_t SpriteDraw_BoundPixel(float v)
{
    // Both comparisons are false for NaN, and the fraction is cut towards zero: 10.9 gives 10 and
    // -10.9 gives -10.
    return v > -2147483648.0f && v < 2147483648.0f ? int32_t(v) : 0;
}

// Takes the bounds from the first source the sprite has: vector frames, then texture entries, then
// bitmaps. A frame out of range, or one without data, gives a box of zeros.
SpriteBox SpriteDraw_GetFrameBounds(const CSprite* s, int32_t frame)
{
    SpriteBox box{0, 0, 0, 0};
    if (frame < 0 || frame >= s->m_frameCount)
        return box;
    if (s->m_vector || s->m_kind == SPRITE_KIND_VECTOR || s->m_vectorFrames != nullptr) {
        const auto* frames = static_cast<const VectorFrameTable*>(s->m_vectorFrames);
        if (frames != nullptr && frame < frames->frameCount) {
            const float* b = frames->frames[frame].bounds; // x min, x max, y min, y max
            // SpriteBox runs left, top, right, bottom, hence the index order 0, 2, 1, 3.
            box = SpriteBox{SpriteDraw_BoundPixel(b[0]), SpriteDraw_BoundPixel(b[2]), SpriteDraw_BoundPixel(b[1]),
                SpriteDraw_BoundPixel(b[3])};
        }
        return box;
    }
    if (s->m_entries != nullptr) {
        // Right and bottom are position plus size: a target of 4 with a source width of 8 gives
        // 12, one past the last column.
        if (const TexturePageEntry* e = s->m_entries[frame])
            box = SpriteBox{e->targetX, e->targetY, e->targetX + e->sourceWidth, e->targetY + e->sourceHeight};
        return box;
    }
    if (s->m_bitmaps != nullptr && frame < s->m_bitmapCount && s->m_bitmaps[frame] != nullptr) {
        const BitmapBounds b = s->m_bitmaps[frame]->GetOpaqueBounds();
        box = SpriteBox{b.left, b.top, b.right, b.bottom};
    }
    return box;
}

void SpriteDraw_SetBoundingBoxMode(CSprite* s, uint32_t mode)
{
    // The mode is unsigned, so a negative number converted to it is large and is ignored as well.
    // An unchanged mode skips the recomputation.
    if (mode > SPRITE_BBOX_MANUAL || mode == s->m_bboxMode)
        return;
    s->m_bboxMode = mode;
    SpriteDraw_ComputeBoundingBox(s);
}

// Recomputes the cull radius in every mode, and then the box unless it is manual.
void SpriteDraw_ComputeBoundingBox(CSprite* s)
{
    s->ComputeCullRadius();
    if (s->m_bboxMode == SPRITE_BBOX_MANUAL)
        return;
    // In automatic mode this is only a starting value for an opaque sprite; the bitmap scan at the
    // end replaces it when there are bitmaps.
    if (s->m_bboxMode == SPRITE_BBOX_FULL || !s->m_transparent) {
        s->m_bbox.left = s->m_bbox.top = 0;
        // The game file's width may be the least int32: its last column is held there.
        s->m_bbox.right = s->m_width == INT32_MIN ? INT32_MIN : s->m_width - 1;
        s->m_bbox.bottom = s->m_height == INT32_MIN ? INT32_MIN : s->m_height - 1;
    }
    if (s->m_frameCount == 0) {
        s->m_bbox.left = s->m_bbox.top = s->m_bbox.right = s->m_bbox.bottom = 0;
    }
    // A vector sprite uses the bounds of its whole frame table, in full mode too. Without a table
    // it keeps the box set above.
    if (s->m_vector) {
        if (const auto* frames = static_cast<const VectorFrameTable*>(s->m_vectorFrames))
            s->m_bbox = SpriteBox{int32_t(frames->bounds[0]), int32_t(frames->bounds[2]), int32_t(frames->bounds[1]),
                int32_t(frames->bounds[3])};
        return;
    }
    if (s->m_bboxMode == SPRITE_BBOX_FULL)
        return;
    if (s->m_bitmapCount == 0)
        SpriteDraw_ReadBackFrames(s);
    // Tested again because the read-back may have produced nothing; the box then stays as it was.
    if (s->m_bitmapCount == 0)
        return;
    // Starts at the opposite edges so that each frame can only widen it. At 32 by 32 it starts as
    // 31, 31, 0, 0, and a frame with pixels from 4 to 20 both ways makes it 4, 4, 20, 20.
    s->m_bbox.left = s->m_width - 1;
    s->m_bbox.top = s->m_height - 1;
    s->m_bbox.right = 0;
    s->m_bbox.bottom = 0;
    for (int32_t i = 0; i < s->m_bitmapCount; i++) {
        BitmapBounds b = s->m_bitmaps[i]->GetOpaqueBounds();
        if (b.left < s->m_bbox.left)
            s->m_bbox.left = b.left;
        if (b.top < s->m_bbox.top)
            s->m_bbox.top = b.top;
        if (b.right > s->m_bbox.right)
            s->m_bbox.right = b.right;
        if (b.bottom > s->m_bbox.bottom)
            s->m_bbox.bottom = b.bottom;
    }
}

// Attaches, replaces or, with null, drops the nine-slice. The proxy is made for the first one and
// reused for its replacements.
void SpriteDraw_SetNineSlice(CSprite* s, CNineSliceData* nineSlice)
{
    s->m_nineSlice = nineSlice;
    if (nineSlice) {
        if (!s->m_proxy)
            s->m_proxy = new Sprite_GCProxy(s);
        // Tells the collector that the proxy now refers to the new nine-slice.
        GC_WriteBarrier(s->m_proxy, nineSlice);
    } else if (s->m_proxy) {
        // The proxy is not deleted here: Detach takes away its root, and the collector frees it
        // later.
        s->m_proxy->Detach();
        s->m_proxy = nullptr;
    }
}

void SpriteDraw_CopyFrom(CSprite* s, const CSprite* source)
{
    // Copying a sprite onto itself has to stop here, because the clearing below would destroy the
    // source.
    if (!source || source == s || source->m_kind != SPRITE_KIND_BITMAP || source->m_vector)
        return;
    // The copy stays the sprite of its own slot.
    const char* name = s->m_name;
    int32_t index = s->m_index;
    SpriteDraw_Clear(s);
    s->m_name = name;
    s->m_index = index;
    s->m_width = source->m_width;
    s->m_height = source->m_height;
    s->m_bbox.left = source->m_bbox.left;
    s->m_bbox.top = source->m_bbox.top;
    s->m_bbox.right = source->m_bbox.right;
    s->m_bbox.bottom = source->m_bbox.bottom;
    s->m_transparent = source->m_transparent;
    s->m_smooth = source->m_smooth;
    s->m_preload = source->m_preload;
    s->m_bboxMode = source->m_bboxMode;
    s->m_precise = source->m_precise;
    s->m_xOrigin = source->m_xOrigin;
    s->m_yOrigin = source->m_yOrigin;
    s->m_frameCount = source->m_frameCount;
    s->m_cullRadius = source->m_cullRadius;
    if (source->m_entries && !source->m_ownsEntries && source->m_frameCount > 0) {
        // The entries stay in the game file; each sprite keeps its own array of pointers to them.
        size_t bytes = sizeof(TexturePageEntry*) * size_t(source->m_frameCount);
        s->m_entries = static_cast<TexturePageEntry**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        std::memcpy(s->m_entries, source->m_entries, bytes);
    }
    if (source->m_bitmapCount > 0) {
        s->m_bitmaps = static_cast<CBitmap32**>(MemoryManager::Alloc(
            sizeof(CBitmap32*) * size_t(source->m_bitmapCount), __FILE__, __LINE__, true));
        // Each bitmap is duplicated, because both sprites delete their own bitmaps when they are
        // cleared.
        for (int32_t i = 0; i < source->m_bitmapCount; i++)
            s->m_bitmaps[i] = new CBitmap32(*source->m_bitmaps[i]);
        s->m_bitmapCount = source->m_bitmapCount;
    }
    // Runs before the entries, which copy the texture numbers. It makes nothing when the copy uses
    // entries in the game file.
    SpriteDraw_CreateTextures(s);
    if (!source->m_entries || source->m_ownsEntries)
        SpriteDraw_CreateTextureEntries(s);
    // Comes after the entries, since SpriteDraw_BuildMasks looks at who owns them.
    SpriteDraw_BuildMasks(s);
    if (const CNineSliceData* n = source->m_nineSlice) {
        // The copy gets its own nine-slice, so a change to one sprite's box or tile modes does not
        // reach the other.
        CNineSliceData* copy = new CNineSliceData();
        copy->left = n->left;
        copy->top = n->top;
        copy->right = n->right;
        copy->bottom = n->bottom;
        copy->enabled = n->enabled;
        std::memcpy(copy->tileModes, n->tileModes, sizeof copy->tileModes);
        copy->changed = true;
        SpriteDraw_SetNineSlice(s, copy);
    }
}

Sprite_GCProxy::Sprite_GCProxy(CSprite* sprite) : ZyObjectBase(0, VALUE_UNSET), m_sprite(sprite)
{
    GC_RegisterNew(this);
    m_objectKind = OBJECT_KIND_CONTAINER;
    // The root keeps the proxy alive, although only the sprite's plain pointer refers to it, until
    // Detach removes it.
    GC_AddRoot(this);
}

bool Sprite_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    // The nine-slice is looked up through the sprite at each marking, so one that was replaced is
    // no longer kept alive by the proxy.
    if (m_sprite && m_sprite->m_nineSlice) {
        RValue held{};
        held.obj = m_sprite->m_nineSlice;
        held.kind = VALUE_OBJECT;
        GC_QueueValue(&held);
    }
    return true;
}

// A proxy freed while still attached lost its root with the collector's globals: the sprite forgets it and
// the nine-slice it kept, which go in the same collection.
static void SpriteDraw_GCProxyUnlink(Sprite_GCProxy* proxy)
{
    if (CSprite* sprite = proxy->m_sprite) {
        sprite->m_proxy = nullptr;
        sprite->m_nineSlice = nullptr;
        proxy->m_sprite = nullptr;
    }
}

void Sprite_GCProxy::Free(bool keepSmallMap)
{
    // Unlinking comes before the delete, so the sprite is not left pointing at a proxy that is
    // gone.
    SpriteDraw_GCProxyUnlink(this);
    FreeSlots(this, keepSmallMap, nullptr);
    delete this;
}

void Sprite_GCProxy::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    SpriteDraw_GCProxyUnlink(this);
    // Does the same as Free, except that the release record is handed on to FreeSlots.
    FreeSlots(this, keepSmallMap, record);
    delete this;
}

void Sprite_GCProxy::Detach()
{
    // Forgetting the sprite first means that the later Free does not touch it: by then it may be
    // deleted or have a new proxy and nine-slice.
    m_sprite = nullptr;
    GC_RemoveRoot(this);
}
