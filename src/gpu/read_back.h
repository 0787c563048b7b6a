// Pixels travelling between OpenGL and memory: window and texture rectangles read back, blocks written into
// textures, regions of one texture drawn into a render target, and the framebuffer binding they share.
#pragma once
#include <cstdint>

class CBitmap32;
struct GLTexture;

// A new RGBA buffer (memory manager, the caller frees it) of the window rectangle, top row first; null for
// sides ≤ 0 or above the largest texture size.
uint8_t* Graphics_ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h);
// The window pixel as 0xAABBGGRR; 0 outside the window, without reading.
uint32_t Graphics_GetPixel(int32_t x, int32_t y);
// The window rectangle clipped to the visible area as a new 32-bit bitmap; null below 1 × 1.
CBitmap32* Graphics_ScreenToBitmap(int32_t x, int32_t y, int32_t w, int32_t h);
CBitmap32* Graphics_ScreenToBitmapAll();

// A new RGBA buffer of the texture rectangle in GL row order. A texture without a framebuffer whose GL texture
// is missing or smaller than its image (global scale) is read from its full-size image, the rectangle clipped
// to it and the rest zero; null for bad sizes or when there is neither image nor GL texture.
uint8_t* GLTexture_ReadPixels(GLTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// The render target's rectangle in GL row order (top row first for a surface); null for bad sizes or
// without a framebuffer.
uint8_t* GLTexture_ReadTargetPixels(GLTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// Writes w × h RGBA texels (row stride w × 4) at (x, y) of level 0, clipped to the texture.
void GLTexture_WritePixels(const uint8_t* data, GLTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// Draws the source's w × h region at (sx, sy) into the target at (x, y); matrices, viewport and framebuffer
// are as they were afterwards.
void GLTexture_CopyRegion(GLTexture* target, int32_t x, int32_t y, GLTexture* source, int32_t sx, int32_t sy,
    int32_t w, int32_t h);

// Where the next framebuffer bind comes from, printed when that bind is asked for framebuffer −1.
void GL_SetFramebufferSource(const char* file, int32_t line);
void GL_BindFramebuffer(int32_t framebuffer);
