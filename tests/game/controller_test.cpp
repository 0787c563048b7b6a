// The play controller in the play room: its set-up, the dps alarm, the enemy level keys and the enemy
// it keeps in play, levelling, the damage figures, the cooldown lengths and ticks, the F. BOOST, the
// autosave and the presence it publishes.
#include "controller_fixture.h"

#include <cmath>
#include <optional>

#include "script/runtime_error.h"
#include "support/script_values.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

// Declared by hand so that APostWithoutAConsoleStopsTheStepAtTheCountsRead can call the step
// handler directly. The parameter types must match the definition exactly, since C++ links by them
// and a mismatch shows up as an unresolved symbol.
void qsl_Object_oController_Step_0(CInstance*, CInstance*, RValue&, int, RValue**);

namespace {

TEST_F(PlayController, CreateSetsUpPlayAtTheRoomSpeed)
{
    // Both values go in before the room is entered because Create reads them: level 12 comes back
    // as enemylvl, and rank 1 gives the autofire length 22 where rank 0 would give 24.
    SetVar("p_lvl", 12);
    SetVar("o_rank", 1);
    EnterPlayRoom();
    EXPECT_EQ(Describe(m_controller, "em_lvl_text"), "\"test\"");
    EXPECT_EQ(Global("enemylvl"), 12);
    for (const char* name : {"f_boost_duration", "f_boost_duration_max"})
        EXPECT_EQ(C(name), 300) << name;
    EXPECT_EQ(C("countdown_to_autosave"), 3600);
    EXPECT_EQ(C("f_boost_max"), 120);
    for (const char* name : {"f_boost", "f_boost_timer", "f_boost_a", "f_boost_r", "m_dmg", "hold", "holdTimer"})
        EXPECT_EQ(C(name), 0) << name;
    EXPECT_EQ(Global("scrn_num"), 0);
    EXPECT_EQ(Var("autofire_c_m"), 22) << "the cooldown lengths follow the Optimism rank";
    ASSERT_EQ(Count(OBJ_SPAWN), 1);
    CInstance* spawn = GameHarness::FirstInstanceOf(OBJ_SPAWN);
    EXPECT_EQ(Get(spawn, "x"), 518);
    EXPECT_EQ(Get(spawn, "y"), 130);
    EXPECT_EQ(Get(spawn, "depth"), C("depth"));
    EXPECT_EQ(Count(OBJ_PHONE), 0) << "no phone bought";
}

// (cellphone, a phone already there, demo, companion rank): whether a phone is made, and the demo
// unlock's 500 AP with the save written before Create returns.
TEST_F(PlayController, CreateRestoresThePhoneAndPaysTheDemoUnlockOnce)
{
    // The room is entered once for its surroundings. Each case then destroys the controller and
    // makes a new one, so that Create runs again under that case's values without a room change or
    // a step in between.
    EnterPlayRoom();
    struct Case {
        double cellphone;
        bool phoneThere;
        double demo, rank;
        int phones;
        double apGain;
        int boxes; // the demo unlock's or the wake-up conversation, opened at the new phone
    };
    // The third case is the paying one: phone bought, none there, demo set and rank 0, so ap goes
    // from 40 to 540, demo drops to 0 and one box opens. With demo 0, rank 1 opens a box without
    // AP and rank 0 opens none. The last case shows that cellphone must be 1: the value 2 makes no
    // phone.
    for (const Case& c : {Case{0, false, 1, 1, 0, 0, 0}, Case{1, true, 1, 1, 1, 0, 0}, Case{1, false, 1, 0, 1, 500, 1},
                          Case{1, false, 0, 1, 1, 0, 1}, Case{1, false, 0, 0, 1, 0, 0}, Case{2, false, 1, 1, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.cellphone << " " << c.phoneThere << " " << c.demo << " " << c.rank);
        // What the previous case left has to go first: a phone still standing would count as
        // already there, and an old save file would hide whether this Create wrote one.
        DestroyAll(OBJ_CONTROLLER);
        DestroyAll(OBJ_PHONE);
        DestroyAll(OBJ_TEXTBOX_C);
        Remove("qor_save.sav");
        if (c.phoneThere)
            Make(OBJ_PHONE, -256, -256);
        SetVar("cellphone", c.cellphone);
        SetVar("vure_rank", c.rank);
        SetVar("ap", 40);
        SetGlobal("demo", c.demo);
        // The fixture's pointer still names the destroyed controller, so it is replaced by the new
        // one.
        m_controller = Make(OBJ_CONTROLLER);
        ASSERT_NE(m_controller, nullptr);
        EXPECT_EQ(Count(OBJ_PHONE), c.phones);
        EXPECT_EQ(Var("ap"), 40 + c.apGain);
        EXPECT_EQ(Exists("qor_save.sav"), c.apGain > 0) << "the unlock saves before Create returns";
        EXPECT_EQ(Global("demo"), c.apGain > 0 ? 0 : c.demo);
        EXPECT_EQ(Count(OBJ_TEXTBOX_C), c.boxes);
        if (c.phones == 1 && !c.phoneThere) {
            CInstance* phone = GameHarness::FirstInstanceOf(OBJ_PHONE);
            EXPECT_EQ(Get(phone, "x"), 513);
            EXPECT_EQ(Get(phone, "y"), 605);
            if (c.boxes == 1) {
                CInstance* box = GameHarness::FirstInstanceOf(OBJ_TEXTBOX_C);
                EXPECT_EQ(Get(box, "x"), 513) << "the box stands at the phone";
                EXPECT_EQ(Get(box, "y"), 605);
            }
        }
    }
    // Entering the room again after the unlock pays nothing more.
    SetVar("cellphone", 1);
    SetVar("vure_rank", 0);
    SetGlobal("demo", 0);
    // The AP is noted after the loop, whatever the cases left, so the check is for no change and
    // not for a fixed sum.
    double ap = Var("ap");
    Builtin("room_goto", {Real(7)});
    m_game.Step();
    EXPECT_EQ(Var("ap"), ap);
    EXPECT_EQ(Count(OBJ_PHONE), 1);
}

// Returning to play with the phone at companion rank 3, the first frame of the play room already shows
// the rank's wake-up greeting: the very pages the dispatcher gives for "wakeup" at that rank.
TEST_F(PlayController, AReturnAtRankThreeOpensTheWakeUpGreetingInTheFirstFrame)
{
    // Collects a box's pages by reading text[0], text[1] and so on until an entry reads as
    // undefined. The limit of 64 keeps the loop finite if no such entry comes.
    auto pages = [this](CInstance* box) {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < 64; i++) {
            std::string text = Describe(box, "text", i);
            if (text == "undefined")
                break;
            texts.push_back(text);
        }
        return texts;
    };
    SetVar("cellphone", 1);
    SetVar("vure_rank", 3);
    SetGlobal("demo", 0);
    Builtin("room_goto", {Real(7)});
    // A single step carries out the room change and draws the first frame, so a greeting that
    // opened a step later would fail the count below.
    m_game.Step();
    ASSERT_EQ(Room(), 7);
    ASSERT_EQ(Count(OBJ_TEXTBOX_C), 1);
    std::vector<std::string> shown = pages(GameHarness::FirstInstanceOf(OBJ_TEXTBOX_C));
    ASSERT_FALSE(shown.empty());

    // The greeting's box is removed before the dispatcher is asked, so that the one box found
    // afterwards is the dispatcher's and the two page lists have separate sources.
    DestroyAll(OBJ_TEXTBOX_C);
    Call("call_script", {Text("wakeup")});
    ASSERT_EQ(Count(OBJ_TEXTBOX_C), 1);
    EXPECT_EQ(shown, pages(GameHarness::FirstInstanceOf(OBJ_TEXTBOX_C)));
}

// The figure is divided in place and not cleared, so the results build on one another: 120 becomes
// 2 at step 60, and 2 becomes 2/60 at step 120. The check after step 59 catches an alarm that
// comes one step early.
TEST_F(PlayController, TheAlarmDividesTheDamagePerSecondEverySixtySteps)
{
    EnterPlayRoom();
    SetGlobal("dps", 120);
    m_game.Step(59);
    EXPECT_EQ(Global("dps"), 120);
    m_game.Step();
    EXPECT_EQ(Global("dps"), 2);
    m_game.Step(60);
    EXPECT_EQ(Global("dps"), 2.0 / 60);
}

// Keys takes the keys held, then those pressed in this step, then those released. The press lowers
// 20 to 19 at once. The first repeat at step 11 gives 18, and one level every second step after
// that gives 18 - (45 - 11) / 2 = 1 at step 45.
TEST_F(PlayController, HoldingQLowersTheEnemyLevelWithRepeatDownToOne)
{
    SetVar("p_lvl", 30);
    EnterPlayRoom();
    SetGlobal("enemylvl", 20);
    Input(Keys({KEY_Q}, {KEY_Q}));
    EXPECT_EQ(Global("enemylvl"), 19);
    std::vector<double> levels;
    for (int step = 2; step <= 60; step++) {
        Input(Keys({KEY_Q}));
        // The press was step 1 and is not recorded, so levels[i] holds the level after step i + 2.
        levels.push_back(Global("enemylvl"));
    }
    // Steps 2-10 hold, step 11 repeats, then every second step until 1.
    EXPECT_EQ(levels[8], 19) << "step 10";
    EXPECT_EQ(levels[9], 18) << "step 11";
    EXPECT_EQ(levels[10], 18) << "step 12";
    EXPECT_EQ(levels[11], 17) << "step 13";
    EXPECT_EQ(levels[43], 1) << "step 45";
    EXPECT_EQ(levels[42], 2) << "step 44";
    EXPECT_EQ(levels.back(), 1);
    Input(Keys({}, {}, {KEY_Q}));
    EXPECT_EQ(C("hold"), 1) << "at 1 the lowering part does not run, so the release is not seen";
    Input(Keys({39}, {39}));
    EXPECT_EQ(Global("enemylvl"), 1) << "the right arrow changes nothing";
    EXPECT_EQ(C("hold"), 1);
}

// Both keys use the same hold and holdTimer, so one key's press or release also changes how the
// other repeats. From 29 the first press of E reaches p_lvl, and twenty more held steps must not
// pass 30.
TEST_F(PlayController, TheLevelKeysStopAtThePlayerLevelAndShareTheirHold)
{
    SetVar("p_lvl", 30);
    EnterPlayRoom();
    SetGlobal("enemylvl", 29);
    Input(Keys({KEY_E}, {KEY_E}));
    for (int step = 0; step < 20; step++)
        Input(Keys({KEY_E}));
    EXPECT_EQ(Global("enemylvl"), 30);

    Input(Keys({}, {}, {KEY_E}));
    SetGlobal("enemylvl", 20);
    Input(Keys({KEY_Q, KEY_E}, {KEY_Q, KEY_E}));
    EXPECT_EQ(Global("enemylvl"), 20) << "Q lowers, then E raises";
    EXPECT_EQ(C("holdTimer"), 10);
    EXPECT_EQ(C("hold"), 1);

    // Releasing E while Q is held ends the shared hold: Q repeats no more.
    Input(Keys({}, {}, {KEY_Q, KEY_E}));
    // E is held here but not newly pressed, so Q alone acts and 20 becomes 19. In the next step
    // E's release clears the hold, and as Q has no new press to set it again, thirty further steps
    // leave the level at 19.
    Input(Keys({KEY_Q, KEY_E}, {KEY_Q}));
    EXPECT_EQ(Global("enemylvl"), 19);
    Input(Keys({KEY_Q}, {}, {KEY_E}));
    EXPECT_EQ(C("hold"), 0);
    for (int step = 0; step < 30; step++)
        Input(Keys({KEY_Q}));
    EXPECT_EQ(Global("enemylvl"), 19);
}

TEST_F(PlayController, WithoutAnEnemyOneIsMadeAtTheSpawnPoint)
{
    SetVar("p_lvl", 7);
    EnterPlayRoom();
    DestroyAll(OBJ_ENEMY_C);
    SetGlobal("enemylvl", 5);
    // Wrapping makes the builtin record its calls as text, which Log returns by name. The log is
    // cleared just before the step so that it holds that step's calls alone.
    GameHarness::WrapBuiltin("instance_create_depth");
    GameHarness::Calls().clear();
    m_game.Step();
    ASSERT_EQ(Count(OBJ_ENEMY_C), 1);
    EXPECT_EQ(Log("instance_create_depth"),
              std::vector<std::string>{"instance_create_depth(518, 130, " + Number(C("depth")) + ", 30)"});
    EXPECT_EQ(Describe(m_controller, "em_lvl_text"), "5") << "the level itself, a number";
    CInstance* enemy = GameHarness::FirstInstanceOf(OBJ_ENEMY_C);
    EXPECT_EQ(Get(enemy, "x"), 518);
    EXPECT_EQ(Get(enemy, "y"), 130);
    // The enemy gets a level other than the global 5, so the text seen after the next step can
    // come from the enemy alone. In the step that made the enemy, em_lvl_text was still the global
    // level as a number.
    Set(enemy, "lvl", 4);
    m_game.Step();
    EXPECT_EQ(Describe(m_controller, "em_lvl_text"), "\"4\"") << "then the enemy's level as text";
    EXPECT_EQ(Count(OBJ_ENEMY_C), 1);
}

// The increase is level × (level + 1), xor the whole part of level / 10. Level 10 gives 110 xor 1
// = 111 and level 30 gives 930 xor 3 = 929. At level 21 the xor clears a bit, 462 xor 2 = 460, so
// it can lower the product as well as raise it.
TEST_F(PlayController, ALevelUpRaisesTheThresholdByTheLevelsProductXorItsTenth)
{
    EnterPlayRoom();
    struct Case {
        double level, increase;
    };
    for (const Case& c : {Case{1, 2}, Case{5, 30}, Case{10, 111}, Case{20, 422}, Case{21, 460}, Case{30, 929},
                          Case{100, 10110}}) {
        SCOPED_TRACE(c.level);
        SetVar("p_lvl", c.level);
        SetVar("p_max_xp", 1000);
        SetVar("p_xp", 1000);
        m_game.Step();
        EXPECT_EQ(Var("p_max_xp"), 1000 + c.increase);
        EXPECT_EQ(Var("p_xp"), 0) << "experience equal to the threshold levels up and leaves 0";
        EXPECT_EQ(Var("p_lvl"), c.level + 1);
    }
    // An edited level that is no number, infinite or beyond 2^63 gives a defined threshold.
    for (double level : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e19, -1e300}) {
        SCOPED_TRACE(level);
        SetVar("p_lvl", level);
        SetVar("p_max_xp", 1000);
        SetVar("p_xp", 1000);
        m_game.Step();
        // The exact threshold is left open for such levels and need only be finite. The experience
        // falling to 0 shows that the level-up itself still ran.
        EXPECT_TRUE(std::isfinite(Var("p_max_xp")));
        EXPECT_EQ(Var("p_xp"), 0);
    }
}

