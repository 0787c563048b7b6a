// Companion stats, the companion rank and the achievements on the built game, with the platform's
// achievement calls answered by a test double and the rank sound heard in the wave output.
#include "built_game_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <set>

#include "audio/audio_group.h"
#include "script/builtin_table.h"
#include "support/script_values.h"

namespace {

// The platform's user statistics as the double keeps them.
struct SteamDouble {
    // While false, both achievement calls answer 0 and a set stores nothing, but the calls are
    // still logged, so a case can see what was tried.
    bool statsReceived = true;
    std::set<std::string> unlocked;
    std::vector<std::string> calls; // "get:<name>" and "set:<name>"
};
// Kept at file level because the doubles are plain functions without state of their own. SetUp
// replaces it before the start, so no case sees another's unlocks.
SteamDouble s_steam;

std::string Argument(int argc, RValue* args)
{
    // A missing or non-text argument gives an empty name, which would show up in the log as a bare
    // "get:" or "set:".
    return argc > 0 && RValue_Kind(&args[0]) == VALUE_STRING ? V_Text(args[0]) : "";
}
// Makes the game believe the platform is running, so that the start itself sets steam_api to 1.
// The case about late statistics installs it; the others set steam_api by hand.
void DoubleInitialised(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    result = Real(1);
}
void DoubleGetAchievement(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string name = Argument(argc, args);
    s_steam.calls.push_back("get:" + name);
    RValue_Release(&result);
    // The old result is released before it is overwritten. The answer is 1 just for a name that is
    // unlocked while the statistics are there.
    result = Real(s_steam.statsReceived && s_steam.unlocked.count(name) ? 1 : 0);
}
void DoubleSetAchievement(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string name = Argument(argc, args);
    s_steam.calls.push_back("set:" + name);
    RValue_Release(&result);
    if (s_steam.statsReceived)
        s_steam.unlocked.insert(name);
    result = Real(s_steam.statsReceived ? 1 : 0);
}

// The cases play on one started game; a case that starts again with other seeded files or doubles
// restarts it (GameHarness::Restart).
class Progress : public BuiltGameTest {
protected:
    Progress() : BuiltGameTest(true) {}
    void SetUp() override
    {
        s_steam = SteamDouble{};
        m_game.BeforeLoad([] {
            Code_Function_Replace("steam_get_achievement", DoubleGetAchievement);
            Code_Function_Replace("steam_set_achievement", DoubleSetAchievement);
        });
        // Room 7, where the message log and the controller are.
        m_game.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
        // Level 2 in the save makes the start go to room 7 and not to the room of a new game. Both
        // checks stop the case, since the log helpers below read the console instance without a
        // test for null.
        ASSERT_TRUE(Start({{"qor_save.sav", "[Base Stats]\r\nPlvl=\"2.000000\"\r\n"}})) << m_game.Output();
        ASSERT_EQ(Room(), 7);
        m_console = GameHarness::FirstInstanceOf(OBJ_CONSOLE);
        ASSERT_NE(m_console, nullptr);
    }

    std::string Log() { return Take(m_game.InstanceVariable(m_console, "log")); }
    double LogCount() { return m_game.InstanceReal(m_console, "logcount"); }
    double LogTimer() { return m_game.InstanceReal(m_console, "logtimer"); }
    // Copies the flags into plain numbers and releases the array, so the result does not change
    // when a later check sets more flags. The index is the achievement's number.
    std::vector<double> Flags()
    {
        RValue flags = m_game.Global("achievement_buff");
        std::vector<double> values;
        for (int32_t i = 0; flags.arr && i < flags.arr->m_length; i++)
            values.push_back(RValue_ToReal(&flags.arr->m_items[i]));
        RValue_Release(&flags);
        return values;
    }
    // The names of the attempted unlocks in call order, including those the platform answered with
    // 0; the first four characters, "set:", are cut off.
    std::vector<std::string> Sets()
    {
        std::vector<std::string> sets;
        for (const std::string& call : s_steam.calls)
            if (call.rfind("set:", 0) == 0)
                sets.push_back(call.substr(4));
        return sets;
    }

