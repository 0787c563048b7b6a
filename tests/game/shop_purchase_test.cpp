// Purchases in the shop: the confirm keys on the row the previous step described, the sounds, the
// price and the log line, and every row's effect on the progress, the phone, the stats and the story.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "shop_fixture.h"
#include "support/script_values.h"

namespace {

class ShopPurchase : public ShopRoom {
protected:
    int LogCount() { return int(Get(m_console, "logcount")); }
    double LogTimer() { return Get(m_console, "logtimer"); }
    // The Console's own step, which runs after the shop's, has already taken the line up and counted
    // the shared timer down once.
    std::string LastLog() { return LastPostedLine(m_game, m_console); }
    std::vector<std::string> Stories() { return LogOf({"call_script"}); }
};

// A buyable row: confirm, purchase, the effect, the price paid and, but for the books, the notes and
// the manual, one "Bought" line under the label the list showed.
TEST_F(ShopPurchase, ABuyableRowIsBoughtAtItsPrice)
{
    struct Case {
        const char* what;
        int32_t row;
        std::vector<std::pair<const char*, double>> progress;
        const char* raised; // the row's own counter, + 1
        double price;
        const char* logged; // the "Bought" line, or null
    };
    const Case cases[] = {
        {"tuning II", 0, {{"auto_fire_rof", 1}}, "auto_fire_rof", 5, "Bought SHIP TUNING II."},
        {"turret rate I", 1, {}, "improve_rof", 4, "Bought IMPROVE ROF I."},
        {"booster I", 2, {}, "damage_booster", 9, "Bought DMG BOOSTER I."},
        {"booster V", 2, {{"damage_booster", 4}, {"finish", 1}}, "damage_booster", 45, "Bought DMG BOOSTER V."},
        {"SIM card", 3, {{"p_lvl", 10}}, "cellphone", 5, "Bought SIM CARD."},
        {"a book", 6, {{"vure_rank", 1}}, "healing_book", 5, nullptr},
        {"the manual", 9, {{"vure_rank", 8}, {"cellphone", 1}}, "dizorezi_navigator_manual", 8, nullptr},
        {"a device part", 10, {{"vure_rank", 9}, {"cellphone", 1}, {"dizorezi_navigator_manual", 2}, {"g_rank", 5}},
         "dizorezi_navigator_pt1", 0, "Bought DIZOREZI NAVIGATOR PT1."},
        {"a device part at rank 8", 13,
         {{"vure_rank", 8}, {"cellphone", 1}, {"dizorezi_navigator_manual", 2}, {"o_rank", 5}},
         "dizorezi_navigator_pt4", 0, "Bought ?!?!?!?."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : kShopProgress)
            Set(m_gameState, name, 0);
        Set(m_gameState, "p_lvl", 1);
        for (const auto& [name, x] : c.progress)
            Set(m_gameState, name, x);
        Set(m_gameState, "sp", 50);
        Set(m_gameState, "total_sp_spent", 100);
        DestroyEvery(OBJ_PHONE);
        OpenAt(c.row);
        ASSERT_EQ(Get(m_shop, "item_can_be_bought"), 1);
        double before = Get(m_gameState, c.raised);
        int logs = LogCount();
        double timer = LogTimer();
        GameHarness::Calls().clear();
        Input(Release({KEY_ENTER}));
        EXPECT_EQ(Sounds()[0], Sound(8, 5));
        EXPECT_EQ(Sounds()[1], Sound(14, 3));
        EXPECT_EQ(Get(m_gameState, c.raised), before + 1 + (c.row == 9 ? 2 : 0)) << "the manual counts two readings";
        EXPECT_EQ(Get(m_gameState, "sp"), 50 - c.price);
        EXPECT_EQ(Get(m_gameState, "total_sp_spent"), 100 + c.price);
        if (c.logged) {
            EXPECT_EQ(LogCount(), logs + 1);
            EXPECT_EQ(LogTimer(), timer + 240 - 1);
            EXPECT_EQ(LastLog(), Quoted(c.logged));
        } else if (c.row >= 4 && c.row <= 7) {
            EXPECT_EQ(LogCount(), logs + 1) << "only the stat's own line";
        } else {
            EXPECT_EQ(LogCount(), logs);
        }
    }
}

// The "Bought" line goes to the message log as every post does: with no Console to take it the
// purchase meets the runner's error for the missing instance, after its effect and its price.
TEST_F(ShopPurchase, ALoggedPurchaseNeedsTheMessageLog)
{
    Progress({{"sp", 50}});
    OpenAt(0);
    ASSERT_EQ(Get(m_shop, "item_can_be_bought"), 1);
    DestroyEvery(OBJ_CONSOLE);
    // The release is taken up by a step that leaves the shop closed, and then the open shop's own
    // step runs alone, so no later event clears the error it records.
    Set(m_shop, "pause", 2);
    Input(Release({KEY_ENTER}));
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_CONSOLE), 0);
    Set(m_shop, "pause", 1);
    CatchingScope catching;
    PerformEvent_Instance(m_shop, m_shop, EVENT_STEP, 0);
    EXPECT_TRUE(g_ErrorFlag) << "the post found no Console";
    EXPECT_EQ(Get(m_gameState, "auto_fire_rof"), 1);
    EXPECT_EQ(Get(m_gameState, "sp"), 47);
}

