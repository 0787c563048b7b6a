// Text and sprite drawing builtins: arguments converted and checked, defaults filled in, then the text
// layout or the sprite drawing does the work.
#include "draw/draw_text_builtins.h"

#include <cmath>
#include <cstring>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "draw/sprite_draw.h"
#include "draw/text_draw.h"
#include "draw/text_layout.h"
#include "gpu/batch.h"
#include "gpu/camera.h"
#include "instance/instance.h"
#include "room_record/room.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"
#include "sprite/sprite_table.h"

namespace {

// Draws and measures text and draws sprites through two sets of entry points: natives that unpack
// an array of RValue arguments, and direct forms with plain typed parameters. Both end in the same
// Text_ and SpriteDraw_ calls, so they share the font, the alignments and the draw alpha. A text
// is put into a writable buffer, drawn, and the buffer is released afterwards. A sprite draw
// settles the frame, looks up the sprite, in some cases refuses its kind, and then draws. The
// natives become reachable by name through the registration function at the end.
constexpr int32_t TEXT_BUFFER_START = 1024;
// Sprites drawn with this colour keep their own.
constexpr uint32_t NO_BLEND = 0xFFFFFF;

// The text argument of the draw_text family: any value's text, which the line breaker then writes into.
// A short string is copied into the caller's `small` buffer, so a text drawn a character at a time
// allocates nothing; anything else goes to a new buffer. DrawBuiltins_TextDone frees what was allocated.
constexpr size_t SHORT_TEXT = 64;
// The script's own string is not handed to the drawing code, since other values may share it and
// the line breaker would change it. Up to 63 characters fit in `small` with their terminator. A
// string of 64 to 1023 characters asks for a buffer of its length plus one, and longer strings or
// other kinds of value ask for 1024. The result may point into the caller's array, so it must not
// outlive that caller.
char* DrawBuiltins_Text(const RValue* args, int index, char (&small)[SHORT_TEXT])
{
    const RValue* value = &args[index];
    // The pointers are tested before strlen; a string value without text falls through to the
    // general conversion at the end.
    if (RValue_Kind(value) == VALUE_STRING && value->str != nullptr && value->str->text != nullptr) {
        const size_t length = strlen(value->str->text);
        if (length < SHORT_TEXT) {
            memcpy(small, value->str->text, length + 1);
            return small;
        }
        // The length is already known here, so a string of 100 characters asks for 101 bytes
        // instead of the full starting size.
        if (length < size_t(TEXT_BUFFER_START))
            return RValue_ToNewText(value, int32_t(length) + 1);
    }
    return RValue_ToNewText(value, TEXT_BUFFER_START);
}

// The four corner colours from args[first] on. A corner that repeats the number before it (a text in
// one colour, a gradient down only) takes that corner's conversion: a number converts alike each time.
struct Corners {
    uint32_t c[4];
};
// Reads four arguments in a row, so args[first + 3] must exist. The result keeps their order,
// which is the order the Text_ colour calls take.
Corners DrawBuiltins_Corners(const RValue* args, int first)
{
    Corners out;
    for (int k = 0; k < 4; k++) {
        const RValue* corner = &args[first + k];
        // The test of k comes first, so corner[-1] does not reach the argument before the first
        // colour. The stored 64 bits are compared, not converted values. For four equal reals c[0]
        // is converted and the other three are copied along the chain; a corner that is not a real
        // is converted by itself.
        bool repeated = k > 0 && corner->kind == VALUE_REAL && corner[-1].kind == VALUE_REAL && corner->v64 == corner[-1].v64;
        out.c[k] = repeated ? out.c[k - 1] : ZyGetUint32(args, first + k);
    }
    return out;
}

// The address tells whether the text was allocated: a pointer to the caller's own array must not
// be freed. Each native calls this once, after its draw, with the same array it gave to
// DrawBuiltins_Text.
void DrawBuiltins_TextDone(char* text, const char* small)
{
    if (text != small)
        MemoryManager::Free(text);
}

// Gives the direct forms a writable text. The length counts the terminator, so memcpy brings it
// along. A null text becomes an empty string in a buffer of one byte, and the caller has a valid
// pointer to free either way.
char* DrawBuiltins_CopyText(const char* text)
{
    const size_t length = text != nullptr ? strlen(text) + 1 : 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    if (text != nullptr)
        memcpy(copy, text, length);
    else
        copy[0] = '\0';
    return copy;
}

// A negative frame is the calling instance's image index; for a struct method self is no instance, and
// the frame is 0.
float DrawBuiltins_InstanceFrame(CInstance* self)
{
    CInstance* instance = CInstance_From(self);
    return instance != nullptr ? instance->GetImageIndex() : 0.0f;
}

int32_t DrawBuiltins_Frame(CInstance* self, const RValue* args, int index)
{
    const int32_t frame = ZyGetInt32(args, index);
    if (frame >= 0)
        return frame;
    // Rounding down differs from a plain cast below zero: an image index of 3.7 gives frame 3, and
    // -0.5 gives -1 where a cast would give 0.
    return int32_t(std::floor(DrawBuiltins_InstanceFrame(self)));
}

// Looks up the sprite of a native's argument. Null goes with an error already raised, so callers
// just return without a message of their own.
CSprite* DrawBuiltins_Sprite(const RValue* args, int index)
{
    const int32_t sprite = ZyGetInt32(args, index);
    if (!Sprite_Exists(sprite)) {
        RaiseError("Trying to draw non-existing sprite.");
        return nullptr;
    }
    return Sprite_Data(sprite);
}

// Skeleton and vector sprites cannot be drawn in part, generally or by corners.
bool DrawBuiltins_KindAllowed(const CSprite* sprite, const char* name)
{
    if (sprite->m_kind == SPRITE_KIND_SKELETON) {
        RaiseError("%s: not supported for skeleton based sprites", name);
        return false;
    }
    if (sprite->m_kind == SPRITE_KIND_VECTOR) {
        RaiseError("%s: not supported for vector sprites", name);
        return false;
    }
    return true;
}

void DrawBuiltins_Real(RValue& result, double value)
{
    result.kind = VALUE_REAL;
    result.real = value;
}

void F_DrawSetFontBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args) { Text_SetFont(ZyGetInt32(args, 0)); }
void F_DrawGetFont(RValue& result, CInstance*, CInstance*, int, RValue*) { DrawBuiltins_Real(result, Text_GetFont()); }
void F_DrawSetHalignBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args) { Text_SetHAlign(ZyGetInt32(args, 0)); }
void F_DrawSetValignBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args) { Text_SetVAlign(ZyGetInt32(args, 0)); }
void F_DrawGetHalign(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    DrawBuiltins_Real(result, Text_GetHAlign());
}
void F_DrawGetValign(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    DrawBuiltins_Real(result, Text_GetVAlign());
}

