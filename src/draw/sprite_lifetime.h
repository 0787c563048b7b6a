// The sprite table filled from the game file, every sprite's textures made, and sprites deleted with
// everything they hold.
#pragma once
#include <cstdint>

class CSprite;
struct GameReader;

// Fills the sprite from the record at the file offset; false when a read falls outside the file.
bool SpriteDraw_LoadFromChunk(CSprite* sprite, GameReader* reader, int64_t record);
// Reads the "SPRT" chunk into the sprite table; false when a read fell outside the file.
bool Sprite_Load(GameReader* reader);
// Every filled slot's textures and then its texture entries rebuilt.
void Sprite_InitTextures();

// Deletes every sprite and name; count 0; the name map is emptied.
void Sprite_Init();
// Shutdown: names, then every sprite's textures, then the sprites; count 0.
void Sprite_Free();
// False for an index outside the table or an empty slot; the slot is never reused.
bool Sprite_Delete(int32_t index);
// Takes back the last slot after a failed add: its sprite and name are freed and the count drops by one.
void SpriteDraw_GiveUpLast();
