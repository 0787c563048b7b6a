// The GIF writer: the table of open GIFs, frames from surface pixels (fixed palette or NeuQuant),
// and the file written into a runner buffer.
#include "gpu/gif_writer.h"

#include <gif_lib.h>

#include <cstdlib>
#include <cstring>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "data/buffer.h"
#include "data/builtin_result.h"
#include "gpu/gif_quantise.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Each open animation is a giflib output paired with a growing runner buffer, and scripts hold the
// index of its slot in this table. Opening creates the pair, adding a surface turns its pixels
// into palette indices and hands giflib a saved frame, and finishing has giflib encode all the
// frames in one go through Gif_Write. Until that finish the frames stay in memory. Finishing
// empties the slot, so an id is good for one save and may later be given to another GIF.
GifTable g_GifTable;

constexpr int32_t GIF_BUFFER_SIZE = 16384;
constexpr int32_t GIF_MAX_SIDE = 65535;
constexpr int32_t GIF_PALETTE_SIZE = 256;

// Returns the lowest empty slot and doubles a full table, so capacities run 1, 2, 4, 8: with both
// of 2 slots taken it grows to 4 and returns 2. The slot is not marked as taken, so the caller
// must store its GIF before asking again.
static int32_t GifTable_TakeEntry()
{
    GifTable& t = g_GifTable;
    for (int32_t i = 0; i < t.capacity; ++i) {
        if (!t.entries[i])
            return i;
    }
    int32_t first = t.capacity;
    int32_t capacity = t.capacity > 0 ? t.capacity * 2 : 1;
    t.entries = static_cast<GifFileType**>(MemoryManager::ReAlloc(
        t.entries, sizeof(GifFileType*) * static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    // A null entry is what marks a slot as free, so the new slots must be cleared before anything
    // scans them.
    for (int32_t i = first; i < capacity; ++i)
        t.entries[i] = nullptr;
    t.capacity = capacity;
    return first;
}

// Ids come straight from scripts, so one out of range gives null, just as an empty slot does.
static GifFileType* GifTable_Get(int32_t id)
{
    return id >= 0 && id < g_GifTable.capacity ? g_GifTable.entries[id] : nullptr;
}

// UserData holds the buffer's id as an integer widened to pointer size, not an address, so it must
// never be dereferenced.
static int32_t Gif_OutputBuffer(const GifFileType* gif)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(gif->UserData));
}

// giflib's output: appended to the GIF's buffer.
static int Gif_Write(GifFileType* gif, const GifByteType* bytes, int length)
{
    // The buffer is looked up again for each chunk. A return other than the length asked for is
    // how giflib learns that the write failed.
    IBuffer* buffer = Buffer_Get(Gif_OutputBuffer(gif));
    if (!buffer || buffer->WriteArray(BUFFER_U8, bytes, length) != BUFFER_OK)
        return 0;
    return length;
}

// Entry r·32 + g·4 + b holds the middle of its level range.
static ColorMapObject* Gif_FixedPalette()
{
    GifColorType colours[GIF_PALETTE_SIZE];
    for (int32_t k = 0; k < GIF_PALETTE_SIZE; ++k) {
        int32_t r = k >> 5, g = (k >> 2) & 7, b = k & 3;
        // Level 0 of red becomes 0.5 * 255 / 8 = 15 and level 7 becomes 239, while blue runs from
        // 31 to 223. Pure black is therefore shown as 15, 15, 31.
        colours[k].Red = static_cast<GifByteType>((r + 0.5) * 255 / 8);
        colours[k].Green = static_cast<GifByteType>((g + 0.5) * 255 / 8);
        colours[k].Blue = static_cast<GifByteType>((b + 0.5) * 255 / 4);
    }
    // giflib copies the colours, so the local array may go out of scope.
    return GifMakeMapObject(GIF_PALETTE_SIZE, colours);
}