// One step pays for one level at most, and the rest of the experience waits for the next step. The
// 25 points go 25 - 5 = 20, 20 - 7 = 13, 13 - 13 = 0, while the threshold grows by 2, 6 and 12 to
// 7, 13 and 25. The fourth step finds 0 of 25 and changes nothing.
TEST_F(PlayController, ASurplusOfThreeThresholdsLevelsUpOnThreeSteps)
{
    EnterPlayRoom();
    SetVar("p_lvl", 1);
    SetVar("p_max_xp", 5);
    SetVar("p_xp", 0);
    SetVar("t_rank", 2);
    SetVar("ap", 0);
    SetVar("sp", 0);
    SetGlobal("auto_level", 0);
    SetGlobal("enemylvl", 1);
    GameHarness::WrapBuiltin("instance_create_depth");
    // A step without experience runs first, so that anything it creates is cleared from the call
    // log before the level-ups are counted.
    m_game.Step();
    SetVar("p_xp", 5 + 7 + 13);
    GameHarness::Calls().clear();
    CInstance* ship = GameHarness::FirstInstanceOf(OBJ_SHIP_C);
    ASSERT_NE(ship, nullptr);
    // The expected pop-up is worked out once from the ship's place before the steps. The log must
    // then hold this same line three times, which also requires the ship to stand still during the
    // level-ups.
    std::string popUp = "instance_create_depth(" + Number(Get(ship, "x") + 30) + ", " + Number(Get(ship, "y") + 10) +
                        ", " + Number(Get(ship, "depth") - 1) + ", 14)";
    struct After {
        double level, xp, threshold;
    };
    for (const After& a : {After{2, 20, 7}, After{3, 13, 13}, After{4, 0, 25}, After{4, 0, 25}}) {
        SCOPED_TRACE(a.level);
        m_game.Step();
        EXPECT_EQ(Var("p_lvl"), a.level);
        EXPECT_EQ(Var("p_xp"), a.xp);
        EXPECT_EQ(Var("p_max_xp"), a.threshold);
    }
    EXPECT_EQ(Log("instance_create_depth"), std::vector<std::string>(3, popUp));
    EXPECT_EQ(Var("ap"), 9) << "1 + t_rank a level";
    EXPECT_EQ(Var("sp"), 3);
    EXPECT_EQ(Line(0), "\"LVL UP! +3 AP / +1 SP.\"");
    EXPECT_EQ(Get(m_console, "logcount"), 3);
    EXPECT_EQ(Global("enemylvl"), 1) << "auto level off";

    // Experience equal to the threshold of 25 takes level 4 to 5. The enemy level jumps from 1
    // straight to the new level, so it is set to the player's level and not raised by one.
    SetGlobal("auto_level", 1);
    SetVar("p_xp", 25);
    m_game.Step();
    EXPECT_EQ(Global("enemylvl"), 5) << "auto level on: the new level";
}

