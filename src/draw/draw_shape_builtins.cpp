// Draw-state, colour and shape builtins: arguments converted as the family reads them, then the draw state
// or the shapes do the work.
#include "draw/draw_shape_builtins.h"

#include <cmath>

#include "core/builtin_record.h"
#include "core/numbers.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "draw/draw_shapes.h"
#include "gpu/batch.h"
#include "gpu/camera.h"
#include "gpu/graphics.h"
#include "instance/path_table.h"
#include "script/runtime_error.h"

namespace {

// Argument index, or 0 when the caller passed fewer: some rows are recorded with fewer arguments than they
// read, and nothing beyond argc may be touched.
float Arg_Float(int argc, RValue* args, int index)
{
    return index < argc ? ZyGetFloat(args, index) : 0.0f;
}

// The outline flags of draw_triangle and draw_roundrect_ext: the number read as a float above 0.
bool Arg_Outline(int argc, RValue* args, int index)
{
    // Any fraction above 0 counts, so 0.25 asks for an outline, while 0, a negative number, a NaN
    // or a missing argument gives the filled shape. Other shapes read their flag with ZyGetBool
    // instead.
    return Arg_Float(argc, args, index) > 0.0f;
}

bool Arg_Bool(int argc, RValue* args, int index)
{
    // The index is tested first, so the argument is not touched when it was not passed.
    return index < argc && ZyGetBool(args, index);
}

uint32_t Arg_Colour(int argc, RValue* args, int index)
{
    // Read as a signed number and then reinterpreted, so -1 becomes 0xFFFFFFFF. A missing colour
    // is 0, black.
    return index < argc ? uint32_t(ZyGetInt32(args, index)) : 0u;
}

uint32_t DrawShape_Clamp255(RValue* args, int index)
{
    const double v = ZyGetReal(args, index);
    // The range is checked before the cast because converting a double outside the range of
    // uint32_t is undefined. A NaN fails the first test and gives 0; 127.9 is cut to 127, and 300
    // becomes 255.
    return !(v > 0.0) ? 0u : v > 255.0 ? 255u : uint32_t(v);
}

// The pixel under a room position: the view being drawn is not tracked yet, so the position goes through
// view 0 when it is in use and is taken as a window position otherwise.
uint32_t Pixel_AtRoom(float x, float y)
{
    // The truncated position is the fallback: it stands when View_RoomToWindow leaves the two
    // numbers alone. Position (10.9, 20.2) then reads pixel (10, 20).
    int32_t wx = int32_t(x), wy = int32_t(y);
    View_RoomToWindow(0, x, y, &wx, &wy);
    return Graphics_GetPixel(wx, wy);
}

void SetColour(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_SetColour(ZyGetUint32(a, 0)); }
// Neither this nor Draw_SetAlpha limits the value, so a script that sets 2 reads 2 back. The clamp
// comes later, when Draw_QuadColours makes the alpha byte.
void SetAlpha(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_SetAlpha(ZyGetFloat(a, 0)); }
// The colour is stored with all 32 bits but answered without the top byte: after setting
// 0xFF0000FF a script reads 0x0000FF.
void GetColour(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Draw_GetColour() & 0xFFFFFFu); }
void GetAlpha(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Draw_GetAlpha()); }

void MakeRGB(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The parts are not limited to 0 to 255 here, unlike those of MakeHSV; F_MakeColourRGB below
    // shows what a larger one does.
    BuiltinResult_Real(r, double(F_MakeColourRGB(ZyGetInt32(a, 0), ZyGetInt32(a, 1), ZyGetInt32(a, 2))));
}

void MakeHSV(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Hue, saturation and value are each taken as whole steps from 0 to 255, so the hue is not in
    // degrees.
    const ColourHSV hsv = {float(DrawShape_Clamp255(a, 0)), float(DrawShape_Clamp255(a, 1)),
                           float(DrawShape_Clamp255(a, 2))};
    BuiltinResult_Real(r, Colour_FromHSV(hsv));
}

void GetRed(RValue& r, CInstance*, CInstance*, int, RValue* a) { BuiltinResult_Real(r, F_ColourGetRed(ZyGetUint32(a, 0))); }
void GetGreen(RValue& r, CInstance*, CInstance*, int, RValue* a) { BuiltinResult_Real(r, F_ColourGetGreen(ZyGetUint32(a, 0))); }
void GetBlue(RValue& r, CInstance*, CInstance*, int, RValue* a) { BuiltinResult_Real(r, F_ColourGetBlue(ZyGetUint32(a, 0))); }
void GetHue(RValue& r, CInstance*, CInstance*, int, RValue* a) { BuiltinResult_Real(r, Colour_ToHSV(ZyGetUint32(a, 0)).hue); }

void GetSaturation(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    BuiltinResult_Real(r, Colour_ToHSV(ZyGetUint32(a, 0)).saturation);
}

