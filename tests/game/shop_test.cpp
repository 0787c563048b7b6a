// The shop in the play room: its first labels, opening and closing with A and Escape under their
// guards, the backdrop panel, the step's order and cursor, the selected row's details and the labels.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "shop_fixture.h"

namespace {

// Drives the shop from outside: a test writes progress into the game state and flags into the shop
// or the menu, lets a step or an input frame run, then reads back labels, details, panel widths,
// sounds and logged calls. The rounds of a table share one game, so each round first puts back
// what the one before may have changed. Order matters within a round: the state goes in before the
// step that reads it, and where a table compares sounds, the call log is cleared between the
// set-up and the input.
std::vector<std::string> NewGameLabels()
{
    // Text values carry their own quotes, so the bare 0 in rows 8 to 13 is a number: a new game
    // leaves those rows without a name. The exit label here lacks the "/ESC" that the first open
    // step adds.
    return {"\"SHIP TUNING I\"",
            "\"IMPROVE ROF I\"",
            "\"FASTER BULLETS I\"",
            "\"?!?!?!?\"",
            "\"TRAINING MANUAL\"",
            "\"STAND YOUR GROUND\"",
            "\"HEALTHY LIFESTYLE MAG\"",
            "\"CHEERY ADVENTURE COMIC\"",
            "0",
            "0",
            "0",
            "0",
            "0",
            "0",
            "\"EXIT (can also press A)\""};
}

// Indexed by row - 9, so entry 0 is the manual in row 9 and entry 4 is the part in row 13. The
// entries have no quotes; users pass them through Quoted before comparing.
const char* const kNavigatorLabels[] = {"DIZOREZI NAVIGATOR MANUAL", "DIZOREZI NAVIGATOR PT1", "DIZOREZI NAVIGATOR PT2",
                                        "DIZOREZI NAVIGATOR PT3", "DIZOREZI NAVIGATOR PT4"};

// Each round creates a second shop after the progress is set, because the labels under test are
// the ones given at creation. The whole list is compared, so a change in a row the case does not
// name fails too.
TEST_F(ShopRoom, CreateLabelsTheRowsFromTheProgress)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, double>> progress;
        // The text replaces an entry of NewGameLabels as it stands, so it must already contain the
        // quotes.
        std::vector<std::pair<int32_t, std::string>> changed; // rows that differ from a new game's
    };
    // Not const, because the loops below append rows to cases 5 and 7 by index. A case inserted
    // before either one shifts the positions, and those indices must move with it.
    std::vector<Case> cases = {
        {"a new game", {}, {}},
        {"second ranks", {{"auto_fire_rof", 2}, {"improve_rof", 1}, {"improve_bullet_speed", 1}},
         {{0, "\"SHIP TUNING II\""}, {1, "\"IMPROVE ROF II\""}, {2, "\"FASTER BULLETS II\""}}},
        {"the booster does not name row 2", {{"damage_booster", 3}}, {}},
        {"level 10", {{"p_lvl", 10}}, {{3, "\"SIM CARD\""}}},
        {"level 9", {{"p_lvl", 9}}, {}},
        {"phone at rank 9", {{"cellphone", 1}, {"vure_rank", 9}}, {}},
        {"no phone at rank 8", {{"vure_rank", 8}}, {{8, "\"VURE'S NOTES\""}}},
        {"no phone at rank 9", {{"vure_rank", 9}}, {}},
        {"a phone count of 2 is no phone", {{"cellphone", 2}, {"vure_rank", 8}}, {{8, "\"VURE'S NOTES\""}}},
    };
    // Rank 9 without a phone names the navigator rows; with one, rows 4 to 13 are all locked.
    for (int32_t row = 9; row <= 13; row++)
        cases[7].changed.push_back({row, Quoted(kNavigatorLabels[row - 9])});
    // Case 5 is the phone at rank 9. The loop overwrites named rows as well as unnamed ones: row 4
    // goes from "TRAINING MANUAL" to the locked text, and row 8 from 0 to it.
    for (int32_t row = 4; row <= 13; row++)
        cases[5].changed.push_back({row, "\"?!?!?!?\""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case set. The level then goes to 1, and the case's own values
        // come last so that they can override both.
        for (const char* name : kShopProgress)
            Set(m_gameState, name, 0);
        Set(m_gameState, "p_lvl", 1);
        for (const auto& [name, x] : c.progress)
            Set(m_gameState, name, x);
        CInstance* shop = Create(OBJ_SHOP, 0, 0, -100);
        std::vector<std::string> expected = NewGameLabels();
        for (const auto& [row, label] : c.changed)
            expected[row] = label;
        EXPECT_EQ(Labels(shop), expected);
        EXPECT_EQ(Describe(shop, "shop"), "array[15]");
        EXPECT_EQ(Get(shop, "pause"), 0);
        EXPECT_EQ(Get(shop, "mpos"), 0);
        EXPECT_EQ(Get(shop, "space"), 40);
        EXPECT_EQ(Get(shop, "item_icon"), 3);
        EXPECT_EQ(Get(shop, "item_cost"), 0);
        EXPECT_EQ(Get(shop, "item_can_be_bought"), 0);
        EXPECT_EQ(Get(shop, "item_all_bought"), 0);
        EXPECT_EQ(Describe(shop, "item_description"), "\"\"");
        EXPECT_EQ(Visible(shop), 0);
        // The extra shop goes before the next round, so that only the fixture's own shop remains
        // beside the one being examined.
        Run_InstanceDestroy(shop);
    }
}