// A row that cannot be bought plays the refusal and changes nothing; the exit row closes.
TEST_F(ShopPurchase, ARefusedRowChangesNothingAndTheExitRowCloses)
{
    struct Case {
        const char* what;
        int32_t row;
        std::vector<std::pair<const char*, double>> progress;
    };
    const Case cases[] = {
        {"short of SP", 0, {{"auto_fire_rof", 1}, {"sp", 4}}},
        {"locked", 3, {{"sp", 50}}},
        {"fully owned", 1, {{"improve_rof", 2}, {"sp", 50}}},
        {"a book at its top rank", 4, {{"vure_rank", 1}, {"g_rank", 5}, {"sp", 50}}},
        {"the manual bought, never read", 9, {{"vure_rank", 9}, {"dizorezi_navigator_manual", 1}, {"sp", 50}}},
        {"the notes bought, never read", 8, {{"vure_rank", 9}, {"vure_notes", 1}, {"sp", 50}}},
        {"a part already made", 10, {{"dizorezi_navigator_manual", 1}, {"g_rank", 5}, {"dizorezi_navigator_pt1", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : kShopProgress)
            Set(m_gameState, name, 0);
        Set(m_gameState, "p_lvl", 1);
        for (const auto& [name, x] : c.progress)
            Set(m_gameState, name, x);
        OpenAt(c.row);
        std::vector<double> progress;
        for (const char* name : kShopProgress)
            progress.push_back(Get(m_gameState, name));
        int logs = LogCount();
        GameHarness::Calls().clear();
        Input(Release({KEY_SPACE}));
        EXPECT_EQ(Sounds(), (std::vector<std::string>{Sound(8, 5), Sound(17, 3)}));
        for (size_t k = 0; k < progress.size(); k++)
            EXPECT_EQ(Get(m_gameState, kShopProgress[k]), progress[k]) << kShopProgress[k];
        EXPECT_EQ(LogCount(), logs);
        EXPECT_EQ(Get(m_shop, "pause"), 1);
        EXPECT_EQ(Stories(), std::vector<std::string>{});
    }

    Set(m_gameState, "sp", 50);
    OpenAt(14);
    GameHarness::Calls().clear();
    Input(Release({KEY_ENTER}));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{Sound(8, 5), Sound(10, 3)}));
    EXPECT_EQ(Get(m_shop, "pause"), 0);
    EXPECT_EQ(Visible(m_shop), 1) << "hidden in the next step";
    m_game.Step();
    EXPECT_EQ(Visible(m_shop), 0);
    EXPECT_EQ(Get(m_gameState, "sp"), 50);
}

// The notes and the manual are opened again from the shop once bought and read.
TEST_F(ShopPurchase, OwnedNotesAndManualAreReadAgain)
{
    for (int32_t row : {8, 9}) {
        SCOPED_TRACE(row);
        const char* counter = row == 8 ? "vure_notes" : "dizorezi_navigator_manual";
        Progress({{"vure_rank", 9}, {"sp", 50}, {counter, 2}});
        OpenAt(row);
        GameHarness::Calls().clear();
        Input(Release({KEY_ENTER}));
        EXPECT_EQ(Sounds(), std::vector<std::string>{Sound(8, 5)});
        EXPECT_EQ(Get(m_shop, "pause"), 0);
        EXPECT_EQ(Stories(), std::vector<std::string>{row == 8 ? "call_script(\"notes\")" : "call_script(\"manual\")"});
        EXPECT_EQ(Get(m_gameState, counter), 3);
        EXPECT_EQ(Get(m_gameState, "sp"), 50);
        Set(m_gameState, counter, 0);
    }
}

