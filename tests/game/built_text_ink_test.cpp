// The built fonts drawn by the runtime's own text drawing in the game's window: every inked pixel of a
// string lies within its measured width and the line height, and the monospace font puts each character
// a whole cell of 10 pixels after the one before.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "built_game_fixture.h"

#include <functional>

#include "draw/draw_setup.h"
#include "gpu/camera.h"
#include "gpu/graphics.h"

namespace {

constexpr int32_t FONT_SANS_14 = 2, FONT_MONO_16 = 3;
constexpr int32_t AREA_W = 1024, AREA_H = 96;

// The cases play on one started game, restarted between them through the game's own restart.
class BuiltTextInk : public BuiltGameTest {
protected:
    BuiltTextInk() : BuiltGameTest(true) {}
    void SetUp() override
    {
        m_game.UseWindow();
        BuiltGameTest::SetUp();
        m_game.Step();
    }

    // One scene of its own on black, set up as the GUI pass sets it up, with `draw` drawing white text
    // top-left aligned in `font`; the top AREA_H rows of the window afterwards.
    std::vector<uint32_t> Draw(int32_t font, const std::function<void()>& draw)
    {
        Graphics_BeginScene();
        Room_BeginGUI();
        Builtin("draw_clear", {Real(0)});
        Builtin("draw_set_font", {Real(font)});
        Builtin("draw_set_colour", {Real(0xFFFFFF)});
        Builtin("draw_set_halign", {Real(0)});
        Builtin("draw_set_valign", {Real(0)});
        draw();
        Graphics_EndScene(false);
        return GameHarness::WindowPixels(0, 0, AREA_W, AREA_H);
    }
    static double Number(const std::string& described) { return std::strtod(described.c_str(), nullptr); }
    static bool Inked(uint32_t pixel) { return (pixel & 0xFFFFFFu) != 0; }
};

// Each string, drawn at (40, 30), inks only inside [40, 40 + string_width) × [30, 30 + line height), and
// inks something.
TEST_F(BuiltTextInk, AllInkLiesWithinTheStringWidthAndTheLineHeight)
{
    const char* const strings[] = {"M", "Wg|", "XP: ", "jQy_}{@", "Hello, traveller!", "\xE2\x96\xAF", "~`^",
        "\xC3\xA9t\xC3\xA9"};
    for (int32_t font : {FONT_SANS_14, FONT_MONO_16})
        for (const char* s : strings) {
            SCOPED_TRACE(std::to_string(font) + " \"" + s + "\"");
            Builtin("draw_set_font", {Real(font)});
            const double width = Number(Builtin("string_width", {Text(s)}));
            const double height = Number(Builtin("string_height", {Text("M")}));
            ASSERT_GT(width, 0);
            ASSERT_GT(height, 0);
            const std::vector<uint32_t> area = Draw(font, [&] { Builtin("draw_text", {Real(40), Real(30), Text(s)}); });
            int ink = 0, outside = 0, firstX = -1, firstY = -1;
            for (int32_t y = 0; y < AREA_H; y++)
                for (int32_t x = 0; x < AREA_W; x++) {
                    if (!Inked(area[size_t(y * AREA_W + x)]))
                        continue;
                    ink++;
                    if (x < 40 || x >= 40 + width || y < 30 || y >= 30 + height) {
                        if (outside++ == 0)
                            firstX = x, firstY = y;
                    }
                }
            EXPECT_GT(ink, 10);
            EXPECT_EQ(outside, 0) << "first at (" << firstX << ", " << firstY << "), box " << width << " × "
                                  << height;
        }
}

// The monospace font: character k of a string draws exactly as that character alone 10k pixels right.
TEST_F(BuiltTextInk, TheMonospaceFontPutsCharacterKTenKPixelsRight)
{
    const std::string line = "Mi|W_gQ.@#%j";
    Builtin("draw_set_font", {Real(FONT_MONO_16)});
    EXPECT_EQ(Number(Builtin("string_width", {Text(line.c_str())})), 10.0 * double(line.size()));
    const std::vector<uint32_t> whole = Draw(FONT_MONO_16, [&] {
        Builtin("draw_text", {Real(20), Real(10), Text(line.c_str())});
    });
    const std::vector<uint32_t> apart = Draw(FONT_MONO_16, [&] {
        for (size_t k = 0; k < line.size(); k++)
            Builtin("draw_text", {Real(20 + 10 * double(k)), Real(10), Text(line.substr(k, 1).c_str())});
    });
    int differ = 0, ink = 0;
    for (size_t i = 0; i < whole.size(); i++) {
        differ += whole[i] != apart[i];
        ink += Inked(whole[i]);
    }
    EXPECT_GT(ink, 100);
    EXPECT_EQ(differ, 0);
    // Moving the whole line one cell right moves its ink exactly 10 pixels.
    const std::vector<uint32_t> moved = Draw(FONT_MONO_16, [&] {
        Builtin("draw_text", {Real(30), Real(10), Text(line.c_str())});
    });
    differ = 0;
    for (int32_t y = 0; y < AREA_H; y++)
        for (int32_t x = 0; x + 10 < AREA_W; x++)
            differ += whole[size_t(y * AREA_W + x)] != moved[size_t(y * AREA_W + x + 10)];
    EXPECT_EQ(differ, 0);
}

} // namespace
#endif
