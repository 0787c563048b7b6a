// The font table: every font known by its slot index, with the resource names beside them.
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/console.h"
#include "core/memory_manager.h"
#include "draw/draw_setup.h"
#include "draw/font.h"

// Holds the font table and answers lookups in it by index or name. Deleted fonts leave null
// entries below the count, so an index in range may still name no font. Font_Init doubles as the
// teardown: it empties whatever the table holds, and Font_Shutdown calls it after releasing the
// textures.
FontTable g_Fonts;
bool g_FontAntialias = true;
FT_Library g_FreeType = nullptr;

void Font_Init()
{
    if (g_FreeType == nullptr) {
        const FT_Error error = FT_Init_FreeType(&g_FreeType);
        if (error != 0) {
            // Null lets a later Font_Init try again, while a library that did start is kept for
            // reuse.
            g_FreeType = nullptr;
            g_pLogConsole->Output("Error while initialising FreeType %d\n", error);
        }
    }
    for (int32_t i = 0; i < g_Fonts.count; i++) {
        CFontQM::Delete(g_Fonts.fonts[i]);
        MemoryManager::Free(g_Fonts.names[i]);
    }
    MemoryManager::Free(g_Fonts.fonts);
    MemoryManager::Free(g_Fonts.names);
    g_Fonts = FontTable{};
}

int32_t Font_Count()
{
    // This counts slots, deleted ones included; Font_CountLoaded counts those that hold a font.
    return g_Fonts.count;
}

bool Font_Exists(int32_t index)
{
    return index >= 0 && index < g_Fonts.count && g_Fonts.fonts[index] != nullptr;
}

CFontQM* Font_Data(int32_t index)
{
    return index >= 0 && index < g_Fonts.count ? g_Fonts.fonts[index] : nullptr;
}

const char* Font_GetName(int32_t index)
{
    if (!Font_Exists(index) || g_Fonts.names[index] == nullptr)
        return "<undefined>";
    return g_Fonts.names[index];
}

int32_t Font_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < g_Fonts.count; i++)
        if (g_Fonts.fonts[i] != nullptr && g_Fonts.names[i] != nullptr && strcmp(g_Fonts.names[i], name) == 0)
            return i;
    return -1;
}

int32_t Font_CountLoaded()
{
    int32_t filled = 0;
    for (int32_t i = 0; i < g_Fonts.count; i++)
        filled += g_Fonts.fonts[i] != nullptr;
    return filled;
}

int32_t Font_FreeTextures()
{
    for (int32_t i = 0; i < g_Fonts.count; i++)
        if (g_Fonts.fonts[i] != nullptr)
            g_Fonts.fonts[i]->FreeTexture();
    // The result is the number of slots, not of textures released.
    return g_Fonts.count;
}

void Font_Shutdown()
{
    // Textures go first because Font_Init deletes the fonts through which they are reached.
    Font_FreeTextures();
    Font_Init();
}
