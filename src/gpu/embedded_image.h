// The images made at build time into the program (tools/fontdata): the particle shapes, the "debug" sheet
// and its glyph table, and textures made from them.
#pragma once
#include <cstdint>

// count, then {size, offset} per image, then the images.
extern const uint8_t g_EmbeddedImageTable[];
// x, y, w, h of characters 32-136 on the sheet of embedded image 15.
extern const uint8_t g_DebugSheetGlyphs[105][4];

constexpr int32_t EMBEDDED_SHEET_IMAGE = 15;

const uint8_t* EmbeddedImage_GetData(int32_t index);
uint32_t EmbeddedImage_GetSize(int32_t index);
struct GLTexture;
GLTexture* EmbeddedImage_CreateTexture(int32_t index);
bool EmbeddedImage_Contains(const void* p);
