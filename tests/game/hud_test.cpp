// The main HUD through the calls it makes: the gates, the draw state it leaves, the player line, the
// combat panel, the status block, the cooldown strip and the companion panel.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <regex>

#include "hud_fixture.h"

namespace {

using Hud = HudRoom;

// Each test sets game variables, has the HUD draw, and compares the calls it made, recorded as
// text, with the exact calls expected. Draw hands back that record in call order, so a test can
// look up a text by its position through TextAt, or find one call and read its neighbours by
// index. This pins order, coordinates, colours and number formats to the character. Variables keep
// their values for the rest of a test, so later steps build on earlier ones, and the table loops
// set again whatever they vary on each turn.
TEST_F(Hud, WithoutRewindsLeftOnlyTheFontIsSetAndTheDrawStateStays)
{
    // Both ways of having no rewinds are tried, a count of 0 and then an undefined variable,
    // because the gate has to close on either.
    for (bool undefinedCount : {false, true}) {
        SCOPED_TRACE(undefinedCount ? "undefined times_to_rewind" : "times_to_rewind 0");
        if (undefinedCount)
            SetUndefined(GameHarness::FirstInstanceOf(OBJ_MENU), "times_to_rewind");
        else
            SetEvery(OBJ_MENU, "times_to_rewind", 0);
        // The three numbers are font, alignment and colour. Font 3 turns into 2 through the one
        // call expected, while alignment 1 and colour 255 have to come through untouched.
        SetDrawState(3, 1, 255);
        EXPECT_EQ(Draw(), std::vector<std::string>{"draw_set_font(2)"});
        EXPECT_EQ(DrawState(), "2 1 255");
    }
}

TEST_F(Hud, TheStatusLabelAndTheCombatPanelFollowTheShopTheMenuAndTheBox)
{
    // The label and the combat panel are expected separately, since they read the same pause
    // values by different rules. NAN in shop or menu is only a marker for an undefined variable
    // and is never stored as a number.
    struct Case {
        double shop, menu;
        bool box;
        const char* label;
        bool combat;
    };
    // The label tests for exactly 1, the shop before the menu and the menu before the box, so 1
    // and 1 gives SHOPPING and a menu pause of 1 hides IN CALL. The combat panel needs both values
    // to be 0 and ignores the box. That is why a shop value of 2 still reads ACTIVE but has no
    // panel, and an undefined value does the same.
    const Case cases[] = {
        {0, 0, false, "=ACTIVE=", true},      {1, 0, false, "=SHOPPING=", false},
        {1, 1, false, "=SHOPPING=", false},   {0, 1, false, "=OPTIONS=", false},
        {0, 1, true, "=OPTIONS=", false},     {0, 0, true, "=IN CALL=", true},
        {2, 0, false, "=ACTIVE=", false},     {0, 2, true, "=IN CALL=", false},
        {NAN, 0, false, "=ACTIVE=", false},   {0, NAN, false, "=ACTIVE=", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shop) + " " + std::to_string(c.menu) + (c.box ? " box" : ""));
        for (auto [object, value] : {std::pair{OBJ_SHOP, c.shop}, std::pair{OBJ_MENU, c.menu}}) {
            if (std::isnan(value))
                SetUndefined(GameHarness::FirstInstanceOf(object), "pause");
            else
                SetEvery(object, "pause", value);
        }
        // A box opened for an earlier case would otherwise still be there and turn a later label
        // into IN CALL.
        DestroyEvery(OBJ_TEXTBOX);
        if (c.box) {
            ASSERT_NE(OpenBox(), nullptr);
        }
        std::vector<std::string> log = Draw();
        EXPECT_EQ(TextAt(log, 142, 160), Quoted(c.label));
        // The power line stands near the bottom of the panel and the level line at its top, so
        // checking both shows that the panel comes and goes as a whole.
        EXPECT_EQ(!TextAt(log, 518, 470).empty(), c.combat);
        EXPECT_EQ(!TextAt(log, 518, 20).empty(), c.combat);
    }
}

