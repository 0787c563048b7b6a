// Surface builtins: the argument checks and messages scripts see, over the surface table, its target
// stack and the window read-back.
#include "draw/surface_builtins.h"

#include <cstdint>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/run_state.h"
#include "data/builtin_result.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/image.h"
#include "gpu/camera.h"
#include "platform/window.h"
#include "room_record/room.h"
#include "core/debugger_link.h"
#include "script/runtime_error.h"

namespace {

// Raises the shared message when the surface is missing.
bool SurfaceBuiltin_Required(int32_t id)
{
    if (Surface_Exists(id))
        return true;
    RaiseErrorText("Trying to use non-existing surface.");
    // RaiseErrorText is followed by a normal return, so each caller has to stop on false itself.
    return false;
}

bool SurfaceBuiltin_ValidSide(int32_t side)
{
    return side >= 1 && side <= SURFACE_MAX_SIDE;
}

// Window pixels are written opaque: what the window shows has no meaningful alpha.
void Screen_SaveRect(const char* name, int32_t x, int32_t y, int32_t w, int32_t h)
{
    uint8_t* pixels = Graphics_ReadPixels(x, y, w, h);
    if (!pixels)
        return;
    // Every fourth byte is alpha, so pixel 2 has its alpha at byte 11. The count is 64-bit because
    // w * h may exceed an int32_t.
    for (int64_t i = 0; i < int64_t(w) * h; i++)
        pixels[i * 4 + 3] = 255;
    Graphics_SavePNG(name, pixels, w, h);
    MemoryManager::Free(pixels);
}

void ScreenSave(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const char* name = ZyGetString(a, 0);
    int32_t left, top, right, bottom;
    // Saves the part of the window given by the application surface's rectangle; right and bottom
    // are exclusive, so the size is the plain difference.
    Graphics_GetAppSurfaceRect(&left, &top, &right, &bottom);
    Screen_SaveRect(name, left, top, right - left, bottom - top);
}

void ScreenSavePart(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const char* name = ZyGetString(a, 0);
    // Held in 64 bits so that the clipping sums below cannot overflow for extreme script values.
    int64_t x = ZyGetInt32(a, 1), y = ZyGetInt32(a, 2), w = ZyGetInt32(a, 3), h = ZyGetInt32(a, 4);
    // Cutting off the left part shortens the width by the same amount: x -10 with w 100 becomes x
    // 0 with w 90. The width must change first, since it needs the old x.
    if (x < 0)
        w += x, x = 0;
    if (y < 0)
        h += y, y = 0;
    // In a window 640 wide, x 600 with w 100 is cut to 40, and x 700 gives -60, which the test
    // below turns into saving nothing. This needs x already raised to 0.
    if (w > Window_GetWidth() - x)
        w = Window_GetWidth() - x;
    if (h > Window_GetHeight() - y)
        h = Window_GetHeight() - y;
    if (w <= 0 || h <= 0)
        return;
    Screen_SaveRect(name, int32_t(x), int32_t(y), int32_t(w), int32_t(h));
}

void Create(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Set first, so every refusal below leaves the script with -1.
    BuiltinResult_Real(r, -1);
    int32_t w = ZyGetInt32(a, 0), h = ZyGetInt32(a, 1);
    // Tested before SurfaceBuiltin_ValidSide, which refuses 0 as well and would hide this message.
    if (w == 0 || h == 0) {
        RaiseErrorText("Can't create a surface with either a width or height of 0");
        return;
    }
    // Negative and huge sides would reach the allocator and GL; they fail like a bad resize.
    if (!SurfaceBuiltin_ValidSide(w) || !SurfaceBuiltin_ValidSide(h)) {
        RaiseErrorText("Invalid surface dimensions");
        return;
    }
    int32_t id = Surface_Create(w, h, -1);
    BuiltinResult_Real(r, id);
    if (GameData_DebuggerHears())
        Debug_AddMessage(4, "Create %ix%i surface (id %i)", w, h, id);
}

void CreateExt(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // The script gets -1 and an error whatever the arguments are.
    BuiltinResult_Real(r, -1);
    RaiseErrorText("surface_create_ext() not supported");
}

// Answers 1 on success; on the other paths r is left as it came in. The application surface is
// resized by request, and that case stands before the existence test because the surface may not
// have been made yet.
void Resize(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id = ZyGetInt32(a, 0), w = ZyGetInt32(a, 1), h = ZyGetInt32(a, 2);
    if (!SurfaceBuiltin_ValidSide(w) || !SurfaceBuiltin_ValidSide(h)) {
        RaiseErrorText("Invalid surface dimensions");
        return;
    }
    // Before the first frame has made it, the application surface's id is the none marker: the size
    // is still recorded, so a first room's Create can size it.
    if (id == g_ApplicationSurface && (id >= 0 || id == APP_SURFACE_NONE)) {
        AppSurface_RequestResize(w, h);
        BuiltinResult_Real(r, 1);
        return;
    }
    if (!Surface_Exists(id)) {
        RaiseErrorText("Surface does not exist");
        return;
    }
    if (!Surface_Resize(id, w, h))
        return;
    BuiltinResult_Real(r, 1);
    if (GameData_DebuggerHears())
        Debug_AddMessage(4, "Resize surface to %ix%i (id %i)", w, h, id);
}

void Free(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id = ZyGetInt32(a, 0);
    if (id < 0)
        return;
    // A surface on the target stack is still in use for drawing, so it stays alive until the
    // script has taken it off.
    if (Surface_IsInUse(id)) {
        RaiseErrorText("Surface in use via surface_set_target(). It can not be freed until it has been removed from "
                       "the surface stack.");
        return;
    }
    Surface_Free(id, false);
    if (GameData_DebuggerHears())
        Debug_AddMessage(4, "Free surface (id %i)", id);
}

void Exists(RValue& r, CInstance*, CInstance*, int, RValue* a) { BuiltinResult_Real(r, Surface_Exists(ZyGetInt32(a, 0)) ? 1 : 0); }
void SurfaceGetWidth(RValue& r, CInstance*, CInstance*, int, RValue* a) { BuiltinResult_Real(r, Surface_GetWidth(ZyGetInt32(a, 0))); }
void SurfaceGetHeight(RValue& r, CInstance*, CInstance*, int, RValue* a) { BuiltinResult_Real(r, Surface_GetHeight(ZyGetInt32(a, 0))); }

// A pointer-kind value holding the page index, which the texture builtins take as a page.
void GetTexture(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The page index itself is stored in the pointer, so page 5 is the pointer value 5 and must
    // never be dereferenced. Going through intptr_t keeps the sign of a negative page.
    r.ptr = reinterpret_cast<void*>(intptr_t(Surface_GetTexture(ZyGetInt32(a, 0))));
    r.flags = 0;
    r.kind = VALUE_PTR;
}

void GetTarget(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Surface_GetTarget()); }
void SetTarget(RValue& r, CInstance*, CInstance*, int, RValue* a) { BuiltinResult_Real(r, F_SurfaceSetTarget(ZyGetInt32(a, 0))); }
void GetTargetExt(RValue& r, CInstance*, CInstance*, int, RValue* a) { BuiltinResult_Real(r, Surface_GetTargetExt(ZyGetInt32(a, 0))); }

