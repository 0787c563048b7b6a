// Encoded page images for written game data: real PNG files made with libpng.
#include <png.h>

#include "gamedata/gamedata_chunks.h"

namespace {

// Encodes 32-bit texels as an 8-bit RGBA PNG held in memory. GD_PngImage gives libpng the address
// of its local byte vector as the I/O pointer, and the write callback appends whatever libpng
// emits to it. The header goes out first, then the rows one by one through a single reused buffer,
// then the end chunk.
void GD_PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The bytes are already in the vector. An explicit callback is still needed, because libpng's
// default flush would treat the I/O pointer as a FILE.
void GD_PngFlush(png_structp) {}

} // namespace

std::vector<uint8_t> GD_PngImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)
{
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, GD_PngWrite, GD_PngFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 4);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            // A short texel list is filled up with 0, which is transparent black.
            uint32_t c = size_t(y) * width + x < texels.size() ? texels[size_t(y) * width + x] : 0;
            // The lowest byte goes first, so red sits in bits 0 to 7: 0x80402010 gives red 0x10,
            // green 0x20, blue 0x40, alpha 0x80.
            for (int k = 0; k < 4; k++)
                row[size_t(x) * 4 + size_t(k)] = static_cast<uint8_t>(c >> (8 * k));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}
