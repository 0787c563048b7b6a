// The draw state, colour builtins and shapes through the builtin table: alpha bytes, colour packing,
// circle precision, the vertices each shape leaves in the batch, and pixels read back from the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "draw/draw_setup.h"
#include "draw/font.h"
#include "gpu/batch.h"
#include "draw/draw_shape_builtins.h"
#include "draw/draw_shapes.h"
#include "draw/text_layout.h"
#include "gpu/graphics.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"

namespace {

// Position and colour of a pending vertex of either shape layout.
struct Vertex {
    float x, y;
    // The alpha byte is on top and the script colour fills the low 24 bits, so colour 0x0000FF at
    // full alpha reads as 0xFF0000FF.
    uint32_t colour;
};

// Copies the vertices still waiting in the batch, so the result stays valid after
// Graphics_ResetBatch. It has to run before a flush or reset, and vertices that a change of
// primitive has already sent to be drawn are not in it.
std::vector<Vertex> PendingVertices()
{
    std::vector<Vertex> out;
    for (int32_t i = 0; i < g_Batch.count; i++) {
        const uint8_t* p = g_Batch.memory + int64_t(i) * g_Batch.stride;
        // The two layouts keep the colour at different places, so the batch's current layout
        // decides how its bytes are read.
        if (g_Batch.layout == VERTEX_LAYOUT_TEXTURED) {
            const auto* v = reinterpret_cast<const BatchVertex*>(p);
            out.push_back({v->x, v->y, v->colour});
        } else {
            // The untextured layout is read as floats: x, y, one more float that the tests ignore,
            // then the packed colour in the fourth slot, 12 bytes in.
            const auto* v = reinterpret_cast<const float*>(p);
            out.push_back({v[0], v[1], *reinterpret_cast<const uint32_t*>(v + 3)});
        }
    }
    return out;
}

// The bounding box of a set of vertices, which lets a test check a shape's extent without
// depending on vertex order.
struct Span {
    float minX, maxX, minY, maxY;
};

Span SpanOf(const std::vector<Vertex>& v)
{
    // The bounds start inside out, so the first vertex replaces all four. An empty list returns
    // them as they are, with minX at 1e9 above maxX at -1e9.
    Span s = {1e9f, -1e9f, 1e9f, -1e9f};
    for (const Vertex& p : v) {
        s.minX = std::fmin(s.minX, p.x), s.maxX = std::fmax(s.maxX, p.x);
        s.minY = std::fmin(s.minY, p.y), s.maxY = std::fmax(s.maxY, p.y);
    }
    return s;
}

// Gives each test a window, the registered builtins, an empty batch and known draw state. Shapes
// are called by their script names and then checked in the batch or as pixels.
class DrawShapesTest : public GLWindowTest {
protected:
    // The default colour is set before Draw_ResetState because the reset copies it into the
    // current colour. Corner ids are turned off since they change the low bits of quad colours,
    // and the circle precision starts at 24, which the round rectangle counts rely on.
    void SetUp() override
    {
        GLWindowTest::SetUp();
        Graphics_RegisterFunctions();
        g_DefaultDrawColour = 0xFFFFFF;
        Draw_ResetState();
        DrawColour_SetCornerIds(false);
        Draw_InitCirclePrecision();
        Graphics_ResetBatch();
    }
    // The batch is emptied so that vertices a test left pending are not drawn later.
    void TearDown() override
    {
        Graphics_ResetBatch();
        Code_Function_Free();
        Draw_ResetState();
    }
    // Calls the builtin; the raised message, or "<none>"; the result in *out when asked.
    std::string Call(const char* name, std::vector<RValue> args, double* out = nullptr)
    {
        // Starting from an unset value keeps the release below well defined when the call raises
        // before it assigns a result.
        RValue result = V_Kind(VALUE_UNSET);
        std::string raised = Raised([&] { result = Builtin_CallKeeping(name, std::move(args)); });
        if (out != nullptr)
            *out = result.kind == VALUE_REAL ? result.real : std::nan("");
        // Released only after the number has been copied out, and on the raising path too.
        RValue_Release(&result);
        return raised;
    }
    double Get(const char* name, std::vector<RValue> args = {})
    {
        // A result that is not a real comes back from Call as NaN, which equals nothing, so the
        // caller's EXPECT_EQ fails instead of passing on a stray zero.
        double r = 0;
        EXPECT_EQ(Call(name, std::move(args), &r), "<none>") << name;
        return r;
    }
    // Draws the pending shapes into the window and reads a pixel back.
    uint32_t PixelAfterDrawing(int32_t x, int32_t y)
    {
        // Shapes wait in the batch until it is flushed, so reading the window first would show the
        // pixels from before the shape.
        Graphics_Flush();
        return GLFixture_Pixel(x, y);
    }
};

} // namespace

