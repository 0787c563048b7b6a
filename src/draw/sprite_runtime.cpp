// Sprites made at run time: loading image files and strips, frames from bitmaps, merging, alpha from
// another sprite, and the table operations add, replace, duplicate and assign.
#include <cstring>
#include <strings.h>

#include "core/console.h"
#include "core/memory_manager.h"
#include "draw/sprite_lifetime.h"
#include "draw/sprite_masks.h"
#include "draw/sprite_record.h"
#include "draw/sprite_runtime.h"
#include "draw/vector_shapes.h"
#include "gpu/image.h"
#include "gpu/batch.h"
#include "os/load_save.h"
#include "script/runtime_error.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite_table.h"
#include "draw/skeleton_sprite_load.h"

// Turns encoded images, raw pixels and bitmaps into sprite frames, and builds the table operations
// on top of that. Encoded data is sniffed and decoded in SpriteDraw_DecodeImage, goes as 32-bit
// pixels to SpriteDraw_LoadFromPixels and is cut into frame bitmaps by SpriteDraw_LoadStrip. Those
// bitmaps are the source for what is drawn and hit-tested, so adding frames ends in
// SpriteDraw_FramesChanged, which derives textures, entries, bounding box and masks from them.
// Loading drops the old frames before the new image is checked, so a failed load can leave a
// sprite empty.
SpriteImageKind SpriteDraw_SniffImage(const uint8_t* data, int64_t length)
{
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return SPRITE_IMAGE_JPEG;
    if (length >= 4 && std::memcmp(data, "GIF8", 4) == 0)
        return SPRITE_IMAGE_GIF;
    if (length >= 4 && data[0] == 0x89 && std::memcmp(data + 1, "PNG", 3) == 0)
        return SPRITE_IMAGE_PNG;
    return SPRITE_IMAGE_OTHER;
}

// Frees the bitmaps, their entries and textures, and the masks: the sprite keeps its settings only.
static void SpriteDraw_DropFrames(CSprite* s)
{
    // The clear returns the record to its initial state, so the two fields that tie it to its
    // table slot are carried across.
    const char* name = s->m_name;
    int32_t index = s->m_index;
    SpriteDraw_Clear(s);
    s->m_name = name;
    s->m_index = index;
}

static void SpriteDraw_AppendBitmap(CSprite* s, CBitmap32* bitmap)
{
    // The array grows by one pointer per call and takes over the bitmap. Only m_bitmapCount is
    // raised here; callers keep m_frameCount in step themselves.
    s->m_bitmaps = static_cast<CBitmap32**>(s->m_bitmaps
            ? MemoryManager::ReAlloc(s->m_bitmaps, sizeof(CBitmap32*) * size_t(s->m_bitmapCount + 1), __FILE__,
                  __LINE__)
            : MemoryManager::Alloc(sizeof(CBitmap32*), __FILE__, __LINE__, true));
    s->m_bitmaps[s->m_bitmapCount++] = bitmap;
}

// Textures, entries, bounding box and masks after the frames changed.
static void SpriteDraw_FramesChanged(CSprite* s)
{
    // The entries must exist before the bounding box is computed, because a frame's bounds come
    // from its entry where it has one.
    SpriteDraw_CreateTextures(s);
    SpriteDraw_CreateTextureEntries(s);
    SpriteDraw_ComputeBoundingBox(s);
    SpriteDraw_BuildMasks(s);
}

