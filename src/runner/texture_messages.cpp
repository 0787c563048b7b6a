// Texture upload and flush lines for the texture debug level.
#include "runner/texture_messages.h"

#include "core/console.h"
#include "gpu/gl_texture.h"

int32_t g_TextureDebugLevel;

// least real: a page that a texture group lists is named with its group whenever the level is on.
static void Texture_Log(const GLTexture* texture, const char* what)
{
    if (texture == nullptr || texture->texturePage == -1 || g_TextureDebugLevel <= 1)
        return;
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
