// The player ship in the play room: the manual shot on its input and behind its guards, the served
// autofire and grenade requests, the experience line, and the laser charge it keeps.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <algorithm>
#include <utility>

#include "ship_fixture.h"

namespace {

TEST_F(PlayRoom, ASpacePressFiresOneBulletAtTheChosenSpeed)
{
    for (double upgrade : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE(upgrade);
        Set(m_gameState, "improve_bullet_speed", upgrade);
        Set(m_gameState, "manual_shot_count", 4);
        GameHarness::Calls().clear();
        Input(Space());
        double speed = 14 + 3 * upgrade;
        ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_BULLET), 1);
        CInstance* bullet = GameHarness::FirstInstanceOf(OBJ_BULLET);
        EXPECT_EQ(Get(bullet, "speed"), speed);
        EXPECT_EQ(Get(bullet, "direction"), 90);
        EXPECT_EQ(Get(bullet, "x"), 518);
        EXPECT_EQ(Get(bullet, "y"), 420 - 18 - speed) << "launched 18 above the ship, moved once";
        EXPECT_EQ(Get(bullet, "depth"), Get(m_ship, "depth") - 10);
        EXPECT_EQ(Get(m_gameState, "manual_shot_count"), 5);
        EXPECT_EQ(Log(), (std::vector<std::string>{"instance_create_depth(518, 402, " + Number(Get(m_ship, "depth") - 10) +
                                                        ", 21)",
                                                    "audio_play_sound(9, 3, 0)"}));
        Run_InstanceDestroy(bullet);
    }
}

TEST_F(PlayRoom, HoldingFiresOnceAndEachNewPressFiresAgain)
{
    Input(Space());
    GamePlaybackFrame held;
    held.keysDown = {32};
    Input(held);
    Input(held);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_BULLET), 1);
    Input(Space());
    Input(Space());
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_BULLET), 3);
    EXPECT_EQ(Get(m_gameState, "manual_shot_count"), 3);
}

// The shot hits in the first step whose moved bullet box meets the enemy's box, not a step earlier.
TEST_F(PlayRoom, TheBulletReachesTheEnemyWhenTheBoxesMeet)
{
    Set(m_gameState, "p_dmg", 1);
    CInstance* enemy = NewEnemy(100);
    double enemyBottom = Get(enemy, "bbox_bottom");
    Input(Space());
    CInstance* bullet = GameHarness::FirstInstanceOf(OBJ_BULLET);
    ASSERT_NE(bullet, nullptr);
    ASSERT_GT(Get(bullet, "bbox_top"), enemyBottom) << "the bullet starts clear of the enemy";
    int steps = 0;
    for (; steps < 40 && GameHarness::InstanceCountOf(OBJ_BULLET) == 1; steps++) {
        bool meets = Get(bullet, "bbox_top") - 14 <= enemyBottom;
        m_game.Step();
        if (!meets) {
            ASSERT_EQ(Get(enemy, "hp"), 100) << "hit a step early, at step " << steps;
            ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_BULLET), 1);
        } else {
            EXPECT_EQ(Get(enemy, "hp"), 99);
            EXPECT_EQ(m_game.GlobalReal("lastdmg"), -1);
            EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_BULLET), 0) << "the bullet is gone";
        }
    }
    EXPECT_EQ(Get(enemy, "hp"), 99) << "reached within " << steps << " steps";
}