// Each of the two posts adds 1 to logcount and 240 to logtimer, but they share one line of the
// log: the autosave's text replaces the level-up's, and the second line stays empty.
TEST_F(PlayController, ALevelUpAndAnAutosaveInOneStepShowTheLaterLine)
{
    EnterPlayRoom();
    m_game.Step(2);
    ASSERT_EQ(Get(m_console, "logcount"), 0);
    // Experience at the threshold and a countdown of 1 make both events fall due in the same step,
    // with the level-up handled first.
    SetVar("p_xp", Var("p_max_xp"));
    SetC("countdown_to_autosave", 1);
    SetGlobal("auto_saves", 1);
    m_game.Step();
    EXPECT_EQ(Line(0), "\"The game has autosaved.\"");
    EXPECT_EQ(Line(1), "\"\"");
    EXPECT_EQ(Get(m_console, "logcount"), 2);
    EXPECT_EQ(Get(m_console, "logtimer"), 480 - 1) << "both times, less the Console's own step";
    EXPECT_TRUE(Exists("qor_save.sav"));
}

// Without a Console the level-up's line is written to nothing, and the step stops at the read of
// logcount that follows: the rewards before it are paid, the sections after it do not run.
TEST_F(PlayController, APostWithoutAConsoleStopsTheStepAtTheCountsRead)
{
    EnterPlayRoom();
    m_game.Step();
    DestroyAll(OBJ_CONSOLE);
    m_game.Step();
    ASSERT_EQ(Count(OBJ_CONSOLE), 0);
    SetVar("p_lvl", 3);
    SetVar("p_xp", Var("p_max_xp"));
    // These two values mark how far the handler gets. sp is paid before the post and must rise to
    // 1. game_playtime is written in a later section, so -1 can survive only if that section was
    // not reached.
    SetVar("sp", 0);
    SetVar("game_playtime", -1);
    // If nothing is thrown, this placeholder stays and the search for the error text below fails,
    // so a handler that runs to its end does not pass unnoticed.
    std::string message = "<none>";
    RValue result = Undefined();
    try {
        // The handler itself, where the error is thrown; the runner's dispatch would end the game.
        qsl_Object_oController_Step_0(m_controller, m_controller, result, 0, nullptr);
    } catch (ZyQSLException& exception) {
        RValue* text = exception.value.obj->FindValue("message");
        message = text ? GameHarness_Describe(text) : "<no message>";
        // The thrown value is released by hand once its message has been copied into a
        // std::string, because text points into the object that the release may free.
        RValue_Release(&exception.value);
    }
    RValue_Release(&result);
    EXPECT_NE(message.find("Unable to find any instance for object index '66'"), std::string::npos) << message;
    EXPECT_EQ(Var("p_lvl"), 4);
    EXPECT_EQ(Var("sp"), 1);
    EXPECT_EQ(Var("game_playtime"), -1) << "the play-time section never ran";
}