// Measuring uses the string as ZyGetString returns it; no writable copy is made as for drawing.
// The two -1 values stand in for the line separation and wrap width that string_width_ext takes as
// arguments 1 and 2.
void F_StringWidth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DrawBuiltins_Real(result, Text_Width(ZyGetString(args, 0), -1, -1));
}

void F_StringHeight(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DrawBuiltins_Real(result, Text_Height(ZyGetString(args, 0), -1, -1));
}

void F_StringWidthExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = ZyGetString(args, 0);
    DrawBuiltins_Real(result, Text_Width(text, ZyGetInt32(args, 1), ZyGetInt32(args, 2)));
}

void F_StringHeightExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = ZyGetString(args, 0);
    DrawBuiltins_Real(result, Text_Height(text, ZyGetInt32(args, 1), ZyGetInt32(args, 2)));
}

// The text is argument 2, after x and y, and this layout holds for the whole draw_text family. The
// array lives on this function's stack, so a short text is valid until the draw has returned. The
// two -1 values take the place of the separation and width that draw_text_ext reads from arguments
// 3 and 4.
void F_DrawTextBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    char small[SHORT_TEXT];
    char* text = DrawBuiltins_Text(args, 2, small);
    Text_Draw(text, -1, -1, ZyGetFloat(args, 0), ZyGetFloat(args, 1));
    DrawBuiltins_TextDone(text, small);
}