TEST_F(Hud, ThePassLeavesFontTwoLeftWhiteOrTheDefaultFontAfterTheCompanionPanel)
{
    // At rank 0 the status block ends the pass: font 2, alignment back to 0, and
    // draw_set_colour(-1), which reads back as white, 16777215. At rank 4 the companion panel
    // follows and closes with draw_set_font(-1), so only the font number differs. Starting from 3,
    // 1 and 255 makes sure that all three are really changed.
    for (auto [rank, state] : {std::pair{0.0, "2 0 16777215"}, std::pair{4.0, "-1 0 16777215"}}) {
        Set(m_gameState, "vure_rank", rank);
        SetDrawState(3, 1, 255);
        Draw();
        EXPECT_EQ(DrawState(), state) << rank;
    }
}

TEST_F(Hud, PanelsBeforeTheStatusBlockKeepTheColourThePassStartsWith)
{
    std::vector<std::string> log = Draw();
    // The first switch to black marks the start of the status block, and whatever is recorded
    // before it was drawn in the caller's colour.
    auto colour = std::find(log.begin(), log.end(), "draw_set_colour(0)");
    auto line = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.find("PLv.") != std::string::npos; });
    auto combat = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.find("ATK POWER") != std::string::npos; });
    ASSERT_NE(colour, log.end());
    // A text that was not drawn leaves its iterator at the end of the record, past the colour
    // call, so these comparisons fail for a missing panel as well as for a late one.
    EXPECT_LT(combat - log.begin(), colour - log.begin());
    EXPECT_LT(line - log.begin(), colour - log.begin());
    // Searching backwards from position 0 can match only at the start, so this counts the calls
    // whose name begins with draw_set_colour.
    EXPECT_EQ(std::count_if(log.begin(), colour, [](const std::string& l) { return l.rfind("draw_set_colour", 0) == 0; }), 0);
}