bool SpriteDraw_LoadStrip(CSprite* s, BitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool plain)
{
    // A null loader is treated like a loader without an image. Only the loader's first frame is
    // used as the strip.
    TBitmap* image = loader ? loader->GetFrame(0) : nullptr;
    SpriteDraw_DropFrames(s);
    s->m_transparent = transparent;
    s->m_smooth = smooth;
    if (!image) {
        g_pLogConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return false;
    }
    if (frames < 1)
        frames = 1;
    // Whole-number division: 100 columns in 3 frames give 33 each and the last column is unused; 5
    // columns in 8 frames give 0, which is refused below.
    int32_t width = image->GetWidth() / frames;
    if (width < 1) {
        // More frames than columns would make frames of no width: the strip does not load.
        TBitmap::Delete(image);
        return false;
    }
    CBitmap32 whole;
    // A plain strip is converted with background removal and smoothing off, whatever was just
    // stored in the sprite's own settings.
    whole.InitFromTBitmap(image, plain ? false : transparent, plain ? false : smooth, plain);
    // The image from GetFrame belongs to this function, so it is deleted on each path that got
    // one, here before the validity test can return.
    TBitmap::Delete(image);
    if (!whole.m_valid)
        return false;
    s->m_width = width;
    s->m_height = whole.m_height;
    s->m_frameCount = frames;
    s->m_bitmaps = static_cast<CBitmap32**>(
        MemoryManager::Alloc(sizeof(CBitmap32*) * size_t(frames), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < frames; i++) {
        s->m_bitmaps[i] = new CBitmap32();
        // Frame i starts at column width * i, so frames 33 wide start at 0, 33 and 66. All of them
        // take the full height.
        s->m_bitmaps[i]->InitSubRect(&whole, width * i, 0, width, s->m_height);
    }
    s->m_bitmapCount = frames;
    return true;
}

bool SpriteDraw_LoadFromPixels(CSprite* s, const uint32_t* pixels, int32_t width, int32_t height, int32_t frames,
    bool precise, bool transparent, bool smooth, int32_t originX, int32_t originY)
{
    BitmapLoader* loader = BitmapLoader::CreateFromRGBA(pixels, width, height);
    // Without background removal the strip is loaded plain, which keeps the alpha the pixels came
    // with.
    bool loaded = SpriteDraw_LoadStrip(s, loader, transparent, smooth, frames, !transparent);
    BitmapLoader::Delete(loader);
    if (!loaded)
        return false;
    // These settings are stored after the strip is loaded, since LoadStrip clears the sprite first
    // and would reset them.
    s->m_bboxMode = SPRITE_BBOX_AUTOMATIC;
    s->m_preload = true;
    s->m_precise = precise;
    s->m_xOrigin = originX;
    s->m_yOrigin = originY;
    SpriteDraw_FramesChanged(s);
    return true;
}

bool SpriteDraw_DecodeImage(CSprite* s, const uint8_t* data, int64_t length, const SpriteLoadOptions& o, char* error,
    size_t errorSize)
{
    bool quiet = !error;
    int32_t w = 0, h = 0;
    uint32_t* pixels = nullptr;
    SpriteImageKind kind = SpriteDraw_SniffImage(data, length);
    if (kind == SPRITE_IMAGE_JPEG) {
        pixels = JPEG_DecodeQuiet(data, length, &w, &h, error, errorSize);
        // The text in error is the failure signal, so the buffer must hold an empty string on
        // entry; SpriteDraw_LoadFile sees to that.
        if (error && error[0])
            return false;
    }
    else if (kind == SPRITE_IMAGE_GIF)
        pixels = GIF_Decode(data, length, &w, &h);
    if (pixels) {
        bool loaded = SpriteDraw_LoadFromPixels(s, pixels, w, h, o.frames, o.precise, o.transparent, o.smooth,
            o.originX, o.originY);
        // The decoded pixels are owned here and are freed whether or not the sprite accepted them.
        MemoryManager::Free(pixels);
        return loaded;
    }
    // A JPEG or GIF that gave no pixels also gets here. From a file it is still tried as PNG; from
    // the network it ends as a failure.
    if (quiet && kind != SPRITE_IMAGE_PNG)
        return false;
    uint8_t* texels = PNG_Decode(data, length, &w, &h, false);
    bool loaded = texels && SpriteDraw_LoadFromPixels(s, reinterpret_cast<const uint32_t*>(texels), w, h, o.frames,
        o.precise, o.transparent, o.smooth, o.originX, o.originY);
    // The call takes no pointer because the decoder holds the buffer itself, so it must come after
    // the last use of texels.
    if (texels)
        PNG_FreeDecoded();
    return loaded;
}

static bool SpriteDraw_EndsWithJson(const char* name)
{
    size_t length = std::strlen(name);
    // A length of at least 5 keeps name + length - 5 inside the string; the bare name ".json" just
    // passes.
    return length > 4 && strcasecmp(name + length - 5, ".json") == 0;
}

// The file into the sprite; libjpeg's text is left in error (256 bytes) for the caller to raise once
// it has tidied up.
static bool SpriteDraw_LoadFile(CSprite* s, const char* name, const SpriteLoadOptions& options, char* error)
{
    error[0] = '\0';
    if (SpriteDraw_EndsWithJson(name)) {
        SkeletonSprite* skeleton = SkeletonSprite_Create();
        // The skeleton is loaded on its own first, so the sprite is still untouched if the file
        // proves unusable.
        if (SkeletonSprite_LoadFromPath(skeleton, name) && SkeletonSprite_IsValid(skeleton)) {
            SpriteDraw_DropFrames(s);
            // The sprite takes over the skeleton here. The fields are set after the drop, which
            // would otherwise wipe them.
            s->m_skeleton = skeleton;
            s->m_kind = SPRITE_KIND_SKELETON;
            s->m_frameCount = SPRITE_SKELETON_FRAMES;
            s->m_cullRadius = 0;
            return true;
        }
        // A name that fails as a skeleton is not given up yet: the same file is then tried as an
        // image.
        SkeletonSprite_Free(skeleton);
    }
    int64_t length = 0;
    // The save area is asked first, so a saved file hides a bundled one of the same name.
    uint8_t* data = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &length)
                    : LoadSave_BundleFileExists(name) ? LoadSave_ReadBundleFile(name, &length)
                                                      : nullptr;
    if (!data)
        return false;
    bool loaded = SpriteDraw_DecodeImage(s, data, length, options, error, 256);
    MemoryManager::Free(data);
    return loaded;
}

