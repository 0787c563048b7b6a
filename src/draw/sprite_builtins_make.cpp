// The sprite builtins that make, replace, delete and save sprites. The builtins with two argument layouts
// pick theirs by the count they are called with.
#include <cstring>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "draw/sprite_builtins.h"
#include "draw/sprite_lifetime.h"
#include "draw/sprite_runtime.h"
#include "gpu/graphics.h"
#include "gpu/image.h"
#include "script/runtime_error.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

namespace {

// The file options of the short layout: (first, remove background, smooth, fourth) with the two flags
// at args[at] and args[at + 1], then the origin.
SpriteLoadOptions ShortOptions(RValue* args, int framesAt, bool first, bool fourth)
{
    // framesAt is the index of the frame count; the two flags follow it and the origin takes the
    // last two places. F_SpriteAdd passes 1 and so reads args[1] to args[5], F_SpriteReplace
    // passes 2 and reads args[2] to args[6], which is why their short counts are 6 and 7.
    SpriteLoadOptions o;
    o.frames = ZyGetInt32(args, framesAt);
    o.precise = first;
    o.transparent = ZyGetReal(args, framesAt + 1) > 0;
    o.smooth = ZyGetReal(args, framesAt + 2) > 0;
    o.preload = fourth;
    o.originX = ZyGetInt32(args, framesAt + 3);
    o.originY = ZyGetInt32(args, framesAt + 4);
    return o;
}

// The long layout: the four flags as given (each true above 0), then the origin.
SpriteLoadOptions LongOptions(RValue* args, int framesAt)
{
    // Seven values are read from framesAt on, two more than in the short layout: args[1] to
    // args[7] for F_SpriteAdd, args[2] to args[8] for F_SpriteReplace.
    SpriteLoadOptions o;
    o.frames = ZyGetInt32(args, framesAt);
    o.precise = ZyGetReal(args, framesAt + 1) > 0;
    o.transparent = ZyGetReal(args, framesAt + 2) > 0;
    o.smooth = ZyGetReal(args, framesAt + 3) > 0;
    o.preload = ZyGetReal(args, framesAt + 4) > 0;
    o.originX = ZyGetInt32(args, framesAt + 5);
    o.originY = ZyGetInt32(args, framesAt + 6);
    return o;
}

// The surface region as a 32-bit bitmap with its alpha; null when the region cannot be copied.
CBitmap32* SurfaceRegion(RValue* args, int surfaceAt)
{
    // The surface id comes first, then four integers for the region, so the callers' own flags
    // start at surfaceAt + 5.
    TBitmap* region = Surface_CopyRegionToBitmap(ZyGetInt32(args, surfaceAt), ZyGetInt32(args, surfaceAt + 1),
        ZyGetInt32(args, surfaceAt + 2), ZyGetInt32(args, surfaceAt + 3), ZyGetInt32(args, surfaceAt + 4));
    if (!region)
        return nullptr;
    CBitmap32* bitmap = new CBitmap32();
    bitmap->InitFromTBitmap32(region, false, false);
    // The copied region is deleted before the validity test, so neither outcome leaks it.
    TBitmap::Delete(region);
    // A failed conversion is deleted here, so a caller gets either null or a valid bitmap that it
    // must delete itself.
    if (!bitmap->m_valid) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

} // namespace

SPRITE_BUILTIN(F_SpriteAdd)
{
    (void)self, (void)other;
    // Anything but the short count needs all eight arguments of the long one.
    if (argc != 6 && argc < 8) {
        // A count of 7 ends here, as do counts below 6, because the long layout would read
        // args[7].
        SpriteBuiltin_Real(result, -1.0);
        return;
    }
    // The options start at args[1], after the file name. The short layout has no arguments for
    // precise and preload, so both are passed as false.
    SpriteLoadOptions o = argc == 6 ? ShortOptions(args, 1, false, false) : LongOptions(args, 1);
    SpriteBuiltin_Real(result, Sprite_Add(ZyGetString(args, 0), o));
}

SPRITE_BUILTIN(F_SpriteCreateFromSurface)
{
    (void)self, (void)other;
    // Nine arguments are the surface id, four region values, two flags and the origin; eleven have
    // four flags instead. Ten fits neither layout and gives -1.
    if (argc != 9 && argc < 11) {
        SpriteBuiltin_Real(result, -1.0);
        return;
    }
    // The sprite is made and its index returned before the surface is read, so the script receives
    // a valid index even when the copy fails.
    int32_t index = Sprite_Create();
    Sprite_EnterName(index);
    SpriteBuiltin_Real(result, index);
    CBitmap32* bitmap = SurfaceRegion(args, 0);
    if (!bitmap)
        return; // the empty sprite stays
    CSprite* s = Sprite_Data(index);
    if (argc == 9) {
        // The short layout fixes the first flag to true and the fourth to false, and its last
        // argument is the opposite of background removal: args[5] = 1 passes removal as true and
        // the last flag as false. The long layout passes true there whatever the removal flag
        // says.
        bool removeBack = ZyGetReal(args, 5) > 0;
        SpriteDraw_SetFromBitmap(s, bitmap, true, removeBack, ZyGetReal(args, 6) > 0, false, ZyGetInt32(args, 7),
            ZyGetInt32(args, 8), !removeBack);
    } else {
        SpriteDraw_SetFromBitmap(s, bitmap, ZyGetReal(args, 5) > 0, ZyGetReal(args, 6) > 0, ZyGetReal(args, 7) > 0,
            ZyGetReal(args, 8) > 0, ZyGetInt32(args, 9), ZyGetInt32(args, 10), true);
    }
    // The bitmap still belongs to this function after the call, on both layouts.
    delete bitmap;
}

SPRITE_BUILTIN(F_SpriteAddFromSurface)
{
    (void)result, (void)self, (void)other, (void)argc;
    // args[0] to args[7] are read without a look at argc, so the caller has to supply eight
    // arguments. The result is not written on any path.
    CSprite* s = SpriteBuiltin_Arg(args, 0);
    if (!s)
        return;
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseErrorText("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    // Frames on the game file's pages (read back or not) are not the sprite's own.
    if ((s->m_entries && !s->m_ownsEntries) || (s->m_frameCount > 0 && s->m_bitmapCount < 1)) {
        RaiseErrorText("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    // A sprite with no entries and no frames passes both tests above and can be given its first
    // frame here. The region starts at args[1], which puts the flags at args[6] and args[7].
    CBitmap32* bitmap = SurfaceRegion(args, 1);
    if (!bitmap)
        return;
    bool removeBack = ZyGetReal(args, 6) > 0;
    SpriteDraw_AddFrameFromBitmap(s, bitmap, removeBack, ZyGetReal(args, 7) > 0, !removeBack);
    delete bitmap;
}

SPRITE_BUILTIN(F_SpriteReplace)
{
    (void)self, (void)other;
    // The result is set to -1 first, so the early return needs no store of its own. The count is
    // tested before args[0] is read.
    SpriteBuiltin_Real(result, -1.0);
    if ((argc != 7 && argc != 9) || !SpriteBuiltin_Arg(args, 0))
        return;
    // Both the index and the file name come before the options, hence 2. Unlike F_SpriteAdd, the
    // short layout here turns precise and preload on.
    SpriteLoadOptions o = argc == 7 ? ShortOptions(args, 2, true, true) : LongOptions(args, 2);
    SpriteBuiltin_Real(result, Sprite_Replace(ZyGetInt32(args, 0), ZyGetString(args, 1), o) ? 1.0 : 0.0);
}

SPRITE_BUILTIN(F_SpriteDelete)
{
    (void)self, (void)other, (void)argc;
    int32_t index = ZyGetInt32(args, 0);
    // An index that names no sprite gives -1, which keeps it apart from the 0 of a deletion that
    // was tried and failed.
    if (!Sprite_Exists(index)) {
        SpriteBuiltin_Real(result, -1.0);
        return;
    }
    SpriteBuiltin_Real(result, Sprite_Delete(index) ? 1.0 : 0.0);
}

SPRITE_BUILTIN(F_SpriteSave)
{
    (void)result, (void)self, (void)other, (void)argc;
    const CSprite* s = SpriteBuiltin_Arg(args, 0);
    if (!s)
        return;
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseErrorText("sprite_save: not supported for vector sprites");
        return;
    }
    // The frame bitmap is handed over to this function, which deletes it at the end.
    TBitmap* frame = SpriteDraw_GetFrameBitmap(s, ZyGetInt32(args, 1));
    if (!frame) {
        g_pLogConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // The pointer starts as null so that the test below can tell when no scan line was delivered.
    uint8_t* line = nullptr;
    int32_t pitch = 0;
    // Graphics_SavePNG is given no pitch, so the rows must lie without gaps: a frame 100 pixels
    // wide is saved only when its pitch is exactly 400 bytes.
    frame->GetScanLine(0, &line, &pitch);
    // The frame's own size: it is the sprite's, and never more than the bitmap holds.
    if (line && pitch == frame->GetWidth() * 4)
        Graphics_SavePNG(ZyGetString(args, 2), line, frame->GetWidth(), frame->GetHeight());
    frame->ReleaseScanLine();
    TBitmap::Delete(frame);
}

SPRITE_BUILTIN(F_SpriteSaveStrip)
{
    (void)result, (void)self, (void)other, (void)argc;
    const CSprite* s = SpriteBuiltin_Arg(args, 0);
    const char* name = ZyGetString(args, 1);
    if (!s || !name || !name[0] || s->m_frameCount < 1)
        return;
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseErrorText("sprite_save_strip: not supported for vector sprites");
        return;
    }
    const int32_t frames = s->m_frameCount, width = s->m_width, height = s->m_height;
    // The product is taken in 64 bits because it can pass the 32-bit range: 70000 frames of width
    // 40000 make 2800000000.
    const int64_t stripWidth = int64_t(frames) * int64_t(width);
    // This test has to come before the allocation and before stripWidth is narrowed to int32_t for
    // the PNG call.
    if (!Bitmap32_SizeFits(stripWidth, height)) {
        g_pLogConsole->Output("sprite_save_strip() failed - strip too large\n");
        return;
    }
    const size_t rowWords = size_t(stripWidth);
    auto* strip = static_cast<uint32_t*>(
        MemoryManager::Alloc(rowWords * size_t(height) * 4, __FILE__, __LINE__, false));
    // The fill remains visible wherever a frame is smaller than its cell in the strip.
    for (size_t i = 0; i < rowWords * size_t(height); i++)
        strip[i] = 0xFF000000u;
    bool complete = true;
    for (int32_t f = 0; f < frames && complete; f++) {
        TBitmap* frame = SpriteDraw_GetFrameBitmap(s, f);
        uint8_t* pixels = nullptr;
        int32_t pitch = 0;
        if (frame)
            frame->GetScanLine(0, &pixels, &pitch);
        // One missing frame ends the loop and keeps the whole strip from being saved, so no file
        // with gaps is written.
        if (!frame || !pixels) {
            g_pLogConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            complete = false;
        } else {
            // The copy is cut to the smaller of frame and cell, so a larger frame cannot run into
            // its neighbour or past the buffer.
            const int32_t columns = frame->GetWidth() < width ? frame->GetWidth() : width;
            const int32_t rows = frame->GetHeight() < height ? frame->GetHeight() : height;
            // The strip is indexed in 32-bit words, the frame in bytes by its own pitch. With
            // three frames of width 16 a strip row has 48 words, so row 1 of frame 2 starts at
            // word 48 + 32 = 80.
            for (int32_t y = 0; y < rows; y++)
                std::memcpy(&strip[size_t(y) * rowWords + size_t(f) * size_t(width)], pixels + size_t(y) * size_t(pitch),
                    size_t(columns) * 4);
        }
        // This also covers a frame that exists but gave no pixels.
        if (frame)
            TBitmap::Delete(frame);
    }
    if (complete)
        Graphics_SavePNG(name, reinterpret_cast<const uint8_t*>(strip), int32_t(stripWidth), height);
    // The buffer is freed whether or not the strip was saved.
    MemoryManager::Free(strip);
}
