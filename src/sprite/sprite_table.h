// The sprite table: every sprite known by its slot index; slots of deleted sprites stay empty.
#pragma once
#include <cstdint>

#include "sprite/sprite.h"

struct SpriteTable {
    int32_t count;
    CSprite** sprites; // null for an empty slot
    char** names;      // null for no name
};

extern SpriteTable g_Sprites;

// Deletes every sprite and name; count 0; the name map is emptied.
void Sprite_Init();
// Shutdown: names, then every sprite's textures, then the sprites; count 0.
void Sprite_Free();
// Appends a new empty sprite named "__newsprite<index>" and returns its index.
int32_t Sprite_Create();
// False for an index outside the table or an empty slot; the slot is never reused.
bool Sprite_Delete(int32_t index);
// Takes back the last slot after a failed add: its sprite and name are freed and the count drops by one.
void Sprite_GiveUpLast();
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
// Every filled slot's textures and then its texture entries rebuilt.
void Sprite_InitTextures();

struct GameReader;
// Reads the "SPRT" chunk into the sprite table; false when a read fell outside the file.
bool Sprite_Load(GameReader* reader);