void F_DrawTextExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    char small[SHORT_TEXT];
    char* text = DrawBuiltins_Text(args, 2, small);
    Text_Draw(text, ZyGetInt32(args, 3), ZyGetInt32(args, 4), ZyGetFloat(args, 0), ZyGetFloat(args, 1));
    DrawBuiltins_TextDone(text, small);
}

void F_DrawTextTransformedBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    char small[SHORT_TEXT];
    char* text = DrawBuiltins_Text(args, 2, small);
    // Arguments 3 and 4 are the scales and 5 is the angle; the call takes them after the position.
    Text_DrawTransformed(text, -1, -1, ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 3),
        ZyGetFloat(args, 4), ZyGetFloat(args, 5));
    DrawBuiltins_TextDone(text, small);
}

void F_DrawTextExtTransformed(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    char small[SHORT_TEXT];
    char* text = DrawBuiltins_Text(args, 2, small);
    // Separation and width come first after the text here, which moves the scales and the angle on
    // to arguments 5 to 7.
    Text_DrawTransformed(text, ZyGetInt32(args, 3), ZyGetInt32(args, 4), ZyGetFloat(args, 0), ZyGetFloat(args, 1),
        ZyGetFloat(args, 5), ZyGetFloat(args, 6), ZyGetFloat(args, 7));
    DrawBuiltins_TextDone(text, small);
}

void F_DrawTextColourBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    char small[SHORT_TEXT];
    char* text = DrawBuiltins_Text(args, 2, small);
    // The corners fill arguments 3 to 6, which leaves the alpha at 7.
    const Corners corners = DrawBuiltins_Corners(args, 3);
    Text_DrawColour(text, -1, -1, corners.c[0], corners.c[1], corners.c[2], corners.c[3], ZyGetFloat(args, 0),
        ZyGetFloat(args, 1), ZyGetFloat(args, 7));
    DrawBuiltins_TextDone(text, small);
}

void F_DrawTextTransformedColourBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    char small[SHORT_TEXT];
    char* text = DrawBuiltins_Text(args, 2, small);
    // Scales and angle take arguments 3 to 5, so the corners start at 6 and the alpha is 10.
    const Corners corners = DrawBuiltins_Corners(args, 6);
    Text_DrawColourTransformed(text, -1, -1, corners.c[0], corners.c[1], corners.c[2], corners.c[3], ZyGetFloat(args, 0),
        ZyGetFloat(args, 1), ZyGetFloat(args, 3), ZyGetFloat(args, 4), ZyGetFloat(args, 5), ZyGetFloat(args, 10));
    DrawBuiltins_TextDone(text, small);
}

void F_DrawTextExtColourBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    char small[SHORT_TEXT];
    char* text = DrawBuiltins_Text(args, 2, small);
    // Separation and width take arguments 3 and 4, so the corners start at 5 and the alpha is 9.
    const Corners corners = DrawBuiltins_Corners(args, 5);
    Text_DrawColour(text, ZyGetInt32(args, 3), ZyGetInt32(args, 4), corners.c[0], corners.c[1], corners.c[2],
        corners.c[3], ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 9));
    DrawBuiltins_TextDone(text, small);
}

void F_DrawTextExtTransformedColourBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    char small[SHORT_TEXT];
    char* text = DrawBuiltins_Text(args, 2, small);
    // The longest layout: separation and width at 3 and 4, scales and angle at 5 to 7, corners at
    // 8 to 11 and alpha at 12.
    const Corners corners = DrawBuiltins_Corners(args, 8);
    Text_DrawColourTransformed(text, ZyGetInt32(args, 3), ZyGetInt32(args, 4), corners.c[0], corners.c[1], corners.c[2],
        corners.c[3], ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 5), ZyGetFloat(args, 6),
        ZyGetFloat(args, 7), ZyGetFloat(args, 12));
    DrawBuiltins_TextDone(text, small);
}

void F_DrawSelfBuiltin(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    F_DrawSelf(self);
}

void F_DrawSpriteBuiltin(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // The frame is settled before the sprite is looked up. The remaining arguments are converted
    // only once the sprite is known to exist.
    const int32_t frame = DrawBuiltins_Frame(self, args, 1);
    CSprite* sprite = DrawBuiltins_Sprite(args, 0);
    if (sprite != nullptr)
        SpriteDraw_DrawSimple(sprite, frame, ZyGetFloat(args, 2), ZyGetFloat(args, 3));
}