// c_dmg is the sum over the attacks and m_dmg the manual shot alone. With a base of 10 and g_rank
// 10 the shot is 12, so autofire gives 22 + 12 = 34. The damage booster raises m_dmg to 11 but
// leaves c_dmg at 10, while the F. BOOST takes both to 1000.
TEST_F(PlayController, TheDamageFiguresFollowTheAbilitiesRanksAndBoost)
{
    EnterPlayRoom();
    struct Case {
        const char* name;
        double autofire, length, gRank, vureRank, booster, boost;
        double attack, manual;
        double leftTurret = 0;
    };
    // The autofire term 22 (23 from rank 2) plus one manual shot of 10 + round(10 × 0.2). The left
    // turret of level 1 and damage 12 over 60 steps: 12 + round(12 × 0.2), and from rank 3 a quarter more.
    for (const Case& c : {Case{"nothing owned", 0, 24, 0, 0, 0, 0, 10, 10}, Case{"autofire", 10, 60, 10, 0, 0, 0, 22 + 12, 12},
                          Case{"autofire at rank 2", 10, 60, 10, 2, 0, 0, 23 + 12, 12},
                          Case{"damage booster", 0, 24, 0, 0, 10, 0, 10, 11}, Case{"F. BOOST", 0, 24, 0, 0, 0, 1, 1000, 1000},
                          Case{"turret below rank 3", 0, 24, 10, 2, 0, 0, 14 + 12, 12, 1},
                          Case{"turret at rank 3", 0, 24, 10, 3, 0, 0, 17 + 12, 12, 1}}) {
        SCOPED_TRACE(c.name);
        // Every input is written again in each pass because the game keeps running between cases.
        // Without this the boost of one case would still multiply the damage of the turret cases
        // after it.
        SetVar("p_dmg", 10);
        SetVar("turret_l", c.leftTurret);
        SetVar("turret_r", 0);
        SetVar("turret_l_dmg", 12);
        SetVar("turret_c_m", 60);
        SetVar("autofire", c.autofire);
        SetVar("autofire_c_m", c.length);
        SetVar("g_rank", c.gRank);
        SetVar("vure_rank", c.vureRank);
        SetVar("damage_booster", c.booster);
        SetC("f_boost_a", c.boost);
        m_game.Step();
        EXPECT_DOUBLE_EQ(Var("c_dmg"), c.attack);
        EXPECT_DOUBLE_EQ(C("m_dmg"), c.manual);
    }
}

// A companion rank that was set to undefined is neither below nor at least any threshold: the
// controller's step and its cooldown lengths run without an error, the rank bonuses stay off and the
// boost section, not below 5, charges.
TEST_F(PlayController, AnUndefinedRankTakesNoRankBonusAndRaisesNothing)
{
    EnterPlayRoom();
    SetVar("p_dmg", 10);
    SetVar("autofire", 10);
    SetVar("autofire_c_m", 60);
    SetVar("g_rank", 10);
    SetVar("damage_booster", 0);
    SetVar("o_rank", 0);
    SetC("f_boost_timer", 7);
    // The overload that takes the instance and a whole RValue is used here, as a double could not
    // carry undefined.
    SetVar(Game(), "vure_rank", V_Kind(VALUE_UNDEFINED));
    m_game.Step();
    EXPECT_DOUBLE_EQ(Var("c_dmg"), 22 + 12) << "the autofire term below rank 2";
    EXPECT_DOUBLE_EQ(C("m_dmg"), 12);
    EXPECT_EQ(C("f_boost_timer"), 8);
    // User event 0 recomputes the cooldown lengths. At o_rank 0, 480 and 420 are the laser's and
    // black hole's lengths without the cuts of companion ranks 8 and 9, which would give 384 and
    // 336.
    CallOn(m_controller, "event_user", {Real(0)});
    EXPECT_EQ(Var("laser_c_m"), 480);
    EXPECT_EQ(Var("blackhole_c_m"), 420);
}

// An edited Optimism rank that drives the reduced lengths to 0 or below: no ability divides by them,
// and an unowned one adds nothing.
TEST_F(PlayController, AnEditedRankNeverMakesTheDamageNoNumber)
{
    EnterPlayRoom();
    // The three lengths checked below lose a fifteenth of their base per rank: 32 of 480, 28 of
    // 420 and 4 of 60. Rank 15 therefore brings them to exactly 0 and rank 40 well below it, and
    // in both cases they must be held at 1 or more.
    for (double rank : {15.0, 40.0}) {
        SCOPED_TRACE(rank);
        SetVar("o_rank", rank);
        SetVar("p_dmg", 10);
        SetVar("laser_beam", 0);
        CallOn(m_controller, "event_user", {Real(0)});
        for (const char* length : {"laser_c_m", "blackhole_c_m", "conjured_sword_c_m"})
            EXPECT_GE(Var(length), 1) << length;
        m_game.Step();
        EXPECT_EQ(Var("c_dmg"), 10);
        EXPECT_EQ(C("m_dmg"), 10);
        // With the laser owned its damage really is divided by the clamped length, so the sum must
        // grow past the manual shot's 10 and still be finite.
        SetVar("laser_beam", 1);
        m_game.Step();
        EXPECT_TRUE(std::isfinite(Var("c_dmg")));
        EXPECT_GT(Var("c_dmg"), 10);
    }
}

