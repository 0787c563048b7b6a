// Program data made at build time from a TrueType face (tools/fontdata): the "builtin" font record, beside
// the embedded image table and the "debug" sheet's glyph table of gpu/texture_page.h.
#pragma once
#include <cstdint>

#include "draw/font.h"
#include "gpu/texture_page.h"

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

extern const BuiltinFontRecord g_BuiltinFontRecord;