    CInstance* m_console = nullptr;
};

TEST_F(Progress, AStatImprovesByFiveAndRanksUpAtItsMaximumDroppingTheOverflow)
{
    for (int call = 1; call <= 3; call++) {
        Call("increment_stat", {Text("g")});
        EXPECT_EQ(Log(), "\"Your Grounding has improved.\"");
        EXPECT_EQ(LogCount(), call);
        // Each message adds 240 to the timer instead of restarting it: 240, 480, 720, and 960
        // after the rank-up's message.
        EXPECT_EQ(LogTimer(), 240 * call);
    }
    EXPECT_EQ(Var("grounding"), 15);
    SetVar("grounding", 18); // 23 passes the maximum of 20; the 3 above it is dropped
    Call("increment_stat", {Text("g")});
    EXPECT_EQ(Var("grounding"), 0);
    // The rank-up raises the maximum by 10, from 20 to 30, and the stat starts again at 0.
    EXPECT_EQ(Var("grounding_max"), 30);
    EXPECT_EQ(Var("g_rank"), 1);
    EXPECT_EQ(Log(), "\"Grounding RNK up! It's now RNK 1\"");
    EXPECT_EQ(LogCount(), 4);
    EXPECT_EQ(LogTimer(), 960);
}

TEST_F(Progress, TherapeuticsGrantsTheLevelAndOptimismRefreshesTheControllerOnlyOnARankUp)
{
    SetVar("p_lvl", 7);
    SetVar("ap", 2);
    // 15 plus 5 reaches the maximum of 20 exactly, which is enough to rank up. The level of 7 is
    // then added to the 2 points already there, giving 9.
    SetVar("therapeutic", 15);
    CInstance* caller = GameHarness::FirstInstanceOf(OBJ_GAME);
    Call("increment_stat", {Text("t")}, caller);
    EXPECT_EQ(Var("t_rank"), 1);
    EXPECT_EQ(Var("ap"), 9);
    EXPECT_EQ(Log(), "\"Therapeutics RNK up! Now RNK 1\"");
    EXPECT_EQ(m_game.InstanceReal(caller, "sp_collect"), 0);

    GameHarness::WrapBuiltin("event_user");
    GameHarness::Calls().clear();
    // Goes from 0 to 5, a plain improvement; the call after the stat is set to 15 reaches 20 and
    // triggers user event 0 once.
    Call("increment_stat", {Text("o")});
    EXPECT_TRUE(GameHarness::Calls().empty()) << "an improvement refreshes nothing";
    SetVar("optimistic", 15);
    Call("increment_stat", {Text("o")});
    ASSERT_EQ(GameHarness::Calls().size(), 1u);
    EXPECT_EQ(GameHarness::Calls()[0].arguments, std::vector<std::string>{"0"});
    EXPECT_EQ(Var("o_rank"), 1);
}

TEST_F(Progress, AnythingButTheFourLettersOrAStatAtRankFiveChangesNothing)
{
    SetVar("a_rank", 5);
    // In order: a known letter whose stat is already at rank 5, a letter in the wrong case, a
    // number, and no argument at all.
    const std::vector<std::vector<RValue>> calls = {{Text("a")}, {Text("G")}, {Real(5)}, {}};
    for (const auto& arguments : calls) {
        // The call gets copies with references of their own; the originals stay with the case and
        // are released at its end.
        std::vector<RValue> copy;
        for (const RValue& a : arguments) {
            RValue c = Undefined();
            RValue_Assign(&c, &a);
            copy.push_back(c);
        }
        Call("increment_stat", copy);
    }
    for (const char* stat : {"grounding", "adamant", "therapeutic", "optimistic"})
        EXPECT_EQ(Var(stat), 0) << stat;
    EXPECT_EQ(Var("adamant_max"), 20);
    EXPECT_EQ(LogCount(), 0);
    EXPECT_EQ(LogTimer(), 0);
    for (const auto& arguments : calls)
        for (RValue a : arguments)
            RValue_Release(&a);
}

TEST_F(Progress, RankUpsPostPlayGrantAtFourAndFinishAndSaveFromTen)
{
    GameHarness::WrapBuiltin("audio_play_sound");
    Call("vure_rank_up");
    EXPECT_EQ(Var("vure_rank"), 1);
    EXPECT_EQ(Log(), "\"RNK UP! You are now RANK 1.\"");
    EXPECT_EQ(LogCount(), 1);
    EXPECT_EQ(LogTimer(), 240);
    ASSERT_EQ(GameHarness::Calls().size(), 1u);
    // The first argument is the sound, 4, the same number the wave output case expects among the
    // started sounds.
    EXPECT_EQ(GameHarness::Calls()[0].arguments, (std::vector<std::string>{"4", "3", "0"}));

    SetVar("p_lvl", 12);
    SetVar("ap", 1);
    // Goes from 3 to 4, the rank that grants the level: 1 plus 12 gives 13. The next call reaches
    // 5 and must leave both the points and the save file alone.
    SetVar("vure_rank", 3);
    Call("vure_rank_up");
    EXPECT_EQ(Var("ap"), 13);
    std::string seeded = Read("qor_save.sav");
    Call("vure_rank_up");
    EXPECT_EQ(Var("ap"), 13) << "rank 5 grants nothing";
    EXPECT_EQ(Read("qor_save.sav"), seeded) << "and saves nothing";

    // Goes from 9 to 10, which sets the finished flag and writes the save. The platform is
    // switched on just for this call, to log its achievement checks.
    SetVar("vure_rank", 9);
    SetGlobal("steam_api", 1);
    Call("vure_rank_up");
    EXPECT_EQ(Var("finish"), 1);
    // The first check runs before the finished flag is set; the second one unlocks the ending's achievement.
    EXPECT_EQ(Sets(), (std::vector<std::string>{"achievement7", "achievement8", "achievement9", "achievement10",
                                                "achievement11", "achievement12", "achievement13", "achievement14",
                                                "achievement15", "achievement16"}));
    EXPECT_EQ(s_steam.calls.back(), "set:achievement16");
    SetGlobal("steam_api", 0);
    std::string save = Read("qor_save.sav");
    EXPECT_NE(save.find("Vure Rank=\"10.000000\""), std::string::npos);
    EXPECT_NE(save.find("Finished=\"1.000000\""), std::string::npos);
    // Rank 11 saves again, so saving is not tied to the moment of finishing.
    Call("vure_rank_up");
    EXPECT_NE(Read("qor_save.sav").find("Vure Rank=\"11.000000\""), std::string::npos);
}

TEST_F(Progress, WithoutTheMessageLogOnlyTheMessagesGo)
{
    // A start without a save leads to a room without the console, where posting a message has no
    // log to write to.
    ASSERT_TRUE(Start());
    ASSERT_EQ(GameHarness::FirstInstanceOf(OBJ_CONSOLE), nullptr);
    EXPECT_EQ(Raised([&] {
                  SetVar("grounding", 15);
                  Call("increment_stat", {Text("g")});
                  SetVar("vure_rank", 9);
                  Call("vure_rank_up");
              }),
              "<none>");
    EXPECT_EQ(Var("g_rank"), 1);
    EXPECT_EQ(Var("vure_rank"), 10);
    EXPECT_EQ(Var("finish"), 1);
    EXPECT_TRUE(Exists("qor_save.sav"));
}

// In a process of its own, which the started game of a Progress case would only cost.
TEST(RankSound, TheRankSoundIsHeard)
{
    // The pattern matches the case registered at the end of the code under this suite name, which
    // runs RankSoundAlone in the new process.
    EXPECT_TRUE(RunAlone("RankSoundAlone.*"));
}

TEST_F(Progress, AchievementsUnlockInOrderAndAreFlaggedOnlyWhenTaken)
{
    SetGlobal("steam_api", 1);
    // Rank 3 covers the achievements of ranks 1 to 3, numbers 7 to 9.
    SetVar("vure_rank", 3);
    Call("check_achievement");
    EXPECT_EQ(Sets(), (std::vector<std::string>{"achievement7", "achievement8", "achievement9"}));
    std::vector<double> flags = Flags();
    ASSERT_EQ(flags.size(), 19u);
    for (int n = 0; n < 19; n++)
        EXPECT_EQ(flags[size_t(n)], n >= 7 && n <= 9 ? 1 : 0) << n;

    s_steam.calls.clear();
    Call("check_achievement");
    EXPECT_TRUE(s_steam.calls.empty()) << "flagged rows ask nothing";

    // Undefined progress qualifies for nothing, the right turret read behind an undefined left one too.
    for (const char* name : {"autofire", "turret_l", "turret_r", "support_strike", "finish", "p_lvl", "faux_real"})
        SetVar(Game(), name, Undefined());
    // The rank is still 3, but its three achievements are flagged already, so a query here could
    // only come from an undefined value that was taken as progress.
    Call("check_achievement");
    EXPECT_TRUE(s_steam.calls.empty());

    struct Case {
        const char* variable;
        double value;
        std::vector<std::string> sets;
    };
    // The values stay set from row to row, and each unlock is flagged, so every row lists just
    // what its own change adds. 4999 and 5000 mark the level limit from both sides.
    const Case cases[] = {
        {"turret_r", 1, {"achievement1"}},
        {"p_lvl", 4999, {}},
        {"p_lvl", 5000, {"achievement17"}},
        {"faux_real", 1, {"achievement18"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        SetVar(c.variable, c.value);
        s_steam.calls.clear();
        Call("check_achievement");
        EXPECT_EQ(Sets(), c.sets);
    }

    // Unlocked already on the platform: never set, never flagged.
    s_steam.unlocked.insert("achievement0");
    SetVar("autofire", 1);
    s_steam.calls.clear();
    Call("check_achievement");
    EXPECT_EQ(s_steam.calls, std::vector<std::string>{"get:achievement0"});
    EXPECT_EQ(Flags()[0], 0);

    // achievement0 is still unflagged and would be queried again, so an empty log proves that the
    // switch stops the check before it asks anything.
    SetGlobal("steam_api", 0);
    SetVar("laser_beam", 1);
    s_steam.calls.clear();
    Call("check_achievement");
    EXPECT_TRUE(s_steam.calls.empty());
}

TEST_F(Progress, ACheckBeforeTheStatisticsArriveLeavesTheUnlockToALaterCheck)
{
    s_steam = SteamDouble{};
    // Must be set before the start, because the game's Create event already runs a check.
    s_steam.statsReceived = false;
    m_game.BeforeLoad([] {
        Code_Function_Replace("steam_initialised", DoubleInitialised);
        Code_Function_Replace("steam_get_achievement", DoubleGetAchievement);
        Code_Function_Replace("steam_set_achievement", DoubleSetAchievement);
    });
    ASSERT_TRUE(Start({{"qor_save.sav", "[VODI Stats]\r\nVure Rank=\"1.000000\"\r\n"}}));
    EXPECT_EQ(Global("steam_api"), 1);
    EXPECT_EQ(Sets(), std::vector<std::string>{"achievement7"}) << "Create's check";
    // The platform refused the unlock, so the flag stays 0 and the later check tries the same
    // achievement again.
    EXPECT_EQ(Flags()[7], 0);
    s_steam.statsReceived = true;
    // Cleared so that the list below holds the second attempt alone.
    s_steam.calls.clear();
    Call("check_achievement");
    EXPECT_EQ(Sets(), std::vector<std::string>{"achievement7"});
    EXPECT_EQ(Flags()[7], 1);
}

void RankSoundAlone()
{
    // The fixture is used as a plain object here; the empty body is needed because the test base
    // class leaves TestBody abstract.
    struct Listener : BuiltGameTest {
        void TestBody() override {}
    } test;
    // The process id keeps runs at the same time from writing to one file.
    std::string wave = std::filesystem::temp_directory_path() / ("vantrel-rank-" + std::to_string(getpid()) + ".wav");
    ASSERT_TRUE(test.StartIntoWave(wave));
    test.PlayFor(200);
    // Remembers how much was written before the rank-up, so that the final check listens to what
    // comes after it. More than 44 bytes means there are samples behind the wave header.
    size_t before = BuiltGameTest::WaveSize(wave);
    EXPECT_GT(before, 44u);
    EXPECT_EQ(BuiltGameTest::WavePeak(wave, 0), 0) << "nothing plays before the rank-up";
    // Switched on just before the call, so the list holds the sounds the rank-up starts and none
    // from the game's start.
    BuiltGameTest::LogStartedSounds();
    test.Call("vure_rank_up");
    EXPECT_EQ(BuiltGameTest::StartedSounds(), std::vector<double>{4});
    test.ExpectHeard(wave, before);
}
// Registered while the program initialises, before the tests run, so that RunAlone's pattern finds
// it; the constant exists to make that call happen.
const bool s_rankSoundAlone = RegisterAloneCase("RankSoundAlone", "PlaysIntoTheWaveOutput", RankSoundAlone, __FILE__, __LINE__);

} // namespace
#endif
