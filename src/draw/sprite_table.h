// The sprite table: every sprite known by its slot index; slots of deleted sprites stay empty.
#pragma once
#include <cstdint>

enum SpriteKind : int32_t {
    SPRITE_KIND_BITMAP = 0,
    SPRITE_KIND_SKELETON = 2,
};

// A rectangle of pixels, edges inclusive.
struct SpriteBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// One collision mask: width × height bytes, row-major, 1 solid and 0 empty.
struct SpriteMask {
    int32_t size;
    uint8_t* bytes;
};

// Only what the table and the instances need of a sprite so far.
class CSprite {
public:
    ~CSprite();
    int32_t m_index = -1;
    const char* m_name = nullptr; // owned by the table
    int32_t m_frameCount = 0;
    int32_t m_kind = SPRITE_KIND_BITMAP;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xOrigin = 0;
    int32_t m_yOrigin = 0;
    // least real: the sprite chunk reader fills the box, the collision kind and the stored masks from
    // the game file, and run-time sprites build their masks from their bitmaps.
    SpriteBox m_bbox{};
    uint8_t m_precise = 1;     // per-pixel collision (collision kind 1)
    uint8_t m_rotatedBox = 0;  // collision with the rotated box (collision kind 2)
    uint8_t m_masksBuilt = 0;
    int32_t m_maskCount = 0;
    SpriteMask* m_masks = nullptr;       // owned when built
    const uint8_t* m_storedMasks = nullptr;  // packed one bit per pixel, not owned
    int32_t m_storedMaskCount = 0;

    // sprite_collision.cpp: the per-pixel tests. Every coordinate comes rounded to an integer; the
    // box is the instance's bounding box. No built masks answer true (the box test stands), no frames false.
    // Expands the stored masks into byte masks once.
    void DecodeStoredMasks();
    void FreeMasks();
    bool CollidePoint(int32_t frame, SpriteBox box, int32_t x, int32_t y, int32_t px, float xscale, float yscale,
                      float angle, int32_t py);
    bool CollideRectangle(int32_t frame, SpriteBox box, int32_t x, int32_t y, SpriteBox rectangle, float xscale,
                          float yscale, float angle);
    bool CollideEllipse(int32_t frame, SpriteBox box, int32_t x, int32_t y, SpriteBox ellipse, float xscale,
                        float yscale, float angle);
    // x1 ≤ x2.
    bool CollideLine(int32_t frame, SpriteBox box, int32_t x, int32_t y, int32_t x1, float xscale, float yscale,
                     float angle, int32_t y1, int32_t x2, int32_t y2);
};

// Sprite against sprite over the overlap of the two boxes; a sprite without built masks is solid
// over its whole frame.
bool Sprite_CollideSprites(CSprite* sprite1, int32_t frame1, SpriteBox box1, int32_t x1, int32_t y1, CSprite* sprite2,
                           float xscale1, float yscale1, float angle1, float xscale2, float yscale2, float angle2,
                           int32_t frame2, SpriteBox box2, int32_t x2, int32_t y2);

struct SpriteTable {
    int32_t count;
    CSprite** sprites; // null for an empty slot
    char** names;
};

extern SpriteTable g_Sprites;

// Deletes every sprite and name; count 0.
void Sprite_Init();
void Sprite_Free();
// Appends a new empty sprite named "__newsprite<index>" and returns its index.
int32_t Sprite_Create();
// False for an index outside the table or an empty slot; the slot is never reused.
bool Sprite_Delete(int32_t index);
bool Sprite_Exists(int32_t index);
// The sprite, or null for an index outside the table or an empty slot.
CSprite* Sprite_Data(int32_t index);
// Slots, filled or not.
int32_t Sprite_Count();
// Filled slots, for the resource counts of debug_event.
uint32_t Sprite_CountLoaded();

struct GameReader;
// Reads the "SPRT" chunk into the sprite table.
bool Sprite_Load(GameReader* reader);