TEST_F(DrawShapesTest, AlphaClampsToAByteAndColourKeepsIt)
{
    const struct {
        double alpha;
        uint32_t byte;
    } cases[] = {{2, 255}, {-1, 0}, {0.5, 127}, {1, 255}, {0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    // The alpha is clamped to 0..1, scaled by 255 and truncated: 0.5 gives 127.5 and is stored as
    // 127. NaN ends up as 0.
    for (const auto& c : cases) {
        Get("draw_set_alpha", {V_Real(c.alpha)});
        EXPECT_EQ(DrawColour_GetAlphaByte(), c.byte) << c.alpha;
        // The getter works from the stored byte and not from the number passed in, so setting 0.5
        // reads back as 127/255, about 0.498.
        EXPECT_FLOAT_EQ(float(Get("draw_get_alpha")), float(c.byte) / 255.0f) << c.alpha;
    }
    Get("draw_set_alpha", {V_Real(0.5)});
    Get("draw_set_color", {V_Real(0x123456)});
    // Setting a colour replaces the low 24 bits and leaves the alpha byte 0x7F from the call
    // before. The colour getters then leave that byte out.
    EXPECT_EQ(Draw_GetColour(), 0x7F123456u);
    EXPECT_EQ(Get("draw_get_colour"), double(0x123456));
    Get("draw_set_colour", {V_Real(0xABCDEF)});
    EXPECT_EQ(Get("draw_get_color"), double(0xABCDEF));

    // The quad colours take the same byte, NaN included.
    uint32_t c[4];
    Draw_QuadColours(0x102030, std::nanf(""), &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(c[0], 0x00102030u);
    Draw_QuadColours(0xFFFFFF, 0.5f, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(c[3], 0x7FFFFFFFu);
    // With corner ids on, bit 0 and bit 16 of each colour carry the corner number: corner 0 has
    // both clear, corner 1 sets bit 0, corner 2 sets bit 16 and corner 3 sets both. White at full
    // alpha therefore differs at each corner.
    DrawColour_SetCornerIds(true);
    Draw_QuadColours(0xFFFFFF, 1.0f, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(c[0], 0xFFFEFFFEu);
    EXPECT_EQ(c[1], 0xFFFEFFFFu);
    EXPECT_EQ(c[2], 0xFFFFFFFEu);
    EXPECT_EQ(c[3], 0xFFFFFFFFu);
}

TEST_F(DrawShapesTest, ResetReturnsToTheDefaultColourAndTextState)
{
    // The shutdown reset also frees the default font: the next use builds it again for the flag then set.
    struct Case {
        void (*reset)();
        const char* faceAfter;
    } cases[] = {{Draw_ResetState, "builtin"}, {Draw_ResetStateAndFont, "debug"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faceAfter);
        // Any font left from earlier is freed so that the next Font_Default builds one while the
        // new format flag is set.
        Font_FreeDefault();
        GameData_NewFormat = true;
        const CFontQM* before = Font_Default();
        ASSERT_NE(before, nullptr);
        const bool builtinFace = before->m_faceName == nullptr || std::strcmp(before->m_faceName, "debug") != 0;
        ASSERT_TRUE(builtinFace);
        // The flag changes after the font was built, so only a reset that frees the font lets the
        // later Font_Default pick the debug face.
        GameData_NewFormat = false;
        g_DefaultDrawColour = 0xFF0000;
        Draw_SetColour(0x00FF00);
        Draw_SetAlpha(0.25f);
        Text_SetFont(3);
        Text_SetHAlign(2);
        Text_SetVAlign(1);
        c.reset();
        // The reset takes the new default colour and also brings alpha back from 0.25 to a full
        // byte.
        EXPECT_EQ(Draw_GetColour(), 0xFFFF0000u);
        EXPECT_EQ(Text_GetFont(), -1);
        EXPECT_EQ(Text_GetHAlign(), 0);
        EXPECT_EQ(Text_GetVAlign(), 0);
        const CFontQM* after = Font_Default();
        ASSERT_NE(after, nullptr);
        const bool debugFace = after->m_faceName != nullptr && std::strcmp(after->m_faceName, "debug") == 0;
        // Draw_ResetState keeps the font built earlier, so the face is still not "debug".
        // Draw_ResetStateAndFont makes it be built again, now as "debug".
        EXPECT_EQ(debugFace, std::strcmp(c.faceAfter, "debug") == 0);
    }
    Font_FreeDefault();
    // Cleared along with the font so that the text state cannot hold on to a font that has just
    // been freed.
    g_TextState.active = nullptr;
}

TEST_F(DrawShapesTest, ColourBuiltins)
{
    // The components are not clamped: 300 is 0x12C, so the excess spills into green, and the
    // getters below read red 0x2C, which is 44, and green 1.
    EXPECT_EQ(Get("make_colour_rgb", {V_Real(300), V_Real(0), V_Real(0)}), 300.0);
    EXPECT_EQ(Get("colour_get_red", {V_Real(300)}), 44.0);
    EXPECT_EQ(Get("color_get_green", {V_Real(300)}), 1.0);
    // Red is the lowest byte and blue the highest of the three, so 1, 2, 3 packs to 0x030201.
    EXPECT_EQ(Get("make_color_rgb", {V_Real(1), V_Real(2), V_Real(3)}), double(0x030201));
    EXPECT_EQ(Get("colour_get_blue", {V_Real(0x030201)}), 3.0);
    // Half of 255 is 127.5, which rounds to 128, so both red and blue become 0x80.
    EXPECT_EQ(Get("merge_colour", {V_Real(0x0000FF), V_Real(0xFF0000), V_Real(0.5)}), double(0x800080));
    // Out-of-range arguments are clamped before conversion: the same as 255, 255, 255 and 0, 0, 0.
    EXPECT_EQ(Get("make_colour_hsv", {V_Real(400), V_Real(300), V_Real(1000)}),
        Get("make_colour_hsv", {V_Real(255), V_Real(255), V_Real(255)}));
    EXPECT_EQ(Get("make_colour_hsv", {V_Real(-5), V_Real(-5), V_Real(-5)}), 0.0);
    EXPECT_EQ(Get("make_colour_hsv", {V_Real(0), V_Real(0), V_Real(255)}), double(0xFFFFFF));
    EXPECT_EQ(Get("colour_get_value", {V_Real(0x0000FF)}), 255.0);
    EXPECT_EQ(Get("colour_get_saturation", {V_Real(0x0000FF)}), 255.0);
    EXPECT_EQ(Get("colour_get_hue", {V_Real(0x0000FF)}), 0.0);
    EXPECT_EQ(F_MakeColourRGB(300, 0, 0), 300u);
    EXPECT_EQ(F_ColourGetRed(300), 44);
    EXPECT_EQ(F_ColourGetGreen(300), 1);
    EXPECT_EQ(F_ColourGetBlue(0xAB0000), 0xAB);
}

TEST_F(DrawShapesTest, CirclePrecisionAndCircleVertices)
{
    // Each pair is the value set and the value read back. The precision is limited to 4..64 and
    // cut down to a multiple of 4, so 63 becomes 60 and -7 becomes 4.
    const int32_t cases[][2] = {{3, 4}, {5, 4}, {63, 60}, {100, 64}, {24, 24}, {-7, 4}};
    for (const auto& c : cases) {
        Get("draw_set_circle_precision", {V_Real(c[0])});
        EXPECT_EQ(Get("draw_get_circle_precision"), double(c[1])) << c[0];
    }
    Get("draw_set_circle_precision", {V_Real(24)});
    Get("draw_circle", {V_Real(50), V_Real(50), V_Real(10), V_Real(1)});
    EXPECT_EQ(g_Batch.kind, PR_LINESTRIP);
    std::vector<Vertex> outline = PendingVertices();
    // A strip of 24 segments needs 25 points, the last one returning to the first.
    ASSERT_EQ(outline.size(), 25u);
    EXPECT_FLOAT_EQ(outline[0].x, 60.0f);
    EXPECT_NEAR(outline[24].x, 60.0f, 1e-4);
    // Six of 24 steps is a quarter turn, so this point lies one radius from the centre along y: 50
    // + 10.
    EXPECT_NEAR(outline[6].y, 60.0f, 1e-4);
    Graphics_ResetBatch();
    Get("draw_circle_colour", {V_Real(50), V_Real(50), V_Real(10), V_Real(0x0000FF), V_Real(0x00FF00), V_Real(0)});
    EXPECT_EQ(g_Batch.kind, PR_TRIANGLELIST);
    std::vector<Vertex> filled = PendingVertices();
    // A filled circle is a list of separate triangles, 24 times 3 vertices, each beginning at the
    // centre.
    ASSERT_EQ(filled.size(), 72u);
    EXPECT_EQ(filled[0].colour, 0xFF0000FFu);  // centre
    EXPECT_EQ(filled[1].colour, 0xFF00FF00u);  // rim
    EXPECT_FLOAT_EQ(filled[0].x, 50.0f);
}

TEST_F(DrawShapesTest, RectangleGeometry)
{
    Get("draw_rectangle", {V_Real(0), V_Real(0), V_Real(10), V_Real(10), V_Real(0)});
    EXPECT_EQ(g_Batch.kind, PR_TRIANGLEFAN);
    std::vector<Vertex> filled = PendingVertices();
    ASSERT_EQ(filled.size(), 5u);
    Span s = SpanOf(filled);
    EXPECT_FLOAT_EQ(s.minX, 0.0f);
    // A filled rectangle reaches one unit past its far corner plus a 0.01 offset, 10 + 1 + 0.01,
    // while its near corner stays at 0.
    EXPECT_FLOAT_EQ(s.maxX, 11.01f);
    EXPECT_FLOAT_EQ(s.minY, 0.0f);
    EXPECT_FLOAT_EQ(s.maxY, 11.01f);
    Graphics_ResetBatch();

    // The outline's strip is drawn when the corner points follow; the points stay pending.
    Get("draw_rectangle", {V_Real(0), V_Real(0), V_Real(10), V_Real(10), V_Real(1)});
    EXPECT_EQ(g_BatchCalls.lastMode, PR_LINESTRIP);
    // Five points close the four sides, the last returning to the start.
    EXPECT_EQ(g_BatchCalls.lastCount, 5);
    EXPECT_EQ(g_Batch.kind, PR_POINTLIST);
    ASSERT_EQ(g_Batch.count, 4);
    s = SpanOf(PendingVertices());
    // Unlike the fill, the outline moves both corners by 0.01 and does not add the extra unit.
    EXPECT_FLOAT_EQ(s.minX, 0.01f);
    EXPECT_FLOAT_EQ(s.maxX, 10.01f);
    EXPECT_FLOAT_EQ(s.minY, 0.01f);
    EXPECT_FLOAT_EQ(s.maxY, 10.01f);
    Graphics_ResetBatch();

    // 0.3 is no outline for draw_rectangle and draw_triangle_colour, but is one for draw_triangle.
    Get("draw_rectangle", {V_Real(0), V_Real(0), V_Real(10), V_Real(10), V_Real(0.3)});
    EXPECT_EQ(g_Batch.kind, PR_TRIANGLEFAN);
    Graphics_ResetBatch();
    Get("draw_triangle", {V_Real(0), V_Real(0), V_Real(10), V_Real(0), V_Real(0), V_Real(10), V_Real(0.3)});
    EXPECT_EQ(g_Batch.kind, PR_LINESTRIP);
    std::vector<Vertex> tri = PendingVertices();
    // Three corners and a repeat of the first, which closes the strip.
    ASSERT_EQ(tri.size(), 4u);
    EXPECT_FLOAT_EQ(tri[1].x, 10.01f);
    EXPECT_FLOAT_EQ(tri[3].x, tri[0].x);
    Graphics_ResetBatch();
    Get("draw_triangle_colour", {V_Real(0), V_Real(0), V_Real(10), V_Real(0), V_Real(0), V_Real(10), V_Real(1),
                                    V_Real(2), V_Real(3), V_Real(0.3)});
    EXPECT_EQ(g_Batch.kind, PR_TRIANGLELIST);
    std::vector<Vertex> triColour = PendingVertices();
    ASSERT_EQ(triColour.size(), 3u);
    // The third colour argument belongs to the third corner, with the full alpha byte above it.
    EXPECT_EQ(triColour[2].colour, 0xFF000003u);
}

TEST_F(DrawShapesTest, RoundRectLinesAndArrows)
{
    Get("draw_roundrect", {V_Real(0), V_Real(0), V_Real(6), V_Real(20), V_Real(0)});
    std::vector<Vertex> round = PendingVertices();
    ASSERT_EQ(round.size(), 30u);  // n + 6 at precision 24
    // The x radius 10 is cut to the width 6.01: the arcs meet in the middle, so the rim spans the box.
    const Span s = SpanOf(round);
    EXPECT_NEAR(s.minX, 0.0f, 1e-4);
    EXPECT_NEAR(s.maxX, 6.01f, 1e-4);
    // The fan starts at the centre of the box, and half of 6.01 is 3.005.
    EXPECT_FLOAT_EQ(round[0].x, 3.005f);
    Graphics_ResetBatch();

    Get("draw_line_width_colour", {V_Real(0), V_Real(0), V_Real(10), V_Real(0), V_Real(4), V_Real(1), V_Real(2)});
    EXPECT_EQ(g_Batch.kind, PR_TRIANGLEFAN);
    std::vector<Vertex> thick = PendingVertices();
    ASSERT_EQ(thick.size(), 4u);
    // The colours are masked to drop alpha. Vertices 0 and 3 lie at the line's start and take the
    // first colour, while 1 and 2 lie at its end and take the second.
    EXPECT_EQ(thick[0].colour & 0xFFFFFF, 1u);
    EXPECT_EQ(thick[1].colour & 0xFFFFFF, 2u);
    EXPECT_EQ(thick[2].colour & 0xFFFFFF, 2u);
    EXPECT_EQ(thick[3].colour & 0xFFFFFF, 1u);
    // A width of 4 puts the edges 2 to either side of y = 0, and the 0.01 offset makes them 2.01
    // and -1.99.
    EXPECT_FLOAT_EQ(thick[0].y, 2.01f);
    EXPECT_FLOAT_EQ(thick[3].y, -1.99f);
    Graphics_ResetBatch();

    // Zero length: nothing at all.
    Get("draw_line_width", {V_Real(5), V_Real(5), V_Real(5), V_Real(5), V_Real(3)});
    Get("draw_arrow", {V_Real(5), V_Real(5), V_Real(5), V_Real(5), V_Real(3)});
    // Nothing resets the batch between the two calls, so one count covers both.
    EXPECT_EQ(g_Batch.count, 0);

    Get("draw_point", {V_Real(3), V_Real(4)});
    std::vector<Vertex> point = PendingVertices();
    ASSERT_EQ(point.size(), 1u);
    EXPECT_FLOAT_EQ(point[0].x, 3.01f);
    EXPECT_FLOAT_EQ(point[0].y, 4.01f);
    Graphics_ResetBatch();
    Get("draw_line", {V_Real(1), V_Real(2), V_Real(3), V_Real(4)});
    std::vector<Vertex> line = PendingVertices();
    ASSERT_EQ(line.size(), 2u);
    EXPECT_FLOAT_EQ(line[1].x, 3.01f);
    EXPECT_FLOAT_EQ(line[1].y, 4.01f);
}

TEST_F(DrawShapesTest, ArgumentsBeyondThosePassedAreNotRead)
{
    // Called with the recorded five arguments: the radii and outline count as 0, a filled fan.
    EXPECT_EQ(Call("draw_roundrect_ext", {V_Real(0), V_Real(0), V_Real(10), V_Real(10), V_Real(4)}), "<none>");
    EXPECT_EQ(g_Batch.kind, PR_TRIANGLEFAN);
    std::vector<Vertex> ext = PendingVertices();
    ASSERT_EQ(ext.size(), 30u);
    Graphics_ResetBatch();
    // Seven arguments end at the centre colour, leaving out the rim colour and the outline flag.
    EXPECT_EQ(Call("draw_roundrect_colour_ext",
                  {V_Real(0), V_Real(0), V_Real(10), V_Real(10), V_Real(4), V_Real(4), V_Real(0x0000FF)}),
        "<none>");
    std::vector<Vertex> colourExt = PendingVertices();
    ASSERT_EQ(colourExt.size(), 30u);
    EXPECT_EQ(colourExt[0].colour, 0xFF0000FFu);
    EXPECT_EQ(colourExt[1].colour, 0xFF000000u);  // the missing rim colour counts as 0
}

TEST_F(DrawShapesTest, HealthBar)
{
    // Draws one bar and returns what is still pending. The batch and the call counters are cleared
    // first, so drawCalls afterwards belongs to this bar alone.
    const auto bar = [&](double amount, double direction, bool back, bool border) {
        Graphics_ResetBatch();
        g_BatchCalls = BatchCalls{};
        Get("draw_healthbar", {V_Real(0), V_Real(0), V_Real(100), V_Real(10), V_Real(amount), V_Real(0x111111),
                                  V_Real(0x0000FF), V_Real(0x00FF00), V_Real(direction), V_Bool(back),
                                  V_Bool(border)});
        return PendingVertices();
    };
    // An amount of 150 counts as 100: the bar is in the full maximum colour and ends at 100 + 1 +
    // 0.01.
    std::vector<Vertex> full = bar(150, 0, false, false);
    ASSERT_EQ(full.size(), 5u);
    EXPECT_EQ(full[0].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(SpanOf(full).maxX, 101.01f);

    // At amount 0 without a back nothing is drawn, not even the border that was asked for.
    EXPECT_TRUE(bar(0, 0, false, true).empty());
    EXPECT_EQ(g_BatchCalls.drawCalls, 0);

    // Direction 7 fills from the left just as 0 does, here to 50 + 1.01.
    std::vector<Vertex> left = bar(50, 7, false, false);
    EXPECT_FLOAT_EQ(SpanOf(left).minX, 0.0f);
    EXPECT_FLOAT_EQ(SpanOf(left).maxX, 51.01f);
    // Direction 1 anchors the bar at the right edge, so half a bar starts at 50.
    std::vector<Vertex> right = bar(50, 1, false, false);
    EXPECT_FLOAT_EQ(SpanOf(right).minX, 50.0f);

    // 25: half way between mincol and the midpoint 0x008080 (128 per channel): 255/2 + 128/2 and 0 + 64,
    // red 191.5 ties to even 192, green 64.
    std::vector<Vertex> quarter = bar(25, 0, false, false);
    ASSERT_FALSE(quarter.empty());
    EXPECT_EQ(quarter[0].colour, 0xFF0040C0u);

    // With the back and the border: back fan, back outline and its corner points, bar fan and bar outline
    // are drawn; the bar outline's black corner points are pending.
    std::vector<Vertex> bordered = bar(50, 0, true, true);
    EXPECT_EQ(g_BatchCalls.drawCalls, 5);
    ASSERT_EQ(bordered.size(), 4u);
    EXPECT_EQ(bordered[0].colour, 0xFF000000u);
}

TEST_F(DrawShapesTest, PixelsOfRectanglesClearsAndReadBack)
{
    Get("draw_clear", {V_Real(0x000000)});
    Get("draw_set_colour", {V_Real(0xFFFFFF)});
    Get("draw_rectangle", {V_Real(0), V_Real(0), V_Real(10), V_Real(10), V_Real(0)});
    // Pixel 10 is covered because the fill reaches 11.01, but the centre of pixel 11, at 11.5,
    // lies outside it.
    EXPECT_EQ(PixelAfterDrawing(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAfterDrawing(11, 11), 0xFF000000u);

    Get("draw_clear", {V_Real(0x000000)});
    Get("draw_rectangle", {V_Real(0), V_Real(0), V_Real(10), V_Real(10), V_Real(1)});
    EXPECT_EQ(PixelAfterDrawing(0, 5), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAfterDrawing(10, 5), 0xFFFFFFFFu);
    // The inside of an outline keeps the clear colour.
    EXPECT_EQ(PixelAfterDrawing(5, 5), 0xFF000000u);

    Get("draw_clear", {V_Real(0x336699)});
    // The clear reaches the window at once, so the pixel is read without a flush.
    EXPECT_EQ(GLFixture_Pixel(20, 20), 0xFF336699u);
    EXPECT_EQ(Get("draw_getpixel", {V_Real(20), V_Real(20)}), double(0x336699));
    // The extended read keeps the alpha byte that draw_getpixel drops. Outside the window it
    // returns plain 0, with no alpha either.
    EXPECT_EQ(Get("draw_getpixel_ext", {V_Real(20), V_Real(20)}), double(0xFF336699u));
    EXPECT_EQ(Get("draw_getpixel_ext", {V_Real(-5), V_Real(20)}), 0.0);
    EXPECT_EQ(Get("draw_getpixel_ext", {V_Real(20), V_Real(100000)}), 0.0);
}

TEST_F(DrawShapesTest, DrawPathOfAMissingPathRaises)
{
    EXPECT_EQ(Call("draw_path", {V_Real(12345), V_Real(0), V_Real(0), V_Real(1)}),
        "Trying to drawn non-existing path.");
    // The missing path is detected before any vertex is added.
    EXPECT_EQ(g_Batch.count, 0);
}