void F_GifOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The failure result is set first, so each early return below reports -1.
    BuiltinResult_Real(result, -1);
    if (argc < 2) {
        RaiseError("gif_open: must specify dimensions for gif");
        return;
    }
    int32_t width = ZyGetInt32(args, 0), height = ZyGetInt32(args, 1);
    // GIF stores the screen size in 16-bit fields, hence the upper limit.
    if (width < 1 || width > GIF_MAX_SIDE || height < 1 || height > GIF_MAX_SIDE)
        return;
    int32_t background = 0;
    if (argc >= 3) {
        uint32_t colour = ZyGetUint32(args, 2);
        // Red sits in the low byte: 0x0000FF gives level 7 of red and index 7 * 32 = 224. Without
        // the argument the background is index 0, the darkest entry.
        background = Gif_FixedIndex(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    }
    int32_t buffer = Buffer_New(GIF_BUFFER_SIZE, BUFFER_GROW, 1);
    int error = 0;
    GifFileType* gif = EGifOpen(reinterpret_cast<void*>(static_cast<intptr_t>(buffer)), Gif_Write, &error);
    if (!gif) {
        Buffer_Free(buffer);
        return;
    }
    // The slot is taken only once giflib has opened the output, so a failure leaves the table as
    // it was.
    int32_t id = GifTable_TakeEntry();
    g_GifTable.entries[id] = gif;
    gif->SWidth = width;
    gif->SHeight = height;
    gif->SColorResolution = 8;
    gif->SBackGroundColor = background;
    gif->ExtensionBlockCount = 0;
    gif->ExtensionBlocks = nullptr;
    gif->SColorMap = Gif_FixedPalette();
    BuiltinResult_Real(result, id);
}

// Every frame carries the loop extension and its own graphics control block.
static bool Gif_AddFrameExtensions(SavedImage* frame, int32_t delay)
{
    // Sub-block number 1, then the loop count as 16 bits with the low byte first; a count of zero
    // repeats for ever.
    static const GifByteType loop[3] = {1, 0, 0};
    // The delay counts hundredths of a second and only its low 16 bits fit the block, so 65536
    // becomes 0.
    GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, delay & 0xFFFF, NO_TRANSPARENT_COLOR};
    GifByteType controlBytes[4];
    EGifGCBToExtension(&control, controlBytes);
    char identifier[] = "NETSCAPE2.0";
    // The order matters, because the continuation block must directly follow the application block
    // it belongs to. If one call fails the rest are skipped, and the blocks already added are left
    // for Gif_FreeFrame.
    return GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE, 11,
                                reinterpret_cast<unsigned char*>(identifier)) == GIF_OK &&
           GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3,
                                const_cast<GifByteType*>(loop)) == GIF_OK &&
           GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, GRAPHICS_EXT_FUNC_CODE, 4,
                                controlBytes) == GIF_OK;
}

// The surface's RGBA pixels, top row first, in a memory-manager block; null when they cannot be read.
static uint8_t* Gif_ReadSurface(int32_t surface, int32_t* width, int32_t* height)
{
    *width = Surface_GetWidth(surface);
    *height = Surface_GetHeight(surface);
    CSurface* record = Surface_Get(surface);
    GLTexture* texture = record ? Texture_GetGLTexture(record->texturePage) : nullptr;
    if (!texture || *width <= 0 || *height <= 0)
        return nullptr;
    return GLTexture_ReadTargetPixels(texture, 0, 0, *width, *height);
}

// NeuQuant learns the frame (pixels outside the surface black) and gives the local palette.
static void Gif_Quantise(SavedImage* frame, const uint8_t* pixels, int32_t surfaceWidth, int32_t surfaceHeight,
                         int32_t x, int32_t y)
{
    int32_t width = frame->ImageDesc.Width, height = frame->ImageDesc.Height;
    int64_t count = int64_t{width} * height;
    // Positions the loops skip are read later as they were allocated, so this block has to start
    // zeroed for them to count as black.
    auto* packed = static_cast<uint32_t*>(MemoryManager::Alloc(static_cast<size_t>(count) * 4, __FILE__, __LINE__, true));
    for (int32_t i = 0; i < height; ++i) {
        // The surface pixel at (x, y) lands in the frame's top left corner, so x = -10 leaves the
        // first ten columns outside the surface. The sum is 64-bit because a script's offset could
        // overflow 32 bits.
        int64_t row = int64_t{i} + y;
        if (row < 0 || row >= surfaceHeight)
            continue;
        for (int32_t j = 0; j < width; ++j) {
            int64_t column = int64_t{j} + x;
            if (column < 0 || column >= surfaceWidth)
                continue;
            const uint8_t* p = pixels + (row * surfaceWidth + column) * 4;
            packed[int64_t{i} * width + j] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
        }
    }
    auto* q = static_cast<GifQuantiser*>(MemoryManager::Alloc(sizeof(GifQuantiser), __FILE__, __LINE__, false));
    GifQuantise_Learn(q, packed, static_cast<int32_t>(count));
    // The index must be built between learning and looking up: it sorts the colours, and the
    // positions in that order are the palette indices used below.
    GifQuantise_BuildIndex(q);
    GifColorType colours[GIF_PALETTE_SIZE];
    for (int32_t k = 0; k < GIF_PALETTE_SIZE; ++k) {
        // The quantiser keeps blue first, so the components are taken in reverse.
        colours[k].Red = static_cast<GifByteType>(q->colours[k][2]);
        colours[k].Green = static_cast<GifByteType>(q->colours[k][1]);
        colours[k].Blue = static_cast<GifByteType>(q->colours[k][0]);
    }
    frame->ImageDesc.ColorMap = GifMakeMapObject(GIF_PALETTE_SIZE, colours);
    // Every raster byte is replaced here, so the background fill made by the caller does not
    // survive in a quantised frame.
    for (int64_t i = 0; i < count; ++i) {
        uint32_t v = packed[i];
        frame->RasterBits[i] = static_cast<GifByteType>(
            GifQuantise_Lookup(q, static_cast<int32_t>((v >> 16) & 0xFF), static_cast<int32_t>((v >> 8) & 0xFF),
                               static_cast<int32_t>(v & 0xFF)));
    }
    MemoryManager::Free(q);
    MemoryManager::Free(packed);
}