// Buying the notes or the manual runs its conversation, then, the reading counted, runs it again.
TEST_F(ShopPurchase, AFirstPurchaseOfTheNotesRunsTheirConversationTwice)
{
    Progress({{"vure_rank", 6}, {"sp", 7}});
    OpenAt(8);
    GameHarness::Calls().clear();
    Input(Release({KEY_ENTER}));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{Sound(8, 5), Sound(14, 3), Sound(10, 3)}));
    EXPECT_EQ(Stories(), (std::vector<std::string>{"call_script(\"notes\")", "call_script(\"notes\")"}));
    EXPECT_EQ(Get(m_gameState, "vure_notes"), 3);
    EXPECT_EQ(Get(m_gameState, "sp"), 0);
    EXPECT_EQ(Get(m_shop, "pause"), 0);
}

// The purchase acts on the row the last step described; a cursor key in the same step moves after it.
TEST_F(ShopPurchase, TheConfirmActsBeforeTheCursorMoves)
{
    Progress({{"sp", 10}});
    OpenAt(0);
    GamePlaybackFrame frame = Press({KEY_DOWN});
    frame.keysReleased = {KEY_ENTER};
    Input(frame);
    EXPECT_EQ(Get(m_gameState, "auto_fire_rof"), 1);
    EXPECT_EQ(Get(m_gameState, "improve_rof"), 0);
    EXPECT_EQ(Get(m_gameState, "sp"), 7) << "row 0's price, 3";
    EXPECT_EQ(Get(m_shop, "mpos"), 1);
    EXPECT_EQ(Get(m_shop, "item_cost"), 4) << "the details follow the cursor";
}

// Holding confirm does nothing until the release; Enter and Space released together confirm once.
TEST_F(ShopPurchase, ConfirmIsOneReleaseOnce)
{
    Progress({{"sp", 50}, {"p_lvl", 10}});
    OpenAt(2);
    Input(Press({KEY_ENTER}));
    Input(Held({KEY_ENTER, KEY_SPACE}));
    Input(Held({KEY_ENTER, KEY_SPACE}));
    EXPECT_EQ(Get(m_gameState, "damage_booster"), 0);
    GameHarness::Calls().clear();
    Input(Release({KEY_ENTER, KEY_SPACE}));
    EXPECT_EQ(Get(m_gameState, "damage_booster"), 1);
    EXPECT_EQ(Get(m_gameState, "sp"), 41);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{Sound(8, 5), Sound(14, 3)}));
}

// Rows 0 and 1 make every controller work out the cooldowns again.
TEST_F(ShopPurchase, TheRateUpgradesReachEveryController)
{
    Create(OBJ_CONTROLLER, 0, 0);
    int controllers = GameHarness::InstanceCountOf(OBJ_CONTROLLER);
    ASSERT_EQ(controllers, 2);
    GameHarness::WrapBuiltin("event_user");
    for (int32_t row : {0, 1}) {
        SCOPED_TRACE(row);
        Progress({{"sp", 50}});
        OpenAt(row);
        GameHarness::Calls().clear();
        m_game.Step();
        size_t unrelated = LogOf({"event_user"}).size();
        const char* length = row == 0 ? "autofire_c_m" : "turret_c_m";
        const double before = Get(m_gameState, length);
        GameHarness::Calls().clear();
        Input(Release({KEY_ENTER}));
        EXPECT_EQ(LogOf({"event_user"}).size(), unrelated + controllers);
        EXPECT_EQ(Get(m_gameState, row == 0 ? "auto_fire_rof" : "improve_rof"), 1);
        EXPECT_LT(Get(m_gameState, length), before) << "the controllers recomputed a shorter cooldown";
    }
    // A row of a different kind reaches none.
    Progress({{"sp", 50}, {"damage_booster", 0}});
    OpenAt(2);
    GameHarness::Calls().clear();
    m_game.Step();
    size_t unrelated = LogOf({"event_user"}).size();
    GameHarness::Calls().clear();
    Input(Release({KEY_ENTER}));
    EXPECT_EQ(LogOf({"event_user"}).size(), unrelated);
}

// A booster rank adds 1 % of c_dmg to the next manual hit.
TEST_F(ShopPurchase, ABoosterRankStrengthensTheNextManualHit)
{
    Progress({{"sp", 50}, {"p_dmg", 10}, {"c_dmg", 250}});
    CInstance* enemy = NewEnemy(100000);
    Hit(enemy, OBJ_BULLET);
    double before = m_game.GlobalReal("lastdmg");
    OpenAt(2);
    Input(Release({KEY_ENTER}));
    ASSERT_EQ(Get(m_gameState, "damage_booster"), 1);
    Hit(enemy, OBJ_BULLET);
    EXPECT_DOUBLE_EQ(m_game.GlobalReal("lastdmg"), before - 2.5);
}

