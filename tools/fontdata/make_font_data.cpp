// Writes the program data that text and particles start from, as a C++ source: the embedded image table
// (a disc and the 14 particle shapes, the 256 × 128 glyph sheet of the "debug" font, two PNG images), the sheet's glyph
// table, and the "builtin" font record with its PNG sheet. Glyphs are rasterised from a TrueType face
// with FreeType at build time.
//
//   make_font_data <face.ttf> <output.cpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include "particle_shape_images.h"

namespace {

struct Image {
    int width, height;
    std::vector<uint8_t> rgba; // rows from the top
};

struct SheetGlyph {
    int character, x, y, w, h, shift, offset;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

std::vector<uint8_t> EncodePng(const Image& image)
{
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGBA,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; y++)
        png_write_row(png, const_cast<png_bytep>(&image.rgba[size_t(y) * size_t(image.width) * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

std::vector<uint8_t> RawImage(const Image& image)
{
    std::vector<uint8_t> raw(16 + image.rgba.size());
    memcpy(raw.data(), "RAW ", 4);
    const uint32_t header[3] = {uint32_t(image.width), uint32_t(image.height), 0};
    memcpy(raw.data() + 4, header, 12);
    if (!image.rgba.empty())
        memcpy(raw.data() + 16, image.rgba.data(), image.rgba.size());
    return raw;
}

Image Blank(int w, int h)
{
    Image image{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4, 0)};
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        image.rgba[i] = image.rgba[i + 1] = image.rgba[i + 2] = 255;
    return image;
}

// Image 0 is a plain disc; images 1 to 14 are the particle shapes 0 to 13, white with the shape in alpha.
Image ParticleImage(int image)
{
    Image out = Blank(64, 64);
    std::vector<uint8_t> alpha = ParticleShapeAlpha(image == 0 ? 1 : image - 1);
    for (size_t i = 0; i < alpha.size(); i++)
        out.rgba[i * 4 + 3] = alpha[i];
    return out;
}

// Rasterises the characters [first, last] into a sheet of the given width (height grows to fit when
// `fixedHeight` is 0). Every glyph is one line high and keeps a 2-pixel gap, so quads may widen by a
// one-pixel border.
// With advanceCells each glyph's box is its whole advance (the image placed at its bearing inside it) and
// its offset 0, for sheets whose advance is the box width.
Image RenderSheet(FT_Face face, int first, int last, int sheetWidth, int fixedHeight, bool advanceCells,
    std::vector<SheetGlyph>* glyphs)
{
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    const int lineHeight = int((face->size->metrics.height + 63) >> 6);
    std::vector<SheetGlyph> placed;
    int x = 2, y = 2;
    for (int c = first; c <= last; c++) {
        FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT);
        const int advance = int((face->glyph->advance.x + 63) >> 6);
        const int bearing = int(face->glyph->metrics.horiBearingX >> 6);
        const int inked = std::max(1, int((face->glyph->metrics.width + 63) >> 6));
        const int width = advanceCells ? std::max(advance, std::max(bearing, 0) + inked) : inked;
        if (x + width + 2 > sheetWidth) {
            x = 2;
            y += lineHeight + 2;
        }
        placed.push_back({c, x, y, width, lineHeight, advanceCells ? width : advance, advanceCells ? 0 : bearing});
        x += width + 2;
    }
    const int height = fixedHeight > 0 ? fixedHeight : y + lineHeight + 2;
    Image sheet = Blank(sheetWidth, height);
    for (const SheetGlyph& g : placed) {
        if (g.y + g.h > height)
            continue;
        if (FT_Load_Char(face, FT_ULong(g.character), FT_LOAD_RENDER) != 0)
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int top = ascender - face->glyph->bitmap_top;
        const int left = advanceCells ? std::max(0, face->glyph->bitmap_left) : 0;
        for (int r = 0; r < int(bitmap.rows); r++)
            for (int c = 0; c < int(bitmap.width) && left + c < g.w; c++) {
                const int px = g.x + left + c, py = g.y + top + r;
                if (py < g.y || py >= g.y + g.h)
                    continue;
                sheet.rgba[(size_t(py) * size_t(sheetWidth) + size_t(px)) * 4 + 3] = bitmap.buffer[r * bitmap.pitch + c];
            }
    }
    *glyphs = placed;
    return sheet;
}

void WriteBytes(FILE* out, const char* name, const std::vector<uint8_t>& bytes)
{
    fprintf(out, "alignas(4) const uint8_t %s[%zu] = {", name, bytes.size() + 1);
    for (size_t i = 0; i < bytes.size(); i++)
        fprintf(out, "%s%u,", i % 32 == 0 ? "\n" : "", bytes[i]);
    fprintf(out, "0};\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: make_font_data <face.ttf> <output.cpp>\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        fprintf(stderr, "make_font_data: cannot open %s\n", argv[1]);
        return 1;
    }

    // The "debug" sheet: characters 32-136 in 256 × 128.
    FT_Set_Pixel_Sizes(face, 0, 10);
    std::vector<SheetGlyph> debugGlyphs;
    Image debugSheet = RenderSheet(face, 32, 136, 256, 128, true, &debugGlyphs);

    // The "builtin" font: size 11 at 96 dpi, characters 32-127.
    FT_Set_Char_Size(face, 0, 11 * 64, 96, 96);
    std::vector<SheetGlyph> builtinGlyphs;
    Image builtinSheet = RenderSheet(face, 32, 127, 256, 0, false, &builtinGlyphs);
    std::vector<uint8_t> builtinPng = EncodePng(builtinSheet);

    std::vector<std::vector<uint8_t>> images;
    for (int i = 0; i < 15; i++)
        images.push_back(RawImage(ParticleImage(i)));
    images.push_back(RawImage(debugSheet));
    images.push_back(EncodePng(ParticleImage(13)));
    images.push_back(builtinPng);

    std::vector<uint8_t> table(4 + 8 * images.size());
    uint32_t count = uint32_t(images.size());
    memcpy(table.data(), &count, 4);
    for (size_t i = 0; i < images.size(); i++) {
        while (table.size() % 4 != 0)
            table.push_back(0);
        const uint32_t size = uint32_t(images[i].size());
        const int32_t offset = int32_t(table.size());
        memcpy(&table[4 + 8 * i], &size, 4);
        memcpy(&table[8 + 8 * i], &offset, 4);
        table.insert(table.end(), images[i].begin(), images[i].end());
    }

    FILE* out = fopen(argv[2], "w");
    if (out == nullptr) {
        fprintf(stderr, "make_font_data: cannot write %s\n", argv[2]);
        return 1;
    }
    fprintf(out, "// Generated by tools/fontdata/make_font_data from %s: do not edit.\n", argv[1]);
    fprintf(out, "#include \"draw/embedded_data.h\"\n\n");
    WriteBytes(out, "g_EmbeddedImageTable", table);
    fprintf(out, "const uint8_t g_DebugSheetGlyphs[%zu][4] = {\n", debugGlyphs.size());
    for (const SheetGlyph& g : debugGlyphs)
        fprintf(out, "    {%d, %d, %d, %d},\n", g.x, g.y, g.w, g.h);
    fprintf(out, "};\n");
    WriteBytes(out, "g_BuiltinFontPng", builtinPng);
    fprintf(out, "const BuiltinFontGlyph g_BuiltinFontGlyphs[%zu] = {\n", builtinGlyphs.size());
    for (const SheetGlyph& g : builtinGlyphs)
        fprintf(out, "    {{%d, %d, %d, %d, %d, %d, %d, 0}, nullptr},\n", g.character, g.x, g.y, g.w, g.h, g.shift,
            g.offset);
    fprintf(out, "};\n");
    fprintf(out,
        "const BuiltinFontRecord g_BuiltinFontRecord = {\"builtin\", \"%s\", 11, 1, 0, 0x03010020u, 127, 1.0f, 1.0f, "
        "%zu, g_BuiltinFontGlyphs, 0, %zu, g_BuiltinFontPng};\n",
        face->family_name, builtinGlyphs.size(), builtinPng.size());
    fclose(out);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