void F_DrawSpriteExtBuiltin(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    const int32_t frame = DrawBuiltins_Frame(self, args, 1);
    CSprite* sprite = DrawBuiltins_Sprite(args, 0);
    // The colour is argument 7 but the second parameter of the call, ahead of the frame; the alpha
    // is argument 8 and goes last.
    if (sprite != nullptr)
        SpriteDraw_Draw(sprite, ZyGetUint32(args, 7), float(frame), ZyGetFloat(args, 2), ZyGetFloat(args, 3),
            ZyGetFloat(args, 4), ZyGetFloat(args, 5), ZyGetFloat(args, 6), ZyGetFloat(args, 8));
}

void F_DrawSpritePos(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CSprite* sprite = DrawBuiltins_Sprite(args, 0);
    if (sprite == nullptr || !DrawBuiltins_KindAllowed(sprite, "draw_sprite_pos"))
        return;
    // The frame is passed on as converted. A negative one is not replaced by the instance's image
    // index here, as DrawBuiltins_Frame does for the other sprite natives.
    SpriteDraw_DrawPos(sprite, ZyGetInt32(args, 1), 0xFFFFFFFFu, ZyGetFloat(args, 2), ZyGetFloat(args, 3),
        ZyGetFloat(args, 4), ZyGetFloat(args, 5), ZyGetFloat(args, 6), ZyGetFloat(args, 7), ZyGetFloat(args, 8),
        ZyGetFloat(args, 9), ZyGetFloat(args, 10));
}

void F_DrawSpriteStretched(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    const int32_t frame = DrawBuiltins_Frame(self, args, 1);
    CSprite* sprite = DrawBuiltins_Sprite(args, 0);
    // Without colour and alpha arguments the sprite keeps its colours and takes the current draw
    // alpha. The _ext form reads both from arguments 6 and 7 and ignores the draw alpha.
    if (sprite != nullptr)
        SpriteDraw_DrawStretched(sprite, frame, NO_BLEND, ZyGetFloat(args, 2), ZyGetFloat(args, 3), ZyGetFloat(args, 4),
            ZyGetFloat(args, 5), Draw_GetAlpha());
}

void F_DrawSpriteStretchedExt(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    const int32_t frame = DrawBuiltins_Frame(self, args, 1);
    CSprite* sprite = DrawBuiltins_Sprite(args, 0);
    if (sprite != nullptr)
        SpriteDraw_DrawStretched(sprite, frame, ZyGetUint32(args, 6), ZyGetFloat(args, 2), ZyGetFloat(args, 3),
            ZyGetFloat(args, 4), ZyGetFloat(args, 5), ZyGetFloat(args, 7));
}

void F_DrawSpritePartBuiltin(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    const int32_t frame = DrawBuiltins_Frame(self, args, 1);
    CSprite* sprite = DrawBuiltins_Sprite(args, 0);
    if (sprite == nullptr || !DrawBuiltins_KindAllowed(sprite, "draw_sprite_part"))
        return;
    // Arguments 2 to 5 pick the area inside the sprite as left, top, width and height; 6 and 7 are
    // where it is drawn. Both scales are 1.
    SpriteDraw_DrawPart(sprite, frame, NO_BLEND, ZyGetFloat(args, 2), ZyGetFloat(args, 3), ZyGetFloat(args, 4),
        ZyGetFloat(args, 5), ZyGetFloat(args, 6), ZyGetFloat(args, 7), 1.0f, 1.0f, Draw_GetAlpha());
}

void F_DrawSpritePartExt(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    const int32_t frame = DrawBuiltins_Frame(self, args, 1);
    CSprite* sprite = DrawBuiltins_Sprite(args, 0);
    if (sprite == nullptr || !DrawBuiltins_KindAllowed(sprite, "draw_sprite_part_ext"))
        return;
    // The area and position stay at arguments 2 to 7 as in draw_sprite_part, followed by the
    // scales at 8 and 9, the colour at 10 and the alpha at 11.
    SpriteDraw_DrawPart(sprite, frame, ZyGetUint32(args, 10), ZyGetFloat(args, 2), ZyGetFloat(args, 3),
        ZyGetFloat(args, 4), ZyGetFloat(args, 5), ZyGetFloat(args, 6), ZyGetFloat(args, 7), ZyGetFloat(args, 8),
        ZyGetFloat(args, 9), ZyGetFloat(args, 11));
}