void SetTargetExt(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    BuiltinResult_Real(r, Surface_SetTarget(ZyGetInt32(a, 0), ZyGetInt32(a, 1)) ? 1 : 0);
}

void ResetTarget(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Surface_ResetTarget() ? 1 : 0); }
// Scripts speak of disabling while the field says whether depth buffers are on, so this setter and
// the getter below both invert the value.
void DepthDisable(RValue&, CInstance*, CInstance*, int, RValue* a) { g_Surfaces.depthBuffers = !ZyGetBool(a, 0); }
void GetDepthDisable(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, g_Surfaces.depthBuffers ? 0 : 1); }

void Draw(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id = ZyGetInt32(a, 0);
    if (SurfaceBuiltin_Required(id))
        Surface_Draw(id, ZyGetFloat(a, 1), ZyGetFloat(a, 2));
}

void DrawExt(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id = ZyGetInt32(a, 0);
    // The script's order differs from the call's: argument 6, the colour, goes second, ahead of
    // the position.
    if (SurfaceBuiltin_Required(id))
        Surface_DrawExt(id, ZyGetUint32(a, 6), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3),
            ZyGetFloat(a, 4), ZyGetFloat(a, 5), ZyGetFloat(a, 7));
}

void DrawStretched(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id = ZyGetInt32(a, 0);
    // The script gives no colour or alpha here, so white and the current draw alpha are used;
    // DrawStretchedExt takes both from its arguments.
    if (SurfaceBuiltin_Required(id))
        Surface_DrawStretched(id, 0xFFFFFF, ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3), ZyGetFloat(a, 4),
            Draw_GetAlpha());
}

