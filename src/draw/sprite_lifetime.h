// A sprite filled from its record in the game file, and sprites deleted with everything they hold.
#pragma once
#include <cstdint>

class CSprite;
struct GameReader;

// Fills the sprite from the record at the file offset; false when a read falls outside the file.
bool SpriteDraw_LoadFromChunk(CSprite* sprite, GameReader* reader, int64_t record);
// False for an index outside the table or an empty slot; the slot is never reused.
bool Sprite_Delete(int32_t index);
// Takes back the last slot after a failed add: its sprite and name are freed and the count drops by one.
void SpriteDraw_GiveUpLast();