// The SIM card brings the phone and closes the shop; the row then reads as bought.
TEST_F(ShopPurchase, TheSimCardBringsThePhone)
{
    DestroyEvery(OBJ_PHONE);
    GameHarness::WrapBuiltin("instance_create_layer");
    Progress({{"sp", 5}, {"p_lvl", 10}});
    OpenAt(3);
    GameHarness::Calls().clear();
    Input(Release({KEY_SPACE}));
    EXPECT_EQ(LogOf({"instance_create_layer"}),
              std::vector<std::string>{"instance_create_layer(513, 605, \"Instances\", 19)"});
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_PHONE), 1);
    CInstance* phone = GameHarness::FirstInstanceOf(OBJ_PHONE);
    EXPECT_EQ(Get(phone, "x"), 513);
    EXPECT_EQ(Get(phone, "y"), 605);
    EXPECT_EQ(Get(m_gameState, "cellphone"), 1);
    EXPECT_EQ(Get(m_gameState, "sp"), 0);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{Sound(8, 5), Sound(14, 3), Sound(10, 3)}));
    EXPECT_EQ(Get(m_shop, "pause"), 0);
    EXPECT_EQ(LastLog(), "\"Bought SIM CARD.\"");
    EXPECT_EQ(Describe(m_shop, "item_description"), "\"Call to other worlds.\nAlready bought.\"");
    m_game.Step();
    EXPECT_EQ(Label(m_shop, 3), "\"SIM CARD\"");
    EXPECT_EQ(Describe(m_shop, "item_description"), "\"Call to other worlds.\nAlready bought.\"");
    EXPECT_EQ(Get(m_shop, "item_all_bought"), 1);
}

// Each book raises its stat through increment_stat and counts a copy; the stat's line is the only one.
TEST_F(ShopPurchase, EachBookRaisesItsStat)
{
    struct Case {
        int32_t row;
        const char* stat;
        const char* copies;
        const char* line;
    };
    const Case cases[] = {
        {4, "grounding", "training_manual", "Your Grounding has improved."},
        {5, "adamant", "courage_book", "Your Adamant has improved."},
        {6, "therapeutic", "healing_book", "Your Therapeutics has improved."},
        {7, "optimistic", "optimism_book", "Your Optimism has improved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stat);
        Progress({{"vure_rank", 1}, {"sp", 5}, {c.stat, 5}});
        OpenAt(c.row);
        int logs = LogCount();
        Input(Release({KEY_ENTER}));
        EXPECT_EQ(Get(m_gameState, c.stat), 10);
        EXPECT_EQ(Get(m_gameState, c.copies), 1);
        EXPECT_EQ(LogCount(), logs + 1);
        EXPECT_EQ(LastLog(), Quoted(c.line));
        EXPECT_EQ(Get(m_shop, "pause"), 1) << "a book leaves the shop open";
    }
}

// The story rows close the shop and ask the dispatcher for their conversation.
TEST_F(ShopPurchase, TheStoryRowsOpenTheirConversations)
{
    const char* const ids[] = {"g_rank", "a_rank", "t_rank", "o_rank"};
    const char* const ranks[] = {"g_rank", "a_rank", "t_rank", "o_rank"};
    for (int32_t row = 10; row <= 13; row++) {
        SCOPED_TRACE(row);
        std::string part = "dizorezi_navigator_pt" + std::to_string(row - 9);
        Progress({{"vure_rank", 9}, {"cellphone", 1}, {"dizorezi_navigator_manual", 2}, {ranks[row - 10], 5}, {"sp", 3}});
        OpenAt(row);
        GameHarness::Calls().clear();
        Input(Release({KEY_ENTER}));
        EXPECT_EQ(Sounds(), (std::vector<std::string>{Sound(8, 5), Sound(14, 3), Sound(10, 3)}));
        EXPECT_EQ(Get(m_gameState, part.c_str()), 1);
        EXPECT_EQ(Get(m_shop, "pause"), 0);
        EXPECT_EQ(Stories(), std::vector<std::string>{std::string("call_script(\"") + ids[row - 10] + "\")"});
        EXPECT_EQ(Get(m_gameState, "sp"), 3);
        m_game.Step();
    }
    Progress({{"vure_rank", 8}, {"sp", 8}, {"dizorezi_navigator_manual", 0}});
    OpenAt(9);
    GameHarness::Calls().clear();
    Input(Release({KEY_ENTER}));
    EXPECT_EQ(Stories(), (std::vector<std::string>{"call_script(\"manual\")", "call_script(\"manual\")"}));
    EXPECT_EQ(Get(m_gameState, "dizorezi_navigator_manual"), 3);
}

} // namespace

#endif
