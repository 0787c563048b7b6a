// CSprite: the record behind a sprite index (size, origin, bounding box, flags, frames as texture-page
// entries or bitmaps and textures, masks, attachments), its drawing, and the collector proxy of its nine-slice.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/object_base.h"

class BitmapLoader;
class CBitmap32;
class CInstance;
class CNineSliceData;
class CSequence;
class TBitmap;
class Sprite_GCProxy;
struct SkeletonSprite;
struct GameReader;
struct SpriteLoadOptions;
struct TexturePageEntry;

enum SpriteKind : int32_t {
    SPRITE_KIND_BITMAP = 0,
    SPRITE_KIND_VECTOR = 1,
    SPRITE_KIND_SKELETON = 2,
};

enum SpriteBoundingBoxMode : uint32_t {
    SPRITE_BBOX_AUTOMATIC = 0,
    SPRITE_BBOX_FULL = 1,
    SPRITE_BBOX_MANUAL = 2,
};

// The frame count of a skeleton sprite: any frame index is accepted.
constexpr int32_t SPRITE_SKELETON_FRAMES = 2147483647;

// A rectangle of pixels, edges inclusive.
struct SpriteBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct CSpriteMask {
    int32_t size;   // width × height bytes
    uint8_t* bytes; // 1 solid, 0 empty, rows from the top
};

class CSprite {
public:
    CSprite() = default;
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;
    virtual ~CSprite();

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Back to the initial state; the rotated-box and vector flags, speed and speed type are kept.
    void Clear();
    // Fills the sprite from the record at the file offset; false when a read falls outside the file.
    bool LoadFromChunk(GameReader* reader, int64_t record);