TEST_F(Hud, ThePlayerLineShowsPointsPlainlyOrInThousands)
{
    struct Case {
        double ap, sp, autoFire, rateOfFire, booster;
        const char* line;
    };
    // Thousands begin at 1000 and are rounded to one decimal before being printed with two: 1234
    // is 1.234, then 1.2, shown as 1.20K. Whole results lose their decimals, as in 1K, and 999.5
    // is still below the limit, so it prints as 999.50. The SP part disappears when the last three
    // values are 2, 2 and 5; with 4 in place of 5 it is back.
    const Case cases[] = {
        {999, 3, 0, 0, 0, "PLv. 5 | AP: 999 | SP: 3"},
        {1000, 3, 0, 0, 0, "PLv. 5 | AP: 1K | SP: 3"},
        {1234, 3, 0, 0, 0, "PLv. 5 | AP: 1.20K | SP: 3"},
        {999, 1000, 0, 0, 0, "PLv. 5 | AP: 999 | SP: 1K"},
        {123456, 999.5, 0, 0, 0, "PLv. 5 | AP: 123.50K | SP: 999.50"},
        {999, 3, 2, 2, 5, "PLv. 5 | AP: 999"},
        {1000, 3, 2, 2, 5, "PLv. 5 | AP: 1K"},
        {999, 3, 2, 2, 4, "PLv. 5 | AP: 999 | SP: 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Set(m_gameState, "ap", c.ap);
        Set(m_gameState, "sp", c.sp);
        Set(m_gameState, "auto_fire_rof", c.autoFire);
        Set(m_gameState, "improve_rof", c.rateOfFire);
        Set(m_gameState, "damage_booster", c.booster);
        std::vector<std::string> log = Draw();
        EXPECT_EQ(TextAt(log, 140, 292), Quoted(c.line));
    }
}

TEST_F(Hud, TheBarsPassTheirQuotientAndNothingWhenItIsNoNumber)
{
    struct Case {
        double xp, needed;
        const char* amount;
    };
    // The amount is p_xp / p_max_xp * 100 and is passed on unclamped, so 150 of 100 gives 150.
    // Dividing by zero follows floating-point rules: 5 / 0 is inf and -5 / 0 is -inf. Only 0 / 0,
    // which is not a number, is replaced by 0.
    const Case cases[] = {{50, 100, "50"}, {0, 100, "0"}, {150, 100, "150"},
                          {5, 0, "inf"}, {-5, 0, "-inf"}, {0, 0, "0"}};
    for (const Case& c : cases) {
        Set(m_gameState, "p_xp", c.xp);
        Set(m_gameState, "p_max_xp", c.needed);
        EXPECT_TRUE(Has(Draw(), std::string("draw_healthbar(48, 310, 260, 330, ") + c.amount +
                                    ", 0, 16777215, 16777215, -1, 1, -1)"))
            << c.xp << " of " << c.needed;
    }
}

TEST_F(Hud, TheCombatPanelShowsTheLevelPowerAndTheAttackHint)
{
    // No enemy is created before this pass, so the level, power and hint lines must appear without
    // one, while the name and sprite 6 stay away.
    std::vector<std::string> log = Draw();
    EXPECT_EQ(TextAt(log, 518, 20), Quoted("<- Q | Current Level: 3 | E -> "));
    EXPECT_EQ(TextAt(log, 518, 470), Quoted("ATK POWER: 10 DMG"));
    EXPECT_EQ(TextAt(log, 518, 500), Quoted("M. DAMAGE: 12 DMG"));
    EXPECT_EQ(TextAt(log, 518, 530), Quoted("<Spacebar> to Attack"));
    EXPECT_EQ(TextAt(log, 518, 745), "") << "no rewind line at level 0";
    EXPECT_EQ(TextAt(log, 464, 60), "") << "no enemy";
    EXPECT_FALSE(Has(log, "draw_sprite(6, 0, 462, 78)"));
    // The centred texts are drawn centred, the panel ends left-aligned.
    std::vector<std::string> head(log.begin(), log.begin() + 4);
    EXPECT_EQ(head, (std::vector<std::string>{"draw_set_font(2)", "draw_set_halign(1)",
                                              "draw_text(518, 20, \"<- Q | Current Level: 3 | E -> \")",
                                              "draw_text(518, 470, \"ATK POWER: 10 DMG\")"}));

    // Either of these key values selects the mouse wording. The first pass above ran with the key
    // the room starts with and named the space bar.
    for (double key : {1.0, 7.0}) {
        m_game.SetGlobal("manual_key", Real(key));
        EXPECT_EQ(TextAt(Draw(), 518, 530), Quoted("<Left Mouse Button> to Attack")) << key;
    }
    // The boosts fit 1 + level / 100 rounded with halves going to the even number: 50 gives 1.5
    // and so 2, 150 gives 2.5 and also 2, 250 gives 3.5 and so 4. Rounding halves upwards would
    // show 3x at level 150.
    for (auto [level, line] : {std::pair{50.0, "REWIND LVL. 50 (2x XP BOOST)"},
                               std::pair{1.0, "REWIND LVL. 1 (1x XP BOOST)"},
                               std::pair{150.0, "REWIND LVL. 150 (2x XP BOOST)"},
                               std::pair{250.0, "REWIND LVL. 250 (4x XP BOOST)"}}) {
        Set(m_gameState, "ascend_lvl", level);
        EXPECT_EQ(TextAt(Draw(), 518, 745), Quoted(line));
    }
    // A negative level hides the line just as 0 does, so the line needs a level above zero and not
    // merely one other than zero.
    Set(m_gameState, "ascend_lvl", -1);
    EXPECT_EQ(TextAt(Draw(), 518, 745), "");
}

TEST_F(Hud, TheEnemyShowsItsLevelNameHitPointsAndBar)
{
    struct Case {
        double hp, maxHp;
        const char* points;
    };
    // Hit points switch to thousands at 100000, not at 1000 as the player line does: 99999 stays
    // plain and 100000 becomes 100K. Below that limit the current value is rounded to a whole
    // number while the maximum is not, so 15.5 of 15.5 reads 16 / 15.50. A negative value keeps
    // its sign in the text.
    const Case cases[] = {
        {500.4, 99999, "500 / 99999"},    {100000, 100000, "100K / 100K"}, {123456, 200000, "123.50K / 200K"},
        {-6, 15, "-6 / 15"},              {15.5, 15.5, "16 / 15.50"},      {99999, 99999, "99999 / 99999"},
        {1234567, 2000000, "1234.60K / 2000K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // The enemy of the case before has to go first, so that the title and bar found below
        // belong to the new one.
        DestroyEvery(OBJ_ENEMY);
        CInstance* enemy = NewHudEnemy(c.hp, c.maxHp);
        std::string name = Describe(enemy, "name");
        std::vector<std::string> log = Draw();
        // Describe returns the name in quotes. Dropping only the first character leaves the
        // closing quote in place to end the text of the expected call.
        auto title = std::find(log.begin(), log.end(), "draw_text(464, 60, \"Lv. 3 " + name.substr(1) + ")");
        ASSERT_NE(title, log.end()) << name;
        ASSERT_LE(title + 4, log.end());
        // The enemy's lines are drawn left-aligned inside a panel that is otherwise centred, so
        // the alignment has to change just before the title.
        EXPECT_EQ(title[-1], "draw_set_halign(-1)");
        EXPECT_EQ(title[1], "draw_sprite(6, 0, 462, 78)");
        EXPECT_EQ(title[2], "draw_text(574, 82, " + Quoted(c.points) + ")");
        // The bar has no less than nothing left: a negative hp is an empty bar.
        EXPECT_EQ(title[3], "draw_healthbar(464, 80, 564, 95, " + Number(std::max(c.hp, 0.0) / c.maxHp * 100) +
                                ", 8421504, 255, 32768, -1, 1, -1)");
        EXPECT_EQ(title[4], "draw_set_halign(1)");
    }
}

TEST_F(Hud, TheStatusBlockDrawsTheVersionClockAndDateInBlackAndEndsWhite)
{
    std::vector<std::string> log = Draw();
    auto black = std::find(log.begin(), log.end(), "draw_set_colour(0)");
    // Twelve calls are read from here on, indices 0 to 11, so the record must reach that far
    // before any of them is touched.
    ASSERT_LE(black + 12, log.end());
    EXPECT_EQ(std::vector<std::string>(black, black + 6),
              (std::vector<std::string>{"draw_set_colour(0)", "draw_set_font(1)", "draw_text(98, 90, \"V1.07\")",
                                        "draw_set_font(2)", "draw_set_halign(1)",
                                        "draw_text(142, 160, \"=ACTIVE=\")"}));
    EXPECT_EQ(black[6], "draw_set_halign(-1)");
    // The time and the date change from run to run, so only their shape is checked: two digits for
    // each part of the clock, and one or two digits before each slash of the date.
    EXPECT_TRUE(std::regex_match(black[7], std::regex(R"(draw_text\(145, 105, "\d\d:\d\d\.\d\d"\))"))) << black[7];
    EXPECT_EQ(black[8], "draw_set_font(3)");
    EXPECT_TRUE(std::regex_match(black[9], std::regex(R"(draw_text\(87, 130, "\d\d?/\d\d?/\d{4}"\))"))) << black[9];
    EXPECT_EQ(black[10], "draw_set_font(2)");
    EXPECT_EQ(black[11], "draw_set_colour(-1)");
    // The status block is the pass's only change of colour.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("draw_set_colour", 0) == 0; }), 2);
}

TEST_F(Hud, EachCooldownSlotHasItsPlaceWhateverElseIsOwned)
{
    struct Slot {
        const char* level;
        const char* counter;
        const char* length;
        int sprite, x, y;
    };
    // Both turrets name the same counter and length, so they recharge together even though each
    // has its own level, sprite and place.
    const Slot slots[] = {
        {"autofire", "autofire_c", "autofire_c_m", 87, 45, 370},
        {"turret_l", "turret_c", "turret_c_m", 88, 95, 370},
        {"turret_r", "turret_c", "turret_c_m", 90, 145, 370},
        {"support_strike", "support_strike_c", "support_strike_c_m", 91, 195, 370},
        {"grenade_launcher", "grenade_c", "grenade_c_m", 125, 45, 430},
        {"conjured_sword", "conjured_sword_c", "conjured_sword_c_m", 124, 95, 430},
        {"laser_beam", "laser_c", "laser_c_m", 11, 145, 430},
        {"blackhole_launcher", "blackhole_c", "blackhole_c_m", 105, 195, 430},
    };
    // The bar's corners are offsets from the icon's: a slot at 45, 370 has its bar from 46, 402 to
    // 76, 413.
    auto bar = [](const Slot& s, const char* amount) {
        return "draw_healthbar(" + std::to_string(s.x + 1) + ", " + std::to_string(s.y + 32) + ", " +
               std::to_string(s.x + 31) + ", " + std::to_string(s.y + 43) + ", " + amount +
               ", 0, 16777215, 16777215, -1, 1, -1)";
    };
    // With every counter at 30 of 60 each bar would show 50, so in the next loop ownership alone
    // decides what is drawn.
    for (const Slot& s : slots) {
        Set(m_gameState, s.counter, 30);
        Set(m_gameState, s.length, 60);
    }
    for (const Slot& owned : slots) {
        SCOPED_TRACE(owned.level);
        // Clearing all the levels first leaves exactly one slot owned. Its fixed coordinates then
        // prove that slots do not close up when their neighbours are absent.
        for (const Slot& s : slots)
            Set(m_gameState, s.level, 0);
        Set(m_gameState, owned.level, 1);
        std::vector<std::string> log = DrawOnly({"draw_sprite", "draw_healthbar"});
        // The experience bar comes first; then only this slot.
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[1], "draw_sprite(" + std::to_string(owned.sprite) + ", 0, " + std::to_string(owned.x) + ", " +
                              std::to_string(owned.y) + ")");
        EXPECT_EQ(log[2], bar(owned, "50"));
    }
    // Every slot owned: all eight in order; the two turrets show the one shared counter.
    for (const Slot& s : slots)
        Set(m_gameState, s.level, 2);
    Set(m_gameState, "turret_c", 45);
    std::vector<std::string> log = DrawOnly({"draw_healthbar"});
    // The experience bar is entry 0, so slot i is found at entry i + 1 in the checks below. The
    // shared turret counter of 45 of 60 gives 75 in both places.
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log[2], bar(slots[1], "75"));
    EXPECT_EQ(log[3], bar(slots[2], "75"));
    // A counter of 0 is the background only, one at or past its length a full bar.
    Set(m_gameState, "laser_c", 0);
    Set(m_gameState, "blackhole_c", 90);
    log = DrawOnly({"draw_healthbar"});
    EXPECT_EQ(log[7], bar(slots[6], "0"));
    EXPECT_EQ(log[8], bar(slots[7], "150"));
}