// The comparisons are exact and not within a tolerance, so the order of the arithmetic matters for
// lengths such as 448 × 0.8 = 358.4: a regrouped formula could differ in the last bit and fail.
TEST_F(PlayController, TheCooldownLengthsMatchTheTableBitForBit)
{
    EnterPlayRoom();
    // Rows are the Optimism rank and columns the upgrade level. For autofire the first upgrade
    // halves the length, 22 to 11 at rank 1, and the second gives 6 at every rank.
    const double autofire[6][3] = {{24, 12, 6}, {22, 11, 6}, {20, 10, 6}, {18, 9, 6}, {16, 8, 6}, {14, 7, 6}};
    const double turrets[6][3] = {{30, 18, 12}, {28, 17, 11}, {26, 16, 10}, {24, 15, 9}, {22, 14, 8}, {20, 13, 7}};
    // In this table and the next the second column is the length with the companion's cut of a
    // fifth. The laser gets it from rank 8 and the black hole from rank 9, which is why the loop
    // tries 7, 8 and 9.
    const double laser[6][2] = {{480, 384}, {448, 358.4}, {416, 332.8}, {384, 307.2}, {352, 281.6}, {320, 256}};
    const double hole[6][2] = {{420, 336}, {392, 313.6}, {364, 291.2}, {336, 268.8}, {308, 246.4}, {280, 224}};
    // Support strike and grenade lose 2 steps per rank and the sword 4. The grenade stops at its
    // floor: rank 5 would give 27 - 10 = 17 but the length stays at 18.
    const double strike[6] = {36, 34, 32, 30, 28, 26}, sword[6] = {60, 56, 52, 48, 44, 40}, grenade[6] = {27, 25, 23, 21, 19, 18};
    for (int rank = 0; rank <= 5; rank++)
        for (int upgrade = 0; upgrade <= 2; upgrade++)
            for (double companion : {7.0, 8.0, 9.0}) {
                SCOPED_TRACE(testing::Message() << "o_rank " << rank << " upgrade " << upgrade << " vure_rank " << companion);
                SetVar("o_rank", rank);
                SetVar("auto_fire_rof", upgrade);
                SetVar("improve_rof", upgrade);
                SetVar("vure_rank", companion);
                CallOn(m_controller, "event_user", {Real(0)});
                EXPECT_EQ(Var("autofire_c_m"), autofire[rank][upgrade]);
                EXPECT_EQ(Var("turret_c_m"), turrets[rank][upgrade]);
                // The comparison serves as the column index: false picks column 0 and true column
                // 1.
                EXPECT_EQ(Var("laser_c_m"), laser[rank][companion >= 8]);
                EXPECT_EQ(Var("blackhole_c_m"), hole[rank][companion >= 9]);
                EXPECT_EQ(Var("support_strike_c_m"), strike[rank]);
                EXPECT_EQ(Var("conjured_sword_c_m"), sword[rank]);
                EXPECT_EQ(Var("grenade_c_m"), grenade[rank]);
            }
    // Any other upgrade level takes the base rate; performing twice changes nothing.
    SetVar("o_rank", 1);
    SetVar("auto_fire_rof", 3);
    SetVar("improve_rof", 1.5);
    SetVar("vure_rank", 8);
    CallOn(m_controller, "event_user", {Real(0)});
    CallOn(m_controller, "event_user", {Real(0)});
    EXPECT_EQ(Var("autofire_c_m"), 22);
    EXPECT_EQ(Var("turret_c_m"), 28);
    EXPECT_EQ(Var("laser_c_m"), 358.4);

    // At 30 steps a second the support strike and the grenade sit on their floors at every rank; at 20
    // the fastest autofire does.
    CallOn(m_controller, "game_set_speed", {Real(30), Real(0)});
    // The lengths are worked out from the room speed, so the change is confirmed first. If it had
    // not taken effect, the checks below would fail on the 60-step values and point at the wrong
    // cause.
    ASSERT_EQ(Get(m_controller, "room_speed"), 30);
    for (int rank = 0; rank <= 5; rank++) {
        SetVar("o_rank", rank);
        CallOn(m_controller, "event_user", {Real(0)});
        EXPECT_EQ(Var("support_strike_c_m"), 24) << rank;
        EXPECT_EQ(Var("grenade_c_m"), 18) << rank;
    }
    CallOn(m_controller, "game_set_speed", {Real(20), Real(0)});
    SetVar("o_rank", 0);
    SetVar("auto_fire_rof", 2);
    CallOn(m_controller, "event_user", {Real(0)});
    EXPECT_EQ(Var("autofire_c_m"), 3);
}

TEST_F(PlayController, AutofireTicksToItsLengthAndTheShipFires)
{
    EnterPlayRoom();
    SetVar("autofire", 1);
    SetVar("autofire_c", 0);
    SetVar("autofire_c_m", 30);
    // One step short of the length nothing may have fired. The next step brings the counter to 30,
    // which resets it to 0 and makes the bullet, so the firing interval is exactly the length.
    m_game.Step(29);
    EXPECT_EQ(Var("autofire_c"), 29);
    EXPECT_EQ(Count(OBJ_AUTO_BULLET_C), 0);
    m_game.Step();
    EXPECT_EQ(Var("autofire_c"), 0);
    EXPECT_EQ(Count(OBJ_AUTO_BULLET_C), 1) << "the ship served the request in the same step";
    // A counter left above a shortened length fires at the next step.
    SetVar("autofire_c", 40);
    m_game.Step();
    EXPECT_EQ(Var("autofire_c"), 0);
    EXPECT_EQ(Count(OBJ_AUTO_BULLET_C), 2);
}

TEST_F(PlayController, EachAbilityFiresItsObjectWhereItBelongs)
{
    EnterPlayRoom();
    // This step makes sure that an enemy stands in the room, since the controller makes one when
    // it finds none. The expected calls below are built from its position and depth.
    m_game.Step();
    CInstance* enemy = GameHarness::FirstInstanceOf(OBJ_ENEMY_C);
    ASSERT_NE(enemy, nullptr);
    std::string ex = Number(Get(enemy, "x")), ey = Number(Get(enemy, "y"));
    double depth = Get(enemy, "depth");
    struct Case {
        const char* level;
        const char* counter;
        const char* length;
        std::string call;
    };
    // The support strike and the black hole are made at the enemy's position, the sword and the
    // laser at fixed points. All four take their depth from the enemy's, with an offset of their
    // own.
    const Case cases[] = {
        {"support_strike", "support_strike_c", "support_strike_c_m",
         "instance_create_depth(" + ex + ", " + ey + ", " + Number(depth + 1) + ", 25)"},
        {"conjured_sword", "conjured_sword_c", "conjured_sword_c_m", "instance_create_depth(0, 100, " + Number(depth + 100) + ", 27)"},
        {"laser_beam", "laser_c", "laser_c_m", "instance_create_depth(518, 384, " + Number(depth - 1) + ", 28)"},
        {"blackhole_launcher", "blackhole_c", "blackhole_c_m",
         "instance_create_depth(" + ex + ", " + ey + ", " + Number(depth + 80) + ", 29)"},
    };
    GameHarness::WrapBuiltin("instance_create_depth");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        for (const Case& other : cases) {
            SetVar(other.level, 0);
            SetVar(other.counter, 5);
        }
        SetVar(c.level, 1);
        // The counter is set one short of the length the game itself holds, so the ability fires
        // in the very next step whatever that length is.
        SetVar(c.counter, Var(c.length) - 1);
        GameHarness::Calls().clear();
        m_game.Step();
        std::vector<std::string> made = Log("instance_create_depth");
        // The matching calls are counted instead of comparing the whole log, because other objects
        // may be made through the same builtin in this step.
        EXPECT_EQ(std::count(made.begin(), made.end(), c.call), 1);
        EXPECT_EQ(Var(c.counter), 0);
        for (const Case& other : cases) {
            // Both loops run over the same array by reference, so comparing addresses is enough to
            // tell whether this is the case under test.
            if (&other != &c) {
                EXPECT_EQ(Var(other.counter), 5) << other.level << ": not owned, no tick";
            }
        }
        SetVar(c.level, 0);
    }
}