// Which input fires, and what stops it. The windowless harness reads the mouse at (0, 0) of the
// room, so a click "on" an icon or button moves that instance over the mouse.
TEST_F(PlayRoom, TheChosenInputFiresUnlessAGuardStopsIt)
{
    constexpr int32_t OBJ_SHOP_ICON = 43, OBJ_OPTIONS_ICON = 44, OBJ_BUTTON_AUTOFIRE = 47, NONE = -1;
    struct Case {
        const char* what;
        double manualKey;
        bool space;
        double shopPause, menuPause;
        bool textbox;
        int32_t underMouse;
        bool fires;
    };
    const Case cases[] = {
        {"space at 32", 32, true, 0, 0, false, NONE, true},
        {"click at 32", 32, false, 0, 0, false, NONE, false},
        {"space at 1", 1, true, 0, 0, false, NONE, false},
        {"click at 1", 1, false, 0, 0, false, NONE, true},
        {"click at 7 means the mouse", 7, false, 0, 0, false, NONE, true},
        {"shop paused", 32, true, 1, 0, false, NONE, false},
        {"menu paused", 32, true, 0, 1, false, NONE, false},
        {"menu paused, mouse", 1, false, 0, -1, false, NONE, false},
        {"conversation", 32, true, 0, 0, true, NONE, false},
        {"clicked in a conversation", 1, false, 0, 0, true, NONE, false},
        {"click on the shop icon", 1, false, 0, 0, false, OBJ_SHOP_ICON, false},
        {"click on the options icon", 1, false, 0, 0, false, OBJ_OPTIONS_ICON, false},
        {"click on an ability button", 1, false, 0, 0, false, OBJ_BUTTON_AUTOFIRE, false},
        {"space with the mouse on a button", 32, true, 0, 0, false, OBJ_BUTTON_AUTOFIRE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_game.SetGlobal("manual_key", Real(c.manualKey));
        SetEvery(OBJ_SHOP, "pause", c.shopPause);
        SetEvery(OBJ_MENU, "pause", c.menuPause);
        CInstance* textbox = c.textbox ? OpenBox() : nullptr;
        CInstance* covering = c.underMouse == NONE ? nullptr : GameHarness::FirstInstanceOf(c.underMouse);
        double homeX = 0, homeY = 0;
        if (c.underMouse != NONE) {
            ASSERT_NE(covering, nullptr) << "the play room places it";
            homeX = Get(covering, "x"), homeY = Get(covering, "y");
            Set(covering, "x", -8);
            Set(covering, "y", -8);
        }
        Set(m_gameState, "manual_shot_count", 0);
        GameHarness::Calls().clear();
        Input(c.space ? Space() : Click());
        EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_BULLET), c.fires ? 1 : 0);
        EXPECT_EQ(Get(m_gameState, "manual_shot_count"), c.fires ? 1 : 0);
        // A click on a menu's icon opens that menu with its own sound; only the shot's is counted.
        std::vector<std::string> calls = Log();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "audio_play_sound(9, 3, 0)"), c.fires ? 1 : 0);
        DestroyEvery(OBJ_BULLET);
        if (textbox)
            Run_InstanceDestroy(textbox);
        if (covering) {
            Set(covering, "x", homeX);
            Set(covering, "y", homeY);
        }
        Input(GamePlaybackFrame{});
    }
}

// Requests are served in the ship's next Step without further condition, after the manual shot and
// from the same point.
TEST_F(PlayRoom, RaisedRequestsAreServedOnceInOrder)
{
    Set(m_ship, "auto_f", 1);
    m_game.Step();
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_AUTO_BULLET), 1);
    EXPECT_EQ(Get(m_ship, "auto_f"), 0);
    EXPECT_EQ(Count("audio_play_sound"), 0) << "autofire is silent";
    CInstance* shot = GameHarness::FirstInstanceOf(OBJ_AUTO_BULLET);
    EXPECT_EQ(Get(shot, "speed"), 14);
    EXPECT_EQ(Get(shot, "direction"), 90);
    m_game.Step();
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_AUTO_BULLET), 1) << "served once";

    Set(m_ship, "grenade", 1);
    m_game.Step();
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_GRENADE), 1);
    EXPECT_EQ(Get(m_ship, "grenade"), 0);
    DestroyEvery(OBJ_AUTO_BULLET);
    DestroyEvery(OBJ_GRENADE);

    Set(m_gameState, "improve_bullet_speed", 1);
    Set(m_ship, "auto_f", 1);
    Set(m_ship, "grenade", 1);
    GameHarness::Calls().clear();
    Input(Space());
    std::string depth = Number(Get(m_ship, "depth") - 10);
    std::vector<std::string> made;
    for (const std::string& line : Log())
        if (line.rfind("instance_create_depth", 0) == 0)
            made.push_back(line);
    EXPECT_EQ(made, (std::vector<std::string>{"instance_create_depth(518, 402, " + depth + ", 21)",
                                               "instance_create_depth(518, 402, " + depth + ", 22)",
                                               "instance_create_depth(518, 402, " + depth + ", 26)"}));
    EXPECT_EQ(Get(GameHarness::FirstInstanceOf(OBJ_GRENADE), "speed"), 17);
    DestroyEvery(OBJ_BULLET);
    DestroyEvery(OBJ_AUTO_BULLET);
    DestroyEvery(OBJ_GRENADE);

    // Paused or in a conversation the requests still go out; a request of 2 is none.
    SetEvery(OBJ_SHOP, "pause", 1);
    SetEvery(OBJ_MENU, "pause", 1);
    OpenBox();
    Set(m_ship, "auto_f", 1);
    Set(m_ship, "grenade", 1);
    m_game.Step();
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_AUTO_BULLET), 1);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_GRENADE), 1);
    Set(m_ship, "auto_f", 2);
    m_game.Step();
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_AUTO_BULLET), 1);
    EXPECT_EQ(Get(m_ship, "auto_f"), 2);
}

