// Four-channel JPEGs written with libjpeg's compressor: CMYK as it is stored (inverted, as Adobe
// writes it), or the same turned into YCCK by the encoder.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

// w × h pixels of four bytes each, row by row, at top quality.
inline std::vector<uint8_t> MakeFourChannelJpeg(int w, int h, const std::vector<uint8_t>& pixels, bool ycck)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    if (ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<uint8_t*>(pixels.data()) + size_t(info.next_scanline) * size_t(w) * 4};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}
