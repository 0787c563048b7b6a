// The HUD as the window shows it after a whole frame: bar fills and colours, the tooltip box, and the
// sidebar picture on the application surface.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include "gpu/graphics.h"
#include "hud_fixture.h"

namespace {

constexpr int32_t OBJ_LOG = 66;
constexpr uint32_t WHITE = 0xFFFFFF, BLACK = 0x000000, GREY = 0x808080, RED = 0x0000FF;

// (r, g, b) as the window's low 24 bits (0xBBGGRR).
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return r | g << 8 | b << 16;
}

// The cases play on one started game, restarted between them through the game's own restart.
class HudWindow : public HudRoom {
protected:
    void SetUp() override
    {
        m_game.UseWindow();
        HudRoom::SetUp();
    }
    // The colour at (x, y) after one more frame.
    uint32_t After(int32_t x, int32_t y)
    {
        m_game.Step();
        return Pixel(x, y);
    }
    static uint32_t Pixel(int32_t x, int32_t y) { return GameHarness::WindowPixel(x, y) & 0xFFFFFF; }

    // A cleared surface of the given size with the sprite's frame 0 drawn at (x, y); free it after use.
    double SpriteOnSurface(double width, double height, double sprite, double x, double y)
    {
        double surface = Call("surface_create", {width, height});
        EXPECT_GE(surface, 0);
        Call("surface_set_target", {surface});
        Call("draw_clear_alpha", {0, 0});
        Call("draw_sprite", {sprite, 0, x, y});
        Call("surface_reset_target", {});
        return surface;
    }
    // The colour of the surface at (x, y) when it is opaque there, or -1.
    int64_t Opaque(double surface, int x, int y)
    {
        uint32_t drawn = uint32_t(Call("surface_getpixel_ext", {surface, double(x), double(y)}));
        return drawn >> 24 == 0xFF ? int64_t(drawn & 0xFFFFFF) : -1;
    }
};

// The red numbers lie over the bar's left part (from x 54): the fill is read to their right.
TEST_F(HudWindow, TheExperienceBarFillsWhiteFromTheLeftOverBlack)
{
    Set(m_gameState, "p_xp", 50);
    m_game.Step();
    EXPECT_EQ(Pixel(140, 320), WHITE);
    EXPECT_EQ(Pixel(200, 320), BLACK);
    Set(m_gameState, "p_xp", 0);
    EXPECT_EQ(After(140, 320), BLACK);
    Set(m_gameState, "p_xp", 150);
    EXPECT_EQ(After(255, 320), WHITE);
    // A cap of 0: full for a positive value, empty for a negative one and for 0 itself.
    Set(m_gameState, "p_max_xp", 0);
    for (auto [xp, colour] : {std::pair{5.0, WHITE}, std::pair{-5.0, BLACK}, std::pair{0.0, BLACK}}) {
        Set(m_gameState, "p_xp", xp);
        EXPECT_EQ(After(255, 320), colour) << xp;
    }
}

// The experience line starts at its left edge (x 16) in every frame, also while the log is empty and
// the pop-up lists' Draw has left the text right-aligned: nothing of "XP: " reaches left of x 16.
TEST_F(HudWindow, TheExperienceLabelStartsAtItsLeftEdgeWithOrWithoutLogLines)
{
    Set(GameHarness::FirstInstanceOf(OBJ_MENU), "times_to_rewind", 10);
    Set(GameHarness::FirstInstanceOf(OBJ_CRT), "crt_shader_enabled", 0);
    auto inked = [](int32_t x0, int32_t x1) {
        int count = 0;
        for (uint32_t p : GameHarness::WindowPixels(x0, 314, x1 - x0, 18))
            count += (p & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p >> 16 & 0xFF) > 200;
        return count;
    };
    for (bool logShown : {false, true}) {
        SCOPED_TRACE(logShown ? "a log line shown" : "the log empty");
        CInstance* console = GameHarness::FirstInstanceOf(OBJ_LOG);
        ASSERT_NE(console, nullptr);
        Set(console, "logtimer", logShown ? 240 : 0);
        m_game.Step(2);
        EXPECT_EQ(inked(0, 16), 0) << "the label reaches left of its x";
        EXPECT_GT(inked(16, 44), 10) << "the label is drawn from its x";
    }
}

TEST_F(HudWindow, TheEnemyBarIsGreenWhenFullAndTheMidpointColourAtHalf)
{
    CInstance* enemy = NewHudEnemy(100, 100);
    EXPECT_EQ(After(560, 88), Rgb(0, 128, 0));
    Set(enemy, "hp", 50);
    m_game.Step();
    EXPECT_EQ(Pixel(480, 88), Rgb(128, 64, 0));
    EXPECT_EQ(Pixel(560, 88), GREY);
}

TEST_F(HudWindow, ACooldownBarShowsItsCounterOverItsLength)
{
    Set(m_gameState, "laser_beam", 1);
    Set(m_gameState, "laser_c", 240);
    Set(m_gameState, "laser_c_m", 480);
    m_game.Step();
    EXPECT_EQ(Pixel(150, 468), WHITE);
    EXPECT_EQ(Pixel(172, 468), BLACK);
}

