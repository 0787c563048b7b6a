// The game's leaderboard uploads and achievements against the Steam test double library, started
// before the game object's Create as a game with a Steam application id starts it.
#include "built_game_fixture.h"
#if defined(VANTREL_BUILT_GAME_ASSETS) && defined(VANTREL_STEAM_DOUBLE)
#include <dlfcn.h>

#include "net/steam/steam.h"
#include "net/steam_double/steam_double.h"
#include "runner/steam_warning_hook.h"

namespace {

class SteamGame : public BuiltGameTest {
public:
    void SetUp() override {}
    void TearDown() override
    {
        m_game.Stop();
        Steam_ForgetFailedStart();
        Steam_Configure(0, nullptr, nullptr);
        Steam_SetLibraryName(nullptr);
        if (m_double)
            dlclose(m_double);
    }

    // Starts the game with Steam running on the double; the statistics arrive before the game object's
    // Create when `statsFirst`, else only at the next pump.
    void StartWithSteam(bool statsFirst, std::vector<std::pair<std::string, std::string>> files = {})
    {
        m_double = dlopen(VANTREL_STEAM_DOUBLE, RTLD_NOW);
        ASSERT_NE(m_double, nullptr) << dlerror();
        m_reset = reinterpret_cast<SteamDouble_Reset_t>(dlsym(m_double, "SteamDouble_Reset"));
        m_log = reinterpret_cast<SteamDouble_Log_t>(dlsym(m_double, "SteamDouble_Log"));
        m_clearLog = reinterpret_cast<SteamDouble_ClearLog_t>(dlsym(m_double, "SteamDouble_ClearLog"));
        m_callback = reinterpret_cast<SteamDouble_QueueCallback_t>(dlsym(m_double, "SteamDouble_QueueCallback"));
        m_callResult = reinterpret_cast<SteamDouble_QueueCallResult_t>(dlsym(m_double, "SteamDouble_QueueCallResult"));
        m_knob = reinterpret_cast<SteamDouble_SetKnob_t>(dlsym(m_double, "SteamDouble_SetKnob"));
        ASSERT_TRUE(m_reset && m_log && m_clearLog && m_callback && m_callResult && m_knob);
        m_reset();
        m_exe = std::filesystem::temp_directory_path() / "vantrel";
        m_game.BeforeLoad([this, statsFirst] {
            Steam_SetLibraryName(VANTREL_STEAM_DOUBLE);
            Steam_ForgetFailedStart();
            Steam_Configure(12345, m_exe.c_str(), Run_SteamWarningHook);
            Steam_Init();
            if (statsFirst)
                Stats();
        });
        ASSERT_TRUE(Start(std::move(files))) << m_game.Output();
        ASSERT_TRUE(Steam_IsInitialised());
    }
    void Stats()
    {
        UserStatsReceived_t received{12345, 1};
        m_callback(STEAM_CB_USER_STATS_RECEIVED, &received, sizeof received);
        Steam_Process();
    }
    // The double's log lines that start with `prefix`.
    std::vector<std::string> Logged(const std::string& prefix)
    {
        std::vector<std::string> lines;
        std::stringstream log(m_log());
        for (std::string line; std::getline(log, line);)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    void* m_double = nullptr;
    SteamDouble_Reset_t m_reset = nullptr;
    SteamDouble_Log_t m_log = nullptr;
    SteamDouble_ClearLog_t m_clearLog = nullptr;
    SteamDouble_QueueCallback_t m_callback = nullptr;
    SteamDouble_QueueCallResult_t m_callResult = nullptr;
    SteamDouble_SetKnob_t m_knob = nullptr;
    std::string m_exe;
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