TEST_F(PlayController, AnOwnedTurretIsMadeAndFiredAloneOnItsSide)
{
    EnterPlayRoom();
    // Both turrets are removed so that any found after the step were made by it. With turret_c at
    // 5 of 6, that same step must both make the right turret and complete the shared count.
    DestroyAll(OBJ_TURRET_L_C);
    DestroyAll(OBJ_TURRET_R_C);
    SetVar("turret_l", 0);
    SetVar("turret_r", 1);
    SetVar("turret_c_m", 6);
    SetVar("turret_c", 5);
    GameHarness::WrapBuiltin("instance_create_layer");
    GameHarness::Calls().clear();
    CInstance* ship = GameHarness::FirstInstanceOf(OBJ_SHIP_C);
    m_game.Step();
    EXPECT_EQ(Log("instance_create_layer"),
              std::vector<std::string>{"instance_create_layer(" + Number(Get(ship, "x") + 70) + ", 816, \"Instances\", 34)"});
    EXPECT_EQ(Count(OBJ_TURRET_L_C), 0);
    ASSERT_EQ(Count(OBJ_TURRET_R_C), 1);
    EXPECT_EQ(Var("turret_c"), 0) << "the shared counter ticked in the same step";
    CInstance* right = GameHarness::FirstInstanceOf(OBJ_TURRET_R_C);
    EXPECT_TRUE(Get(right, "fire") == 1 || Count(OBJ_TURRET_BULLET_R_C) > 0) << "fired or already served";
    EXPECT_EQ(Count(OBJ_TURRET_BULLET_L_C), 0);
}

// The ground for the F. BOOST tests: the play room at companion rank 5, where the boost charges,
// with the space bar as the manual key and the sounds recorded. Setting up takes two steps, and
// the calls logged during them are cleared before the test body starts.
class Boost : public PlayController {
public:
    void SetUp() override
    {
        PlayController::SetUp();
        EnterPlayRoom();
        SetVar("vure_rank", 5);
        SetGlobal("manual_key", 32);
        SetVar("f_boost_count", 0);
        GameHarness::WrapBuiltin("audio_play_sound");
        m_game.Step(2);
        GameHarness::Calls().clear();
    }
    // Puts the controller in the waiting state without charging for 6000 steps: charge full, boost
    // ready, none active, and the cursor where the test wants it. The cursor still moves on by one
    // in the next step before a press is judged.
    void Ready(double cursor)
    {
        SetC("f_boost_r", 1);
        SetC("f_boost_a", 0);
        SetC("f_boost", cursor);
        SetC("f_boost_timer", 6000);
    }
    static GamePlaybackFrame Space() { return Keys({32}, {32}); }
    // The boost's two sounds among those played (the space bar also fires the ship's shot).
    static std::vector<std::string> BoostSounds()
    {
        // rfind with position 0 tests whether the call starts with the given text. The comma
        // belongs to the prefix, as without it a sound numbered 160 would count as 16.
        std::vector<std::string> sounds;
        for (const std::string& call : Log("audio_play_sound"))
            if (call.rfind("audio_play_sound(16,", 0) == 0 || call.rfind("audio_play_sound(17,", 0) == 0)
                sounds.push_back(call);
        return sounds;
    }
};

TEST_F(Boost, ItChargesForSixThousandStepsFromRankFive)
{
    SetVar("vure_rank", 4);
    SetC("f_boost_timer", 5999);
    Input(Space());
    EXPECT_EQ(C("f_boost_timer"), 5999) << "below rank 5 nothing moves";
    EXPECT_EQ(C("f_boost_r"), 0);

    SetVar("vure_rank", 5);
    SetC("f_boost_timer", 0);
    m_game.Step(5999);
    EXPECT_EQ(C("f_boost_r"), 0);
    // The time left is read just before the last step, so the 360 steps of the notice are checked
    // as an addition to whatever remained. The Console takes one step off again within the same
    // step.
    double timer = Get(m_console, "logtimer");
    m_game.Step();
    EXPECT_EQ(C("f_boost_r"), 1);
    EXPECT_EQ(C("f_boost_timer"), 6000);
    EXPECT_EQ(Line(0), "\"F. BOOST READY! Time it well!\"");
    EXPECT_EQ(Get(m_console, "logtimer"), timer + 360 - 1);
}

// The cursor moves first and is judged after, and presses at 110 to 119 are granted. From 109 it
// reaches 110 and wins, from 108 it reaches 109 and fails, and from 119 it reaches 120, which is
// too late. A granted press leaves the cursor where it stands, a failed one sends it to 0.
TEST_F(Boost, APressJudgedAtTheCursorAfterItsStep)
{
    struct Case {
        double from;
        bool granted;
        double cursorAfter;
    };
    for (const Case& c : {Case{109, true, 110}, Case{118, true, 119}, Case{108, false, 0}, Case{119, false, 0}}) {
        SCOPED_TRACE(c.from);
        Ready(c.from);
        // Starting from 0 shows that the grant itself sets the duration. It reads the full 300
        // afterwards, so the granting step takes nothing off.
        SetC("f_boost_duration", 0);
        double count = Var("f_boost_count");
        GameHarness::Calls().clear();
        Input(Space());
        EXPECT_EQ(C("f_boost_r"), 0);
        EXPECT_EQ(C("f_boost_timer"), 0);
        EXPECT_EQ(C("f_boost"), c.cursorAfter);
        EXPECT_EQ(C("f_boost_a"), c.granted ? 1 : 0);
        EXPECT_EQ(Var("f_boost_count"), count + (c.granted ? 1 : 0));
        EXPECT_EQ(BoostSounds(), std::vector<std::string>{c.granted ? "audio_play_sound(16, 3, 0)" : "audio_play_sound(17, 3, 0)"});
        EXPECT_EQ(Line(0), c.granted ? "\"F. BOOST Granted! Bonus M. DMG!\"" : "\"F. BOOST Failed! Too bad!\"");
        if (c.granted) {
            EXPECT_EQ(C("f_boost_duration"), 300);
        }
    }
}

TEST_F(Boost, TheWindowStandsStillWhileSomethingCoversPlay)
{
    // The three covers are the menu's pause, the shop's pause and an open text box. The cursor
    // waits at 109, where a press would be granted in open play, so a cover that failed to stop
    // the section would show at once.
    for (int cover = 0; cover < 3; cover++) {
        SCOPED_TRACE(cover);
        Ready(109);
        if (cover == 0)
            Set(GameHarness::FirstInstanceOf(OBJ_MENU_C), "pause", 1);
        else if (cover == 1)
            Set(GameHarness::FirstInstanceOf(OBJ_SHOP_C), "pause", 1);
        else
            OpenBox();
        GameHarness::Calls().clear();
        Input(Space());
        EXPECT_EQ(C("f_boost"), 109);
        EXPECT_EQ(C("f_boost_r"), 1);
        EXPECT_EQ(BoostSounds(), std::vector<std::string>{});
        // All three covers are lifted after each pass, whichever was used, so that the next cover
        // is tested alone.
        Set(GameHarness::FirstInstanceOf(OBJ_MENU_C), "pause", 0);
        Set(GameHarness::FirstInstanceOf(OBJ_SHOP_C), "pause", 0);
        DestroyAll(OBJ_TEXTBOX_C);
        m_game.Step();
    }
}

