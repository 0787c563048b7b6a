// Writer of the "FONT" chunk.
#include "gamedata/gamedata_fonts.h"

#include <cstring>

uint32_t GD_FontSizeWord(float size)
{
    const float negated = -size;
    uint32_t word;
    memcpy(&word, &negated, 4);
    return word;
}

void GD_WriteFonts(GDWriter& w, const std::vector<GDFont>& fonts, bool newer)
{
    GD_BeginChunk(w, "FONT");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(fonts.size()));
    for (size_t i = 0; i < fonts.size(); i++) {
        const GDFont& f = fonts[i];
        if (!f.present)
            continue;
        GD_Align(w, 4);
        GD_PatchHere(w, slots[i]);
        GD_StringRef(w, f.name);
        GD_StringRef(w, f.faceName);
        GD_U32(w, f.sizeWord);
        GD_U32(w, f.bold ? 1 : 0);
        GD_U32(w, f.italic ? 1 : 0);
        GD_U32(w, f.range);
        GD_U32(w, f.last);
        // Reserved here because an embedded sheet entry is placed after the glyphs, where its
        // position is first known.
        const size_t entry = GD_ReserveU32(w);
        GD_F32(w, f.xScale);
        GD_F32(w, f.yScale);
        if (newer)
            GD_I32(w, f.ascenderOffset);
        GD_U32(w, static_cast<uint32_t>(f.glyphs.size()));
        std::vector<size_t> glyphSlots;
        for (size_t g = 0; g < f.glyphs.size(); g++)
            glyphSlots.push_back(GD_ReserveU32(w));
        for (size_t g = 0; g < f.glyphs.size(); g++) {
            const GDFontGlyph& glyph = f.glyphs[g];
            GD_Align(w, 4);
            GD_PatchHere(w, glyphSlots[g]);
            GD_U16(w, glyph.character);
            for (int16_t v : {glyph.x, glyph.y, glyph.w, glyph.h, glyph.shift, glyph.offset})
                GD_I16(w, v);
            // The older layout stores a count of 0 and drops the pairs, so the count matches what
            // follows.
            GD_I16(w, static_cast<int16_t>(newer ? glyph.kerning.size() : 0));
            if (newer)
                for (const auto& [other, amount] : glyph.kerning) {
                    GD_U16(w, other);
                    GD_I16(w, amount);
                }
        }
        // An embedded entry wins over sheetItem; with neither, the field stays as it was reserved.
        if (!f.sheetEntry.empty()) {
            GD_Align(w, 4);
            GD_PatchHere(w, entry);
            for (int16_t v : f.sheetEntry)
                GD_I16(w, v);
        } else if (f.sheetItem != 0) {
            GD_PatchU32(w, entry, f.sheetItem);
        }
    }
    GD_Align(w, 4);
    GD_EndChunk(w);
}