    void FreeTextures();
    void CreateTextures();
    void CreateTextureEntries();
    // The frame bitmaps rebuilt from the frame entries' texture pages; false at the first page that cannot be read.
    bool ReadBackFrames();
    // The frame's entry as a pointer value, or its texture id without entries; −1 for vector sprites and
    // sprites without frames.
    intptr_t GetTexture(int32_t frame) const;
    // The frame's rectangle: its place in the full image by its entry, else the bitmap's pixels of
    // non-zero alpha, for a vector sprite the frame's bounds; all zero for a frame out of range.
    SpriteBox GetFrameBounds(int32_t frame) const;
    void SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetBoundingBoxMode(uint32_t mode);
    void ComputeBoundingBox();
    void ComputeCullRadius();
    void SetNineSlice(CNineSliceData* nineSlice);
    void CopyFrom(const CSprite* source);
    // Collision masks from the frame bitmaps' alpha.
    void BuildMasks();
    // One frame's mask by shape kind (as SetCollisionMask) over the bounding box, then united with `unite`
    // when given; a bitmap of another size than the sprite's counts as fully transparent.
    void BuildMask(const CBitmap32* frame, uint8_t* mask, const uint8_t* unite, int32_t kind, uint32_t tolerance);
    // New bounding box by mode and masks by shape kind (0 precise, 1 rectangle, 2 ellipse, 3 diamond);
    // the tolerance is the alpha threshold in the top byte. A game-file sprite only drops its built masks.
    void SetCollisionMask(bool separate, uint32_t mode, SpriteBox box, int32_t kind, uint32_t tolerance);
    // One mask per run list: each byte writes (byte & 0x7f) + 1 pixels of value byte >> 7.
    void MasksFromRuns(const uint8_t* const* runs, const int32_t* lengths, int32_t count);
    void FreeMasks();
    // Expands the stored masks into byte masks once.
    void DecodeStoredMasks();
    // The per-pixel tests. Every coordinate comes rounded to an integer; the box is the instance's
    // bounding box. No built masks answer true (the box test stands), no frames false.
    bool CollidePoint(int32_t frame, SpriteBox box, int32_t x, int32_t y, int32_t px, float xscale, float yscale,
                      float angle, int32_t py);
    bool CollideRectangle(int32_t frame, SpriteBox box, int32_t x, int32_t y, SpriteBox rectangle, float xscale,
                          float yscale, float angle);
    bool CollideEllipse(int32_t frame, SpriteBox box, int32_t x, int32_t y, SpriteBox ellipse, float xscale,
                        float yscale, float angle);
    // x1 ≤ x2.
    bool CollideLine(int32_t frame, SpriteBox box, int32_t x, int32_t y, int32_t x1, float xscale, float yscale,
                     float angle, int32_t y1, int32_t x2, int32_t y2);
    // Made at run time. LoadStrip splits the loader's image into frames of width ÷ frames columns (false
    // when there is no image or a frame would have no column); plain keeps the image's alpha.
    bool LoadStrip(BitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool plain);
    bool LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
        bool transparent, bool smooth, int32_t originX, int32_t originY);
    // A ".json" name with its ".atlas" beside it as a skeleton, else a JPEG, GIF or PNG image, read from
    // the save area or the bundle.
    bool LoadFromFile(const char* name, const SpriteLoadOptions& options);
    void SetFromBitmap(const CBitmap32* bitmap, bool precise, bool transparent, bool smooth, bool preload,
        int32_t originX, int32_t originY, bool keepAlpha);
    // Appends the bitmap, brought to the sprite's size; false for sprites without bitmaps of their own.
    bool AddFrameFromBitmap(const CBitmap32* bitmap, bool transparent, bool smooth, bool keepAlpha);
    void Merge(const CSprite* source);
    void SetAlphaFromSprite(const CSprite* source);
    // A new 32-bit TBitmap copy of the frame's own bitmap (the caller deletes it); null for a frame out of
    // range, a sprite without bitmaps of its own, or one that is not a bitmap sprite.
    TBitmap* GetFrameBitmap(int32_t frame) const;
    // The skeleton's slots at (x, y) for the instance's pose appended to the ds_list; false unless this is
    // a skeleton sprite and both instance and list are given.
    bool FindSkeletonSlots(CInstance* instance, int32_t list, float x, float y);
    // The frame index wrapped into 0 … count − 1.
    int32_t WrapFrame(int32_t frame) const;
    // Vector data (draw/vector_shapes.h): false rejects damaged data.
    bool ReadVectorData(const uint8_t* data, int64_t size, int32_t originX, int32_t originY);
    void DrawVector(int32_t frame, uint32_t colour, float originX, float originY, float x, float y, float xScale,
        float yScale, float angle, float alpha);
    void FreeVector();

    void Draw(uint32_t colour, float frame, float x, float y, float xScale, float yScale, float angle, float alpha);
    void DrawSimple(int32_t frame, float x, float y);
    void DrawInstance(CInstance* instance);
    void DrawInstanceSimple(CInstance* instance);
    void DrawStretched(int32_t frame, uint32_t colour, float x, float y, float width, float height, float alpha);
    void DrawPart(int32_t frame, uint32_t colour, float left, float top, float width, float height, float x, float y,
        float xScale, float yScale, float alpha);
    void DrawGeneral(int32_t frame, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
        float width, float height, float x, float y, float xScale, float yScale, float angle, float alpha);
    void DrawPos(int32_t frame, uint32_t colour, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
        float y4, float alpha);
    void DrawTiled(int32_t frame, bool tileH, bool tileV, uint32_t colour, float x, float y, float xScale,
        float yScale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha);
    void DrawTiledVector(int32_t frame, bool tileH, bool tileV, uint32_t colour, float x, float y, float xScale,
        float yScale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha);

    int32_t m_maskCount = 0;
    CSpriteMask* m_masks = nullptr;
    int32_t m_bitmapCount = 0;
    CBitmap32** m_bitmaps = nullptr;
    int32_t m_textureCount = 0;
    int32_t* m_textures = nullptr;
    TexturePageEntry** m_entries = nullptr;
    SkeletonSprite* m_skeleton = nullptr;
    const uint8_t* m_storedMasks = nullptr; // in the game file
    const char* m_name = nullptr;           // owned by the table
    void* m_vectorShapes = nullptr;
    void* m_vectorFrames = nullptr;
    CSequence* m_sequence = nullptr;
    CNineSliceData* m_nineSlice = nullptr;  // owned by the collector
    Sprite_GCProxy* m_proxy = nullptr;
    int32_t m_vectorShapeCount = 0;
    int32_t m_vectorEntryCount = 0;         // the fill entries of a vector sprite
    uint32_t m_bboxMode = SPRITE_BBOX_AUTOMATIC;
    SpriteBox m_bbox{};
    int32_t m_frameCount = 0;
    int32_t m_width = 1;
    int32_t m_height = 1;
    int32_t m_xOrigin = 0;
    int32_t m_yOrigin = 0;
    int32_t m_cullRadius = 0;
    int32_t m_ownedEntryCount = 0;
    int32_t m_index = 0;
    int32_t m_storedMaskCount = 0;
    float m_playbackSpeed = 30.0f;
    int32_t m_playbackSpeedType = 0;
    int32_t m_kind = SPRITE_KIND_BITMAP;
    bool m_vector = false;
    bool m_precise = true;
    bool m_rotatedBox = false;
    bool m_masksBuilt = false;
    bool m_customMask = false; // masks set by a script rather than built from the frames
    bool m_transparent = true;
    bool m_smooth = false;
    bool m_preload = true;
    bool m_ownsEntries = false;
};

// Represents a sprite to the collector and keeps its nine-slice alive; a root while attached.
class Sprite_GCProxy : public ZyObjectBase {
public:
    explicit Sprite_GCProxy(CSprite* sprite);
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;
    // Forgets the sprite and stops being a root; the collector frees the proxy.
    void Detach();

    CSprite* m_sprite;
};

// The largest distance, rounded up, from the origin to a corner of the width × height rectangle.
int32_t Sprite_CullRadius(int32_t width, int32_t height, int32_t originX, int32_t originY);
// A frame number as an integer: floor, with NaN and values out of the integer range as frame 0.
int32_t Sprite_FrameFromFloat(float frame);
// The runtime error of the draws that cannot draw a sprite with an enabled nine-slice.
constexpr const char* SPRITE_NINESLICE_REFUSED =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

// Sprite against sprite over the overlap of the two boxes; a sprite without built masks is solid
// over its whole frame.
bool Sprite_CollideSprites(CSprite* sprite1, int32_t frame1, SpriteBox box1, int32_t x1, int32_t y1, CSprite* sprite2,
                           float xscale1, float yscale1, float angle1, float xscale2, float yscale2, float angle2,
                           int32_t frame2, SpriteBox box2, int32_t x2, int32_t y2);
