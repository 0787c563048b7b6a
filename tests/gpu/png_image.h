// PNG files written in memory with libpng, in any colour type, depth and interlacing, for the decoder.
#pragma once
#include <png.h>

#include <cstdint>
#include <vector>

struct PngLayout {
    uint32_t width = 1, height = 1;
    int colourType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> rows;       // packed rows in the file's own format
    std::vector<png_color> palette;
    std::vector<uint8_t> trns;       // palette alphas; empty: no tRNS chunk
    bool colourKey = false;          // a tRNS chunk holding `key` (grey and RGB images)
    png_color_16 key = {};
};

inline void PngImage_Write(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void PngImage_Flush(png_structp) {}

inline std::vector<uint8_t> PngImage(const PngLayout& layout)
{
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, PngImage_Write, PngImage_Flush);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colourType,
        layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), int(layout.palette.size()));
    if (!layout.trns.empty())
        png_set_tRNS(png, info, layout.trns.data(), int(layout.trns.size()), nullptr);
    if (layout.colourKey)
        png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16p>(&layout.key));
    png_write_info(png, info);
    size_t rowBytes = layout.rows.size() / layout.height;
    std::vector<png_bytep> rows(layout.height);
    for (uint32_t y = 0; y < layout.height; y++)
        rows[y] = const_cast<png_bytep>(layout.rows.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

// An 8-bit RGBA image whose texel (x, y) is (x, y, x + y, 255) modulo 256.
inline std::vector<uint8_t> PngImage_Gradient(uint32_t width, uint32_t height)
{
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            layout.rows.insert(layout.rows.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y), 255});
    return PngImage(layout);
}
