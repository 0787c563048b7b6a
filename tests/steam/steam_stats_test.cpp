// Steam statistics, achievements and screenshots against the test double library.
#include <sys/stat.h>

#include <fstream>

#include "os/load_save.h"
#include "script/builtin_table.h"
#include "steam_fixture.h"
#include "support/builtin_calls.h"

namespace {

using SteamStats = SteamFixture;

// Start alone delivers no received-statistics callback, so the ready flag is still 0. The log is
// cleared after Start, so an empty log at the end proves that the refusals happen before the
// library is called, not that the library itself said no.
TEST_F(SteamStats, ChangesBeforeTheStatisticsArriveAreRefused)
{
    Start();
    m_double.clearLog();
    EXPECT_EQ(Call(F_SteamSetAchievement, {V_String("ACH_A")}), 0.0);
    EXPECT_EQ(Call(F_SteamResetAllStats), 0.0);
    EXPECT_EQ(Call(F_SteamResetAllStatsAchievements), 0.0);
    EXPECT_EQ(Call(F_SteamStatsReady), 0.0);
    EXPECT_EQ(DoubleLog(), "");
}

// Readiness needs both our application id, 12345, and result 1. The record for 999 is dropped
// without a log line even though its result is 1, while the failed record for 12345 logs its
// result code. A later good record still makes the statistics ready, so an early failure is not
// final.
TEST_F(SteamStats, ReceivedCallbackForAnotherGameOrFailedIsNotReady)
{
    Start();
    UserStatsReceived_t other{999, 1};
    m_double.queueCallback(STEAM_CB_USER_STATS_RECEIVED, &other, sizeof other);
    UserStatsReceived_t failed{12345, 2};
    m_double.queueCallback(STEAM_CB_USER_STATS_RECEIVED, &failed, sizeof failed);
    std::string log = Logged([] { Steam_Process(); });
    EXPECT_EQ(log, "RequestStats - failed: 2\n");
    EXPECT_EQ(Call(F_SteamStatsReady), 0.0);
    UserStatsReceived_t good{12345, 1};
    m_double.queueCallback(STEAM_CB_USER_STATS_RECEIVED, &good, sizeof good);
    EXPECT_EQ(Logged([] { Steam_Process(); }), "Received stats and achievements from Steam\n");
    EXPECT_EQ(Call(F_SteamStatsReady), 1.0);
}

// Setting an achievement only marks the statistics as changed; the store is sent from
// Steam_Process. Two changes before one frame therefore give one StoreStats, and the next frame
// sends none because the mark is gone.
TEST_F(SteamStats, TwoAchievementsInOneFrameStoreOnce)
{
    StartWithStats();
    EXPECT_EQ(Call(F_SteamSetAchievement, {V_String("ACH_A")}), 1.0);
    EXPECT_EQ(Call(F_SteamSetAchievement, {V_String("ACH_B")}), 1.0);
    std::string log = Logged([] { Steam_Process(); });
    EXPECT_EQ(Steam_Count(log, "StoreStats called\n"), 1u);
    EXPECT_EQ(Steam_Count(DoubleLog(), "StoreStats\n"), 1u);
    m_double.clearLog();
    Logged([] { Steam_Process(); });
    EXPECT_EQ(Steam_Count(DoubleLog(), "StoreStats"), 0u);
}

TEST_F(SteamStats, RefusedStoreIsRepeatedUntilAccepted)
{
    StartWithStats();
    m_double.setKnob(STEAM_KNOB_STORE_STATS, 0);
    EXPECT_EQ(Call(F_SteamSetStatInt, {V_String("kills"), V_Real(3)}), 1.0);
    // While the store is refused the change stays pending, so three frames give three attempts.
    for (int frame = 0; frame < 3; frame++)
        Logged([] { Steam_Process(); });
    EXPECT_EQ(Steam_Count(DoubleLog(), "StoreStats\n"), 3u);
    m_double.setKnob(STEAM_KNOB_STORE_STATS, 1);
    Logged([] { Steam_Process(); });
    // The accepted attempt is the fourth and clears the pending change. This extra frame must not
    // raise the count to 5.
    Logged([] { Steam_Process(); });
    EXPECT_EQ(Steam_Count(DoubleLog(), "StoreStats\n"), 4u);
}

// A setter that the library turns down returns 0 and must not mark the statistics as changed, or
// the next frame would send a store with nothing new in it.
TEST_F(SteamStats, RefusedChangeLeavesTheStatisticsClean)
{
    StartWithStats();
    m_double.setKnob(STEAM_KNOB_ACCEPT, 0);
    EXPECT_EQ(Call(F_SteamClearAchievement, {V_String("ACH_A")}), 0.0);
    EXPECT_EQ(Call(F_SteamSetStatFloat, {V_String("speed"), V_Real(1.5)}), 0.0);
    Logged([] { Steam_Process(); });
    EXPECT_EQ(Steam_Count(DoubleLog(), "StoreStats"), 0u);
}

TEST_F(SteamStats, StoredCallbackResults)
{
    Start();
    struct Case {
        int32_t result;
        const char* line;
    } cases[] = {{1, "StoreStats - success\n"}, {8, "StoreStats - some failed to validate\n"}, {5, "Error storing stats\n"}};
    // Results 1 and 8 have their own messages; 5 stands for the remaining failures, which share
    // one line. Each record is processed alone so that its log can be compared whole.
    for (const Case& c : cases) {
        UserStatsStored_t stored{12345, c.result};
        m_double.queueCallback(STEAM_CB_USER_STATS_STORED, &stored, sizeof stored);
        EXPECT_EQ(Logged([] { Steam_Process(); }), c.line);
    }
    UserAchievementStored_t achievement{12345};
    m_double.queueCallback(STEAM_CB_USER_ACHIEVEMENT_STORED, &achievement, sizeof achievement);
    EXPECT_EQ(Logged([] { Steam_Process(); }), "achievement store SUCCESS\n");
}

TEST_F(SteamStats, ReadsAndRates)
{
    StartWithStats();
    m_double.setKnob(STEAM_KNOB_STAT_INT, 42);
    // The knob holds thousandths, so 2500 reads back as 2.5, a value a float holds exactly and
    // EXPECT_EQ can compare.
    m_double.setKnob(STEAM_KNOB_STAT_FLOAT_MILLI, 2500);
    m_double.setKnob(STEAM_KNOB_ACHIEVED, 1);
    EXPECT_EQ(Call(F_SteamGetStatInt, {V_String("kills")}), 42.0);
    EXPECT_EQ(Call(F_SteamGetStatFloat, {V_String("rate")}), 2.5);
    EXPECT_EQ(Call(F_SteamGetAchievement, {V_String("ACH_A")}), 1.0);
    EXPECT_EQ(Call(F_SteamSetStatAvgRate, {V_String("rate"), V_Real(3), V_Real(0.5)}), 1.0);
    EXPECT_NE(DoubleLog().find("UpdateAvgRateStat rate 3 0.5"), std::string::npos);
    // The knobs still hold 42 and 1, so the zeros below show that a refused read gives 0 and not
    // whatever the library left in the output variable.
    m_double.setKnob(STEAM_KNOB_ACCEPT, 0);
    EXPECT_EQ(Call(F_SteamGetStatInt, {V_String("kills")}), 0.0);
    EXPECT_EQ(Call(F_SteamGetAchievement, {V_String("ACH_A")}), 0.0);
}

using SteamScreenshots = SteamAreaFixture;

// A request sets a flag and does not add to a counter: two callbacks give a single 1. The flag
// outlives the second, empty frame and is cleared by the query that reads it, so the next query
// gives 0.
TEST_F(SteamScreenshots, RequestsCountOncePerPoll)
{
    Start();
    EXPECT_EQ(Call(F_SteamIsScreenshotRequested), 0.0);
    ScreenshotRequested_t request{};
    m_double.queueCallback(STEAM_CB_SCREENSHOT_REQUESTED, &request, sizeof request);
    m_double.queueCallback(STEAM_CB_SCREENSHOT_REQUESTED, &request, sizeof request);
    Logged([] { Steam_Process(); });
    Logged([] { Steam_Process(); });
    EXPECT_EQ(Call(F_SteamIsScreenshotRequested), 1.0);
    EXPECT_EQ(Call(F_SteamIsScreenshotRequested), 0.0);
}

TEST_F(SteamScreenshots, SendPrefersTheSaveArea)
{
    Start();
    // The same name exists in both areas with different content; the path in the double's log
    // tells which one was chosen.
    std::ofstream(m_dir.File("save/shot.png")) << "s";
    std::ofstream(m_dir.File("bundle/shot.png")) << "b";
    // The handle has its top bit set. It must come back as the unsigned 4026531841; going through
    // a signed 32-bit integer would turn it into -268435455.
    m_double.setKnob(STEAM_KNOB_SCREENSHOT, 0xF0000001u);
    EXPECT_EQ(Call(F_SteamSendScreenshot, {V_String("shot.png"), V_Real(640), V_Real(480)}), double(0xF0000001u));
    EXPECT_NE(DoubleLog().find("AddScreenshotToLibrary " + m_dir.File("save/shot.png") + " null 640 480"),
              std::string::npos);
    std::string log;
    double missing = 0;
    // A file in neither area gives -1, which no unsigned handle can equal, and the log names the
    // file as the game passed it.
    log = Logged([&] { missing = Call(F_SteamSendScreenshot, {V_String("gone.png"), V_Real(1), V_Real(1)}); });
    EXPECT_EQ(missing, -1.0);
    EXPECT_EQ(log, "steam_send_screenshot: failed to find file gone.png\n");
}

}  // namespace

