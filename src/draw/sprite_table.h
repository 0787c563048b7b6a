// The sprite table: every sprite known by its slot index; slots of deleted sprites stay empty.
#pragma once
#include <cstdint>

struct TexturePageEntry;
class CInstance;

enum SpriteKind : int32_t {
    SPRITE_KIND_BITMAP = 0,
    SPRITE_KIND_VECTOR = 1,
    SPRITE_KIND_SKELETON = 2,
};

// Only what the table and the instances need of a sprite so far.
class CSprite {
public:
    int32_t m_index = -1;
    const char* m_name = nullptr; // owned by the table
    int32_t m_frameCount = 0;
    int32_t m_kind = SPRITE_KIND_BITMAP;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xOrigin = 0;
    int32_t m_yOrigin = 0;
    // The frames' texture-page entries (frame count of them), or null; see sprite_draw_least_real.cpp.
    TexturePageEntry** m_frameEntries = nullptr;

    // Drawing one frame (frame indices wrap modulo the frame count).
    void Draw(uint32_t colour, float frame, float x, float y, float xscale, float yscale, float angle, float alpha);
    void DrawSimple(int32_t frame, float x, float y);
    void DrawInstance(CInstance* instance);
    void DrawStretched(int32_t frame, uint32_t colour, float x, float y, float width, float height, float alpha);
    void DrawPart(int32_t frame, uint32_t colour, float left, float top, float width, float height, float x, float y,
        float xscale, float yscale, float alpha);
    void DrawGeneral(int32_t frame, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
        float width, float height, float x, float y, float xscale, float yscale, float angle, float alpha);
    void DrawPos(int32_t frame, uint32_t colour, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
        float y4, float alpha);
    void DrawTiled(int32_t frame, bool tileX, bool tileY, uint32_t colour, float x, float y, float xscale,
        float yscale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha);
};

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