// A and Escape under their guards; Left does nothing. A opens the closed shop on row 0 with a new
// panel and closes the open one; Escape only closes, whatever the rewind count.
TEST_F(ShopRoom, TheKeysOpenAndCloseUnderTheirGuards)
{
    // A case holds at most one guard. MENU_OPEN sets the menu's pause to 1 and NO_REWIND sets
    // times_to_rewind to 0; every other case gets 0 and 10, which lets the keys through.
    enum Guard { NONE, TEXTBOX, MENU_OPEN, NO_REWIND };
    struct Case {
        const char* what;
        int32_t key;
        Guard guard;
        bool openBefore;
        bool openAfter;
    };
    const Case cases[] = {
        {"A opens", KEY_A, NONE, false, true},
        {"A closes", KEY_A, NONE, true, false},
        {"A under a conversation", KEY_A, TEXTBOX, false, false},
        {"A under a conversation, open", KEY_A, TEXTBOX, true, true},
        {"A under the menu", KEY_A, MENU_OPEN, false, false},
        {"A under the menu, open", KEY_A, MENU_OPEN, true, true},
        {"A at no rewind", KEY_A, NO_REWIND, false, false},
        {"A at no rewind, open", KEY_A, NO_REWIND, true, true},
        {"Escape closes", KEY_ESCAPE, NONE, true, false},
        {"Escape closes at no rewind", KEY_ESCAPE, NO_REWIND, true, false},
        {"Escape never opens", KEY_ESCAPE, NONE, false, false},
        {"Escape under a conversation", KEY_ESCAPE, TEXTBOX, true, true},
        {"Escape under the menu", KEY_ESCAPE, MENU_OPEN, true, true},
        {"Left, closed", KEY_LEFT, NONE, false, false},
        {"Left, open", KEY_LEFT, NONE, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A conversation left by the previous case would block this one's key, and a leftover
        // panel could be taken for the new one by FirstInstanceOf below.
        DestroyEvery(OBJ_TEXTBOX);
        DestroyEvery(OBJ_SHOP_BG);
        SetEvery(OBJ_MENU, "pause", c.guard == MENU_OPEN ? 1 : 0);
        SetEvery(OBJ_MENU, "times_to_rewind", c.guard == NO_REWIND ? 0 : 10);
        if (c.guard == TEXTBOX) {
            ASSERT_NE(OpenBox(), nullptr);
        }
        // The flag is written directly, so an open shop starts here without a panel or an opening
        // sound. Row 5 is a marker: opening must replace it with 0, and every other outcome must
        // leave it.
        Set(m_shop, "pause", c.openBefore ? 1 : 0);
        Set(m_shop, "mpos", 5);
        // Lets the shop act on the flag before the key arrives. The log is cleared after this
        // step, so only calls made during the key's own step are compared.
        m_game.Step();
        int panels = GameHarness::InstanceCountOf(OBJ_SHOP_BG);
        GameHarness::Calls().clear();
        Input(Press({c.key}));
        EXPECT_EQ(Get(m_shop, "pause"), c.openAfter ? 1 : 0);
        bool opened = c.openAfter && !c.openBefore, closed = c.openBefore && !c.openAfter;
        std::vector<std::string> sounds;
        if (opened)
            sounds = {Sound(12, 3)};
        if (closed)
            sounds = {Sound(10, 3)};
        // An open menu answers Escape itself; only the shop's own sounds are asked of the others.
        if (c.guard != MENU_OPEN) {
            EXPECT_EQ(Sounds(), sounds);
        }
        EXPECT_EQ(Get(m_shop, "mpos"), opened ? 0 : 5) << "opening selects row 0";
        // A shop that was open and stays open counts as not opened, so it must not create another
        // panel either. The panel checks below apply only to a real opening.
        if (!opened) {
            EXPECT_EQ(LogOf({"instance_create_depth"}), std::vector<std::string>{});
            continue;
        }
        // The arguments are x, y, depth and object. The depth is read from the shop rather than
        // written as a number, so the test asks only that the two agree.
        EXPECT_EQ(LogOf({"instance_create_depth"}),
                  std::vector<std::string>{"instance_create_depth(288, 0, " + Number(Get(m_shop, "depth")) + ", 45)"});
        ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_SHOP_BG), panels + 1);
        CInstance* panel = GameHarness::FirstInstanceOf(OBJ_SHOP_BG);
        EXPECT_EQ(Get(panel, "x"), 288);
        EXPECT_EQ(Get(panel, "y"), 0);
        EXPECT_EQ(Get(panel, "depth"), Get(m_shop, "depth"));
        EXPECT_EQ(Get(panel, "sprite_index"), 47);
        EXPECT_NEAR(Get(panel, "image_xscale"), 0.2, 1e-6) << "widened once from 0 in this step's panel step";
        EXPECT_EQ(Visible(m_shop), 1);
    }
}