void DrawStretchedExt(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id = ZyGetInt32(a, 0);
    if (SurfaceBuiltin_Required(id))
        Surface_DrawStretched(id, ZyGetUint32(a, 5), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3),
            ZyGetFloat(a, 4), ZyGetFloat(a, 6));
}

void DrawPart(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id = ZyGetInt32(a, 0);
    // The two values fixed at 1.0f here are arguments 7 and 8 in DrawPartExt, which also takes its
    // colour from argument 9 and its alpha from argument 10.
    if (SurfaceBuiltin_Required(id))
        Surface_DrawPart(id, 0xFFFFFF, ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3), ZyGetFloat(a, 4),
            ZyGetFloat(a, 5), ZyGetFloat(a, 6), 1.0f, 1.0f, Draw_GetAlpha());
}

void DrawPartExt(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id = ZyGetInt32(a, 0);
    if (SurfaceBuiltin_Required(id))
        Surface_DrawPart(id, ZyGetUint32(a, 9), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3),
            ZyGetFloat(a, 4), ZyGetFloat(a, 5), ZyGetFloat(a, 6), ZyGetFloat(a, 7), ZyGetFloat(a, 8),
            ZyGetFloat(a, 10));
}

void DrawGeneral(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id = ZyGetInt32(a, 0);
    // The four colours, arguments 10 to 13, go ahead of the nine floats from arguments 1 to 9, and
    // argument 14 comes last.
    if (SurfaceBuiltin_Required(id))
        Surface_DrawGeneral(id, ZyGetUint32(a, 10), ZyGetUint32(a, 11), ZyGetUint32(a, 12), ZyGetUint32(a, 13),
            ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3), ZyGetFloat(a, 4), ZyGetFloat(a, 5),
            ZyGetFloat(a, 6), ZyGetFloat(a, 7), ZyGetFloat(a, 8), ZyGetFloat(a, 9), ZyGetFloat(a, 14));
}

// Tiles over the whole running room; without a room there is no area to tile.
void SurfaceBuiltin_TileRoom(int32_t id, float x, float y, float xScale, float yScale, uint32_t colour, float alpha)
{
    // The surface is tested first, so a missing one raises its error even when no room is running;
    // a missing room only means that nothing is drawn.
    if (!SurfaceBuiltin_Required(id) || !g_RunRoom)
        return;
    Surface_DrawTiled(id, true, true, colour, x, y, xScale, yScale, 0.0f, 0.0f, float(g_RunRoom->m_width),
        float(g_RunRoom->m_height), alpha);
}

void DrawTiled(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    SurfaceBuiltin_TileRoom(ZyGetInt32(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), 1.0f, 1.0f, 0xFFFFFF,
                            Draw_GetAlpha());
}

void DrawTiledExt(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    SurfaceBuiltin_TileRoom(ZyGetInt32(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3), ZyGetFloat(a, 4),
        ZyGetUint32(a, 5), ZyGetFloat(a, 6));
}

void SurfaceBuiltin_SaveRect(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Unlike in Screen_SaveRect, the alpha is passed on as read. When the pixels cannot be read,
    // no file is written.
    uint8_t* pixels = Surface_ReadPixels(id, x, y, w, h);
    if (!pixels)
        return;
    Graphics_SavePNG(name, pixels, w, h);
    MemoryManager::Free(pixels);
}

