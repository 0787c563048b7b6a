// The font stage: glyph sheets rasterised with FreeType and packed onto texture pages.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "gamebuild/stages.h"

namespace {

// Renders a fixed set of characters for each font present in the manifest, checks their advances
// and heights against the manifest's limits, and lays the cells out on the font's own sheet. A
// font that fails a step adds a problem and is left out, while the others go on. The remaining
// sheets are packed onto pages, and each page is composed one pixel row at a time from the kept
// bitmaps. The lists of sheets, sizes and bitmaps run in parallel: one index serves all three.
constexpr uint16_t FIRST = 32, LAST = 126, MISSING = 0x25AF; // U+25AF stands in for any other character
// Text drawing reads one pixel around each glyph (source x - 1, width + 2): cells lie at least 2 pixels from
// each other and from the sheet's edge.
constexpr int32_t SHEET_WIDTH = 1024, GAP = 2;

// A glyph's record with its coverage, one byte per pixel. Rows have no padding, so pixel (x, y) is
// at y * w + x.
struct Raster {
    GBGlyph glyph;
    std::vector<uint8_t> alpha; // w × h
};

// On false, out may already hold some glyphs; the caller drops the whole list.
bool RasteriseFont(FT_Library library, const std::string& path, int32_t size, std::vector<Raster>& out)
{
    FT_Face face;
    if (FT_New_Face(library, path.c_str(), 0, &face))
        return false;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    const int32_t ascender = int32_t(face->size->metrics.ascender >> 6);
    // FreeType's metrics are in 64ths of a pixel and the descender is normally negative, so
    // subtracting it adds the part below the baseline: 1216 and -320 give 1536, or 24 pixels.
    const int32_t lineHeight = int32_t((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    std::vector<uint16_t> characters;
    for (uint16_t c = FIRST; c <= LAST; c++)
        characters.push_back(c);
    characters.push_back(MISSING);
    for (uint16_t c : characters) {
        Raster r;
        r.glyph.character = c;
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) {
            FT_Done_Face(face);
            return false;
        }
        // The slot belongs to the face and is overwritten by the next load, so everything needed
        // is copied out within this pass.
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int32_t shift = int32_t(slot->advance.x >> 6), width = int32_t(bitmap.width);
        // Text is measured by its advances, so every glyph's ink stays within its own: a glyph whose ink
        // would reach before the pen or past the advance is moved inside, and one wider than its advance
        // is centred on it and loses the columns outside.
        const int32_t left = width <= shift ? std::clamp(int32_t(slot->bitmap_left), 0, shift - width)
                                            : -((width - shift) / 2);
        // A bitmap 12 wide with an advance of 10 gets left = -1: one column is cut, w becomes 10
        // and the offset 0, so columns 1 to 10 remain. With width 6 and advance 10, nothing is cut
        // and the offset is held between 0 and 4.
        const int32_t cut = std::max(0, -left);
        r.glyph.w = int16_t(std::min(width - cut, std::max(0, shift)));
        r.glyph.h = int16_t(lineHeight);
        r.glyph.shift = int16_t(shift);
        r.glyph.offset = int16_t(std::max(0, left));
        r.alpha.assign(size_t(std::max<int16_t>(r.glyph.w, 0)) * size_t(r.glyph.h), 0);
        // The cell is the line height, the glyph on the baseline.
        const int32_t top = ascender - slot->bitmap_top;
        // With an ascender of 19 and a bitmap_top of 14, the first bitmap row lands on cell row 5.
        // Rows falling outside the line height are dropped, and cell rows without ink keep their
        // zero alpha.
        for (int32_t y = 0; y < int32_t(bitmap.rows); y++) {
            const int32_t cy = top + y;
            if (cy < 0 || cy >= r.glyph.h)
                continue;
            for (int32_t x = 0; x < r.glyph.w; x++)
                r.alpha[size_t(cy) * size_t(r.glyph.w) + size_t(x)] = bitmap.buffer[y * bitmap.pitch + x + cut];
        }
        out.push_back(std::move(r));
    }
    FT_Done_Face(face);
    return true;
}

// A character that was not rasterised gives 0, which for "M" fails the check of at least 1.
int32_t ShiftOf(const std::vector<Raster>& glyphs, uint16_t c)
{
    for (const Raster& r : glyphs)
        if (r.glyph.character == c)
            return r.glyph.shift;
    return 0;
}

// What text layout and the screens that use the font rely on; problems for each that does not hold.
void CheckFont(const GBManifest& m, const GBFont& f, const std::vector<Raster>& glyphs, std::vector<GBProblem>& problems)
{
    const std::string where = "font " + f.name + ": ";
    const int32_t m_shift = ShiftOf(glyphs, 'M');
    // Line layout divides by the "M" advance.
    if (m_shift < 1)
        problems.push_back({m.file, f.line, where + "its \"M\" advances " + std::to_string(m_shift) +
            " pixels; text layout needs at least 1"});
    // A cell, lineMax or textMax of 0 or less switches its check off.
    if (f.cell > 0) {
        if (m_shift != f.cell)
            problems.push_back({m.file, f.line, where + "its \"M\" advances " + std::to_string(m_shift) +
                " pixels, not the cell's " + std::to_string(f.cell)});
        for (const Raster& r : glyphs)
            if (r.glyph.shift != m_shift) {
                problems.push_back({m.file, f.line, where + "character " + std::to_string(r.glyph.character) +
                    " advances " + std::to_string(r.glyph.shift) + " pixels, \"M\" " + std::to_string(m_shift) +
                    ": not monospace"});
                // One problem per font is enough; the first character that differs is the one
                // named.
                break;
            }
    }
    // Every glyph of a font gets the same h, the line height, so the first one speaks for all.
    const int32_t lineHeight = glyphs.empty() ? 0 : glyphs[0].glyph.h;
    if (f.lineMax > 0 && lineHeight > f.lineMax)
        problems.push_back({m.file, f.line, where + "its lines are " + std::to_string(lineHeight) +
            " pixels high, above " + std::to_string(f.lineMax)});
    if (f.textMax > 0) {
        int32_t width = 0;
        // Without the cast through unsigned char, a negative char would turn into a large, wrong
        // character code.
        for (char c : f.text)
            width += ShiftOf(glyphs, uint16_t(static_cast<unsigned char>(c)));
        if (width > f.textMax)
            problems.push_back({m.file, f.line, where + "\"" + f.text + "\" is " + std::to_string(width) +
                " pixels wide, above " + std::to_string(f.textMax)});
    }
}

// Lays the glyphs out in rows within the sheet; returns the sheet's size.
std::pair<int32_t, int32_t> LayOut(std::vector<Raster>& glyphs)
{
    int32_t x = GAP, y = GAP, row = 0, width = 0;
    for (Raster& r : glyphs) {
        // The right-hand gap counts too: a glyph 20 wide still fits at x = 1002, ending at exactly
        // 1024, but at 1003 it starts a new row.
        if (x + r.glyph.w + GAP > SHEET_WIDTH) {
            x = GAP;
            y += row + GAP;
            row = 0;
        }
        r.glyph.x = int16_t(x);
        r.glyph.y = int16_t(y);
        x += r.glyph.w + GAP;
        row = std::max<int32_t>(row, r.glyph.h);
        width = std::max(width, x);
    }
    return {width, y + row + GAP};
}

} // namespace

GBFonts Stage_Fonts(const GBManifest& m, const std::string& fontDirectory, std::vector<GBProblem>& problems)
{
    GBFonts fonts;
    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        problems.push_back({m.file, 0, "fonts: FreeType does not start"});
        return fonts;
    }
    std::vector<std::vector<Raster>> rasters;
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (size_t i = 0; i < m.fonts.items.size(); i++) {
        if (!m.fonts.present[i])
            continue;
        const GBFont& f = m.fonts.items[i];
        std::vector<Raster> glyphs;
        const std::string path = fontDirectory + "/" + f.face + ".ttf";
        if (!RasteriseFont(library, path, f.size, glyphs)) {
            problems.push_back({m.file, f.line, "font " + f.name + ": face: no font file " + path});
            continue;
        }
        // Earlier fonts may have left problems in the list, so only growth during this check
        // rejects the font.
        const size_t before = problems.size();
        CheckFont(m, f, glyphs, problems);
        if (problems.size() != before)
            continue;
        std::pair<int32_t, int32_t> size = LayOut(glyphs);
        // The limit is 2048 - 4 = 2044 pixels each way. Stage_Pack does not test for an image
        // larger than a page, so it has to be done here.
        if (size.first > GB_PAGE_SIZE - 2 * GB_PAGE_BORDER || size.second > GB_PAGE_SIZE - 2 * GB_PAGE_BORDER) {
            problems.push_back({m.file, f.line, "font " + f.name + ": its glyphs do not fit a texture page"});
            continue;
        }
        sizes.push_back(size);
        GBFontSheet sheet;
        // The manifest index is stored because skipped fonts make a sheet's position in the list
        // differ from it.
        sheet.font = int32_t(i);
        for (const Raster& r : glyphs)
            sheet.glyphs.push_back(r.glyph);
        fonts.sheets.push_back(sheet);
        rasters.push_back(std::move(glyphs));
    }
    FT_Done_FreeType(library);
    int32_t pageCount = 0;
    std::vector<GBPlace> places = Stage_Pack(sizes, pageCount);
    std::vector<std::vector<size_t>> onPage(static_cast<size_t>(pageCount));
    for (size_t s = 0; s < fonts.sheets.size(); s++) {
        fonts.sheets[s].place = places[s];
        onPage[size_t(places[s].page)].push_back(s);
    }
    // The callback uses places and rasters by reference, and both live until all pages are done.
    for (const std::vector<size_t>& sheets : onPage)
        fonts.pages.push_back(Stage_PngRows(GB_PAGE_SIZE, GB_PAGE_SIZE, [&](int32_t y, uint8_t* row) {
            // The row buffer is reused, so the previous row's pixels must be cleared first.
            std::memset(row, 0, size_t(GB_PAGE_SIZE) * 4);
            for (size_t s : sheets) {
                const GBPlace& p = places[s];
                if (y < p.y || y >= p.y + p.height)
                    continue;
                for (const Raster& r : rasters[s]) {
                    // Page row to glyph row: y = 80 on a sheet at 40 with the glyph at 28 gives
                    // row 12.
                    const int32_t gy = y - p.y - r.glyph.y;
                    if (gy < 0 || gy >= r.glyph.h)
                        continue;
                    // White glyphs; their coverage is the alpha.
                    uint8_t* to = row + size_t(p.x + r.glyph.x) * 4;
                    // Cells do not overlap, so pixels are simply written, without blending.
                    for (int32_t x = 0; x < r.glyph.w; x++) {
                        to[4 * x] = to[4 * x + 1] = to[4 * x + 2] = 0xFF;
                        to[4 * x + 3] = r.alpha[size_t(gy) * size_t(r.glyph.w) + size_t(x)];
                    }
                }
            }
        }));
    return fonts;
}