// The panel widens by 0.2 a step up to 1, holds there while the shop or the menu is open, and
// narrows by 0.1 a step once both are closed. Opening therefore takes five steps and closing ten.
TEST_F(ShopRoom, ThePanelUnrollsHoldsAndRollsUp)
{
    Input(Press({KEY_A}));
    CInstance* panel = GameHarness::FirstInstanceOf(OBJ_SHOP_BG);
    ASSERT_NE(panel, nullptr);
    std::vector<double> widths;
    // Each width is read before the step, so the first reading is the 0.2 left by the key's own
    // step. The fifth reading is 1, and the last two show that it goes no further.
    for (int k = 0; k < 7; k++) {
        widths.push_back(Get(panel, "image_xscale"));
        m_game.Step();
    }
    const double unrolled[] = {0.2, 0.4, 0.6, 0.8, 1, 1, 1};
    for (int k = 0; k < 7; k++)
        EXPECT_NEAR(widths[k], unrolled[k], 1e-6) << k;
    EXPECT_EQ(Get(panel, "ready"), 1);

    // The menu alone keeps it open.
    Set(m_shop, "pause", 0);
    // Both flags change between two steps, so no step sees the shop and the menu closed together.
    // A step in between would already start the narrowing.
    SetEvery(OBJ_MENU, "pause", 1);
    m_game.Step(3);
    EXPECT_NEAR(Get(panel, "image_xscale"), 1, 1e-6);
    SetEvery(OBJ_MENU, "pause", 0);

    for (int k = 1; k <= 10; k++) {
        m_game.Step();
        // The pointer is read only while the panel exists. After step 9 the width is 1 - 0.9 =
        // 0.1; step 10 removes the instance, so there is nothing left to read. The count is
        // asserted before each read for the same reason.
        if (k < 10) {
            ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_SHOP_BG), 1) << "narrowing step " << k;
            EXPECT_NEAR(Get(panel, "image_xscale"), 1 - 0.1 * k, 1e-6);
            EXPECT_EQ(Get(panel, "ready"), 0);
        }
    }
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_SHOP_BG), 0) << "gone in the tenth narrowing step";
}