TEST_F(HudWindow, TheBoostGaugeIsRedWhileActiveAndGreyToWhileCharging)
{
    Set(m_gameState, "vure_rank", 5);
    Set(m_hud, "f_boost_a", 1);
    Set(m_hud, "f_boost_duration", 150);
    Set(m_hud, "f_boost_duration_max", 300);
    m_game.Step();
    EXPECT_EQ(Pixel(60, 714), RED);
    EXPECT_EQ(Pixel(250, 714), BLACK);
    Set(m_hud, "f_boost_a", 0);
    Set(m_hud, "f_boost_timer", 3000);
    EXPECT_EQ(After(60, 714), Rgb(192, 192, 192));
}

TEST_F(HudWindow, TheTooltipBoxLiesBesideThePointer)
{
    GamePlaybackFrame frame;
    frame.mouseX = 100;
    frame.mouseY = 320;
    GameHarness::Calls().clear();
    Input(frame);
    EXPECT_EQ(Get(m_hud, "mouse_x"), 100);
    EXPECT_EQ(Get(m_hud, "mouse_y"), 320);
    std::vector<std::string> log = Log();
    auto box = std::find(log.begin(), log.end(), "draw_sprite(94, 0, 324, 224)");
    ASSERT_NE(box, log.end());
    ASSERT_LE(box + 4, log.end());
    EXPECT_EQ(box[-2], "draw_set_font(2)");
    EXPECT_EQ(box[-1], "draw_set_colour(0)");
    EXPECT_EQ(box[1], "draw_text(108, 236, \"Exp. Pts (XP):\nGain XP with assimilations. \nLevel up to gain "
                      "AP/SP.\")");
    EXPECT_EQ(box[2], "draw_set_font(-1)");
    EXPECT_EQ(box[3], "draw_set_colour(-1)");
    // Inside the box, above its text, the window shows the box sprite (origin 224, 0: it spans x 100 to
    // 332 and y 224 to 296).
    double boxOnly = SpriteOnSurface(1024, 768, 94, 324, 224);
    int compared = 0;
    for (int y = 226; y < 234; y += 2) {
        for (int x = 110; x < 330; x += 20) {
            int64_t colour = Opaque(boxOnly, x, y);
            if (colour < 0)
                continue;
            EXPECT_EQ(Pixel(x, y), uint32_t(colour)) << x << "," << y;
            compared++;
        }
    }
    EXPECT_GT(compared, 0) << "the box has opaque points above the text";
    Call("surface_free", {boxOnly});
}

TEST_F(HudWindow, ASpotNotHoveredOrNotShownDrawsNothingAndLeavesTheDrawState)
{
    GamePlaybackFrame frame;
    frame.mouseX = 30;
    frame.mouseY = 530; // over "g" only
    Input(frame);
    CInstance* g = Spot("g");
    CInstance* lvl = Spot("lvl");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(lvl, nullptr);
    for (CInstance* spot : {g, lvl}) {
        SetDrawState(3, 1, 255);
        PerformEvent_Instance(spot, spot, EVENT_DRAW_PASS, DRAW_GUI);
        EXPECT_TRUE(Log().empty()) << TagOf(spot);
        EXPECT_EQ(DrawState(), "3 1 255") << TagOf(spot);
    }
    Set(m_gameState, "vure_rank", 1);
    Input(frame);
    SetDrawState(3, 1, 255);
    PerformEvent_Instance(g, g, EVENT_DRAW_PASS, DRAW_GUI);
    EXPECT_EQ(Log().size(), 6u) << "g shows from rank 1";
    EXPECT_EQ(DrawState(), "-1 1 16777215") << "the default font and white; the alignment stays";
}

TEST_F(HudWindow, TheSidebarOnTheApplicationSurfaceIsItsChosenSprite)
{
    CInstance* sidebar = GameHarness::FirstInstanceOf(OBJ_SIDEBAR);
    ASSERT_NE(sidebar, nullptr);
    for (auto [rank, sprite] : {std::pair{0.0, 111.0}, std::pair{5.0, 116.0}}) {
        SCOPED_TRACE(sprite);
        Set(m_gameState, "vure_rank", rank);
        m_game.Step(2);
        ASSERT_EQ(Get(sidebar, "sprite_index"), sprite);
        const double surfaceId = g_ApplicationSurface;
        ASSERT_GE(surfaceId, 0) << "the room is drawn through the application surface";
        double width = Call("surface_get_width", {surfaceId}), height = Call("surface_get_height", {surfaceId});
        double test = SpriteOnSurface(width, height, sprite, Get(sidebar, "x"), Get(sidebar, "y"));
        // Opaque points of the picture in three columns down its height, below the two icons at its top.
        int compared = 0;
        for (int y = 108; y < 768; y += 40) {
            for (int x : {40, 145, 250}) {
                int64_t colour = Opaque(test, x, y);
                if (colour < 0)
                    continue;
                EXPECT_EQ(uint32_t(Call("surface_getpixel", {surfaceId, double(x), double(y)})), uint32_t(colour))
                    << x << "," << y;
                compared++;
            }
        }
        EXPECT_GT(compared, 0) << "the picture has opaque points";
        Call("surface_free", {test});
    }
}

} // namespace
#endif
