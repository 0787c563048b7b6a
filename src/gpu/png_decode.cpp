// PNG decoding over libpng: signature check, read from memory, transformations to 8-bit RGBA, halving.
#include "gpu/image.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/image_scale.h"
#include "gpu/texture_page.h"

struct PNGReader {
    bool error;
    const uint8_t* data;
    int64_t size;
    int64_t position;
    int32_t width, height;
    png_structp png;
    png_infop info;
    png_infop endInfo;
    uint8_t* texels;
    png_bytep* rows;
    uint64_t imageBytes; // the filtered image the header promises, all ones past 64 bits
};

static PNGReader* s_Current;

static void PNG_ReadCallback(png_structp png, png_bytep destination, png_size_t length)
{
    PNGReader* r = static_cast<PNGReader*>(png_get_io_ptr(png));
    if (length > static_cast<png_size_t>(r->size - r->position))
        png_error(png, "read past the end of the data");
    std::memcpy(destination, r->data + r->position, length);
    r->position += static_cast<int64_t>(length);
}

void PNG_FreeReader(PNGReader* r)
{
    if (r == nullptr)
        return;
    if (r->png != nullptr)
        png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, r->endInfo ? &r->endInfo : nullptr);
    MemoryManager::Free(r->texels);
    MemoryManager::Free(r->rows);
    MemoryManager::Free(r);
}

static PNGReader* PNG_NewReader(const uint8_t* data, int64_t size)
{
    PNGReader* r = static_cast<PNGReader*>(MemoryManager::Alloc(sizeof(PNGReader), __FILE__, __LINE__, true));
    r->data = data;
    r->size = size;
    return r;
}

// A reader on a worker thread logs nothing: the main thread decodes a failed image again, and its lines
// come out there, in the order they always do.
static bool PNG_IsSignature(PNGReader* r, bool quiet = false)
{
    if (r->data == nullptr || r->size < 8 || png_sig_cmp(r->data, 0, 8) != 0) {
        if (!quiet)
            g_pLogConsole->Output("Not a PNG");
        r->error = true;
        return false;
    }
    return true;
}

// The structures, read from just after the signature; false when libpng cannot make them. `limit` is the
// largest side a header may give.
static bool PNG_CreateStructs(PNGReader* r, int32_t limit = GLTexture_GetMaxSize())
{
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (r->png == nullptr)
        return false;
    r->info = png_create_info_struct(r->png);
    r->endInfo = png_create_info_struct(r->png);
    if (r->info == nullptr || r->endInfo == nullptr)
        return false;
    // A header of any size libpng accepts would otherwise reach the texel allocation.
    png_set_user_limits(r->png, static_cast<png_uint_32>(limit), static_cast<png_uint_32>(limit));
    r->position = 8;
    png_set_read_fn(r->png, r, PNG_ReadCallback);
    png_set_sig_bytes(r->png, 8);
    return true;
}

// Header and transformations to 8-bit RGBA. Called inside the caller's setjmp frame.
static bool PNG_ReadHeader(PNGReader* r)
{
    png_read_info(r->png, r->info);
    int bitDepth = png_get_bit_depth(r->png, r->info);
    int colourType = png_get_color_type(r->png, r->info);
    // A tRNS chunk: palette alphas, or the colour key of a grey or RGB image, whose matching texels
    // libpng's transform makes transparent.
    png_bytep alpha = nullptr;
    int count = 0;
    png_color_16p colour = nullptr;
    bool transparency = png_get_tRNS(r->png, r->info, &alpha, &count, &colour) != 0 &&
                        (colourType != PNG_COLOR_TYPE_PALETTE || count > 0);
    if (transparency && colourType != PNG_COLOR_TYPE_PALETTE)
        png_set_tRNS_to_alpha(r->png);
    if (bitDepth == 16)
        png_set_strip_16(r->png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(r->png);
        png_set_gray_to_rgb(r->png);
    }
    if (!transparency && (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB ||
                          colourType == PNG_COLOR_TYPE_PALETTE))
        png_set_filler(r->png, 0xFF, PNG_FILLER_AFTER);
    png_uint_32 width, height;
    int interlace;
    png_get_IHDR(r->png, r->info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    r->width = static_cast<int32_t>(width);
    r->height = static_cast<int32_t>(height);
    uint64_t rowBits = uint64_t(width) * uint64_t(png_get_channels(r->png, r->info)) * uint64_t(bitDepth);
    if (__builtin_mul_overflow((rowBits + 7) / 8, uint64_t(height), &r->imageBytes))
        r->imageBytes = ~uint64_t{0};
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r->png);
    png_set_interlace_handling(r->png);
    png_read_update_info(r->png, r->info);
    // Every caller reads four bytes a texel.
    return png_get_channels(r->png, r->info) == 4 && png_get_bit_depth(r->png, r->info) == 8;
}

// Signature, structures, header and transformations, without the image. A worker's decode is quiet
// and takes the largest side it was given.
static bool ReadPNGInfo(PNGReader* r, bool quiet = false, int32_t limit = GLTexture_GetMaxSize())
{
    if (!PNG_IsSignature(r, quiet) || !PNG_CreateStructs(r, limit))
        return false;
    if (setjmp(png_jmpbuf(r->png)))
        return false;
    return PNG_ReadHeader(r);
}