// Reopening adds a second panel and sends the old one back to the start: it does not carry on from
// 0.6, but shows 0.2 beside the new one after the key's step, and both reach 1 together.
TEST_F(ShopRoom, ReopeningWhileThePanelNarrowsUnrollsBothTogether)
{
    Input(Press({KEY_A}));
    // The width is 0.2 after the opening key and reaches 1 within these five steps. The closing
    // key's own step brings it to 0.9, and the three steps after that to 0.8, 0.7 and 0.6.
    m_game.Step(5);
    Input(Press({KEY_A}));
    m_game.Step(3);
    ASSERT_EQ(Get(m_shop, "pause"), 0);
    CInstance* old = GameHarness::FirstInstanceOf(OBJ_SHOP_BG);
    ASSERT_NE(old, nullptr);
    EXPECT_NEAR(Get(old, "image_xscale"), 0.6, 1e-6);
    Input(Press({KEY_A}));
    std::vector<CInstance*> panels = Every(OBJ_SHOP_BG);
    ASSERT_EQ(panels.size(), 2u);
    for (int k = 1; k <= 5; k++) {
        for (CInstance* panel : panels) {
            EXPECT_NEAR(Get(panel, "image_xscale"), 0.2 * k, 1e-6) << k;
            EXPECT_EQ(Get(panel, "sprite_index"), 47);
        }
        m_game.Step();
    }
}

// Writing the flag changes nothing by itself; the visibility follows in the next step. The flag is
// compared with exact values, so 2 counts as neither open nor closed.
TEST_F(ShopRoom, TheStepFollowsThePauseFlagOneStepLate)
{
    Set(m_shop, "pause", 1);
    EXPECT_EQ(Visible(m_shop), 0);
    m_game.Step();
    EXPECT_EQ(Visible(m_shop), 1);
    EXPECT_EQ(Label(m_shop, 14), "\"EXIT (can also press A/ESC)\"") << "the step relabels the open list";

    // Any other value of the flag leaves everything as it is, the cursor and the labels included.
    Set(m_shop, "pause", 2);
    SetLabel(14, "kept");
    // A key that would move the cursor in an open shop makes the check meaningful: row 0 and the
    // planted label both stay. The log was not cleared earlier, so this also shows that opening by
    // the flag plays no sound.
    Input(Press({KEY_DOWN}));
    EXPECT_EQ(Visible(m_shop), 1);
    EXPECT_EQ(Get(m_shop, "mpos"), 0);
    EXPECT_EQ(Label(m_shop, 14), "\"kept\"");
    EXPECT_EQ(Sounds(), std::vector<std::string>{});

    Set(m_shop, "pause", 0);
    m_game.Step();
    EXPECT_EQ(Visible(m_shop), 0);
}

// Rows run from 0 to 14 and wrap at both ends. Two keys for the same direction count as one move,
// so Up with W goes from 3 to 2, not to 1. Opposite keys cancel out, yet the cursor sound still
// plays, and only once.
TEST_F(ShopRoom, TheCursorMovesOneRowAndWraps)
{
    struct Case {
        double from;
        // An initializer_list only refers to its elements. They last as long as the local array
        // below because its rows are braced in place; copying the rows into a std::vector could
        // leave the lists dangling.
        std::initializer_list<int32_t> keys;
        double to;
        bool sound;
    };
    const Case cases[] = {
        {0, {KEY_UP}, 14, true},          {0, {KEY_W}, 14, true},       {14, {KEY_DOWN}, 0, true},
        {14, {KEY_S}, 0, true},           {3, {KEY_UP, KEY_W}, 2, true}, {3, {KEY_DOWN, KEY_S}, 4, true},
        {3, {KEY_UP, KEY_DOWN}, 3, true}, {3, {KEY_W, KEY_S}, 3, true},  {3, {KEY_LEFT}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " with " << c.keys.size() << " keys, first " << *c.keys.begin());
        OpenAt(int32_t(c.from));
        GameHarness::Calls().clear();
        Input(Press(c.keys));
        EXPECT_EQ(Get(m_shop, "mpos"), c.to);
        EXPECT_EQ(Sounds(), c.sound ? std::vector<std::string>{Sound(13, 5)} : std::vector<std::string>{});
    }
}

