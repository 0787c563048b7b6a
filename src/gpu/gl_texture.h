// Plain GL textures made from decoded RGBA pixels, and a textured quad over a rectangle.
#pragma once
#include <cstdint>

// A texture of width × height RGBA pixels, top row first; 0 when no GL context is current.
uint32_t GLTexture_Create(const uint8_t* pixels, int32_t width, int32_t height);
void GLTexture_Free(uint32_t texture);
// Two triangles covering the rectangle, texture coordinates 0 to 1, white.
void GLTexture_DrawQuad(uint32_t texture, float x, float y, float width, float height);
