// Writes the seeds of the image and font-stream fuzzers: JPEGs made by libjpeg (grey, colour,
// progressive), GIFs by giflib (a transparent index, interlaced, a local map), BMP files of 8, 24 and 32
// bits, and saved-font streams of both versions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <zlib.h>

namespace {

// fopen creates no directories, so jpeg, gif, bitmap and font must already exist under the root,
// or their seeds are skipped.
void Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::vector<uint8_t> Jpeg(int w, int h, int components, bool progressive)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler is set before jpeg_create_compress, which may already report through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output block itself. out and size are final only after
    // jpeg_finish_compress, and jpeg_destroy_compress leaves the block to the caller, so it is
    // copied and then freed here.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the progressive script comes
    // after, since it builds on the defaults.
    jpeg_set_defaults(&info);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(w * components));
    // jpeg_write_scanlines advances next_scanline, which ends the loop. Byte 3 of row 2 is 3 * 7 +
    // 2 * 13 = 47; larger sums wrap at 256.
    while (info.next_scanline < info.image_height) {
        for (size_t i = 0; i < row.size(); i++)
            row[i] = uint8_t(i * 7 + info.next_scanline * 13);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

// giflib treats a return other than count as a failed write. UserData is the vector given to
// EGifOpen.
int GifWrite(GifFileType* file, const GifByteType* bytes, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

std::vector<uint8_t> Gif(int w, int h, bool transparent, bool interlaced, bool localMap)
{
    std::vector<uint8_t> bytes;
    int error = 0;
    GifFileType* file = EGifOpen(&bytes, GifWrite, &error);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(file, w, h, 8, 0, localMap ? nullptr : map);
    if (transparent) {
        // Flag 1 turns transparency on, two bytes give a zero delay, and the last names colour 2
        // as transparent. The block must precede the image it applies to.
        GifByteType gce[4] = {1, 0, 0, 2};
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    // The image starts at (1, 1), leaving the canvas's top row and left column uncovered: a 9 by 7
    // canvas holds an 8 by 6 image.
    EGifPutImageDesc(file, 1, 1, w - 1, h - 1, interlaced, localMap ? map : nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y = 0; y < h - 1; y++) {
        for (int x = 0; x < w - 1; x++)
            line[size_t(x)] = GifPixelType((x + y) & 3);
        EGifPutLine(file, line.data(), w - 1);
    }
    // Closing writes the trailer into bytes, so it must come before the return. giflib copied the
    // map, so ours is freed separately.
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return bytes;
}

// Appends the low byte first, the byte order of BMP fields, whatever the host's own order.
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> Bmp(int w, int h, int bits)
{
    // BMP rows are padded to four bytes: 5 pixels of 24 bits need 15 bytes and take 16.
    const uint32_t rowBytes = uint32_t((w * bits + 31) / 32) * 4;
    const uint32_t palette = bits == 8 ? 1024 : 0;
    std::vector<uint8_t> b = {'B', 'M'};
    // The two headers take 14 + 40 = 54 bytes, and an 8-bit file adds 256 palette entries of four
    // bytes. The 5 by 3 8-bit seed is 54 + 1024 + 24 = 1102 bytes.
    Put32(b, 54 + palette + rowBytes * uint32_t(h));
    Put32(b, 0);
    Put32(b, 54 + palette);
    Put32(b, 40);
    Put32(b, uint32_t(w));
    Put32(b, uint32_t(h));
    b.push_back(1);
    b.push_back(0);
    b.push_back(uint8_t(bits));
    b.push_back(0);
    // Zero here means no compression and, for 8 bits, a full palette of 256 colours.
    for (int i = 0; i < 6; i++)
        Put32(b, 0);
    for (uint32_t i = 0; i < palette; i++)
        b.push_back(uint8_t(i * 3));
    for (uint32_t i = 0; i < rowBytes * uint32_t(h); i++)
        b.push_back(uint8_t(i * 5));
    return b;
}

// The flag and the compressed block that Stream_ReadBitmap reads, behind the fuzzer's selector byte.
std::vector<uint8_t> CompressedBmp(int w, int h, int bits)
{
    std::vector<uint8_t> plain = Bmp(w, h, bits);
    uLongf packedSize = compressBound(plain.size());
    std::vector<uint8_t> packed(packedSize);
    // packedSize goes in as the capacity and comes out as the real length, so it is written and
    // used for the copy only after this call.
    compress(packed.data(), &packedSize, plain.data(), plain.size());
    std::vector<uint8_t> b = {1};
    Put32(b, 1);
    Put32(b, uint32_t(packedSize));
    b.insert(b.end(), packed.begin(), packed.begin() + int64_t(packedSize));
    return b;
}

// Both versions share the layout up to the alpha bytes; 540 stores these zlib-packed, any other
// version raw, each behind its stored length.
std::vector<uint8_t> FontStream(uint32_t version)
{
    std::vector<uint8_t> b;
    Put32(b, version);
    Put32(b, 4);
    b.insert(b.end(), {'F', 'a', 'c', 'e'});
    Put32(b, 12);
    Put32(b, 1);
    Put32(b, 0);
    Put32(b, 0x03010020u);
    Put32(b, 127);
    // Six words for each of 256 characters, the first two stepping through a 16-column grid of
    // 8-pixel cells: character 37 gets 40 and 16.
    for (uint32_t c = 0; c < 256; c++)
        for (uint32_t v : {c % 16 * 8, c / 16 * 8, 6u, 8u, 7u, 0u})
            Put32(b, v);
    const uint32_t w = 16, h = 8;
    Put32(b, w);
    Put32(b, h);
    std::vector<uint8_t> alpha(w * h);
    for (size_t i = 0; i < alpha.size(); i++)
        alpha[i] = uint8_t(i * 9);
    if (version == 540) {
        uLongf packedSize = compressBound(alpha.size());
        std::vector<uint8_t> packed(packedSize);
        compress(packed.data(), &packedSize, alpha.data(), alpha.size());
        Put32(b, uint32_t(packedSize));
        b.insert(b.end(), packed.begin(), packed.begin() + int64_t(packedSize));
    } else {
        Put32(b, uint32_t(alpha.size()));
        b.insert(b.end(), alpha.begin(), alpha.end());
    }
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: image_decode_seeds <directory>\n");
        return 2;
    }
    const std::string root = argv[1];
    Save(root + "/jpeg/grey.jpg", Jpeg(16, 9, 1, false));
    Save(root + "/jpeg/colour.jpg", Jpeg(17, 15, 3, false));
    Save(root + "/jpeg/progressive.jpg", Jpeg(20, 12, 3, true));
    Save(root + "/gif/transparent.gif", Gif(9, 7, true, false, false));
    Save(root + "/gif/interlaced.gif", Gif(12, 17, false, true, false));
    Save(root + "/gif/local_map.gif", Gif(6, 5, false, false, true));
    std::vector<uint8_t> bmp8 = Bmp(5, 3, 8), bmp24 = Bmp(5, 3, 24), bmp32 = Bmp(3, 4, 32);
    // Selector 0 goes before a plain bitmap, where CompressedBmp puts 1. The loop takes pointers
    // so that the vectors themselves change, not copies.
    for (std::vector<uint8_t>* b : {&bmp8, &bmp24, &bmp32})
        b->insert(b->begin(), 0);
    Save(root + "/bitmap/bmp8", bmp8);
    Save(root + "/bitmap/bmp24", bmp24);
    Save(root + "/bitmap/bmp32", bmp32);
    Save(root + "/bitmap/compressed24", CompressedBmp(4, 4, 24));
    Save(root + "/font/version540", FontStream(540));
    Save(root + "/font/version800", FontStream(800));
    return 0;
}
