// The message log in the play room: lines taken up, shown for their time and cleared together, the
// rows it draws; and the HUD utilities: the shadowed text, the held-key repeat and the click flag.
#include "controller_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <algorithm>

namespace {

class MessageLog : public PlayController {
public:
    void SetUp() override
    {
        PlayController::SetUp();
        EnterPlayRoom();
        m_game.Step(2);
        ASSERT_EQ(Get(m_console, "logtimer"), 0);
        for (const char* name : {"draw_text", "draw_set_colour", "draw_set_font", "draw_set_halign", "draw_set_valign"})
            GameHarness::WrapBuiltin(name);
        GameHarness::Calls().clear();
    }
    // The draw calls of the log's Draw GUI in the last step: from its centring to its resets.
    static std::vector<std::string> LogDrawing()
    {
        // The log's drawing opens with this pair; the HUD's own drawing also centres text.
        std::vector<std::string> all = Log();
        const std::string opening[] = {"draw_set_halign(1)", "draw_set_valign(0)"};
        auto begin = std::search(all.begin(), all.end(), std::begin(opening), std::end(opening));
        if (begin == all.end())
            return {};
        auto end = std::find(begin, all.end(), "draw_set_colour(-1)");
        return std::vector<std::string>(begin, end == all.end() ? end : end + 1);
    }
    static std::vector<std::string> Row(int row, const std::string& text)
    {
        std::string shown = "\"" + text + "\"";
        return {"draw_set_font(2)", "draw_set_colour(0)",
                "draw_text(881, " + std::to_string(211 - 20 * row) + ", " + shown + ")", "draw_set_colour(2606733)",
                "draw_text(880, " + std::to_string(210 - 20 * row) + ", " + shown + ")"};
    }
    static std::vector<std::string> Drawing(const std::vector<std::pair<int, std::string>>& rows)
    {
        std::vector<std::string> calls = {"draw_set_halign(1)", "draw_set_valign(0)", "draw_set_font(2)",
                                          "draw_set_colour(16777215)"};
        for (const auto& [row, text] : rows)
            for (const std::string& call : Row(row, text))
                calls.push_back(call);
        for (const char* reset : {"draw_set_halign(-1)", "draw_set_valign(-1)", "draw_set_font(-1)", "draw_set_colour(-1)"})
            calls.push_back(reset);
        return calls;
    }
};

TEST_F(MessageLog, APostIsShownForItsTimeThenTheLogClears)
{
    Post("hello", 240);
    for (int step = 1; step <= 240; step++) {
        GameHarness::Calls().clear();
        m_game.Step();
        ASSERT_EQ(Get(m_console, "visible"), 1) << "step " << step;
        ASSERT_EQ(LogDrawing(), Drawing({{0, "hello"}})) << "step " << step;
    }
    EXPECT_EQ(Get(m_console, "logtimer"), 0);
    GameHarness::Calls().clear();
    m_game.Step();
    EXPECT_EQ(Get(m_console, "visible"), 0);
    EXPECT_EQ(LogDrawing(), std::vector<std::string>{});
    for (int row = 0; row < 10; row++)
        EXPECT_EQ(Line(row), "\"\"") << row;
    EXPECT_EQ(Get(m_console, "logcount"), 0);
}

TEST_F(MessageLog, TwoPostsInOneStepShowTheLaterAndCountBoth)
{
    Post("first", 240);
    Post("second", 120);
    m_game.Step();
    EXPECT_EQ(Line(0), "\"second\"");
    EXPECT_EQ(Line(1), "\"\"");
    EXPECT_EQ(Get(m_console, "logcount"), 2);
    EXPECT_EQ(Get(m_console, "logtimer"), 360 - 1);
    EXPECT_EQ(LogDrawing(), Drawing({{1, ""}, {0, "second"}})) << "the row above shows what was there: nothing";
}

TEST_F(MessageLog, ElevenPostsDrawTenRowsNewestLowest)
{
    for (int n = 0; n <= 10; n++) {
        Post(("line " + std::to_string(n)).c_str(), 240);
        m_game.Step();
    }
    EXPECT_EQ(Get(m_console, "logcount"), 11);
    GameHarness::Calls().clear();
    m_game.Step();
    std::vector<std::pair<int, std::string>> rows;
    for (int row = 9; row >= 0; row--)
        rows.emplace_back(row, "line " + std::to_string(10 - row));
    EXPECT_EQ(LogDrawing(), Drawing(rows)) << "line 0 has dropped off";

    // Rows above the count stay undrawn though they hold lines.
    Set(m_console, "logcount", 3);
    GameHarness::Calls().clear();
    m_game.Step();
    EXPECT_EQ(LogDrawing(), Drawing({{2, "line 8"}, {1, "line 9"}, {0, "line 10"}}));
}

TEST_F(MessageLog, WhileARewindIsConfirmedNothingIsDrawnButTheTimerRuns)
{
    Set(GameHarness::FirstInstanceOf(OBJ_MENU_C), "times_to_rewind", 0);
    Post("hidden", 5);
    for (int step = 1; step <= 5; step++) {
        GameHarness::Calls().clear();
        m_game.Step();
        EXPECT_EQ(LogDrawing(), std::vector<std::string>{}) << step;
        EXPECT_EQ(Line(0), "\"hidden\"");
    }
    m_game.Step();
    EXPECT_EQ(Line(0), "\"\"");
    EXPECT_EQ(Get(m_console, "visible"), 0);
}

TEST_F(MessageLog, TheShadowedTextDrawsTheShadowThenTheTextAndKeepsItsColour)
{
    struct Case {
        RValue text;
        const char* shown;
    };
    for (Case c : {Case{Text("t"), "\"t\""}, Case{Real(12.5), "\"12.50\""}}) {
        SCOPED_TRACE(c.shown);
        GameHarness::Calls().clear();
        Take(m_game.CallScript("draw_text_shadow", {Real(880), Real(210), c.text, Real(2), Real(1), Real(0), Real(2606733)},
                               m_controller));
        EXPECT_EQ(Log(), (std::vector<std::string>{"draw_set_font(2)", "draw_set_colour(0)",
                                                   std::string("draw_text(881, 211, ") + c.shown + ")",
                                                   "draw_set_colour(2606733)",
                                                   std::string("draw_text(880, 210, ") + c.shown + ")"}));
        EXPECT_EQ(Get(m_controller, "_shadow_colour"), 0);
        EXPECT_EQ(Get(m_controller, "_text_colour"), 2606733);
        EXPECT_EQ(CallOn(m_controller, "draw_get_colour"), "2606733");
    }
}

class HeldKey : public MessageLog {
public:
    static constexpr int32_t KEY = 90;
    // keyboard_held on the game object, as called within a step of this frame's input.
    double HeldAfter(const GamePlaybackFrame& frame)
    {
        Input(frame);
        return std::atof(Take(m_game.CallScript("keyboard_held", {Real(KEY)}, Game())).c_str());
    }
};

TEST_F(HeldKey, AHeldKeyRepeatsAfterTenStepsThenEverySecond)
{
    Set(Game(), "hold", 0);
    Set(Game(), "holdTimer", 0);
    std::vector<int> yes;
    for (int step = 1; step <= 15; step++)
        if (HeldAfter(step == 1 ? Keys({KEY}, {KEY}) : Keys({KEY})) == 1)
            yes.push_back(step);
    EXPECT_EQ(yes, (std::vector<int>{1, 11, 13, 15}));
    EXPECT_EQ(HeldAfter(Keys({}, {}, {KEY})), 0);
    EXPECT_EQ(Get(Game(), "hold"), 0);

    // A tap: 1, then 0 on the release.
    EXPECT_EQ(HeldAfter(Keys({KEY}, {KEY})), 1);
    EXPECT_EQ(HeldAfter(Keys({}, {}, {KEY})), 0);
    EXPECT_EQ(Get(Game(), "hold"), 0);
    // Down before the first call, no press seen: nothing while hold is 0.
    for (int step = 0; step < 12; step++)
        EXPECT_EQ(HeldAfter(Keys({KEY})), 0);
}

// The mouse stands where the harness puts it (the corner without a window); the area is moved under
// it or beside it.
TEST_F(MessageLog, TheClickFlagIsSetOnlyOverTheAreaWithNothingCoveringPlay)
{
    ASSERT_EQ(Count(OBJ_CLICKY), 1);
    CInstance* area = GameHarness::FirstInstanceOf(OBJ_CLICKY);
    struct Case {
        const char* name;
        double dx, dy; // the area's origin from the mouse
        int cover;     // 0 none, 1 shop, 2 menu, 3 dialogue box
        double flag;
    };
    for (const Case& c : {Case{"over the area", -10, -10, 0, 1}, Case{"left of it", 1, 0, 0, 0},
                          Case{"above it", 0, 1, 0, 0}, Case{"shop open", -10, -10, 1, 0},
                          Case{"menu open", -10, -10, 2, 0}, Case{"dialogue", -10, -10, 3, 0},
                          Case{"over it again", 0, 0, 0, 1}}) {
        SCOPED_TRACE(c.name);
        Set(area, "x", Get(area, "mouse_x") + c.dx);
        Set(area, "y", Get(area, "mouse_y") + c.dy);
        m_game.Step(); // the moved area reaches the collision tree
        if (c.cover == 1)
            Set(GameHarness::FirstInstanceOf(OBJ_SHOP_C), "pause", 1);
        if (c.cover == 2)
            Set(GameHarness::FirstInstanceOf(OBJ_MENU_C), "pause", 1);
        if (c.cover == 3)
            OpenBox();
        m_game.Step();
        EXPECT_EQ(Global("can_click"), c.flag);
        Set(GameHarness::FirstInstanceOf(OBJ_SHOP_C), "pause", 0);
        Set(GameHarness::FirstInstanceOf(OBJ_MENU_C), "pause", 0);
        DestroyAll(OBJ_TEXTBOX_C);
    }
}

class MessageLogOnScreen : public PlayController {
public:
    void SetUp() override
    {
        m_game.UseWindow();
        PlayController::SetUp();
        EnterPlayRoom();
        m_game.Step(2);
    }
    // The pixels of row 0's box: a line centred on x 880 from y 210, its shadow a pixel lower.
    static std::vector<uint32_t> Box() { return GameHarness::WindowPixels(830, 206, 100, 26); }
    // Pixels of exactly that colour (0xRRGGBB as the window holds it).
    static int Coloured(const std::vector<uint32_t>& pixels, uint8_t r, uint8_t g, uint8_t b)
    {
        const uint32_t want = 0xFF000000u | uint32_t(b) << 16 | uint32_t(g) << 8 | r;
        return int(std::count(pixels.begin(), pixels.end(), want));
    }
    static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i++)
            n += a[i] != b[i];
        return n;
    }
};

// The line in the log's green over its black shadow, found in row 0's box while shown and gone after.
TEST_F(MessageLogOnScreen, TheNewestLineIsOnScreenUntilTheLogClears)
{
    std::vector<uint32_t> before = Box();
    EXPECT_EQ(Coloured(before, 141, 198, 39), 0);
    Post("LOG LINE", 3);
    m_game.Step();
    std::vector<uint32_t> shown = Box();
    EXPECT_GT(Differing(before, shown), 20);
    EXPECT_GT(Coloured(shown, 141, 198, 39), 15) << "the text's green";
    EXPECT_GT(Coloured(shown, 0, 0, 0), Coloured(before, 0, 0, 0) + 5) << "its black shadow";
    m_game.Step(2);
    EXPECT_EQ(Box(), shown) << "still shown while the timer runs";
    m_game.Step();
    EXPECT_EQ(Differing(before, Box()), 0) << "gone with the clearing";

    Set(GameHarness::FirstInstanceOf(OBJ_MENU_C), "times_to_rewind", 0);
    Post("LOG LINE", 3);
    m_game.Step();
    EXPECT_EQ(Differing(before, Box()), 0) << "nothing drawn while a rewind is confirmed";
}

} // namespace
#endif
