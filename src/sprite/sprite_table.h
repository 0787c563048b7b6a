// The sprite table: every sprite known by its slot index; slots of deleted sprites stay empty. Filling it from
// the game file, making every sprite's textures, and deleting sprites free what each sprite holds, and live
// in draw/ (draw/sprite_lifetime.h).
#pragma once
#include <cstdint>

#include "sprite/sprite.h"

struct SpriteTable {
    int32_t count;
    CSprite** sprites; // null for an empty slot
    char** names;      // null for no name
};

extern SpriteTable g_Sprites;

// Appends a new empty sprite named "__newsprite<index>" and returns its index.
int32_t Sprite_Create();
// Both arrays sized to count slots, the new ones empty.
void Sprite_Resize(int32_t count);
// Stores the sprite in the slot under a copy of the name and points the sprite at both; a name that is
// empty stays out of the name map.
void Sprite_Store(int32_t index, CSprite* sprite, const char* name);
// Empties the slot: its name leaves the name map and is freed; the sprite is the caller's to destroy.
CSprite* Sprite_TakeSlot(int32_t index);
// Every name freed and the name map emptied; the sprites stay in their slots.
void Sprite_ForgetNames();
// The arrays freed, count 0, the name map emptied; every slot must be empty already.
void Sprite_EmptyTable();
// Stores a new empty sprite in an empty slot inside the table; its name stays the slot's.
CSprite* Sprite_FillSlot(int32_t index);
// Enters the slot's name in the name map again and points the sprite at its index and name.
void Sprite_EnterName(int32_t index);
bool Sprite_Exists(int32_t index);
// The sprite, or null for an index outside the table or an empty slot.
CSprite* Sprite_Data(int32_t index);
// The name of a filled slot, else "<undefined>".
const char* Sprite_GetName(int32_t index);
// The index stored for the exact name, −1 when absent.
int32_t Sprite_Find(const char* name);
// Slots, filled or not.
int32_t Sprite_Count();
// Filled slots, for the resource counts of debug_event.
uint32_t Sprite_CountLoaded();