void F_DrawSpriteGeneral(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    const int32_t frame = DrawBuiltins_Frame(self, args, 1);
    CSprite* sprite = DrawBuiltins_Sprite(args, 0);
    if (sprite == nullptr || !DrawBuiltins_KindAllowed(sprite, "draw_sprite_general"))
        return;
    // Four corner colours from arguments 11 to 14 replace the single blend colour of the other
    // calls; the alpha is argument 15.
    SpriteDraw_DrawGeneral(sprite, frame, ZyGetUint32(args, 11), ZyGetUint32(args, 12), ZyGetUint32(args, 13),
        ZyGetUint32(args, 14), ZyGetFloat(args, 2), ZyGetFloat(args, 3), ZyGetFloat(args, 4), ZyGetFloat(args, 5),
        ZyGetFloat(args, 6), ZyGetFloat(args, 7), ZyGetFloat(args, 8), ZyGetFloat(args, 9), ZyGetFloat(args, 10),
        ZyGetFloat(args, 15));
}

// Tiling covers the current room; with no room there is nothing to cover, nor anything to check.
void DrawBuiltins_Tiled(CInstance* self, RValue* args, bool ext)
{
    if (g_RunRoom == nullptr)
        return;
    const int32_t frame = DrawBuiltins_Frame(self, args, 1);
    CSprite* sprite = DrawBuiltins_Sprite(args, 0);
    if (sprite == nullptr)
        return;
    // draw_sprite_tiled is registered with 4 arguments, so args[4] to args[7] may be read only
    // when ext is set. Otherwise the scales are 1, the sprite keeps its colours and the draw alpha
    // applies.
    const float xscale = ext ? ZyGetFloat(args, 4) : 1.0f, yscale = ext ? ZyGetFloat(args, 5) : 1.0f;
    const uint32_t colour = ext ? ZyGetUint32(args, 6) : NO_BLEND;
    const float alpha = ext ? ZyGetFloat(args, 7) : Draw_GetAlpha();
    SpriteDraw_DrawTiled(sprite, frame, true, true, colour, ZyGetFloat(args, 2), ZyGetFloat(args, 3), xscale, yscale, 0,
        0, float(g_RunRoom->m_width), float(g_RunRoom->m_height), alpha);
}

void F_DrawSpriteTiled(RValue&, CInstance* self, CInstance*, int, RValue* args) { DrawBuiltins_Tiled(self, args, false); }
void F_DrawSpriteTiledExt(RValue&, CInstance* self, CInstance*, int, RValue* args) { DrawBuiltins_Tiled(self, args, true); }

// The direct forms' sprite check: their own message, with the index.
CSprite* Direct_Sprite(int32_t index)
{
    if (!Sprite_Exists(index)) {
        RaiseError("Unable to render sprite %d\n", index);
        return nullptr;
    }
    return Sprite_Data(index);
}

// A frame of zero or more keeps its fraction, so 2.5 stays 2.5. A negative one becomes the
// instance's image index with the fraction cut off: -1 with an image index of 3.7 gives 3.
float Direct_Frame(CInstance* self, float frame)
{
    return frame < 0 ? float(int32_t(DrawBuiltins_InstanceFrame(self))) : frame;
}

// Copies the text, lets `draw` use the copy and frees it afterwards, so `draw` must not keep the
// pointer. The callback runs before this function returns, which is why the lambdas below can
// capture their parameters by reference.
template <typename F>
void Direct_DrawCopy(const char* text, F draw)
{
    char* copy = DrawBuiltins_CopyText(text);
    draw(copy);
    MemoryManager::Free(copy);
}

} // namespace

// The direct setters change the same text state as the natives, so either kind sees what the other
// has set.
void F_DrawSetFont(int32_t font) { Text_SetFont(font); }
void F_DrawSetHalign(int32_t align) { Text_SetHAlign(align); }
void F_DrawSetValign(int32_t align) { Text_SetVAlign(align); }

