// CSprite's record: clearing, frames as textures and texture entries, read-back, bounding box, copies,
// and the collector proxy that keeps a sprite's nine-slice alive.
#include <cmath>
#include <cstring>

#include "anim/sequence.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "draw/nine_slice.h"
#include "draw/vector_shapes.h"
#include "gpu/bitmap32.h"
#include "gpu/gl_texture.h"
#include "gpu/png_decode.h"
#include "gpu/texture_draw.h"
#include "gpu/texture_entry_registry.h"
#include "gpu/texture_page.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "draw/skeleton_sprite_load.h"

void* CSprite::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void CSprite::operator delete(void* block)
{
    MemoryManager::Free(block);
}

CSprite::~CSprite()
{
    Clear();
}

static void Sprite_FreeOwnedEntries(CSprite* s)
{
    if (s->m_ownsEntries && s->m_entries)
        for (int32_t i = 0; i < s->m_ownedEntryCount; i++) {
            TextureEntry_Unregister(s->m_entries[i]);
            MemoryManager::Free(s->m_entries[i]);
        }
    // Entries in the game file are not the sprite's, but the array of pointers to them is.
    MemoryManager::Free(s->m_entries);
    s->m_entries = nullptr;
    s->m_ownsEntries = false;
    s->m_ownedEntryCount = 0;
}

void CSprite::FreeMasks()
{
    for (int32_t i = 0; i < m_maskCount && m_masks; i++)
        MemoryManager::Free(m_masks[i].bytes);
    MemoryManager::Free(m_masks);
    m_masks = nullptr;
    m_maskCount = 0;
    m_masksBuilt = false;
}

static void Sprite_FreeBitmaps(CSprite* s)
{
    for (int32_t i = 0; i < s->m_bitmapCount && s->m_bitmaps; i++)
        delete s->m_bitmaps[i];
    MemoryManager::Free(s->m_bitmaps);
    s->m_bitmaps = nullptr;
    s->m_bitmapCount = 0;
}

void CSprite::Clear()
{
    FreeVector();
    m_vectorEntryCount = 0;
    SkeletonSprite_Free(m_skeleton);
    m_skeleton = nullptr;
    Sprite_FreeOwnedEntries(this);
    Sprite_FreeBitmaps(this);
    if (m_sequence) {
        GC_RemoveRoot(m_sequence);
        m_sequence = nullptr;
    }
    SetNineSlice(nullptr);
    FreeTextures();
    MemoryManager::Free(m_textures);
    m_textures = nullptr;
    m_textureCount = 0;
    FreeMasks();
    m_storedMasks = nullptr;
    m_storedMaskCount = 0;
    m_frameCount = 0;
    m_bbox.left = m_bbox.top = m_bbox.right = m_bbox.bottom = 0;
    m_transparent = true;
    m_smooth = false;
    m_preload = true;
    m_bboxMode = SPRITE_BBOX_AUTOMATIC;
    m_precise = true;
    m_width = m_height = 1;
    m_xOrigin = m_yOrigin = 0;
    m_cullRadius = 0;
    m_name = nullptr;
    m_index = 0;
    m_customMask = false;
    m_kind = SPRITE_KIND_BITMAP;
}

int32_t CSprite::WrapFrame(int32_t frame) const
{
    if (m_frameCount < 1)
        return 0;
    int32_t f = frame % m_frameCount;
    return f < 0 ? f + m_frameCount : f;
}

void CSprite::FreeTextures()
{
    for (int32_t i = 0; i < m_textureCount && m_textures; i++) {
        if (m_textures[i] >= 0)
            Texture_Free(m_textures[i]);
        m_textures[i] = -1;
    }
}

void CSprite::CreateTextures()
{
    FreeTextures();
    if (m_entries && !m_ownsEntries)
        return; // the frames live on the game file's texture pages
    MemoryManager::Free(m_textures);
    m_textures = nullptr;
    m_textureCount = 0;
    if (m_frameCount < 1)
        return;
    m_textures = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * size_t(m_frameCount), __FILE__, __LINE__, false));
    m_textureCount = m_frameCount;
    for (int32_t i = 0; i < m_frameCount; i++) {
        m_textures[i] = Texture_CreateFromBitmap(i < m_bitmapCount ? m_bitmaps[i] : nullptr);
        if (m_preload && m_textures[i] >= 0)
            Texture_Touch(m_textures[i]);
    }
}

