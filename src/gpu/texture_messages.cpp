// Texture upload and flush lines for the texture debug level.
#include "gpu/texture_messages.h"

#include "core/console.h"
#include "gpu/texture_page.h"

int32_t g_TextureDebugLevel;

// A page a texture group lists is named with its group from level 1; an ungrouped page only from level 2.
static void Texture_Log(const GLTexture* texture, const char* what)
{
    if (texture == nullptr || texture->texturePage == -1 || g_TextureDebugLevel == 0)
        return;
    const TextureGroup* group = TextureGroup_FindByTexture(texture->texturePage);
    if (group != nullptr) {
        g_pLogConsole->Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
            group->name ? group->name : "", texture->texturePage, texture->width, texture->height);
        return;
    }
    if (g_TextureDebugLevel >= 2)
        g_pLogConsole->Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what,
            texture->texturePage, texture->width, texture->height);
}

void Texture_LogUnpacked(const GLTexture* texture)
{
    Texture_Log(texture, "unpacked");
}

void Texture_LogFlushed(const GLTexture* texture)
{
    Texture_Log(texture, "flushed");
}