void GetValue(RValue& r, CInstance*, CInstance*, int, RValue* a) { BuiltinResult_Real(r, Colour_ToHSV(ZyGetUint32(a, 0)).value); }

void Merge(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    BuiltinResult_Real(r, Colour_Merge(ZyGetUint32(a, 0), ZyGetUint32(a, 1), ZyGetFloat(a, 2)));
}

// The top byte is forced to 255, so a plain clear is opaque whatever the script put there.
// ClearAlpha hands the alpha over as a number of its own.
void Clear(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_Clear(ZyGetUint32(a, 0) | 0xFF000000u); }
void ClearAlpha(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_ClearAlpha(ZyGetUint32(a, 0), ZyGetFloat(a, 1)); }

void GetPixel(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Drops the top byte, so a pixel of 0x80FF0000 is answered as 0xFF0000. GetPixelExt reads the
    // same pixel and keeps all 32 bits.
    BuiltinResult_Real(r, Pixel_AtRoom(ZyGetFloat(a, 0), ZyGetFloat(a, 1)) & 0xFFFFFFu);
}

void GetPixelExt(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    BuiltinResult_Real(r, Pixel_AtRoom(ZyGetFloat(a, 0), ZyGetFloat(a, 1)));
}

void Point(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_Point(ZyGetFloat(a, 0), ZyGetFloat(a, 1)); }

// Scripts give positions first and colours after them, while the Draw_ functions of the coloured
// shapes take colours, then any outline flag, then positions. The indexes in these natives are
// therefore out of order on purpose.
void PointColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_PointColour(ZyGetUint32(a, 2), ZyGetFloat(a, 0), ZyGetFloat(a, 1));
}

void Line(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_Line(ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3));
}

void LineColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_LineColour(ZyGetUint32(a, 4), ZyGetUint32(a, 5), ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2),
        ZyGetFloat(a, 3));
}

void LineWidth(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_LineWidth(ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3), ZyGetFloat(a, 4));
}

void LineWidthColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The width is argument 4, so the two colours stand at 5 and 6, one place later than in
    // LineColour.
    Draw_LineWidthColour(ZyGetUint32(a, 5), ZyGetUint32(a, 6), ZyGetFloat(a, 0), ZyGetFloat(a, 1),
        ZyGetFloat(a, 2), ZyGetFloat(a, 3), ZyGetFloat(a, 4));
}

void Triangle(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    // Only the outline may be left out, which draws the triangle filled. The six coordinates are
    // read without a check and must be passed.
    Draw_Triangle(Arg_Outline(argc, a, 6), ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3),
        ZyGetFloat(a, 4), ZyGetFloat(a, 5));
}

void TriangleColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Here the outline is argument 9, after the three colours, and it is read with no check of the
    // count, unlike in Triangle.
    Draw_TriangleColour(ZyGetUint32(a, 6), ZyGetUint32(a, 7), ZyGetUint32(a, 8), ZyGetBool(a, 9), ZyGetFloat(a, 0),
        ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3), ZyGetFloat(a, 4), ZyGetFloat(a, 5));
}

void Rectangle(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_Rectangle(ZyGetBool(a, 4), ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3));
}

void RectangleColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Four colours, arguments 4 to 7, push the outline flag to 8; the plain form has it at 4.
    Draw_RectangleColour(ZyGetUint32(a, 4), ZyGetUint32(a, 5), ZyGetUint32(a, 6), ZyGetUint32(a, 7),
        ZyGetBool(a, 8), ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3));
}

void RoundRect(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // This form has no radius arguments, so both radii are fixed at 10. RoundRectColour uses the
    // same pair, and the two should stay alike.
    Draw_RoundRect(ZyGetBool(a, 4), ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3), 10.0f,
        10.0f);
}

// Recorded with five arguments but reads seven: the radii and outline count as 0 when not passed.
void RoundRectExt(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    // Each argument goes through a checked reader because a call may stop after five. The second
    // radius is then 0 and the shape is filled.
    Draw_RoundRect(Arg_Outline(argc, a, 6), Arg_Float(argc, a, 0), Arg_Float(argc, a, 1), Arg_Float(argc, a, 2),
        Arg_Float(argc, a, 3), Arg_Float(argc, a, 4), Arg_Float(argc, a, 5));
}

void RoundRectColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // A rounded rectangle takes two colours, not the four of RectangleColour, so its outline flag
    // is argument 6.
    Draw_RoundRectColour(ZyGetUint32(a, 4), ZyGetUint32(a, 5), ZyGetBool(a, 6), ZyGetFloat(a, 0), ZyGetFloat(a, 1),
        ZyGetFloat(a, 2), ZyGetFloat(a, 3), 10.0f, 10.0f);
}