// The selected row's details, one step after the progress is set.
TEST_F(ShopRoom, TheSelectedRowsDetailsFollowTheProgress)
{
    // The table checks five values for one selected row. The two flags are separate: both are 0
    // when a row is locked or too dear, and no case has both at 1, since a completed row is not
    // for sale.
    struct Case {
        const char* what;
        int32_t row;
        std::vector<std::pair<const char*, double>> progress;
        double icon, cost;
        const char* description;
        double buyable, complete;
    };
    // A booster costs 9 times the next rank: 9 at none owned, 18 at one, 45 at four, and still 54
    // at five although none is left. Its damage text adds 1 % of c_dmg per rank: c_dmg 20 at one
    // rank gives 0.20, so p_dmg 10 shows 11.20 with the further 1 that g_rank 5 brings. Rank V
    // also needs finish, whatever the SP. SP of 3.999995 pays a price of 4, being only 0.000005
    // short.
    const Case cases[] = {
        {"tuning I", 0, {{"sp", 3}}, 83, 3, "Improves ROF of auto-fire.\nRank I of II.", 1, 0},
        {"tuning II short of SP", 0, {{"auto_fire_rof", 1}, {"sp", 4}}, 84, 5,
         "Improves ROF of auto-fire.\nRank II of II.", 0, 0},
        {"tuning at its top", 0, {{"auto_fire_rof", 2}, {"sp", 99}}, 84, 5, "Improves ROF of auto-fire.\nMAX RANK.", 0, 1},
        {"turret rate I, SP within the tolerance", 1, {{"sp", 3.999995}}, 85, 4, "Improves ROF of turrets.\nRank I of II.", 1, 0},
        {"turret rate II", 1, {{"improve_rof", 1}, {"sp", 6}}, 86, 6, "Improves ROF of turrets.\nRank II of II.", 1, 0},
        {"turret rate at its top costs 3", 1, {{"improve_rof", 2}, {"sp", 99}}, 86, 3, "Improves ROF of turrets.\nMAX RANK.",
         0, 1},
        {"booster II", 2, {{"p_dmg", 10}, {"g_rank", 5}, {"c_dmg", 20}, {"damage_booster", 1}}, 77, 18,
         "Improves manual shot DMG.\nYou do 11.20 DMG.\nRank II of V.", 0, 0},
        {"booster I", 2, {{"sp", 9}}, 76, 9, "Improves manual shot DMG.\nYou do 1 DMG.\nRank I of V.", 1, 0},
        {"booster V before the end", 2, {{"damage_booster", 4}, {"sp", 99}, {"c_dmg", 1}}, 80, 45,
         "Improves manual shot DMG.\nYou do 1.04 DMG.\nRank V of V.", 0, 0},
        {"booster V after the end", 2, {{"damage_booster", 4}, {"sp", 45}, {"finish", 1}, {"c_dmg", 1}}, 80, 45,
         "Improves manual shot DMG.\nYou do 1.04 DMG.\nRank V of V.", 1, 0},
        {"booster at its top", 2, {{"damage_booster", 5}, {"sp", 99}, {"finish", 1}, {"c_dmg", 1}}, 80, 54,
         "Improves manual shot DMG.\nYou do 1.05 DMG.\nMAX RANK.", 0, 1},
        {"SIM card at level 9", 3, {{"p_lvl", 9}, {"sp", 99}}, 81, -1, "???", 0, 0},
        {"SIM card at level 10", 3, {{"p_lvl", 10}, {"sp", 5}}, 82, 5, "Call to other worlds.", 1, 0},
        {"SIM card owned at level 9", 3, {{"p_lvl", 9}, {"cellphone", 1}}, 81, -1, "???\nAlready bought.", 0, 1},
        {"SIM card owned at level 12", 3, {{"p_lvl", 12}, {"cellphone", 1}, {"sp", 99}}, 82, 5,
         "Call to other worlds.\nAlready bought.", 0, 1},
        {"a book at rank 0", 4, {{"sp", 99}}, 81, -1, "???", 0, 0},
        {"a book to buy", 4, {{"vure_rank", 1}, {"sp", 5}, {"g_rank", 4}}, 71, 5,
         "Become more grounded.\nHave bought 0 copies.", 1, 0},
        {"a book at its top rank", 5, {{"vure_rank", 1}, {"sp", 99}, {"a_rank", 5}, {"courage_book", 3}}, 73, 5,
         "Stand up for yourself.\nHave bought 3 copies.", 0, 1},
        {"a book short of SP", 6, {{"vure_rank", 3}, {"sp", 4}, {"healing_book", 1}}, 74, 5,
         "Practice your therapeutics.\nHave bought 1 copies.", 0, 0},
        {"the fourth book", 7, {{"vure_rank", 1}, {"sp", 5}}, 72, 5, "Become more optimistic.\nHave bought 0 copies.", 1, 0},
        {"notes before rank 6", 8, {{"vure_rank", 5}, {"sp", 99}}, 81, -1, "???", 0, 0},
        {"notes to buy", 8, {{"vure_rank", 6}, {"sp", 7}}, 75, 7, "Read through Vure's notes.", 1, 0},
        {"notes bought", 8, {{"vure_rank", 6}, {"sp", 99}, {"vure_notes", 1}}, 75, 7,
         "Read through Vure's notes.\nCan read again.", 0, 1},
        {"manual to buy", 9, {{"vure_rank", 8}, {"sp", 8}}, 127, 8, "Learn how to build a UV.", 1, 0},
        {"manual short of SP", 9, {{"vure_rank", 9}, {"sp", 7}}, 127, 8, "Learn how to build a UV.", 0, 0},
        {"a part without the manual", 11, {{"a_rank", 5}}, 81, -1, "???", 0, 0},
        {"a part made without SP", 10, {{"dizorezi_navigator_manual", 1}, {"g_rank", 5}}, 40, -1,
         "#1. You have MAX Grounding.", 1, 0},
        {"a part before its rank", 13, {{"dizorezi_navigator_manual", 1}, {"o_rank", 4}}, 21, -1,
         "#4. Requires MAX Optimism.", 0, 0},
        {"a part made", 12, {{"dizorezi_navigator_manual", 2}, {"t_rank", 5}, {"dizorezi_navigator_pt3", 1}}, 89, -1,
         "#3. You have MAX\n Therapeutics.\nAlready made.", 0, 1},
        {"a part made, its manual gone", 11, {{"dizorezi_navigator_pt2", 1}}, 81, -1, "???\nAlready made.", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : kShopProgress)
            Set(m_gameState, name, 0);
        Set(m_gameState, "p_lvl", 1);
        // Base damage for the booster texts, so that a case without its own p_dmg reads "You do 1
        // DMG" or, with four ranks and c_dmg 1, 1.04.
        Set(m_gameState, "p_dmg", 1);
        for (const auto& [name, x] : c.progress)
            Set(m_gameState, name, x);
        OpenAt(c.row);
        EXPECT_EQ(Get(m_shop, "item_icon"), c.icon);
        EXPECT_EQ(Get(m_shop, "item_cost"), c.cost);
        EXPECT_EQ(Describe(m_shop, "item_description"), Quoted(c.description));
        EXPECT_EQ(Get(m_shop, "item_can_be_bought"), c.buyable);
        EXPECT_EQ(Get(m_shop, "item_all_bought"), c.complete);
    }
}