void Save(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id = ZyGetInt32(a, 0);
    const char* name = ZyGetString(a, 1);
    if (SurfaceBuiltin_Required(id))
        SurfaceBuiltin_SaveRect(id, name, 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}

void SavePart(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id = ZyGetInt32(a, 0);
    const char* name = ZyGetString(a, 1);
    if (SurfaceBuiltin_Required(id))
        SurfaceBuiltin_SaveRect(id, name, ZyGetInt32(a, 2), ZyGetInt32(a, 3), ZyGetInt32(a, 4), ZyGetInt32(a, 5));
}

// The 32-bit pixel, 0 when it cannot be read (outside the surface, say).
bool SurfaceBuiltin_Pixel(RValue* a, uint32_t* pixel)
{
    // False means that the surface is missing and the error raised, so callers leave r alone; a
    // pixel outside the surface counts as success with 0.
    int32_t id = ZyGetInt32(a, 0);
    if (!SurfaceBuiltin_Required(id))
        return false;
    int32_t x = ZyGetInt32(a, 1), y = ZyGetInt32(a, 2);
    *pixel = 0;
    if (x < 0 || y < 0 || x >= Surface_GetWidth(id) || y >= Surface_GetHeight(id))
        return true;
    // The first byte becomes the lowest: bytes 10, 20, 30 and FF in hex give 0xFF302010. Each byte
    // is widened before its shift, since 255 << 24 does not fit a signed 32-bit int.
    if (uint8_t* p = Surface_ReadPixels(id, x, y, 1, 1)) {
        *pixel = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        MemoryManager::Free(p);
    }
    return true;
}

void SurfaceGetPixel(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    uint32_t pixel;
    // Drops the top byte, the alpha: 0xFF302010 becomes 0x302010, or 3153936. SurfaceGetPixelExt
    // returns all 32 bits.
    if (SurfaceBuiltin_Pixel(a, &pixel))
        BuiltinResult_Real(r, pixel & 0xFFFFFFu);
}

void SurfaceGetPixelExt(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    uint32_t pixel;
    if (SurfaceBuiltin_Pixel(a, &pixel))
        BuiltinResult_Real(r, pixel);
}

void Copy(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t destination = ZyGetInt32(a, 0), source = ZyGetInt32(a, 3);
    // The source is argument 3, behind the destination's position. The test stops at the first
    // missing surface, so a call raises this error once at most.
    if (!SurfaceBuiltin_Required(destination) || !SurfaceBuiltin_Required(source))
        return;
    Surface_CopyPart(destination, ZyGetFloat(a, 1), ZyGetFloat(a, 2), source, 0.0f, 0.0f,
        float(Surface_GetWidth(source)), float(Surface_GetHeight(source)));
}

void CopyPart(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t destination = ZyGetInt32(a, 0), source = ZyGetInt32(a, 3);
    if (!SurfaceBuiltin_Required(destination) || !SurfaceBuiltin_Required(source))
        return;
    Surface_CopyPart(destination, ZyGetFloat(a, 1), ZyGetFloat(a, 2), source, ZyGetFloat(a, 4), ZyGetFloat(a, 5),
        ZyGetFloat(a, 6), ZyGetFloat(a, 7));
}

}  // namespace

// Filled by position, so the order has to match the members of SurfaceNatives. All the builtins
// share one signature, so a swapped pair would still compile and put a function in the wrong
// member.
const SurfaceNatives g_SurfaceNatives = {
    ScreenSave, ScreenSavePart,
    Create, CreateExt, Resize, Free, Exists, SurfaceGetWidth, SurfaceGetHeight, GetTexture, GetTarget, SetTarget, GetTargetExt,
    SetTargetExt, ResetTarget, DepthDisable, GetDepthDisable, Draw, DrawExt, DrawStretched, DrawStretchedExt,
    DrawPart, DrawPartExt, DrawGeneral, DrawTiled, DrawTiledExt, Save, SavePart, SurfaceGetPixel, SurfaceGetPixelExt, Copy,
    CopyPart,
};

bool F_SurfaceSetTarget(int32_t id)
{
    // The target slot is fixed at 0 here; SetTargetExt takes the slot from the script instead.
    return Surface_SetTarget(0, id);
}
