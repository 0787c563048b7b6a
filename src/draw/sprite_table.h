// The sprite table: every sprite known by its slot index; slots of deleted sprites stay empty.
#pragma once
#include <cstdint>

// Only what the table itself needs of a sprite so far.
class CSprite {
public:
    int32_t m_index = -1;
    const char* m_name = nullptr; // owned by the table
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
// Slots, filled or not.
int32_t Sprite_Count();
// Filled slots, for the resource counts of debug_event.
uint32_t Sprite_CountLoaded();

struct GameReader;
// The "SPRT" chunk: taken, not read yet.
bool Sprite_Load(GameReader* reader);