// In a struct method self is no instance, and there is nothing to draw.
void F_DrawSelf(CInstance* self)
{
    CInstance* instance = CInstance_From(self);
    if (instance == nullptr)
        return;
    // Checked before g_DrawingInstance is changed, so a missing sprite leaves that as it was.
    if (!Sprite_Exists(instance->i_spriteindex)) {
        RaiseError("Trying to draw non-existing sprite.");
        return;
    }
    // The instance is the current skeleton instance while it draws itself, and the one before it again
    // afterwards, also when a script run by the draw raises.
    struct CurrentInstance {
        // Filled when `current` is created, so that declaration has to stay above the assignment
        // to g_DrawingInstance; after it, the instance itself would be saved and put back. Nested
        // draws unwind in turn, each restoring the value it found.
        CInstance* previous = g_DrawingInstance;
        ~CurrentInstance() { g_DrawingInstance = previous; }
    } current;
    g_DrawingInstance = instance;
    // The image index goes on with its fraction, and position, scale, angle, blend and alpha all
    // come from the instance instead of the draw state.
    SpriteDraw_Draw(Sprite_Data(instance->i_spriteindex), instance->i_imageblend, instance->GetImageIndex(),
        instance->i_x, instance->i_y, instance->i_imagescalex, instance->i_imagescaley, instance->i_imageangle,
        instance->i_imagealpha);
}

void F_DrawSprite(CInstance* self, int32_t sprite, float frame, float x, float y)
{
    const float f = Direct_Frame(self, frame);
    // The simple draw takes a whole frame, so 2.7 draws frame 2.
    if (CSprite* data = Direct_Sprite(sprite))
        SpriteDraw_DrawSimple(data, int32_t(std::floor(f)), x, y);
}

void F_DrawSpriteExt(CInstance* self, int32_t sprite, float frame, float x, float y, float xscale, float yscale,
    float angle, uint32_t colour, float alpha)
{
    const float f = Direct_Frame(self, frame);
    // The mask keeps the three colour bytes and drops the top one; opacity is given by alpha
    // alone. The frame keeps its fraction, unlike in F_DrawSprite.
    if (CSprite* data = Direct_Sprite(sprite))
        SpriteDraw_Draw(data, colour & 0xFFFFFFu, f, x, y, xscale, yscale, angle, alpha);
}

void F_DrawSpritePart(CInstance* self, int32_t sprite, float frame, float left, float top, float width, float height,
    float x, float y)
{
    const float f = Direct_Frame(self, frame);
    CSprite* data = Direct_Sprite(sprite);
    // The null test comes first because DrawBuiltins_KindAllowed reads the sprite. The error
    // carries the name of the script builtin, so it reads alike from both routes.
    if (data == nullptr || !DrawBuiltins_KindAllowed(data, "draw_sprite_part"))
        return;
    SpriteDraw_DrawPart(data, int32_t(std::floor(f)), NO_BLEND, left, top, width, height, x, y, 1.0f, 1.0f,
        Draw_GetAlpha());
}

void F_DrawText(float x, float y, const char* text)
{
    // The parameters follow the script order of position and then text, while the Text_ calls want
    // the text first. Here too -1 fills in for separation and width.
    Direct_DrawCopy(text, [&](char* copy) { Text_Draw(copy, -1, -1, x, y); });
}

void F_DrawTextTransformed(float x, float y, const char* text, float xscale, float yscale, float angle)
{
    Direct_DrawCopy(text, [&](char* copy) { Text_DrawTransformed(copy, -1, -1, x, y, xscale, yscale, angle); });
}

void F_DrawTextColour(float x, float y, const char* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
    float alpha)
{
    // The corner colours arrive as plain numbers, so the conversion in DrawBuiltins_Corners is not
    // needed.
    Direct_DrawCopy(text, [&](char* copy) { Text_DrawColour(copy, -1, -1, c1, c2, c3, c4, x, y, alpha); });
}

void F_DrawTextTransformedColour(float x, float y, const char* text, float xscale, float yscale, float angle,
    uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    Direct_DrawCopy(text, [&](char* copy) {
        Text_DrawColourTransformed(copy, -1, -1, c1, c2, c3, c4, x, y, xscale, yscale, angle, alpha);
    });
}

