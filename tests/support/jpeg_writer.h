// JPEGs written with libjpeg's compressor for the image tests, at top quality.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

// w × h pixels of `components` bytes each (1 grey, 3 RGB, 4 CMYK), row by row. Four-channel pixels are
// CMYK as it is stored (inverted, as Adobe writes it), turned into YCCK by the encoder when ycck is set.
inline std::vector<uint8_t> Jpeg_Encode(int w, int h, int components, const std::vector<uint8_t>& pixels,
                                        bool ycck = false)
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
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    if (ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<uint8_t*>(pixels.data()) + size_t(info.next_scanline) * size_t(w) * size_t(components)};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

// w × h pixels all of the same `components` bytes.
inline std::vector<uint8_t> Jpeg_EncodeFilled(int w, int h, int components, const uint8_t* pixel)
{
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(components));
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = pixel[i % size_t(components)];
    return Jpeg_Encode(w, h, components, pixels);
}
