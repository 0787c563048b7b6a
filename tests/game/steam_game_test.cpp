// The game's leaderboard uploads and achievements against the Steam test double library, started
// before the game object's Create as a game with a Steam application id starts it.
#include "built_game_fixture.h"
#include "steam_fixture.h"
#if defined(VANTREL_BUILT_GAME_ASSETS) && defined(VANTREL_STEAM_DOUBLE)

namespace {

class SteamGame : public SteamFixture<BuiltGameTest> {
public:
    // Starts the game with Steam running on the double; the statistics arrive before the game object's
    // Create when `statsFirst`, else only at the next pump.
    void StartWithSteam(bool statsFirst, std::vector<std::pair<std::string, std::string>> files = {})
    {
        ASSERT_NO_FATAL_FAILURE(OpenDouble());
        StartSteamBeforeLoad(statsFirst);
        ASSERT_TRUE(Start(std::move(files))) << m_game.Output();
        ASSERT_TRUE(Steam_IsInitialised());
    }
};

TEST_F(SteamGame, ATrustedSaveUploadsTheThreeScoresInOrder)
{
    StartWithSteam(true);
    EXPECT_EQ(Global("steam_api"), 1);
    SetVar("p_lvl", 600000);
    SetVar("ascend_lvl", 500000);
    SetVar("enemies_defeated", 41);
    SetVar("current_run_number", 3);
    m_clearLog();
    EXPECT_EQ(Call("scr_savegame"), "1");
    std::vector<std::string> finds = Logged("FindLeaderboard ");
    ASSERT_EQ(finds.size(), 3u);
    EXPECT_EQ(finds[0].rfind("FindLeaderboard playerlevel ", 0), 0u);
    EXPECT_EQ(finds[1].rfind("FindLeaderboard enemykills ", 0), 0u);
    EXPECT_EQ(finds[2].rfind("FindLeaderboard playthroughs ", 0), 0u);
    for (uint64_t call = 1; call <= 3; call++) {
        LeaderboardFindResult_t found{SteamLeaderboard_t(10 + call), 1};
        m_callResult(SteamAPICall_t(finds.size() > 0 ? std::stoull(finds[call - 1].substr(finds[call - 1].rfind(' ') + 1))
                                                     : call),
                     &found, sizeof found, false);
    }
    Steam_Process();
    std::vector<std::string> uploads = Logged("UploadLeaderboardScore ");
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].rfind("UploadLeaderboardScore 11 1 600000 ", 0), 0u) << uploads[0];
    EXPECT_EQ(uploads[1].rfind("UploadLeaderboardScore 12 1 41 ", 0), 0u) << uploads[1];
    EXPECT_EQ(uploads[2].rfind("UploadLeaderboardScore 13 1 3 ", 0), 0u) << uploads[2];

    // Both levels above the cap: nothing goes.
    SetVar("ascend_lvl", 600000);
    m_clearLog();
    EXPECT_EQ(Call("scr_savegame"), "1");
    EXPECT_TRUE(Logged("FindLeaderboard ").empty());
    EXPECT_TRUE(Logged("UploadLeaderboardScore ").empty());
}

// Steam not running (the library is there, its start fails): the save asks for its three uploads, none
// reaches Steam, and the pair is written and trusted at the next start.
TEST_F(SteamGame, WithoutSteamNothingIsUploadedAndTheSaveIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(OpenDouble());
    m_knob(STEAM_KNOB_INIT_SAFE, 0);
    StartSteamBeforeLoad(false);
    ASSERT_TRUE(Start()) << m_game.Output();
    ASSERT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(Global("steam_api"), 0);
    GameHarness::WrapBuiltin("steam_upload_score");
    SetVar("p_lvl", 12);
    SetVar("ascend_lvl", 30);
    SetVar("enemies_defeated", 41);
    m_clearLog();
    EXPECT_EQ(Call("scr_savegame"), "1");
    EXPECT_EQ(GameHarness::Calls().size(), 3u) << "the save asks";
    EXPECT_TRUE(Logged("FindLeaderboard ").empty());
    EXPECT_TRUE(Logged("UploadLeaderboardScore ").empty());
    EXPECT_EQ(Builtin("steam_upload_score", {Text("playerlevel"), Real(12)}), "-1");
    EXPECT_EQ(Global("SaveValid"), 1);

    std::vector<std::pair<std::string, std::string>> pair;
    for (const char* name : {"qor_save.sav", "qor_save.qor"}) {
        ASSERT_TRUE(Exists(name)) << name;
        pair.emplace_back(name, Read(name));
    }
    m_game.Stop();
    ASSERT_TRUE(Start(pair)) << m_game.Output();
    EXPECT_EQ(Var("p_lvl"), 12);
    EXPECT_EQ(Var("enemies_defeated"), 41);
    EXPECT_EQ(Global("SaveValid"), 1) << "the pair is trusted";
}

TEST_F(SteamGame, TheCheckOfCreateBeforeTheStatisticsFlagsNothingAndALaterCheckUnlocks)
{
    StartWithSteam(false, {{"qor_save.sav", "[VODI Stats]\r\nVure Rank=\"2.000000\"\r\n"}});
    EXPECT_EQ(Global("steam_api"), 1);
    EXPECT_TRUE(Logged("SetAchievement ").empty()) << "no statistics yet: nothing can be set";
    Stats();
    m_clearLog();
    Call("check_achievement");
    EXPECT_EQ(Logged("SetAchievement "),
              (std::vector<std::string>{"SetAchievement achievement7", "SetAchievement achievement8"}));
    m_clearLog();
    Call("check_achievement");
    EXPECT_TRUE(Logged("SetAchievement ").empty()) << "flagged once taken";
}

} // namespace
#endif