namespace {

// The registered rows, called by name as game code calls them.
double CallByName(const char* name, std::vector<RValue> args)
{
    // The number is copied out before the result is released. This suits builtins with numeric
    // results; a string or array result would not be readable through real.
    RValue result = Builtin_Call(name, std::move(args));
    double value = result.real;
    RValue_Release(&result);
    return value;
}

// Start is not called here: registering the functions has to bring Steam up by itself, which the
// ASSERT checks before callbacks are queued.
TEST_F(SteamStats, RegistrationStartsSteamAndTheAverageRateReadsAsTheFloat)
{
    Logged([] { Steam_RegisterFunctions(); });
    ASSERT_TRUE(Steam_IsInitialised());
    UserStatsReceived_t good{12345, 1};
    m_double.queueCallback(STEAM_CB_USER_STATS_RECEIVED, &good, sizeof good);
    Logged([] { Steam_Process(); });
    m_double.setKnob(STEAM_KNOB_STAT_FLOAT_MILLI, 1250);
    EXPECT_EQ(CallByName("steam_initialised", {}), 1.0);
    EXPECT_EQ(CallByName("steam_get_stat_float", {V_String("rate")}), 1.25);
    EXPECT_EQ(CallByName("steam_get_stat_avg_rate", {V_String("rate")}), 1.25);
    // Both names reach the same float read in the library, once each, so an average rate has no
    // read call of its own.
    EXPECT_EQ(Steam_Count(DoubleLog(), "GetStat float rate"), 2u);
    Code_Function_Free();
}

}  // namespace