// The full read: the header as ReadPNGInfo reads it, then the image.
static bool ReadPNG(PNGReader* r, bool quiet = false, int32_t limit = GLTexture_GetMaxSize())
{
    if (!ReadPNGInfo(r, quiet, limit))
        return false;
    // Deflate makes at most 1032 bytes of one: an image whose rows need more than the rest of the data can
    // give is refused before its texels are allocated.
    if (r->imageBytes / 1032 > uint64_t(r->size - r->position))
        return false;
    if (setjmp(png_jmpbuf(r->png)))
        return false;
    size_t rowBytes = png_get_rowbytes(r->png, r->info);
    size_t height = static_cast<size_t>(r->height);
    if (r->texels == nullptr)
        r->texels = static_cast<uint8_t*>(MemoryManager::Alloc(height * rowBytes, __FILE__, __LINE__, false));
    r->rows = static_cast<png_bytep*>(MemoryManager::Alloc(sizeof(png_bytep) * height, __FILE__, __LINE__, false));
    for (size_t i = 0; i < height; i++)
        r->rows[i] = r->texels + i * rowBytes;
    png_read_image(r->png, r->rows);
    return true;
}

// Halves the current decode as often as the texture global scale asks.
static uint8_t* PNG_Scale(PNGReader* r, int32_t* width, int32_t* height, bool allowScale)
{
    int32_t scale = g_TextureGlobalScale;
    if (allowScale && scale >= 2) {
        while (r->width >= 2 && r->height >= 2) {
            Texture_ScaleRGBA(r->width / 2, r->height / 2, r->texels, r->width, r->height, r->texels);
            r->width /= 2;
            r->height /= 2;
            scale /= 2;
            if (scale < 2)
                break;
        }
    }
    *width = r->width;
    *height = r->height;
    return r->texels;
}

uint8_t* PNG_Decode(const uint8_t* data, int64_t size, int32_t* width, int32_t* height, bool allowScale)
{
    if (s_Current != nullptr) {
        if (s_Current->data == data && s_Current->size == size) {
            *width = s_Current->width;
            *height = s_Current->height;
            return s_Current->texels;
        }
        g_pLogConsole->Output("PNG_Decode :: the previous image was not freed\n");
        *width = *height = -1;
        return nullptr;
    }
    PNGReader* r = PNG_NewReader(data, size);
    if (!ReadPNG(r)) {
        g_pLogConsole->Output("ReadPNG :: a PNG error occured");
        PNG_FreeReader(r);
        *width = *height = -1;
        return nullptr;
    }
    s_Current = r;
    return PNG_Scale(r, width, height, allowScale);
}

PNGReader* PNG_DecodeApart(const uint8_t* data, int64_t size, int32_t limit)
{
    PNGReader* r = PNG_NewReader(data, size);
    if (!ReadPNG(r, true, limit)) {
        PNG_FreeReader(r);
        return nullptr;
    }
    return r;
}

uint8_t* PNG_Adopt(PNGReader* r, const uint8_t* data, int64_t size, int32_t* width, int32_t* height,
    bool allowScale)
{
    // A decode still current, or a side the GL context refuses since the worker was given its limit:
    // the answer is PNG_Decode's own.
    int32_t limit = GLTexture_GetMaxSize();
    if (s_Current != nullptr || r->width > limit || r->height > limit) {
        PNG_FreeReader(r);
        return PNG_Decode(data, size, width, height, allowScale);
    }
    s_Current = r;
    return PNG_Scale(r, width, height, allowScale);
}


// libpng holds nothing between decodes: the module has nothing to end.
void PNG_Term() {}

void PNG_FreeDecoded()
{
    PNG_FreeReader(s_Current);
    s_Current = nullptr;
}

// The header's size into the record. Its own setjmp frame, as ReadPNG has.
static bool PNG_ReadSize(PNGReader* r, GLTexture* texture)
{
    if (!PNG_IsSignature(r) || !PNG_CreateStructs(r))
        return false;
    if (setjmp(png_jmpbuf(r->png)))
        return false;
    png_read_info(r->png, r->info);
    texture->width = static_cast<int32_t>(png_get_image_width(r->png, r->info));
    texture->height = static_cast<int32_t>(png_get_image_height(r->png, r->info));
    texture->format = GLTEX_FORMAT_RGBA8;
    return true;
}

bool getTextureInfo(GLTexture* texture)
{
    PNGReader* r = PNG_NewReader(texture->source, texture->sourceSize);
    bool ok = PNG_ReadSize(r, texture);
    if (!ok)
        g_pLogConsole->Output("getTextureInfo :: a PNG error occured");
    PNG_FreeReader(r);
    return ok;
}

bool PNG_GetSize(const uint8_t* data, int64_t size, int32_t* width, int32_t* height)
{
    if (s_Current != nullptr) {
        *width = s_Current->width;
        *height = s_Current->height;
        PNG_FreeDecoded();
        return true;
    }
    PNGReader* r = PNG_NewReader(data, size);
    bool ok = ReadPNGInfo(r);
    *width = ok ? r->width : -1;
    *height = ok ? r->height : -1;
    PNG_FreeReader(r);
    return ok;
}

uint8_t* PNG_DecodeInto(const uint8_t* data, int64_t size, uint8_t* texels, int64_t capacity, int32_t* width,
    int32_t* height, bool allowScale)
{
    const uint8_t* decoded = PNG_Decode(data, size, width, height, allowScale);
    if (decoded == nullptr || texels == nullptr)
        return nullptr;
    int64_t bytes = int64_t(*width) * int64_t(*height) * 4;
    // A buffer too small for the image is never written past its end.
    if (bytes > capacity)
        return nullptr;
    std::memcpy(texels, decoded, size_t(bytes));
    return texels;
}