// The value 32 means the space bar and 1 the left mouse button, while 5 stands for no input. Every
// press here falls at cursor 110 or 111, inside the granting window, so an ignored press was
// ignored for its key and not for its timing. The cursor keeps moving all the while.
TEST_F(Boost, TheInputFollowsTheManualKey)
{
    SetGlobal("manual_key", 1);
    Ready(109);
    Input(Space());
    EXPECT_EQ(C("f_boost_r"), 1) << "the space bar is not the input";
    EXPECT_EQ(C("f_boost"), 110);
    Ready(109);
    Input(Click());
    EXPECT_EQ(C("f_boost_a"), 1) << "the left button is";

    SetGlobal("manual_key", 5);
    Ready(109);
    Input(Space());
    Input(Click());
    EXPECT_EQ(C("f_boost_r"), 1) << "no input at all";
    EXPECT_EQ(C("f_boost"), 111);
}

// A duration of 2 lasts one more full step and ends in the second. The cursor starts at 40 so that
// its return to 0 can be seen. A timer of 1 after the third step shows that neither of the first
// two charged.
TEST_F(Boost, AnActiveBoostEndsWhenItsDurationRunsOut)
{
    SetC("f_boost_a", 1);
    SetC("f_boost_r", 0);
    SetC("f_boost_timer", 0);
    SetC("f_boost", 40);
    SetC("f_boost_duration", 2);
    m_game.Step();
    EXPECT_EQ(C("f_boost_a"), 1);
    EXPECT_EQ(C("f_boost_duration"), 1);
    m_game.Step();
    EXPECT_EQ(C("f_boost_a"), 0);
    EXPECT_EQ(C("f_boost"), 0);
    EXPECT_EQ(C("f_boost_duration"), 0);
    EXPECT_EQ(Line(0), "\"F. BOOST Ended!\"");
    m_game.Step();
    EXPECT_EQ(C("f_boost_timer"), 1) << "charging again from 0";
}

TEST_F(PlayController, TheAutosaveComesAMinuteAfterCreateWithThatStepsValues)
{
    EnterPlayRoom();
    SetGlobal("auto_saves", 1);
    m_game.Step(3598);
    EXPECT_FALSE(Exists("qor_save.sav"));
    // A manual save does not restart the countdown.
    Call("scr_savegame");
    ASSERT_TRUE(Exists("qor_save.sav"));
    Remove("qor_save.sav");
    m_game.Step();
    EXPECT_FALSE(Exists("qor_save.sav")) << "step 3599";
    // The value is changed right before the saving step, so finding it in the file shows that the
    // save holds the state of that step and not an earlier copy.
    SetVar("ap", 4321);
    m_game.Step();
    ASSERT_TRUE(Exists("qor_save.sav")) << "step 3600";
    EXPECT_NE(Read("qor_save.sav").find("AP=\"4321.000000\""), std::string::npos);
    EXPECT_EQ(Line(0), "\"The game has autosaved.\"");
    EXPECT_EQ(C("countdown_to_autosave"), 3600);

    // Switched off for 600 steps, the next one comes 600 steps later.
    Remove("qor_save.sav");
    SetGlobal("auto_saves", 0);
    m_game.Step(600);
    SetGlobal("auto_saves", 1);
    // The countdown stood still while autosaves were off and did not run on or start over, so a
    // full 3600 steps with the setting on are still needed from here.
    m_game.Step(3599);
    EXPECT_FALSE(Exists("qor_save.sav"));
    m_game.Step();
    EXPECT_TRUE(Exists("qor_save.sav"));
}

TEST_F(PlayController, AnAutosaveThatCannotWriteSaysSo)
{
    EnterPlayRoom();
    SetGlobal("auto_saves", 1);
    // No write succeeds: the first write of a save is its checksum file under its temporary name.
    LoadSave_FailWritesAfter(0);
    SetC("countdown_to_autosave", 1);
    m_game.Step();
    // Writes are allowed again with -1, while 0 lets none through. The limit is lifted right after
    // the one step that is meant to fail.
    LoadSave_FailWritesAfter(-1);
    EXPECT_EQ(Line(0), "\"Autosave failed: its checksum file qor_save.qor.tmp could not be written.\"");
    EXPECT_EQ(Get(m_console, "logtimer"), 240 - 1);
    // A failed autosave restarts the countdown too, so the next try comes after a full interval
    // and the log is not filled with a failure at every step.
    EXPECT_EQ(C("countdown_to_autosave"), 3600);
}

// What a save meets is told in the message log: a file set aside ahead of the notice of whoever asked
// for the save, a failure with its cause (the asker's notice takes the save's own line's place), and a
// save no notice follows (an epilogue's, an achievement's) in the save's own words. One line each.
TEST_F(PlayController, SaveTroubleIsToldInTheMessageLog)
{
    EnterPlayRoom();
    const std::string kept = "Found qor_save.sav, which holds no progress the game can read: set it aside as "
                             "qor_save.sav.unread-1.";
    const std::string cause = "its checksum file qor_save.qor.tmp could not be written";
    const std::string noArea = "there is no save area, so your progress will not be kept (HOME must name your home folder)";
    enum Trouble { NO_TROUBLE, NO_WRITE_SUCCEEDS, NO_SAVE_AREA /* HOME is empty */ };
    struct Case {
        const char* name;
        bool autosave; // else the save script runs alone, in the step's place
        bool junk;     // a file in the save's place that holds no progress
        Trouble trouble;
        std::string line;
        int posts;     // lines the save posted (a later one of the same step takes the earlier one's place)
    };
    // Posts and visible lines differ in the third case: the notice of the file set aside is posted
    // first, then the failure takes its place, which makes two posts and one line. When the
    // autosave succeeds over junk, both messages are joined into a single post.
    const Case cases[] = {
        {"autosave over junk", true, true, NO_TROUBLE, kept + " The game has autosaved.", 1},
        {"autosave that cannot write", true, false, NO_WRITE_SUCCEEDS, "Autosave failed: " + cause + ".", 1},
        {"autosave over junk that cannot write", true, true, NO_WRITE_SUCCEEDS, "Autosave failed: " + cause + ".", 2},
        {"a save alone over junk", false, true, NO_TROUBLE, kept, 1},
        {"a save alone that cannot write", false, false, NO_WRITE_SUCCEEDS, "Save failed: " + cause + ".", 1},
        {"autosave without a save area", true, true, NO_SAVE_AREA, "Autosave failed: " + noArea + ".", 1},
        {"a save alone without a save area", false, false, NO_SAVE_AREA, "Save failed: " + noArea + ".", 1},
    };
    // HOME is changed in some passes, so its usual value is kept here and put back after each one.
    const std::string home = m_game.Home();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected line names the file unread-1, so the one set aside by an earlier pass must
        // be gone before the next save looks for a name.
        Remove("qor_save.sav");
        Remove("qor_save.sav.unread-1");
        if (c.junk)
            Write("qor_save.sav", "[Other]\r\nKey=\"1\"\r\n");
        // Waits until the log's time has run out, so that the line checked later belongs to this
        // case. The bound of 2000 steps turns a timer that does not end into a failed assertion
        // instead of an endless loop.
        for (int step = 0; step < 2000 && Get(m_console, "logtimer") > 0; step++)
            m_game.Step();
        m_game.Step(); // the log empties
        ASSERT_EQ(Line(0), "\"\"");
        double posts = Get(m_console, "logcount"), time = Get(m_console, "logtimer");
        SetGlobal("auto_saves", c.autosave ? 1 : 0);
        SetC("countdown_to_autosave", 1);
        LoadSave_FailWritesAfter(c.trouble == NO_WRITE_SUCCEEDS ? 0 : -1);
        // The save area is made again from HOME on its next use.
        setenv("HOME", c.trouble == NO_SAVE_AREA ? "" : home.c_str(), 1);
        // This has to follow the change of HOME: clearing the stored path is what makes the save
        // area be worked out anew from the value just set.
        SavePrePend_Set(nullptr);
        if (!c.autosave)
            Call("scr_savegame");
        m_game.Step();
        LoadSave_FailWritesAfter(-1);
        setenv("HOME", home.c_str(), 1);
        SavePrePend_Set(nullptr);
        EXPECT_EQ(Line(0), "\"" + c.line + "\"");
        EXPECT_EQ(Line(1), "\"\"") << "one line";
        EXPECT_EQ(Get(m_console, "logcount"), posts + c.posts);
        // Every post adds 240 steps, and the Console's own step takes one off. The case with two
        // posts therefore ends at time + 480 - 1 although one line is shown.
        EXPECT_EQ(Get(m_console, "logtimer"), time + 240 * c.posts - 1);
        // Setting the junk aside comes before the writing, so the renamed file exists even when
        // the save then fails. Without a save area nothing is touched and the junk keeps its
        // place.
        EXPECT_EQ(Exists("qor_save.sav.unread-1"), c.junk && c.trouble != NO_SAVE_AREA);
        if (c.trouble == NO_SAVE_AREA) {
            EXPECT_EQ(Read("qor_save.sav"), c.junk ? "[Other]\r\nKey=\"1\"\r\n" : "") << "nothing is written";
        }
    }
}

