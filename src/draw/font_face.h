// The glyph table of a FreeType font, built from its face.
#pragma once
#include <cstdint>

class CFontQM;
typedef struct FT_FaceRec_* FT_Face;

// Fills the font's glyph table (owned records, sorted by character, with kerning pairs) from a face whose
// size and character map are set; answers the number of character codes the face lists.
int32_t FontFace_BuildGlyphs(CFontQM* font, FT_Face face);