// The exit row clears the description and the buy flag and keeps what the row shown before set.
TEST_F(ShopRoom, TheExitRowKeepsTheLastRowsDetails)
{
    // With improve_rof at 2, row 1 is complete and shows icon 86, while row 0 is still for sale
    // and shows icon 83. The two rows can therefore be told apart after the cursor has left them.
    Progress({{"improve_rof", 2}, {"sp", 99}});
    OpenAt(1);
    // The first Up goes from row 1 to row 0, whose details replace those of row 1; the second
    // wraps to the exit row.
    Input(Press({KEY_UP}));
    Input(Press({KEY_UP}));
    ASSERT_EQ(Get(m_shop, "mpos"), 14);
    EXPECT_EQ(Describe(m_shop, "item_description"), "\"\"");
    EXPECT_EQ(Get(m_shop, "item_can_be_bought"), 0);
    EXPECT_EQ(Get(m_shop, "item_icon"), 83) << "row 0 was shown last";
    EXPECT_EQ(Get(m_shop, "item_cost"), 3);
    EXPECT_EQ(Get(m_shop, "item_all_bought"), 0);
    // Writing the cursor directly goes from row 1 to the exit without showing row 0. The cost is 3
    // on both routes, so the icon and item_all_bought are what prove which row was kept.
    Set(m_shop, "mpos", 1);
    m_game.Step();
    Set(m_shop, "mpos", 14);
    m_game.Step();
    EXPECT_EQ(Get(m_shop, "item_icon"), 86);
    EXPECT_EQ(Get(m_shop, "item_cost"), 3);
    EXPECT_EQ(Get(m_shop, "item_all_bought"), 1);
}

