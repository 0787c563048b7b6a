// The sprite table: every sprite known by its slot index; slots of deleted sprites stay empty.
#pragma once
#include <cstdint>

enum SpriteKind : int32_t {
    SPRITE_KIND_BITMAP = 0,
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