void CSprite::CreateTextureEntries()
{
    if (m_entries && !m_ownsEntries)
        return;
    Sprite_FreeOwnedEntries(this);
    if (m_bitmapCount < 1)
        return;
    m_entries = static_cast<TexturePageEntry**>(
        MemoryManager::Alloc(sizeof(TexturePageEntry*) * size_t(m_bitmapCount), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < m_bitmapCount; i++) {
        const CBitmap32* b = m_bitmaps[i];
        auto* e = static_cast<TexturePageEntry*>(
            MemoryManager::Alloc(sizeof(TexturePageEntry), __FILE__, __LINE__, true));
        int16_t w = int16_t(b ? b->m_width : 0), h = int16_t(b ? b->m_height : 0);
        e->sourceWidth = e->targetWidth = e->fullWidth = w;
        e->sourceHeight = e->targetHeight = e->fullHeight = h;
        e->texturePage = int16_t(i < m_textureCount ? m_textures[i] : -1);
        m_entries[i] = e;
        TextureEntry_Register(e);
    }
    m_ownsEntries = true;
    m_ownedEntryCount = m_bitmapCount;
}

// The RGBA texels of a page and their size; *decoded means the caller frees them with PNG_FreeDecoded.
static const uint8_t* Sprite_PageTexels(int32_t page, int32_t* w, int32_t* h, bool* decoded)
{
    *decoded = false;
    GLTexture* t = Texture_GetGLTexture(page);
    if (!t)
        return nullptr;
    int32_t format;
    if (t->source) {
        if (GLTexture_ReadSourceInfo(t->source, t->sourceSize, w, h, &format) == GLTEX_SOURCE_NONE)
            return nullptr;
    } else {
        *w = t->width;
        *h = t->height;
    }
    const uint8_t* texels = GLTexture_GetPixelData(t, decoded);
    if (!texels || *w < 1 || *h < 1) {
        if (*decoded)
            PNG_FreeDecoded();
        *decoded = false;
        return nullptr;
    }
    return texels;
}

bool CSprite::ReadBackFrames()
{
    if (m_kind != SPRITE_KIND_BITMAP || !m_entries || m_frameCount < 1 || m_bitmapCount > 0)
        return m_bitmapCount > 0;
    m_bitmaps = static_cast<CBitmap32**>(
        MemoryManager::Alloc(sizeof(CBitmap32*) * size_t(m_frameCount), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < m_frameCount; i++) {
        const TexturePageEntry* e = m_entries[i];
        int32_t pw = 0, ph = 0;
        bool decoded = false;
        const uint8_t* texels = e ? Sprite_PageTexels(e->texturePage, &pw, &ph, &decoded) : nullptr;
        if (!texels)
            return false;
        // A page image the packer shrank holds the frame at 1 / d of its size.
        int32_t d = e->sourceWidth > 0 ? e->targetWidth / e->sourceWidth : 1;
        if (d < 1)
            d = 1;
        int32_t fw = e->fullWidth / d, fh = e->fullHeight / d;
        CBitmap32* b = new CBitmap32();
        if (Bitmap32_SizeFits(fw, fh)) {
            uint32_t* frame = static_cast<uint32_t*>(
                MemoryManager::Alloc(size_t(fw) * size_t(fh) * 4, __FILE__, __LINE__, true));
            int32_t dx = e->targetX / d, dy = e->targetY / d;
            for (int32_t row = 0; row < e->sourceHeight; row++) {
                int32_t sy = e->sourceY + row, ty = dy + row;
                if (sy < 0 || sy >= ph || ty < 0 || ty >= fh)
                    continue;
                for (int32_t col = 0; col < e->sourceWidth; col++) {
                    int32_t sx = e->sourceX + col, tx = dx + col;
                    if (sx < 0 || sx >= pw || tx < 0 || tx >= fw)
                        continue;
                    std::memcpy(&frame[size_t(ty) * size_t(fw) + size_t(tx)],
                        texels + (size_t(sy) * size_t(pw) + size_t(sx)) * 4, 4);
                }
            }
            b->InitFromPixels32(reinterpret_cast<const uint8_t*>(frame), fw, fh, false, false);
            MemoryManager::Free(frame);
        }
        if (decoded)
            PNG_FreeDecoded();
        m_bitmaps[i] = b;
        m_bitmapCount = i + 1;
    }
    return true;
}

intptr_t CSprite::GetTexture(int32_t frame) const
{
    if (m_vector || m_kind == SPRITE_KIND_VECTOR || m_frameCount < 1)
        return -1;
    int32_t f = WrapFrame(frame);
    if (m_entries)
        return reinterpret_cast<intptr_t>(m_entries[f]);
    return m_textures && f < m_textureCount ? m_textures[f] : -1;
}

// A vector bound in whole pixels: NaN and values outside the integer range as 0.
static int32_t Sprite_BoundPixel(float v)
{
    return v > -2147483648.0f && v < 2147483648.0f ? int32_t(v) : 0;
}

SpriteBox CSprite::GetFrameBounds(int32_t frame) const
{
    SpriteBox box{0, 0, 0, 0};
    if (frame < 0 || frame >= m_frameCount)
        return box;
    if (m_vector || m_kind == SPRITE_KIND_VECTOR || m_vectorFrames != nullptr) {
        const auto* frames = static_cast<const VectorFrameTable*>(m_vectorFrames);
        if (frames != nullptr && frame < frames->frameCount) {
            const float* b = frames->frames[frame].bounds; // x min, x max, y min, y max
            box = SpriteBox{Sprite_BoundPixel(b[0]), Sprite_BoundPixel(b[2]), Sprite_BoundPixel(b[1]),
                Sprite_BoundPixel(b[3])};
        }
        return box;
    }
    if (m_entries != nullptr) {
        if (const TexturePageEntry* e = m_entries[frame])
            box = SpriteBox{e->targetX, e->targetY, e->targetX + e->sourceWidth, e->targetY + e->sourceHeight};
        return box;
    }
    if (m_bitmaps != nullptr && frame < m_bitmapCount && m_bitmaps[frame] != nullptr) {
        const BitmapBounds b = m_bitmaps[frame]->GetOpaqueBounds();
        box = SpriteBox{b.left, b.top, b.right, b.bottom};
    }
    return box;
}

void CSprite::SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (m_bboxMode != SPRITE_BBOX_MANUAL)
        return;
    m_bbox.left = left;
    m_bbox.top = top;
    m_bbox.right = right;
    m_bbox.bottom = bottom;
}

void CSprite::SetBoundingBoxMode(uint32_t mode)
{
    if (mode > SPRITE_BBOX_MANUAL || mode == m_bboxMode)
        return;
    m_bboxMode = mode;
    ComputeBoundingBox();
}

int32_t Sprite_CullRadius(int32_t width, int32_t height, int32_t originX, int32_t originY)
{
    const int64_t corners[4][2] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
    int32_t radius = 0;
    for (const auto& c : corners) {
        // Squares of differences up to 2^32 pass int64: summed as doubles, which hold them closely enough.
        double dx = double(c[0] - originX), dy = double(c[1] - originY);
        double distance = std::ceil(std::sqrt(dx * dx + dy * dy));
        int32_t r = distance < 2147483647.0 ? int32_t(distance) : 2147483647;
        if (r > radius)
            radius = r;
    }
    return radius;
}

void CSprite::ComputeCullRadius()
{
    m_cullRadius = Sprite_CullRadius(m_width, m_height, m_xOrigin, m_yOrigin);
}

void CSprite::ComputeBoundingBox()
{
    ComputeCullRadius();
    if (m_bboxMode == SPRITE_BBOX_MANUAL)
        return;
    if (m_bboxMode == SPRITE_BBOX_FULL || !m_transparent) {
        m_bbox.left = m_bbox.top = 0;
        // The game file's width may be the least int32: its last column is held there.
        m_bbox.right = m_width == INT32_MIN ? INT32_MIN : m_width - 1;
        m_bbox.bottom = m_height == INT32_MIN ? INT32_MIN : m_height - 1;
    }
    if (m_frameCount == 0) {
        m_bbox.left = m_bbox.top = m_bbox.right = m_bbox.bottom = 0;
    }
    if (m_vector) {
        if (const auto* frames = static_cast<const VectorFrameTable*>(m_vectorFrames))
            m_bbox = SpriteBox{int32_t(frames->bounds[0]), int32_t(frames->bounds[2]), int32_t(frames->bounds[1]),
                int32_t(frames->bounds[3])};
        return;
    }
    if (m_bboxMode == SPRITE_BBOX_FULL)
        return;
    if (m_bitmapCount == 0)
        ReadBackFrames();
    if (m_bitmapCount == 0)
        return;
    m_bbox.left = m_width - 1;
    m_bbox.top = m_height - 1;
    m_bbox.right = 0;
    m_bbox.bottom = 0;
    for (int32_t i = 0; i < m_bitmapCount; i++) {
        BitmapBounds b = m_bitmaps[i]->GetOpaqueBounds();
        if (b.left < m_bbox.left)
            m_bbox.left = b.left;
        if (b.top < m_bbox.top)
            m_bbox.top = b.top;
        if (b.right > m_bbox.right)
            m_bbox.right = b.right;
        if (b.bottom > m_bbox.bottom)
            m_bbox.bottom = b.bottom;
    }
}

void CSprite::SetNineSlice(CNineSliceData* nineSlice)
{
    m_nineSlice = nineSlice;
    if (nineSlice) {
        if (!m_proxy)
            m_proxy = new Sprite_GCProxy(this);
        GC_WriteBarrier(m_proxy, nineSlice);
    } else if (m_proxy) {
        m_proxy->Detach();
        m_proxy = nullptr;
    }
}

void CSprite::CopyFrom(const CSprite* source)
{
    if (!source || source == this || source->m_kind != SPRITE_KIND_BITMAP || source->m_vector)
        return;
    // The copy stays the sprite of its own slot.
    const char* name = m_name;
    int32_t index = m_index;
    Clear();
    m_name = name;
    m_index = index;
    m_width = source->m_width;
    m_height = source->m_height;
    m_bbox.left = source->m_bbox.left;
    m_bbox.top = source->m_bbox.top;
    m_bbox.right = source->m_bbox.right;
    m_bbox.bottom = source->m_bbox.bottom;
    m_transparent = source->m_transparent;
    m_smooth = source->m_smooth;
    m_preload = source->m_preload;
    m_bboxMode = source->m_bboxMode;
    m_precise = source->m_precise;
    m_xOrigin = source->m_xOrigin;
    m_yOrigin = source->m_yOrigin;
    m_frameCount = source->m_frameCount;
    m_cullRadius = source->m_cullRadius;
    if (source->m_entries && !source->m_ownsEntries && source->m_frameCount > 0) {
        // The entries stay in the game file; each sprite keeps its own array of pointers to them.
        size_t bytes = sizeof(TexturePageEntry*) * size_t(source->m_frameCount);
        m_entries = static_cast<TexturePageEntry**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        std::memcpy(m_entries, source->m_entries, bytes);
    }
    if (source->m_bitmapCount > 0) {
        m_bitmaps = static_cast<CBitmap32**>(MemoryManager::Alloc(
            sizeof(CBitmap32*) * size_t(source->m_bitmapCount), __FILE__, __LINE__, true));
        for (int32_t i = 0; i < source->m_bitmapCount; i++)
            m_bitmaps[i] = new CBitmap32(*source->m_bitmaps[i]);
        m_bitmapCount = source->m_bitmapCount;
    }
    CreateTextures();
    if (!source->m_entries || source->m_ownsEntries)
        CreateTextureEntries();
    BuildMasks();
    if (const CNineSliceData* n = source->m_nineSlice) {
        CNineSliceData* copy = new CNineSliceData();
        copy->left = n->left;
        copy->top = n->top;
        copy->right = n->right;
        copy->bottom = n->bottom;
        copy->enabled = n->enabled;
        std::memcpy(copy->tileModes, n->tileModes, sizeof copy->tileModes);
        copy->changed = true;
        SetNineSlice(copy);
    }
}

Sprite_GCProxy::Sprite_GCProxy(CSprite* sprite) : ZyObjectBase(0, VALUE_UNSET), m_sprite(sprite)
{
    GC_RegisterNew(this);
    m_objectKind = OBJECT_KIND_CONTAINER;
    GC_AddRoot(this);
}

bool Sprite_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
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
static void Sprite_GCProxyUnlink(Sprite_GCProxy* proxy)
{
    if (CSprite* sprite = proxy->m_sprite) {
        sprite->m_proxy = nullptr;
        sprite->m_nineSlice = nullptr;
        proxy->m_sprite = nullptr;
    }
}

void Sprite_GCProxy::Free(bool keepSmallMap)
{
    Sprite_GCProxyUnlink(this);
    FreeSlots(this, keepSmallMap, nullptr);
    delete this;
}

void Sprite_GCProxy::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    Sprite_GCProxyUnlink(this);
    FreeSlots(this, keepSmallMap, record);
    delete this;
}

void Sprite_GCProxy::Detach()
{
    m_sprite = nullptr;
    GC_RemoveRoot(this);
}