TEST_F(Hud, TheCompanionPanelFollowsTheLinkRank)
{
    // Each row's bar is the value over its maximum: 10 of 20 gives 50, 5 of 20 gives 25, 20 of 20
    // gives 100 and 0 of 20 gives 0. The player level of 12 returns later as the 12 AP bonus.
    const std::pair<const char*, double> stats[] = {
        {"grounding", 10},   {"grounding_max", 20},   {"g_rank", 1}, {"adamant", 5},   {"adamant_max", 20},
        {"a_rank", 2},       {"therapeutic", 20},     {"t_rank", 4}, {"optimistic", 0}, {"optimistic_max", 20},
        {"o_rank", 3},       {"therapeutic_max", 20}, {"p_lvl", 12},
    };
    for (const auto& [name, value] : stats)
        Set(m_gameState, name, value);

    Set(m_gameState, "vure_rank", 0);
    std::vector<std::string> log = Draw();
    EXPECT_EQ(TextAt(log, 16, 524), "");
    EXPECT_EQ(TextAt(log, 212, 652), "");
    EXPECT_EQ(log.back(), "draw_set_colour(-1)") << "the pass ends with the status block, no ability owned";

    Set(m_gameState, "vure_rank", 4);
    log = Draw();
    auto rows = std::find(log.begin(), log.end(), "draw_text(16, 524, \"G:\")");
    ASSERT_NE(rows, log.end());
    // Twelve calls for the four rows and five for the rank, the bonus and the resets make 17. The
    // exact count also rules out a boost gauge at rank 4.
    ASSERT_EQ(log.end() - rows, 17);
    EXPECT_EQ(rows[-1], "draw_set_halign(-1)");
    EXPECT_EQ(std::vector<std::string>(rows, rows + 12),
              (std::vector<std::string>{
                  "draw_text(16, 524, \"G:\")",
                  "draw_healthbar(48, 520, 260, 540, 50, 0, 16777215, 16777215, -1, 1, -1)",
                  "draw_text(270, 524, \"1\")",
                  "draw_text(16, 554, \"A:\")",
                  "draw_healthbar(48, 550, 260, 570, 25, 0, 16777215, 16777215, -1, 1, -1)",
                  "draw_text(270, 554, \"2\")",
                  "draw_text(16, 584, \"T:\")",
                  "draw_healthbar(48, 580, 260, 600, 100, 0, 16777215, 16777215, -1, 1, -1)",
                  "draw_text(270, 584, \"4\")",
                  "draw_text(16, 614, \"O:\")",
                  "draw_healthbar(48, 610, 260, 630, 0, 0, 16777215, 16777215, -1, 1, -1)",
                  "draw_text(270, 614, \"3\")",
              }));
    EXPECT_EQ(std::vector<std::string>(rows + 12, log.end()),
              (std::vector<std::string>{"draw_set_halign(1)", "draw_text(212, 652, \"RANK 4\")",
                                        "draw_text(151, 742, \"R. Bonus: 12 AP\")", "draw_set_halign(-1)",
                                        "draw_set_font(-1)"}));

    // The bonus turns to COMPLETE through t_rank, with the link rank still at 4. The value stays
    // at 5 from here on, which is why the rank 5 pass below expects COMPLETE too.
    Set(m_gameState, "t_rank", 5);
    EXPECT_EQ(TextAt(Draw(), 151, 742), Quoted("R. Bonus: COMPLETE"));

    Set(m_gameState, "vure_rank", 5);
    log = Draw();
    auto rank = std::find(log.begin(), log.end(), "draw_text(212, 652, \"RANK 5\")");
    ASSERT_LE(rank + 4, log.end());
    EXPECT_EQ(rank[1], "draw_text(151, 687, \"F.BOOST CHARGING\")");
    // Only the gauge's place is checked here, since its amount depends on boost timers this test
    // does not set.
    EXPECT_EQ(rank[2].rfind("draw_healthbar(40, 704, 265, 724, ", 0), 0u);
    EXPECT_EQ(rank[3], "draw_text(151, 742, \"R. Bonus: COMPLETE\")");

    SetUndefined(m_gameState, "vure_rank");
    EXPECT_EQ(TextAt(Draw(), 16, 524), "") << "an undefined rank hides the panel";
}

