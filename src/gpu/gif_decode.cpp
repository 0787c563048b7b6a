// GIF decoding over giflib: every record read to the trailer, the first image placed on the logical
// screen with its colour map. Records are read one by one so that no image larger than the cap is allocated.
#include "gpu/image.h"

#include <cstring>

#include <gif_lib.h>

#include "core/memory_manager.h"

namespace {

struct GifMemoryReader {
    const uint8_t* bytes;
    int64_t length;
    int64_t position;
};

int GIF_ReadMemory(GifFileType* file, GifByteType* out, int count)
{
    GifMemoryReader* reader = static_cast<GifMemoryReader*>(file->UserData);
    if (count < 0 || reader->length - reader->position < count)
        return 0; // a short block fails the read
    memcpy(out, reader->bytes + reader->position, size_t(count));
    reader->position += count;
    return count;
}

// The first image as read: its rectangle, indices, colour map and transparent index.
struct GifFirstImage {
    GifImageDesc desc;
    uint8_t* raster;
    ColorMapObject* localMap;
    int transparent;
};

// Graphics-control block: bit 0 of the first byte flags the transparent index in the fourth.
int GIF_TransparentIndex(const GifByteType* block)
{
    if (block != nullptr && block[0] == 4 && (block[1] & 1) != 0)
        return block[4];
    return -1;
}

bool GIF_ReadImage(GifFileType* file, GifFirstImage* first, bool keep, int64_t maxPixels)
{
    if (DGifGetImageDesc(file) != GIF_OK)
        return false;
    const GifImageDesc desc = file->Image;
    const int64_t count = int64_t(desc.Width) * int64_t(desc.Height);
    if (desc.Width < 0 || desc.Height < 0 || count > maxPixels)
        return false;
    uint8_t* raster = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(count) + 1, __FILE__, __LINE__, false));
    // Interlaced rows arrive in four passes; row r of the file lands at its place in the image.
    static const int k_Start[4] = {0, 4, 2, 1};
    static const int k_Step[4] = {8, 8, 4, 2};
    bool ok = true;
    if (desc.Interlace) {
        for (int pass = 0; pass < 4 && ok; pass++)
            for (int y = k_Start[pass]; y < desc.Height && ok; y += k_Step[pass])
                ok = DGifGetLine(file, raster + int64_t(y) * desc.Width, desc.Width) == GIF_OK;
    } else {
        for (int y = 0; y < desc.Height && ok; y++)
            ok = DGifGetLine(file, raster + int64_t(y) * desc.Width, desc.Width) == GIF_OK;
    }
    if (!ok || !keep) {
        MemoryManager::Free(raster);
        return ok;
    }
    first->desc = desc;
    first->raster = raster;
    if (desc.ColorMap != nullptr)
        first->localMap = GifMakeMapObject(desc.ColorMap->ColorCount, desc.ColorMap->Colors);
    return true;
}

// Reads every record to the trailer, keeping the first image; false on any read failure.
bool GIF_ReadAll(GifFileType* file, GifFirstImage* first, int64_t maxPixels)
{
    int images = 0;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(file, &type) != GIF_OK)
            return false;
        if (type == TERMINATE_RECORD_TYPE)
            return true;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (!GIF_ReadImage(file, first, images == 0, maxPixels))
                return false;
            images++;
        } else if (type == EXTENSION_RECORD_TYPE) {
            int function = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(file, &function, &block) != GIF_OK)
                return false;
            if (images == 0 && function == GRAPHICS_EXT_FUNC_CODE && first->transparent < 0)
                first->transparent = GIF_TransparentIndex(block);
            while (block != nullptr)
                if (DGifGetExtensionNext(file, &block) != GIF_OK)
                    return false;
        } else {
            return false;
        }
    }
}

} // namespace

uint32_t* GIF_Decode(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height)
{
    return GIF_DecodeLimited(bytes, length, width, height, IMAGE_DECODE_MAX_PIXELS);
}

uint32_t* GIF_DecodeLimited(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height,
    int64_t maxPixels)
{
    if (bytes == nullptr || length <= 0)
        return nullptr;
    GifMemoryReader reader = {bytes, length, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, GIF_ReadMemory, &error);
    if (file == nullptr)
        return nullptr;
    const int64_t count = int64_t(file->SWidth) * int64_t(file->SHeight);
    GifFirstImage first = {};
    first.transparent = -1;
    // LZW codes are at least 3 bits and each gives at most 4096 pixels: a screen larger than the data could
    // describe is refused before anything is decoded, and so is a file without any image.
    const int64_t describable = length / 3 * 8 * 4096 + 4096;
    if (count <= 0 || count > maxPixels || count > describable || !GIF_ReadAll(file, &first, maxPixels) ||
        first.raster == nullptr) {
        MemoryManager::Free(first.raster);
        GifFreeMapObject(first.localMap);
        DGifCloseFile(file, &error);
        return nullptr;
    }
    const int32_t w = file->SWidth;
    const int32_t h = file->SHeight;
    *width = w;
    *height = h;
    uint32_t* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(count) * 4, __FILE__, __LINE__, true));
    const ColorMapObject* map = file->SColorMap != nullptr ? file->SColorMap : first.localMap;
    if (map != nullptr && first.raster != nullptr) {
        const GifImageDesc* desc = &first.desc;
        uint8_t* out = reinterpret_cast<uint8_t*>(pixels);
        // The image's own rectangle, cut to the screen; the rest of the screen stays transparent black.
        for (int32_t row = 0; row < desc->Height; row++) {
            const int64_t y = int64_t(desc->Top) + row;
            if (y < 0 || y >= h)
                continue;
            for (int32_t column = 0; column < desc->Width; column++) {
                const int64_t x = int64_t(desc->Left) + column;
                if (x < 0 || x >= w)
                    continue;
                const int index = first.raster[int64_t(row) * desc->Width + column];
                if (index >= map->ColorCount)
                    continue; // past the map: transparent
                const GifColorType colour = map->Colors[index];
                uint8_t* pixel = out + (y * w + x) * 4;
                pixel[0] = colour.Red;
                pixel[1] = colour.Green;
                pixel[2] = colour.Blue;
                pixel[3] = index == first.transparent ? 0 : 255;
            }
        }
    }
    MemoryManager::Free(first.raster);
    GifFreeMapObject(first.localMap);
    DGifCloseFile(file, &error);
    return pixels;
}
