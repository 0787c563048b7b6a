// CSprite: the record behind a sprite index (size, origin, bounding box, flags, frames as texture-page
// entries or bitmaps and textures, masks, attachments) and the operations that need nothing but the record:
// frames wrapped into range, the frame's texture, the manual box, the cull radius, masks and the per-pixel
// tests. Clearing, drawing, texture-making and frame-loading are draw/'s (draw/sprite_record.h and beside it),
// which also frees every sprite: a sprite is deleted through SpriteDraw_Destroy, never plainly.
#pragma once
#include <cstddef>
#include <cstdint>

class CBitmap32;
class CNineSliceData;
class CSequence;
class Sprite_GCProxy;
struct SkeletonSprite;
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

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The frame's entry as a pointer value, or its texture id without entries; −1 for vector sprites and
    // sprites without frames.
    intptr_t GetTexture(int32_t frame) const;
    void SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void ComputeCullRadius();
    // count zeroed masks of width × height bytes; the built flag is left to the caller.
    void AllocMasks(int32_t count);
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
    // The frame index wrapped into 0 … count − 1.
    int32_t WrapFrame(int32_t frame) const;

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

// The largest distance, rounded up, from the origin to a corner of the width × height rectangle.
int32_t Sprite_CullRadius(int32_t width, int32_t height, int32_t originX, int32_t originY);
// A frame number as an integer: floor, with NaN and values out of the integer range as frame 0.
int32_t Sprite_FrameFromFloat(float frame);

// Sprite against sprite over the overlap of the two boxes; a sprite without built masks is solid
// over its whole frame.
bool Sprite_CollideSprites(CSprite* sprite1, int32_t frame1, SpriteBox box1, int32_t x1, int32_t y1, CSprite* sprite2,
                           float xscale1, float yscale1, float angle1, float xscale2, float yscale2, float angle2,
                           int32_t frame2, SpriteBox box2, int32_t x2, int32_t y2);