TEST_F(PlayController, PresenceIsSentEveryStepFromTheProgress)
{
    EnterPlayRoom();
    struct Case {
        double level, ascended, xp, needed;
        RValue (*rank)();
        std::vector<std::vector<std::string>> texts;
    };
    // The experience stays below the 56 needed, so no level-up alters the figures before they are
    // sent. Whole experience prints without decimals and 12.5 as 12.50, the rewind level appears
    // when it is above 0, and rank 10 replaces the rank's text by the completion text.
    const Case cases[] = {
        {7, 0, 12, 56, [] { return V_Real(0); }, {{"\"P.Lvl 7\""}, {"\"XP: 12 / 56\""}, {"\"discord_nokato\"", "\"...\""}}},
        {7, 2, 12.5, 56, [] { return V_Real(9); },
         {{"\"P.Lvl 7 | Rewind Lvl 2\""}, {"\"XP: 12.50 / 56\""}, {"\"discord\"", "\"VURE S. LINK: RANK 9\""}}},
        {7, 0, 12, 56, [] { return V_Real(10); },
         {{"\"P.Lvl 7\""}, {"\"XP: 12 / 56\""}, {"\"discord_nokato\"", "\"Q/O/R - COMPLETE\""}}},
        // A rank that is no number compares false both ways and raises nothing here. A text raises
        // where the step orders it against a number (the controller's and the ability buttons'
        // comparisons): with errors caught the step goes on to the presence.
        {7, 0, 12, 56, [] { return V_Kind(VALUE_UNDEFINED); },
         {{"\"P.Lvl 7\""}, {"\"XP: 12 / 56\""}, {"\"discord_nokato\"", "\"Q/O/R - COMPLETE\""}}},
        {7, 0, 12, 56, [] { return V_String("top"); },
         {{"\"P.Lvl 7\""}, {"\"XP: 12 / 56\""}, {"\"discord_nokato\"", "\"Q/O/R - COMPLETE\""}}},
        {7, 0, 12, 56, [] { return V_Real(std::nan("")); },
         {{"\"P.Lvl 7\""}, {"\"XP: 12 / 56\""}, {"\"discord_nokato\"", "\"Q/O/R - COMPLETE\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        SetVar("p_lvl", c.level);
        SetVar("ascend_lvl", c.ascended);
        SetVar("p_xp", c.xp);
        SetVar("p_max_xp", c.needed);
        RValue rank = c.rank();
        // The scope is opened for ranks that are not of the real kind and lasts until the end of
        // this pass, covering both steps. NaN is of the real kind, so that case has to run without
        // any error being caught.
        std::optional<CatchingScope> catching;
        if (RValue_Kind(&rank) != VALUE_REAL)
            catching.emplace();
        SetVar(Game(), "vure_rank", rank);
        // Nothing changes between the two steps, so the same three texts in the second one show
        // that the presence is sent again even when it is unchanged.
        for (int step = 0; step < 2; step++) {
            GameHarness::Calls().clear();
            m_game.Step();
            std::vector<std::vector<std::string>> sent;
            for (const std::vector<std::string>& call : NativeCalls())
                if (!call.empty())
                    sent.push_back(call);
            ASSERT_GE(sent.size(), 3u);
            sent.resize(3);
            std::vector<std::vector<std::string>> texts;
            // Only the last arguments of a call are compared, as many as the case lists: one for
            // the first two calls and two for the third. texts.size() is the index of the call
            // being cut, because it is read before push_back makes the vector longer.
            for (const std::vector<std::string>& call : sent)
                texts.push_back(std::vector<std::string>(call.end() - std::ptrdiff_t(c.texts[texts.size()].size()), call.end()));
            EXPECT_EQ(texts, c.texts) << "step " << step;
        }
    }
}

TEST_F(PlayController, ThePlayTimeCarriesOnFromTheSave)
{
    // The saved time goes in before the room is entered, as it would after loading. If the step
    // wrote the launch's own time without this base, the result would fall far below 1e12.
    SetVar("game_playtime", 1e12);
    EnterPlayRoom();
    m_game.Step();
    double first = Var("game_playtime");
    EXPECT_GE(first, 1e12);
    EXPECT_LT(first, 1e12 + 60e6) << "plus this launch's time, not the time since start alone";
    // Equality is allowed here, since two steps can follow so closely that the clock shows no
    // difference. The play time may only not go backwards.
    m_game.Step();
    EXPECT_GE(Var("game_playtime"), first);
}

// Without the Steam library neither the features nor the screenshot numbers move.
TEST_F(PlayController, WithoutSteamTheSteamSectionsChangeNothing)
{
    EnterPlayRoom();
    SetGlobal("steam_api", 0);
    // With Steam running, SaveValid at 1 is what raises steam_api within one step. Here the same
    // value must leave it at 0 and must itself stay as it was set.
    SetGlobal("SaveValid", 1);
    m_game.Step(3);
    EXPECT_EQ(Global("steam_api"), 0);
    EXPECT_EQ(Global("SaveValid"), 1);
    EXPECT_EQ(Global("scrn_num"), 0);
    EXPECT_FALSE(Exists("QOR_0.png"));
}

} // namespace
#endif