// Labels each open step: a row whose rule is not met keeps what it had ("kept" here).
TEST_F(ShopRoom, TheStepRelabelsTheList)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, double>> progress;
        std::vector<std::pair<int32_t, const char*>> labels;
    };
    // Booster labels match whole ranks up to 3, and 4 or more reads V, so 7 is still V while 1.5
    // matches nothing and keeps its text. A level of 9.99999 counts as 10. The loops below fill
    // cases 9 to 13 by index, so new cases belong at the end.
    std::vector<Case> cases = {
        {"booster 0", {{"damage_booster", 0}}, {{2, "DMG BOOSTER I"}}},
        {"booster 1", {{"damage_booster", 1}}, {{2, "DMG BOOSTER II"}}},
        {"booster 2", {{"damage_booster", 2}}, {{2, "DMG BOOSTER III"}}},
        {"booster 3", {{"damage_booster", 3}}, {{2, "DMG BOOSTER IV"}}},
        {"booster 4", {{"damage_booster", 4}}, {{2, "DMG BOOSTER V"}}},
        {"booster 7", {{"damage_booster", 7}}, {{2, "DMG BOOSTER V"}}},
        {"booster 1.5", {{"damage_booster", 1.5}}, {{2, "kept"}}},
        {"second ranks", {{"auto_fire_rof", 1}, {"improve_rof", 3}}, {{0, "SHIP TUNING II"}, {1, "IMPROVE ROF II"}}},
        {"first ranks, level 10", {{"p_lvl", 10}}, {{0, "SHIP TUNING I"}, {1, "IMPROVE ROF I"}, {3, "SIM CARD"}, {14, "EXIT (can also press A/ESC)"}}},
        {"no phone at rank 9", {{"vure_rank", 9}, {"p_lvl", 9.99999}}, {{3, "SIM CARD"}}},
        {"phone at rank 5", {{"cellphone", 1}, {"vure_rank", 5}},
         {{4, "TRAINING MANUAL"}, {5, "STAND YOUR GROUND"}, {6, "HEALTHY LIFESTYLE MAG"}, {7, "CHEERY ADVENTURE COMIC"}}},
        {"phone at rank 7", {{"cellphone", 1}, {"vure_rank", 7}}, {{8, "VURE'S NOTES"}}},
        {"phone at rank 8", {{"cellphone", 1}, {"vure_rank", 8}}, {{8, "VURE'S NOTES"}, {9, kNavigatorLabels[0]}}},
        {"phone at rank 9", {{"cellphone", 1}, {"vure_rank", 9}}, {{8, "VURE'S NOTES"}}},
    };
    // Without the phone, rank 9 does not help: rows 4 to 13 are all locked. At creation it is the
    // other way round, where the phone at rank 9 locks them.
    for (int32_t row = 4; row <= 13; row++)
        cases[9].labels.push_back({row, "?!?!?!?"});
    // At rank 5 the step names the four books and does not touch rows 8 to 13, not even to lock
    // them. At rank 7 the same holds for rows 9 to 13.
    for (int32_t row = 8; row <= 13; row++)
        cases[10].labels.push_back({row, "kept"});
    for (int32_t row = 9; row <= 13; row++)
        cases[11].labels.push_back({row, "kept"});
    // Rank 8 names the notes and the manual and writes the locked text over the four parts; rank 9
    // then names the manual and all the parts.
    for (int32_t row = 10; row <= 13; row++)
        cases[12].labels.push_back({row, "?!?!?!?"});
    for (int32_t row = 9; row <= 13; row++)
        cases[13].labels.push_back({row, kNavigatorLabels[row - 9]});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : kShopProgress)
            Set(m_gameState, name, 0);
        Set(m_gameState, "p_lvl", 1);
        for (const auto& [name, x] : c.progress)
            Set(m_gameState, name, x);
        // Marks all fifteen rows, so that a row the step writes can be told from one it leaves
        // alone.
        for (int32_t row = 0; row < 15; row++)
            SetLabel(row, "kept");
        // The cursor rests on the exit row, which shows that relabelling does not depend on the
        // row selected.
        OpenAt(14);
        // Only the listed rows are compared; a row missing from a case is not checked there,
        // whatever it holds.
        for (const auto& [row, label] : c.labels)
            EXPECT_EQ(Label(m_shop, row), Quoted(label)) << "row " << row;
    }
}

