// Program data made at build time from a TrueType face (tools/fontdata): the embedded image table, the
// "debug" sheet's glyph table and the "builtin" font record.
#pragma once
#include <cstdint>

#include "draw/font.h"

struct BuiltinFontGlyph {
    CFontGlyph glyph;
    const int16_t* kerning; // pairs {other character, amount}, glyph.kerningCount of them
};

struct BuiltinFontRecord {
    const char* name;
    const char* faceName;
    int32_t size;
    int32_t bold;
    int32_t italic;
    uint32_t range;
    int32_t last;
    float xScale, yScale;
    int32_t glyphCount;
    const BuiltinFontGlyph* glyphs;
    int32_t kerningTotal;
    int32_t pngLength;
    const uint8_t* png;
};

// count, then {size, offset} per image, then the images.
extern const uint8_t g_EmbeddedImageTable[];
// x, y, w, h of characters 32-136 on the sheet of embedded image 15.
extern const uint8_t g_DebugSheetGlyphs[105][4];
extern const BuiltinFontRecord g_BuiltinFontRecord;

constexpr int32_t EMBEDDED_SHEET_IMAGE = 15;

const uint8_t* EmbeddedImage_GetData(int32_t index);
uint32_t EmbeddedImage_GetSize(int32_t index);
struct GLTexture;
GLTexture* EmbeddedImage_CreateTexture(int32_t index);
bool EmbeddedImage_Contains(const void* p);