// Maps each pixel to the screen palette and leaves the frame without a local one. Pixels outside
// the surface keep the background index the caller filled in. Red 200, green 100, blue 50 gives 6
// * 32 + 3 * 4 + 0 = 204.
static void Gif_MapFixed(SavedImage* frame, const uint8_t* pixels, int32_t surfaceWidth, int32_t surfaceHeight,
                         int32_t x, int32_t y)
{
    int32_t width = frame->ImageDesc.Width, height = frame->ImageDesc.Height;
    for (int32_t i = 0; i < height; ++i) {
        int64_t row = int64_t{i} + y;
        if (row < 0 || row >= surfaceHeight)
            continue;
        for (int32_t j = 0; j < width; ++j) {
            int64_t column = int64_t{j} + x;
            if (column < 0 || column >= surfaceWidth)
                continue;
            const uint8_t* p = pixels + (row * surfaceWidth + column) * 4;
            frame->RasterBits[int64_t{i} * width + j] = static_cast<GifByteType>(Gif_FixedIndex(p[0], p[1], p[2]));
        }
    }
}

// The parts of a frame that giflib copied (or never received).
static void Gif_FreeFrame(SavedImage* frame)
{
    if (frame->ImageDesc.ColorMap)
        GifFreeMapObject(frame->ImageDesc.ColorMap);
    GifFreeExtensions(&frame->ExtensionBlockCount, &frame->ExtensionBlocks);
    // The raster came from the memory manager, so it goes back there and not to giflib's own
    // freeing.
    MemoryManager::Free(frame->RasterBits);
}

// The saved frames of an output that giflib has already closed and freed.
static void Gif_FreeSavedFrames(SavedImage* images, int count)
{
    // GifFreeSavedImages wants a GifFileType, so a zeroed local one carries the frame list and its
    // count.
    GifFileType holder;
    memset(&holder, 0, sizeof holder);
    holder.SavedImages = images;
    holder.ImageCount = count;
    GifFreeSavedImages(&holder);
}

void F_GifAddSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    BuiltinResult_Real(result, -1);
    if (argc < 3)
        return;
    // The offsets count only as a pair: with four arguments the fourth is ignored.
    int32_t x = argc >= 5 ? ZyGetInt32(args, 3) : 0;
    int32_t y = argc >= 5 ? ZyGetInt32(args, 4) : 0;
    // Quantising is the default; only a sixth argument equal to 0 selects the fixed palette.
    bool quantise = !(argc >= 6 && ZyGetReal(args, 5) == 0);
    int32_t delay = ZyGetInt32(args, 2);
    GifFileType* gif = GifTable_Get(ZyGetInt32(args, 0));
    int32_t surface = ZyGetInt32(args, 1);
    if (!gif || !Surface_Exists(surface))
        return;
    // The product is 64-bit because two sides of 65535 exceed 32 bits. The quantiser's limit falls
    // between 22 x 22 = 484, which is refused, and 23 x 22 = 506.
    int64_t count = int64_t{gif->SWidth} * gif->SHeight;
    if (quantise && count < GIFQ_MIN_PIXELS)
        RaiseError("Gif too small"); // with errors caught the frame is still learnt
    int32_t surfaceWidth, surfaceHeight;
    uint8_t* pixels = Gif_ReadSurface(surface, &surfaceWidth, &surfaceHeight);
    if (!pixels)
        return;

    SavedImage frame;
    memset(&frame, 0, sizeof frame);
    frame.ImageDesc.Width = gif->SWidth;
    frame.ImageDesc.Height = gif->SHeight;
    frame.RasterBits = static_cast<GifByteType*>(MemoryManager::Alloc(static_cast<size_t>(count), __FILE__, __LINE__, false));
    memset(frame.RasterBits, gif->SBackGroundColor, static_cast<size_t>(count));
    bool made = Gif_AddFrameExtensions(&frame, delay);
    if (made) {
        if (quantise)
            Gif_Quantise(&frame, pixels, surfaceWidth, surfaceHeight, x, y);
        else
            Gif_MapFixed(&frame, pixels, surfaceWidth, surfaceHeight, x, y);
    }
    MemoryManager::Free(pixels);
    // giflib copies the raster and the colour map, so the frame's own are freed below whether or
    // not this succeeds.
    SavedImage* kept = made ? GifMakeSavedImage(gif, &frame) : nullptr;
    if (kept) {
        // giflib copies the block array shallowly and drops its count: the frame's own blocks move over.
        free(kept->ExtensionBlocks);
        kept->ExtensionBlocks = frame.ExtensionBlocks;
        kept->ExtensionBlockCount = frame.ExtensionBlockCount;
        // With the blocks now owned by the kept frame, Gif_FreeFrame must not find them here and
        // free them a second time.
        frame.ExtensionBlocks = nullptr;
        frame.ExtensionBlockCount = 0;
    }
    Gif_FreeFrame(&frame);
    if (kept)
        BuiltinResult_Real(result, 0);
}

