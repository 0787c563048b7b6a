// The texture debug messages: a line when a texture is uploaded or flushed, by the debug level.
#pragma once
#include <cstdint>

struct GLTexture;

// The level texture_debug_messages sets; 0 (off) at start.
extern int32_t g_TextureDebugLevel;

void Texture_LogUnpacked(const GLTexture* texture);
void Texture_LogFlushed(const GLTexture* texture);