bool SpriteDraw_LoadFromFile(CSprite* s, const char* name, const SpriteLoadOptions& options)
{
    char error[256];
    bool loaded = SpriteDraw_LoadFile(s, name, options, error);
    // A failure without text, such as an unreadable file, is reported by the return value alone.
    if (!loaded && error[0])
        RaiseErrorText(error);
    return loaded;
}

// The frame bitmap of a surface-made sprite: alpha kept for the 32-bit conversion, else made opaque; the
// edges are smoothed only together with a background removal.
static CBitmap32* SpriteDraw_BitmapFrom(const CBitmap32* bitmap, bool transparent, bool smooth, bool keepAlpha)
{
    CBitmap32* frame = new CBitmap32(*bitmap);
    // Alpha is made opaque before the background is removed; the other way round, the removed
    // pixels would become opaque again.
    if (!keepAlpha)
        frame->SetAlpha(255);
    if (transparent)
        frame->RemoveBackground(smooth);
    return frame;
}

void SpriteDraw_SetFromBitmap(CSprite* s, const CBitmap32* bitmap, bool precise, bool transparent, bool smooth,
    bool preload, int32_t originX, int32_t originY, bool keepAlpha)
{
    // The old frames go even when the bitmap turns out null or invalid. The bitmap must not be one
    // of the sprite's own frames, since those are freed here.
    SpriteDraw_DropFrames(s);
    if (!bitmap || !bitmap->m_valid)
        return;
    s->m_frameCount = 1;
    s->m_width = bitmap->m_width;
    s->m_height = bitmap->m_height;
    s->m_bboxMode = SPRITE_BBOX_AUTOMATIC;
    s->m_transparent = transparent;
    s->m_smooth = smooth;
    s->m_preload = preload;
    s->m_precise = precise;
    s->m_xOrigin = originX;
    s->m_yOrigin = originY;
    SpriteDraw_AppendBitmap(s, SpriteDraw_BitmapFrom(bitmap, transparent, smooth, keepAlpha));
    SpriteDraw_FramesChanged(s);
}

bool SpriteDraw_AddFrameFromBitmap(CSprite* s, const CBitmap32* bitmap, bool transparent, bool smooth, bool keepAlpha)
{
    if (s->m_kind != SPRITE_KIND_BITMAP || s->m_vector || !bitmap || !bitmap->m_valid)
        return false;
    if (s->m_entries && !s->m_ownsEntries)
        return false; // frames on the game file's pages: duplicate the sprite first
    // The first frame decides the sprite's size; later ones are resized to it, so a 64 by 64
    // bitmap added to a 32 by 32 sprite becomes 32 by 32.
    if (s->m_frameCount < 1) {
        s->m_width = bitmap->m_width;
        s->m_height = bitmap->m_height;
    }
    CBitmap32* frame = SpriteDraw_BitmapFrom(bitmap, transparent, smooth, keepAlpha);
    frame->Resize(s->m_width, s->m_height);
    SpriteDraw_AppendBitmap(s, frame);
    s->m_frameCount = s->m_bitmapCount;
    SpriteDraw_FramesChanged(s);
    return true;
}

