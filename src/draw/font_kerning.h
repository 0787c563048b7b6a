// Kerning pairs of a FreeType font's glyphs, read from the face's own pair table.
#pragma once
#include <cstdint>

class CFontQM;
typedef struct FT_FaceRec_* FT_Face;

constexpr int32_t FONT_MAX_KERNING_PAIRS = 128;

// Gives every glyph of the font (sorted by character) its pairs {earlier code, amount}: one pair for each
// code below its own whose kerning against it is non-zero, in ascending code order, at most 128.
void FontKerning_Add(CFontQM* font, FT_Face face);