// The shop icon opens the closed shop on a left press over it, as A does, and never closes it. The
// windowless harness reads the mouse at (0, 0), so "over the icon" moves the icon there.
TEST_F(ShopRoom, TheShopIconOpensTheShopOnALeftPress)
{
    struct Case {
        const char* what;
        bool over;
        int button; // 0 left, 1 right
        bool shopOpen, menuOpen, textbox;
        bool opens;
    };
    const Case cases[] = {
        {"left press over the icon", true, 0, false, false, false, true},
        {"not over the icon", false, 0, false, false, false, false},
        {"right press", true, 1, false, false, false, false},
        {"the shop already open", true, 0, true, false, false, false},
        {"the menu open", true, 0, false, true, false, false},
        {"a conversation on screen", true, 0, false, false, true, false},
    };
    CInstance* icon = GameHarness::FirstInstanceOf(OBJ_SHOP_ICON);
    ASSERT_NE(icon, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyEvery(OBJ_TEXTBOX);
        DestroyEvery(OBJ_SHOP_BG);
        // At (-8, -8) the icon reaches over the mouse at the origin; at (72, 16) it lies right of
        // and below it.
        Set(icon, "x", c.over ? -8 : 72);
        Set(icon, "y", c.over ? -8 : 16);
        Set(m_shop, "pause", c.shopOpen ? 1 : 0);
        // Row 6 is a marker: only an opening may replace it, and it does so with 0.
        Set(m_shop, "mpos", 6);
        SetEvery(OBJ_MENU, "pause", c.menuOpen ? 1 : 0);
        if (c.textbox) {
            ASSERT_NE(OpenBox(), nullptr);
        }
        GameHarness::Calls().clear();
        GamePlaybackFrame click;
        // The button arrays count from 0 but mouseButton counts from 1: a right press is index 1
        // in the arrays and 2 in mouseButton. Down and pressed are set together, as in the first
        // frame of a click.
        click.mouseDown[c.button] = click.mousePressed[c.button] = true;
        click.mouseButton = click.mouseLastButton = c.button + 1;
        Input(click);
        EXPECT_EQ(Get(m_shop, "pause"), c.opens || c.shopOpen ? 1 : 0);
        EXPECT_EQ(Get(m_shop, "mpos"), c.opens ? 0 : 6);
        // The case with the shop already open also expects no panel, because its flag was written
        // directly and nothing created one.
        EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_SHOP_BG), c.opens ? 1 : 0);
        if (!c.menuOpen) {
            EXPECT_EQ(Sounds(), c.opens ? std::vector<std::string>{Sound(12, 3)} : std::vector<std::string>{});
        }
        if (c.opens) {
            CInstance* panel = GameHarness::FirstInstanceOf(OBJ_SHOP_BG);
            EXPECT_EQ(Get(panel, "sprite_index"), 47);
            EXPECT_EQ(Get(panel, "depth"), Get(m_shop, "depth"));
            EXPECT_EQ(Get(panel, "image_xscale"), 0) << "made in the step pass, it widens from the next step";
        }
        // An empty frame lets go of the button, so that the next case starts with a new press and
        // not with one still held.
        Input(GamePlaybackFrame{});
    }
}

// The menu script reads the caller's row and does nothing with it.
TEST_F(ShopRoom, TheMenuScriptChangesNothing)
{
    // The script runs with the shop as its caller. Row 3 is neither the first row nor the exit, so
    // a reset or a move of the cursor would show.
    Set(m_shop, "mpos", 3);
    EXPECT_EQ(Take(m_game.CallScript("scr_shopmenu", {}, m_shop)), "undefined");
    EXPECT_EQ(Get(m_shop, "mpos"), 3);
    EXPECT_EQ(Get(m_shop, "pause"), 0);
    EXPECT_EQ(Take(m_game.CallScript("scr_shopmenu", {})), "undefined") << "a caller without a row";
}

} // namespace

#endif