void SpriteDraw_Merge(CSprite* s, const CSprite* source)
{
    if (!source)
        return;
    if (s->m_frameCount < 1) {
        s->m_width = source->m_width;
        s->m_height = source->m_height;
    }
    if (s->m_bitmapCount < 1) {
        RaiseError("sprite_merge() requires the destination sprite to have been duplicated");
        return;
    }
    if (source->m_bitmapCount < 1) {
        RaiseError("sprite_merge() requires the source sprite to have been duplicated");
        return;
    }
    // Counts taken first: merging a sprite into itself appends the frames it had before the call.
    int32_t bitmaps = source->m_bitmapCount, frames = source->m_frameCount;
    for (int32_t i = 0; i < bitmaps; i++) {
        // The source array is read afresh in each pass because appending may move it when both
        // sprites are the same. Merging 3 frames into themselves copies 0, 1, 2 to 3, 4, 5.
        CBitmap32* frame = new CBitmap32(*source->m_bitmaps[i]);
        frame->Resize(s->m_width, s->m_height);
        SpriteDraw_AppendBitmap(s, frame);
    }
    s->m_frameCount += frames;
    SpriteDraw_FramesChanged(s);
}

TBitmap* SpriteDraw_GetFrameBitmap(const CSprite* s, int32_t frame)
{
    if (s->m_kind != SPRITE_KIND_BITMAP || s->m_vector || frame < 0 || frame >= s->m_bitmapCount
        || !s->m_bitmaps[frame])
        return nullptr;
    return s->m_bitmaps[frame]->ToTBitmap();
}