void F_DrawTextExtColour(float x, float y, const char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2,
    uint32_t c3, uint32_t c4, float alpha)
{
    Direct_DrawCopy(text, [&](char* copy) { Text_DrawColour(copy, sep, width, c1, c2, c3, c4, x, y, alpha); });
}

void F_DrawTextExtTransformedColour(float x, float y, const char* text, int32_t sep, int32_t width, float xscale,
    float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    Direct_DrawCopy(text, [&](char* copy) {
        // Same call as F_DrawTextTransformedColour, with the caller's own separation and width in
        // place of -1.
        Text_DrawColourTransformed(copy, sep, width, c1, c2, c3, c4, x, y, xscale, yscale, angle, alpha);
    });
}

// Ties each script name to its native and argument count. The natives do not look at the count
// they are given, so the number here must cover the highest index they read:
// draw_text_ext_transformed_colour reads up to args[12] and is entered with 13. Whoever adds an
// argument to a native has to raise its number as well.
void DrawBuiltins_RegisterTextAndSprite()
{
    Code_Function_Add("draw_get_font", F_DrawGetFont, 0, true);
    Code_Function_Add("draw_set_font", F_DrawSetFontBuiltin, 1, true);
    Code_Function_Add("draw_get_halign", F_DrawGetHalign, 0, true);
    Code_Function_Add("draw_set_halign", F_DrawSetHalignBuiltin, 1, true);
    Code_Function_Add("draw_get_valign", F_DrawGetValign, 0, true);
    Code_Function_Add("draw_set_valign", F_DrawSetValignBuiltin, 1, true);
    Code_Function_Add("string_width", F_StringWidth, 1, true);
    Code_Function_Add("string_height", F_StringHeight, 1, true);
    Code_Function_Add("string_width_ext", F_StringWidthExt, 3, true);
    Code_Function_Add("string_height_ext", F_StringHeightExt, 3, true);
    Code_Function_Add("draw_text", F_DrawTextBuiltin, 3, true);
    Code_Function_Add("draw_text_ext", F_DrawTextExt, 5, true);
    Code_Function_Add("draw_text_transformed", F_DrawTextTransformedBuiltin, 6, true);
    Code_Function_Add("draw_text_ext_transformed", F_DrawTextExtTransformed, 8, true);
    // Both spellings, color and colour, lead to one native, so the two entries of a pair must keep
    // the same count.
    Code_Function_Add("draw_text_color", F_DrawTextColourBuiltin, 8, true);
    Code_Function_Add("draw_text_colour", F_DrawTextColourBuiltin, 8, true);
    Code_Function_Add("draw_text_transformed_color", F_DrawTextTransformedColourBuiltin, 11, true);
    Code_Function_Add("draw_text_transformed_colour", F_DrawTextTransformedColourBuiltin, 11, true);
    Code_Function_Add("draw_text_ext_color", F_DrawTextExtColourBuiltin, 10, true);
    Code_Function_Add("draw_text_ext_colour", F_DrawTextExtColourBuiltin, 10, true);
    Code_Function_Add("draw_text_ext_transformed_color", F_DrawTextExtTransformedColourBuiltin, 13, true);
    Code_Function_Add("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColourBuiltin, 13, true);
    Code_Function_Add("draw_self", F_DrawSelfBuiltin, 0, true);
    Code_Function_Add("draw_sprite", F_DrawSpriteBuiltin, 4, true);
    Code_Function_Add("draw_sprite_ext", F_DrawSpriteExtBuiltin, 9, true);
    Code_Function_Add("draw_sprite_pos", F_DrawSpritePos, 11, true);
    Code_Function_Add("draw_sprite_stretched", F_DrawSpriteStretched, 6, true);
    Code_Function_Add("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8, true);
    Code_Function_Add("draw_sprite_part", F_DrawSpritePartBuiltin, 8, true);
    Code_Function_Add("draw_sprite_part_ext", F_DrawSpritePartExt, 12, true);
    Code_Function_Add("draw_sprite_general", F_DrawSpriteGeneral, 16, true);
    Code_Function_Add("draw_sprite_tiled", F_DrawSpriteTiled, 4, true);
    Code_Function_Add("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, true);
}