// Writes the whole file into the output buffer and frees the entry; the buffer's id, or -1.
static int32_t Gif_Finish(int32_t id)
{
    GifFileType* gif = GifTable_Get(id);
    if (!gif)
        return -1;
    // The slot is emptied before writing, so the id is dead even when the write fails.
    g_GifTable.entries[id] = nullptr;
    int32_t buffer = Gif_OutputBuffer(gif);
    // EGifSpew frees the GIF when it succeeds, so whatever is needed afterwards is read out first.
    SavedImage* images = gif->SavedImages;
    int imageCount = gif->ImageCount;
    ColorMapObject* screenMap = gif->SColorMap;
    bool written = EGifSpew(gif) == GIF_OK;
    // giflib 5.2 closes the output without freeing the frames or the screen map it was given.
    Gif_FreeSavedFrames(images, imageCount);
    GifFreeMapObject(screenMap);
    if (!written) {
        // giflib may or may not have closed the output by then, so it is left alone.
        Buffer_Free(buffer);
        return -1;
    }
    // From here the caller owns the buffer.
    return buffer;
}

// The buffer is handed on to the script, which then has to delete it.
void F_GifSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, Gif_Finish(ZyGetInt32(args, 0)));
}

// Finishes the GIF before the name is looked at, so a missing name or a failed save still uses up
// the animation and it cannot be saved again.
void F_GifSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    BuiltinResult_Real(result, -1);
    const char* name = argc >= 2 ? ZyGetString(args, 1) : nullptr;
    int32_t buffer = Gif_Finish(ZyGetInt32(args, 0));
    if (buffer < 0)
        return;
    IBuffer* written = Buffer_Get(buffer);
    bool saved = written && name && written->Save(name, 0, -1);
    Buffer_Free(buffer);
    BuiltinResult_Real(result, saved ? 0 : -1);
}

// Discards the GIFs that were opened but not finished, then the table itself.
void Gif_FreeAll()
{
    for (int32_t i = 0; i < g_GifTable.capacity; ++i) {
        GifFileType* gif = g_GifTable.entries[i];
        if (!gif)
            continue;
        int32_t buffer = Gif_OutputBuffer(gif);
        ColorMapObject* screenMap = gif->SColorMap;
        // Closing frees a screen map it finds, so the map is detached first and freed once below.
        gif->SColorMap = nullptr;
        GifFreeSavedImages(gif);
        // Closing still writes the file's end mark through Gif_Write, so the buffer is freed only
        // after it.
        EGifCloseFile(gif, nullptr);
        GifFreeMapObject(screenMap);
        Buffer_Free(buffer);
    }
    MemoryManager::Free(g_GifTable.entries);
    g_GifTable = GifTable{};
}

void Gif_RegisterFunctions()
{
    if (!GameData_NewFormat)
        return;
    Code_Function_Add("gif_add_surface", F_GifAddSurface, 3, true);
    Code_Function_Add("gif_save", F_GifSave, 2, true);
    Code_Function_Add("gif_save_buffer", F_GifSaveBuffer, 1, true);
    Code_Function_Add("gif_open", F_GifOpen, -1, true);
}