void SpriteDraw_SetAlphaFromSprite(CSprite* s, const CSprite* source)
{
    if (!source || source->m_frameCount < 1)
        return;
    // Both sprites need bitmaps in memory and must not draw from the game file's pages, as the
    // mask is applied pixel by pixel to the bitmaps.
    if ((s->m_entries && !s->m_ownsEntries) || s->m_bitmapCount < 1) {
        RaiseError("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if ((source->m_entries && !source->m_ownsEntries) || source->m_bitmapCount < 1) {
        RaiseError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    // Source frames repeat when there are fewer of them: 5 frames with a 2-frame source use masks
    // 0, 1, 0, 1, 0.
    for (int32_t i = 0; i < s->m_bitmapCount; i++)
        s->m_bitmaps[i]->ApplyAlphaMask(source->m_bitmaps[i % source->m_bitmapCount]);
    SpriteDraw_CreateTextures(s);
    SpriteDraw_CreateTextureEntries(s);
}

static bool SpriteDraw_IsUrl(const char* name)
{
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

static bool SpriteDraw_IsVectorFile(const char* name)
{
    // The returned string is owned here and freed below; null counts as no vector file.
    char* extension = Path_GetExtension(name);
    bool vector = extension && strcasecmp(extension, ".zys") == 0;
    MemoryManager::Free(extension);
    return vector;
}

int32_t Sprite_Add(const char* name, const SpriteLoadOptions& options)
{
    if (!name)
        return -1;
    int32_t index = Sprite_Create();
    CSprite* sprite = Sprite_Data(index);
    // The options travel with the request, because the frames are made only when the data arrives.
    if (SpriteDraw_IsUrl(name)) {
        SpriteDraw_StartUrlLoad(index, name, options);
        return index;
    }
    bool loaded = false;
    // Starts empty because a missing file or a failed vector load never writes to it, and it is
    // tested below.
    char error[256] = "";
    if (LoadSave_FileExists(name)) {
        if (SpriteDraw_IsVectorFile(name)) {
            loaded = Sprite_LoadVectorFile(sprite, name, options.originX, options.originY);
            if (loaded)
                sprite->m_kind = SPRITE_KIND_VECTOR;
        } else {
            loaded = SpriteDraw_LoadFile(sprite, name, options, error);
        }
    }
    if (!loaded) {
        // No other sprite was created since Sprite_Create, so the last slot is this one. It is
        // given back before the error is raised.
        SpriteDraw_GiveUpLast();
        if (error[0])
            RaiseErrorText(error);
        return -1;
    }
    Sprite_EnterName(index);
    return index;
}

bool Sprite_Replace(int32_t index, const char* name, const SpriteLoadOptions& options)
{
    if (index < 0 || index >= Sprite_Count() || !name)
        return false;
    if (SpriteDraw_IsUrl(name)) {
        // The slot gets its record before the request starts, so the completion has a sprite to
        // fill.
        Sprite_FillSlot(index);
        SpriteDraw_StartUrlLoad(index, name, options);
        return false;
    }
    // Tested before the slot is touched, so a missing file leaves the existing sprite as it was.
    if (!LoadSave_FileExists(name))
        return false;
    CSprite* sprite = Sprite_FillSlot(index);
    bool loaded = SpriteDraw_LoadFromFile(sprite, name, options);
    Sprite_EnterName(index);
    // Done after a failed load too, since the old frames may already be gone and the instances'
    // boxes would be out of date.
    Sprite_MarkInstancesDirty(index);
    return loaded;
}

// The copy's frames read back from the game file's pages into owned entries, each kept at the size
// the saved entry drew it.
static void SpriteDraw_OwnReadBackFrames(CSprite* copy)
{
    if (!SpriteDraw_ReadBackFrames(copy))
        return;
    int32_t count = copy->m_frameCount;
    // The entries are saved by value, since the originals are replaced below and their drawn sizes
    // are still needed.
    auto* saved = static_cast<TexturePageEntry*>(
        MemoryManager::Alloc(sizeof(TexturePageEntry) * size_t(count), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < count; i++)
        if (copy->m_entries && copy->m_entries[i])
            saved[i] = *copy->m_entries[i];
    // Only the pointer array is freed: the entries it points to belong to the game file.
    if (!copy->m_ownsEntries) {
        MemoryManager::Free(copy->m_entries);
        copy->m_entries = nullptr;
    }
    SpriteDraw_CreateTextures(copy);
    SpriteDraw_CreateTextureEntries(copy);
    for (int32_t i = 0; i < count && i < copy->m_ownedEntryCount; i++) {
        TexturePageEntry* e = copy->m_entries[i];
        // The page held the frame at 1 / s of its size; s is at least 1, also for an empty page rectangle.
        int32_t s = saved[i].sourceWidth > 0 ? saved[i].targetWidth / saved[i].sourceWidth : 1;
        if (s < 1)
            s = 1;
        // A saved entry drawing 64 page columns at 128 gives s = 2, so a read-back frame 64 wide
        // is drawn at 128 again. Width alone sets the factor for both directions.
        e->targetWidth = int16_t(e->targetWidth * s);
        e->targetHeight = int16_t(e->targetHeight * s);
        e->fullWidth = e->targetWidth;
        e->fullHeight = e->targetHeight;
    }
    MemoryManager::Free(saved);
    // Masks wait until the entries have their final size.
    SpriteDraw_BuildMasks(copy);
}

int32_t Sprite_Duplicate(int32_t index)
{
    CSprite* source = Sprite_Data(index);
    if (!source)
        return -1;
    int32_t copyIndex = Sprite_Create();
    CSprite* copy = Sprite_Data(copyIndex);
    // The source is looked up again, so the copy does not rely on a pointer taken before
    // Sprite_Create changed the table.
    SpriteDraw_CopyFrom(copy, Sprite_Data(index));
    if (copy->m_bitmapCount < 1)
        SpriteDraw_OwnReadBackFrames(copy);
    Sprite_EnterName(copyIndex);
    return copyIndex;
}

bool Sprite_Assign(int32_t destination, int32_t source)
{
    CSprite* to = Sprite_Data(destination);
    CSprite* from = Sprite_Data(source);
    // Both sprites must exist before anything is changed, so a bad index leaves the destination
    // alone.
    if (!to || !from)
        return false;
    if (to == from)
        return true; // a copy onto itself would free the bitmaps it reads
    SpriteDraw_CopyFrom(to, from);
    Sprite_EnterName(destination);
    return true;
}
