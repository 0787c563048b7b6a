// Steam without its client library: start-up gives up cleanly and every builtin answers "not running".
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "net/steam/steam.h"
#include "platform/timing.h"
#include "script/builtin_table.h"
#include "support/temp_dir.h"

namespace {

// Durations asked for through CountSleep, in microseconds. It is global because the sleep hook is
// a plain function pointer and can't carry a fixture object.
std::vector<unsigned> g_sleeps;

// Stands in for the real sleep: it notes the request and reports success at once, so a start-up
// that waited would be noticed without slowing the test.
int CountSleep(unsigned microseconds)
{
    g_sleeps.push_back(microseconds);
    return 0;
}

// Gives each test a clean Steam state and a temporary directory. m_exe is only a path in that
// directory; steam_appid.txt is expected beside it.
class SteamAbsent : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_sleeps.clear();
        Timing_SetSleepFunction(CountSleep);
        Steam_SetLibraryName(nullptr);
        // A failed start is remembered within the process, and a later Steam_Init then only prints
        // "Steam already initialised". Without this call, the result would depend on which test
        // ran before.
        Steam_ForgetFailedStart();
        m_exe = m_dir.File("vantrel");
    }
    void TearDown() override
    {
        Steam_ForgetFailedStart();
        Steam_Configure(0, nullptr, nullptr);
        Timing_SetSleepFunction(nullptr);
    }
    template <typename F>
    static std::string Logged(F f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
    TempDir m_dir;
    std::string m_exe;
};

TEST_F(SteamAbsent, StartFailsOnceWithItsLines)
{
    Steam_Configure(12345, m_exe.c_str(), nullptr);
    std::string log = Logged([] { Steam_Init(); });
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(ReadWholeFile(m_dir.File("steam_appid.txt")), "12345");
    // The log is compared by its beginning and its end, because the loader's own error text in
    // between differs from system to system.
    std::string opening = "steamfile:" + m_dir.File("steam_appid.txt") + "\nSteam_Init\nError: Failed to load libsteam_api.so: ";
    ASSERT_EQ(log.substr(0, opening.size()), opening);
    std::string closing = "\nFailed LoadSteamLib() call: Error loading libsteam_api.so\n"
                          "SteamInit failed: Error loading libsteam_api.so\n";
    // Guards the subtraction below: with a shorter log, the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GT(log.size(), closing.size());
    EXPECT_EQ(log.substr(log.size() - closing.size()), closing);
    // Second start without forgetting the first: the load isn't tried again, and since Steam never
    // came up, the shutdown has nothing to do either.
    EXPECT_EQ(Logged([] { Steam_Init(); }), "Steam already initialised\n");
    EXPECT_EQ(Logged([] { Steam_Shutdown(); }), "Not shutting down steam as it is not initialised\n");
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_EQ(Logged([] { Steam_Process(); }), "");
}

TEST_F(SteamAbsent, NegativeIdLeavesTheFileAloneAndZeroDoesNothing)
{
    // The sign only controls the file: -12345 still starts with app id 12345, but steam_appid.txt
    // isn't written, although the "steamfile:" line is still printed.
    Steam_Configure(-12345, m_exe.c_str(), nullptr);
    std::string log = Logged([] { Steam_Init(); });
    EXPECT_EQ(log.find("steamfile:"), 0u);
    EXPECT_NE(log.find("Steam being initialised with appId 12345\n"), std::string::npos);
    EXPECT_FALSE(std::ifstream(m_dir.File("steam_appid.txt")).good());

    // Needed before the zero case, as otherwise Steam_Init would print its "already initialised"
    // line instead of nothing.
    Steam_ForgetFailedStart();
    Steam_Configure(0, m_exe.c_str(), nullptr);
    EXPECT_EQ(Logged([] { Steam_Init(); }), "");
    EXPECT_FALSE(std::ifstream(m_dir.File("steam_appid.txt")).good());
}

// Null arguments: a builtin that read one would fail under the sanitizers.
TEST_F(SteamAbsent, EveryBuiltinAnswersNotRunningWithoutReadingArguments)
{
    Steam_Configure(0, nullptr, nullptr);
    // Wrapped in Logged only to keep whatever registration prints out of the test output.
    Logged([] { Steam_RegisterFunctions(); });
    const char* names[] = {
        "steam_initialised", "steam_is_screenshot_requested", "steam_send_screenshot", "steam_set_achievement",
        "steam_get_achievement", "steam_clear_achievement", "steam_set_stat_int", "steam_set_stat_float",
        "steam_set_stat_avg_rate", "steam_get_stat_int", "steam_get_stat_float", "steam_get_stat_avg_rate",
        "steam_reset_all_stats", "steam_reset_all_stats_achievements", "steam_stats_ready", "steam_create_leaderboard",
        "steam_upload_score", "steam_download_scores_around_user", "steam_download_scores",
        "steam_download_friends_scores", "steam_upload_score_buffer", "steam_upload_score_ext",
        "steam_upload_score_buffer_ext"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        int32_t index = -1;
        ASSERT_TRUE(Code_Function_Find(name, &index));
        BuiltinFunction function = nullptr;
        Function_GetInfo(index, nullptr, &function, nullptr);
        ASSERT_NE(function, nullptr);
        RValue result;
        result.v64 = 0;
        result.flags = 0;
        // Preset to undefined so that the VALUE_REAL check proves the builtin stored an answer.
        // That matters most for steam_initialised, whose expected 0.0 could otherwise be mistaken
        // for an untouched zero.
        result.kind = VALUE_UNDEFINED;
        function(result, nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
        EXPECT_EQ(result.real, std::string(name) == "steam_initialised" ? 0.0 : -1.0);
    }
    Code_Function_Free();
}

}  // namespace
