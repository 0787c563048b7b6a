// Writes the PNG decoding fuzzer's seeds with libpng: each colour type, depths, interlacing, palettes
// with and without transparency, odd sizes.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

// Encodes each entry of main's table in memory, then writes it to disk. Write drives libpng, which
// hands its output piece by piece to Append; the vector being filled travels as libpng's io
// pointer. The file is opened only once encoding has ended, so a libpng error creates no file.
static void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Empty rather than null: given null, libpng falls back to its default flush, which takes the io
// pointer for a FILE*, and here it is a vector.
static void Flush(png_structp) {}

static bool Write(const std::string& path, uint32_t width, uint32_t height, int colourType, int bitDepth,
    bool interlaced, bool transparency)
{
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a non-zero value, so both structs are
    // freed on this path as well.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, Append, Flush);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    png_byte alphas[2] = {0, 128};
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, 4);
        // Two alphas for four colours: entry 0 is fully transparent, entry 1 half, and the entries
        // past the list stay opaque.
        if (transparency)
            png_set_tRNS(png, info, alphas, 2, nullptr);
    }
    png_write_info(png, info);
    int channels = colourType == PNG_COLOR_TYPE_RGBA ? 4 : colourType == PNG_COLOR_TYPE_RGB ? 3
                 : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    // Rounds up to whole bytes: 13 grey pixels of 1 bit give (13 + 7) / 8 = 2.
    size_t rowBytes = (size_t(width) * size_t(channels) * size_t(bitDepth) + 7) / 8;
    std::vector<uint8_t> row(rowBytes);
    std::vector<png_bytep> rows(height);
    std::vector<std::vector<uint8_t>> image(height, row);
    for (uint32_t y = 0; y < height; y++) {
        // Palette indices must stay below 4. At 8 bits a byte is one index; at 2 bits, multiplying
        // by 0x55 repeats the index in all four pixels, so 2 becomes 0xAA.
        for (size_t i = 0; i < rowBytes; i++)
            image[y][i] = uint8_t(colourType == PNG_COLOR_TYPE_PALETTE ? (i + y) % 4 * (bitDepth == 8 ? 1 : 0x55)
                                                                       : i * 7 + y * 13);
        rows[y] = image[y].data();
    }
    // Takes the full rows once even for interlaced images, as libpng makes the Adam7 passes
    // itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::string dir = argv[1];
    struct Seed {
        const char* name;
        uint32_t width, height;
        int colourType, bitDepth;
        bool interlaced, transparency;
    };
    const Seed seeds[] = {
        {"rgba", 8, 4, PNG_COLOR_TYPE_RGBA, 8, false, false},
        {"rgb_interlaced", 9, 7, PNG_COLOR_TYPE_RGB, 8, true, false},
        {"grey1", 13, 3, PNG_COLOR_TYPE_GRAY, 1, false, false},
        {"grey_alpha16", 3, 5, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
        {"rgba16", 2, 2, PNG_COLOR_TYPE_RGBA, 16, true, false},
        {"palette_trns", 5, 5, PNG_COLOR_TYPE_PALETTE, 2, false, true},
        {"palette", 6, 1, PNG_COLOR_TYPE_PALETTE, 8, false, false},
        {"column", 1, 40, PNG_COLOR_TYPE_RGB, 8, false, false},
    };
    int failures = 0;
    // A failed seed is counted and the rest are still written; the exit status then becomes 1.
    for (const Seed& s : seeds)
        if (!Write(dir + "/" + s.name + ".png", s.width, s.height, s.colourType, s.bitDepth, s.interlaced, s.transparency))
            failures++;
    return failures == 0 ? 0 : 1;
}