TEST_F(PlayRoom, TheExperienceLineShowsBothNumbersRed)
{
    struct Case {
        double xp, needed, rewinds;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {1234, 999999999, 1,
         {"draw_set_font(2)", "draw_text(16, 315, \"XP: \")", "draw_set_colour(255)",
          "draw_text(54, 315, \"1234 / 999999999\")", "draw_set_colour(-1)", "draw_set_font(-1)"}},
        {250000, 1000000000, 3,
         {"draw_set_font(2)", "draw_text(16, 315, \"XP: \")", "draw_set_colour(255)",
          "draw_text(54, 315, \"0.25M / 1000M\")", "draw_set_colour(-1)", "draw_set_font(-1)"}},
        {1500000, 2000000000, 1,
         {"draw_set_font(2)", "draw_text(16, 315, \"XP: \")", "draw_set_colour(255)",
          "draw_text(54, 315, \"1.50M / 2000M\")", "draw_set_colour(-1)", "draw_set_font(-1)"}},
        {1234, 999999999, 0, {}},
    };
    for (const char* name : {"draw_set_font", "draw_text", "draw_set_colour"})
        GameHarness::WrapBuiltin(name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needed);
        Set(m_gameState, "p_xp", c.xp);
        Set(m_gameState, "p_max_xp", c.needed);
        SetEvery(OBJ_MENU, "times_to_rewind", c.rewinds);
        GameHarness::Calls().clear();
        PerformEvent_Instance(m_ship, m_ship, EVENT_DRAW, DRAW_GUI);
        EXPECT_EQ(Log(), c.log);
    }
}

// The play room drawn into the game's window, without the screen effect's colour separation.
class ShipWindow : public PlayRoom {
protected:
    ShipWindow() { m_useWindow = true; }
    void SetUp() override
    {
        PlayRoom::SetUp();
        Set(GameHarness::FirstInstanceOf(64), "crt_shader_enabled", 0);
    }
    struct Box {
        int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    // Red glyph pixels: the numbers' red, also where a glyph's edge lets some of the dark blue through.
    static bool Red(uint32_t p)
    {
        int r = int(p & 255), g = int((p >> 8) & 255), b = int((p >> 16) & 255);
        return r >= 128 && g <= 64 && b <= 64;
    }
    // The red pixels of the window's block [x0, x0 + w) x [y0, y0 + h), with their bounding box.
    static Box RedIn(int x0, int y0, int w, int h)
    {
        std::vector<uint32_t> block = GameHarness::WindowPixels(x0, y0, w, h);
        Box box;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (Red(block[size_t(y) * size_t(w) + size_t(x)])) {
                    box.count++;
                    box.left = std::min(box.left, x0 + x);
                    box.right = std::max(box.right, x0 + x);
                    box.top = std::min(box.top, y0 + y);
                    box.bottom = std::max(box.bottom, y0 + y);
                }
        return box;
    }
    // The size of a text in font 2.
    std::pair<double, double> Extent(const char* text)
    {
        Call("draw_set_font", {2});
        double w = std::atof(CallWith("string_width", {Text(text)}).c_str());
        double h = std::atof(CallWith("string_height", {Text(text)}).c_str());
        Call("draw_set_font", {-1});
        return {w, h};
    }
};

// The numbers start at x 54 and lie over the experience bar (48..260), which the controller draws
// before the ship's experience line: their red shows on the bar, and nothing red lies left of it.
TEST_F(ShipWindow, TheExperienceNumbersAreRedOverTheBar)
{
    Set(m_gameState, "p_xp", 1234);
    Set(m_gameState, "p_max_xp", 999999999);
    auto [width, height] = Extent("1234 / 999999999");
    ASSERT_GT(width, 60);
    m_game.Step();
    Box drawn = RedIn(0, 280, 400, 80);
    EXPECT_GT(drawn.count, 40);
    EXPECT_NEAR(drawn.left, 54, 3);
    EXPECT_LE(drawn.right, 54 + width + 1);
    EXPECT_GE(drawn.top, 315);
    EXPECT_LT(drawn.bottom, 315 + height);

    // A short line: its red starts at the same x whatever its width.
    Set(m_gameState, "p_xp", 7);
    Set(m_gameState, "p_max_xp", 9);
    double shortWidth = Extent("7 / 9").first;
    m_game.Step();
    Box small = RedIn(0, 280, 400, 80);
    EXPECT_GT(small.count, 20);
    EXPECT_NEAR(small.left, 54, 3);
    EXPECT_LE(small.right, 54 + shortWidth + 1);

    SetEvery(OBJ_MENU, "times_to_rewind", 0);
    m_game.Step();
    EXPECT_EQ(RedIn(0, 280, 400, 80).count, 0) << "no line while no rewind is left";
}

TEST_F(PlayRoom, TheLaserChargeIsPresentExactlyWhileTheLaserIsOwned)
{
    m_game.Step();
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_LASER_CHARGE), 0);
    Set(m_gameState, "laser_beam", 1);
    m_game.Step();
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_LASER_CHARGE), 1);
    CInstance* charge = GameHarness::FirstInstanceOf(OBJ_LASER_CHARGE);
    EXPECT_EQ(Get(charge, "x"), 518);
    EXPECT_EQ(Get(charge, "y"), 384);
    EXPECT_EQ(Get(charge, "depth"), Get(m_ship, "depth") - 1);
    Set(m_gameState, "laser_beam", 3);
    m_game.Step(5);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_LASER_CHARGE), 1) << "never a second";
    Set(m_gameState, "laser_beam", 0);
    m_game.Step();
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_LASER_CHARGE), 0);
}

} // namespace
#endif