// Recorded with seven arguments but reads nine.
void RoundRectColourExt(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    // With just the seven recorded arguments, the first colour at index 6 is still read, the
    // second falls back to 0, black, and the outline to false.
    Draw_RoundRectColour(Arg_Colour(argc, a, 6), Arg_Colour(argc, a, 7), Arg_Bool(argc, a, 8),
        Arg_Float(argc, a, 0), Arg_Float(argc, a, 1), Arg_Float(argc, a, 2), Arg_Float(argc, a, 3),
        Arg_Float(argc, a, 4), Arg_Float(argc, a, 5));
}

void Circle(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_Circle(ZyGetBool(a, 3), ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2));
}

void CircleColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The radius is argument 2, so the colours start at 3; an ellipse is given by four numbers,
    // and its colours start at 4.
    Draw_CircleColour(ZyGetUint32(a, 3), ZyGetUint32(a, 4), ZyGetBool(a, 5), ZyGetFloat(a, 0), ZyGetFloat(a, 1),
        ZyGetFloat(a, 2));
}

void Ellipse(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_Ellipse(ZyGetBool(a, 4), ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3));
}

void EllipseColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_EllipseColour(ZyGetUint32(a, 4), ZyGetUint32(a, 5), ZyGetBool(a, 6), ZyGetFloat(a, 0), ZyGetFloat(a, 1),
        ZyGetFloat(a, 2), ZyGetFloat(a, 3));
}

void Arrow(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_Arrow(ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3), ZyGetFloat(a, 4));
}

void Button(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_Button(ZyGetBool(a, 4), ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3));
}

void Healthbar(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The arguments keep the script's order here, with the three colours in the middle. All eleven
    // are read with no check of the count, so a caller must pass every one.
    Draw_Healthbar(ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3), ZyGetFloat(a, 4),
        ZyGetUint32(a, 5), ZyGetUint32(a, 6), ZyGetUint32(a, 7), ZyGetInt32(a, 8), ZyGetBool(a, 9),
        ZyGetBool(a, 10));
}

void DrawPath(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const CPath* path = Path_Data(ZyGetInt32(a, 0));
    // The path is used right after this test, so the return is needed as well as the error:
    // without it a missing path would be read through a null pointer.
    if (path == nullptr) {
        RaiseError("Trying to drawn non-existing path.");
        return;
    }
    // The flag is the script's last argument but the first one here, followed by the x and y the
    // script gave second and third.
    path->BuildDrawVertices(ZyGetBool(a, 3), ZyGetFloat(a, 1), ZyGetFloat(a, 2));
}

void GetCirclePrecision(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Draw_GetCirclePrecision()); }
// The number is passed on as it is; any limit on it is up to Draw_SetCirclePrecision.
void SetCirclePrecision(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_SetCirclePrecision(ZyGetInt32(a, 0)); }
void CornerId(RValue&, CInstance*, CInstance*, int, RValue* a) { DrawColour_SetCornerIds(ZyGetBool(a, 0)); }

}  // namespace

// Filled by position, so the order must follow the members of DrawShapeNatives. The plain shapes
// come first and their coloured forms after them, not side by side; a native in the wrong place
// would compile and answer for another builtin.
const DrawShapeNatives g_DrawShapeNatives = {
    SetColour, SetAlpha, GetColour, GetAlpha, MakeRGB, MakeHSV, GetRed, GetGreen, GetBlue, GetHue, GetSaturation,
    GetValue, Merge, Clear, ClearAlpha, GetPixel, GetPixelExt,
    Point, Line, LineWidth, Rectangle, RoundRect, RoundRectExt, Triangle, Circle, Ellipse, Arrow, Button, Healthbar,
    DrawPath, PointColour, LineColour, LineWidthColour, RectangleColour, RoundRectColour, RoundRectColourExt,
    TriangleColour, CircleColour, EllipseColour, GetCirclePrecision, SetCirclePrecision, CornerId,
};

uint32_t F_MakeColourRGB(int32_t red, int32_t green, int32_t blue)
{
    // Red is the lowest byte, then green, then blue: (255, 128, 0) gives 255 + 32768 = 33023.
    // Nothing is clamped, so a part above 255 carries into the next one: red 256 comes out as
    // green 1. The unsigned arithmetic lets negative parts wrap without undefined behaviour.
    return uint32_t(red) + uint32_t(green) * 256u + uint32_t(blue) * 65536u;
}

// Takes back what F_MakeColourRGB packed: 0x8040FF gives red 255, green 64 and blue 128.
int32_t F_ColourGetRed(uint32_t colour)
{
    return int32_t(colour & 0xFF);
}

int32_t F_ColourGetGreen(uint32_t colour)
{
    // The shift binds tighter than the mask, so this is (colour >> 8) & 0xFF.
    return int32_t(colour >> 8 & 0xFF);
}

int32_t F_ColourGetBlue(uint32_t colour)
{
    // The mask is needed although blue is the highest colour part, because an alpha byte may stand
    // above it.
    return int32_t(colour >> 16 & 0xFF);
}
