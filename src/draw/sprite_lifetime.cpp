// Sprites deleted with what they hold, one by one or the whole table, and every sprite's textures made.
#include "draw/sprite_lifetime.h"

#include "draw/draw_setup.h"
#include "draw/sprite_record.h"
#include "sprite/sprite_table.h"

// Destroys sprites and makes their textures. To delete one, its slot is emptied through
// Sprite_TakeSlot, SpriteDraw_Clear releases what the sprite holds, and then the object itself is
// deleted. A null sprite is ignored.
void SpriteDraw_Destroy(CSprite* s)
{
    if (!s)
        return;
    SpriteDraw_Clear(s);
    delete s;
}

void Sprite_Init()
{
    for (int32_t i = 0; i < g_Sprites.count; i++)
        SpriteDraw_Destroy(Sprite_TakeSlot(i));
    Sprite_EmptyTable();
}

void Sprite_Free()
{
    Sprite_ForgetNames();
    for (int32_t i = 0; i < g_Sprites.count; i++)
        if (g_Sprites.sprites[i])
            SpriteDraw_FreeTextures(g_Sprites.sprites[i]);
    Sprite_Init();
}

bool Sprite_Delete(int32_t index)
{
    if (!Sprite_Exists(index))
        return false;
    SpriteDraw_Destroy(Sprite_TakeSlot(index));
    return true;
}

void SpriteDraw_GiveUpLast()
{
    if (g_Sprites.count < 1)
        return;
    // Taken while the count still covers the slot: with a count of 5, slot 4 is emptied and the
    // count then drops to 4.
    SpriteDraw_Destroy(Sprite_TakeSlot(g_Sprites.count - 1));
    g_Sprites.count--;
}

void Sprite_InitTextures()
{
    for (int32_t i = 0; i < g_Sprites.count; i++) {
        if (CSprite* sprite = g_Sprites.sprites[i]) {
            SpriteDraw_CreateTextures(sprite);
            // Runs after the textures, since each entry copies its texture's number.
            SpriteDraw_CreateTextureEntries(sprite);
        }
    }
}
