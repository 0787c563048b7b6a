// The open shop on screen, read back from the game's window: the list over the panel, the status
// line's colour by its rule, and the cursor beside the selected row.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "shop_fixture.h"

namespace {

struct Rgb {
    int r, g, b;
};

class ShopWindow : public ShopRoom {
protected:
    void SetUp() override
    {
        m_game.UseWindow();
        ShopRoom::SetUp();
        // The plain picture: the screen effect's colour separation would change the glyphs' exact colours.
        Set(GameHarness::FirstInstanceOf(64), "crt_shader_enabled", 0);
    }

    static Rgb At(int x, int y)
    {
        uint32_t p = GameHarness::WindowPixel(x, y);
        return {int(p & 255), int((p >> 8) & 255), int((p >> 16) & 255)};
    }
    // How many pixels of the box [x0, x1) × [y0, y1) pass the test.
    template <class Test>
    static int Count(int x0, int y0, int x1, int y1, Test test)
    {
        int n = 0;
        for (uint32_t p : GameHarness::WindowPixels(x0, y0, x1 - x0, y1 - y0))
            n += test(Rgb{int(p & 255), int((p >> 8) & 255), int((p >> 16) & 255)}) ? 1 : 0;
        return n;
    }
    static bool Black(Rgb c) { return c.r == 0 && c.g == 0 && c.b == 0; }
    static bool Dark(Rgb c) { return c.r < 60 && c.g < 60 && c.b < 60; }
    // Glyph pixels the status colours cover wholly: green 32768 and red 255.
    static bool Green(Rgb c) { return c.r == 0 && c.g == 128 && c.b == 0; }
    static bool Red(Rgb c) { return c.r == 255 && c.g == 0 && c.b == 0; }
    static int StatusPixels(bool (*test)(Rgb)) { return Count(520, 257, 720, 276, test); }
    // Dark cursor pixels left of the list text, beside row `row`.
    static int CursorPixels(int row) { return Count(300, 44 + 40 * row, 328, 70 + 40 * row, Dark); }
};

TEST_F(ShopWindow, TheOpenShopShowsItsListStatusAndCursorOverThePanel)
{
    Progress({{"sp", 3}});
    Input(Press({KEY_A}));
    m_game.Step(4);
    CInstance* panel = GameHarness::FirstInstanceOf(OBJ_SHOP_BG);
    ASSERT_NE(panel, nullptr);
    ASSERT_NEAR(Get(panel, "image_xscale"), 1, 1e-6) << "full width";

    // The panel lies under the list: its own colour between the rows, the labels' black on it.
    Rgb between = At(340, 78), outside = At(900, 300);
    EXPECT_FALSE(between.r == outside.r && between.g == outside.g && between.b == outside.b) << "the panel is there";
    for (int row : {0, 1, 14}) {
        SCOPED_TRACE(row);
        EXPECT_GT(Count(330, 48 + 40 * row, 420, 64 + 40 * row, Black), 25) << "black glyphs over the panel";
    }

    EXPECT_GT(StatusPixels(Green), 25) << "\"Available to purchase.\" in green";
    EXPECT_EQ(StatusPixels(Red), 0);
    EXPECT_GT(CursorPixels(0), 20);
    EXPECT_EQ(CursorPixels(2), 0);

    Set(m_gameState, "sp", 0);
    Input(Press({KEY_DOWN}));
    Input(Press({KEY_DOWN}));
    ASSERT_EQ(Get(m_shop, "mpos"), 2);
    EXPECT_GT(StatusPixels(Red), 25) << "\"Not enough SP.\" in red";
    EXPECT_EQ(StatusPixels(Green), 0);
    EXPECT_GT(CursorPixels(2), 20) << "the cursor at y 46 + 40 x 2";
    EXPECT_EQ(CursorPixels(0), 0);
}

} // namespace

#endif
