// Writer of the "FONT" chunk: font records in the older or newer form, glyphs with kerning pairs and an
// optional sheet entry of their own.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "gamedata/gamedata_writer.h"

struct GDFontGlyph {
    uint16_t character = 0;
    int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
    std::vector<std::pair<uint16_t, int16_t>> kerning; // newer form only
};

struct GDFont {
    bool present = true;              // false writes offset 0: an empty slot
    const char* name = "fnt";
    const char* faceName = "Face";
    uint32_t sizeWord = 12;           // the newer form reads a negative word as a negated float
    bool bold = false, italic = false;
    uint32_t range = 32;              // first | charset << 16 | (antialias + 1) << 24
    uint32_t last = 127;
    // The sheet's page entry {source x, y, w, h, target x, y, w, h, full w, h, page}, written beside the
    // record; empty for none.
    std::vector<int16_t> sheetEntry;
    // Without an entry beside the record: the file offset of the "TPAG" item the record points at (0: none).
    uint32_t sheetItem = 0;
    float xScale = 1.0f, yScale = 1.0f;
    int32_t ascenderOffset = 0;       // newer form only
    std::vector<GDFontGlyph> glyphs;
};

// A float size word of the newer form: the size negated, as its bits.
uint32_t GD_FontSizeWord(float size);
void GD_WriteFonts(GDWriter& w, const std::vector<GDFont>& fonts, bool newer);