TEST_F(Hud, TheBoostGaugeShowsActiveReadyOrCharging)
{
    Set(m_gameState, "vure_rank", 5);
    struct Case {
        double active, ready;
        const char* text;
        const char* bar;
    };
    // Active: 150 of 300 steps left; ready: 15 of a 60-step sweep; charging: 3000 of 100 seconds at
    // the room's speed of 60.
    Set(m_hud, "f_boost_duration", 150);
    Set(m_hud, "f_boost", 15);
    Set(m_hud, "f_boost_timer", 3000);
    // Both flags are compared with exactly 1 and active wins over ready, so 2 and 1 counts as
    // ready and 2 and 2 as charging. After the amount come the background, empty and full colours:
    // red throughout while active, white to red when ready, grey to white while charging.
    const Case cases[] = {
        {1, 0, "MASH THE ATK KEY!", "50, 0, 255, 255"},
        {1, 1, "MASH THE ATK KEY!", "50, 0, 255, 255"},
        {0, 1, "TIME THE F.BOOST!", "25, 0, 16777215, 255"},
        {2, 1, "TIME THE F.BOOST!", "25, 0, 16777215, 255"},
        {0, 0, "F.BOOST CHARGING", "50, 0, 8421504, 16777215"},
        {2, 2, "F.BOOST CHARGING", "50, 0, 8421504, 16777215"},
    };
    // The charging case relies on this speed: 100 seconds at 60 steps are 6000, of which 3000 is
    // the expected 50.
    ASSERT_EQ(Get(m_hud, "room_speed"), 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Set(m_hud, "f_boost_a", c.active);
        Set(m_hud, "f_boost_r", c.ready);
        std::vector<std::string> log = Draw();
        EXPECT_EQ(TextAt(log, 151, 687), Quoted(c.text));
        EXPECT_TRUE(Has(log, std::string("draw_healthbar(40, 704, 265, 724, ") + c.bar + ", -1, 1, -1)"));
    }
}

} // namespace
#endif
