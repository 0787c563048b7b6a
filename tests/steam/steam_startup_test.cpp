// Steam start-up, the pump and shutdown against the test double library.
#include <filesystem>
#include <fstream>

#include "steam/steam_state.h"
#include "steam_fixture.h"

namespace {

using SteamStartup = SteamFixture;

// The order matters because a null answer ends the asking, so an interface's place decides what
// else is lost with it. The twenty requests are compared as a complete list, while the log and the
// other library calls are only checked for their order.
TEST_F(SteamStartup, AsksForTwentyInterfacesInOrderAndLogsEachStep)
{
    std::string log = Start();
    ASSERT_TRUE(Steam_IsInitialised());
    EXPECT_EQ(ReadWholeFile(m_dir.File("steam_appid.txt")), "12345");
    // The message about g_bSteamInitialised has no line break of its own, so the next Steam_Init
    // follows it directly.
    EXPECT_TRUE(Steam_InOrder(log, {
        "steamfile:" + m_dir.File("steam_appid.txt") + "\n", "Steam_Init\n", "Steam - SteamAPI_InitSafe\n",
        "Steam - SteamClient()->SetWarningMessageHook()\n", "Steam - Steam_UserStats_Init()\n",
        "Steam - Steam_RemoteStorage_Init()\n", "Steam - Steam_Screenshots_Init()\n", "Steam - Steam_Friends_Init()\n",
        "Steam - Steam_UGC_Init()\n", "g_bSteamInitialised being set to trueSteam_Init\n",
        "LoadSteamLib and _steamInit both ok\n"}));
    // The utilities are the one interface asked for with a single handle before the version; the
    // others take two.
    const char* versions[] = {
        "GetInterface 1 2 SteamUser018", "GetInterface 1 2 SteamFriends015", "GetUtilsInterface 2 SteamUtils007",
        "GetInterface 1 2 SteamMatchMaking009", "GetInterface 1 2 SteamMatchMakingServers002",
        "GetInterface 1 2 STEAMUSERSTATS_INTERFACE_VERSION011", "GetInterface 1 2 STEAMAPPS_INTERFACE_VERSION007",
        "GetInterface 1 2 SteamNetworking005", "GetInterface 1 2 STEAMREMOTESTORAGE_INTERFACE_VERSION013",
        "GetInterface 1 2 STEAMSCREENSHOTS_INTERFACE_VERSION002", "GetInterface 1 2 STEAMHTTP_INTERFACE_VERSION002",
        "GetInterface 1 2 STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", "GetInterface 1 2 SteamController003",
        "GetInterface 1 2 STEAMUGC_INTERFACE_VERSION007", "GetInterface 1 2 STEAMAPPLIST_INTERFACE_VERSION001",
        "GetInterface 1 2 STEAMMUSIC_INTERFACE_VERSION001", "GetInterface 1 2 STEAMMUSICREMOTE_INTERFACE_VERSION001",
        "GetInterface 1 2 STEAMHTMLSURFACE_INTERFACE_VERSION_003", "GetInterface 1 2 STEAMINVENTORY_INTERFACE_V001",
        "GetInterface 1 2 STEAMVIDEO_INTERFACE_V001"};
    std::vector<std::string> asked;
    // Keeps only the interface requests, whichever of the two functions made them, and drops the
    // other calls logged during the start.
    for (const std::string& line : Steam_Lines(DoubleLog()))
        if (line.rfind("Get", 0) == 0 && line.find("Interface") != std::string::npos)
            asked.push_back(line);
    EXPECT_EQ(asked, std::vector<std::string>(std::begin(versions), std::end(versions)));
    EXPECT_STREQ(m_double.registered(), "1102,1103,1101,2302,331,1321,1322,3405");
    EXPECT_TRUE(Steam_InOrder(DoubleLog(), {"SteamAPI_InitSafe", "SetWarningMessageHook", "RequestCurrentStats",
                                            "HookScreenshots 1"}));
    EXPECT_EQ(Call(F_SteamInitialised), 1.0);
}

// A refused start is remembered. The second Start() only reports that Steam is already initialised
// and makes no library call, though Steam_IsInitialised() is false.
TEST_F(SteamStartup, RefusedInitSafeFailsOnceAndForAll)
{
    m_double.setKnob(STEAM_KNOB_INIT_SAFE, 0);
    std::string log = Start();
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_TRUE(Steam_InOrder(log, {"Steam_Init\n", "Steam - SteamAPI_InitSafe\n", "SteamAPI_InitSafe() failed\n",
                                    "Steam_Init\n",
                                    "SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n"}));
    EXPECT_EQ(Call(F_SteamInitialised), 0.0);
    // Steam would now accept the start, so the empty log below shows that no second try was made.
    m_double.setKnob(STEAM_KNOB_INIT_SAFE, 1);
    m_double.clearLog();
    EXPECT_EQ(Start(), "Steam already initialised\n");
    EXPECT_EQ(DoubleLog(), "");
}

TEST_F(SteamStartup, LibraryWithoutRunCallbacksFailsTheStart)
{
    Steam_SetLibraryName(STEAM_DOUBLE_VARIANT);
    std::string log = Start();
    // Put back before the checks, so no later start loads the variant.
    Steam_SetLibraryName(nullptr);
    EXPECT_FALSE(Steam_IsInitialised());
    // The text after ":error " comes from the system's loader, so only the part before it is
    // compared.
    EXPECT_TRUE(Steam_InOrder(log, {"ERROR: Failed to find function SteamAPI_RunCallbacks :error ", "SteamInit failed: "}));
    EXPECT_EQ(Steam_Count(log, "Failed to find function"), 1u);
    // The process must go on unharmed without Steam.
    Logged([] { Steam_Process(); });
}

// Slots in the order asked: 11 is unified messages, 5 user statistics, 0 user, 2 utilities.
TEST_F(SteamStartup, MissingInterfaces)
{
    // bit: the position of the null answer in the asking order; next: the version that is then never asked.
    struct Case {
        int bit;
        // Slots 0, 2 and 5 are needed for the start; without 9 or 11 it still succeeds.
        bool starts;
        const char* next;
    } cases[] = {{11, true, "SteamController003"},
                 {5, false, "STEAMAPPS_INTERFACE_VERSION007"},
                 {0, false, "SteamFriends015"},
                 {2, false, "SteamMatchMaking009"},
                 {9, true, "STEAMHTTP_INTERFACE_VERSION002"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        m_double.reset();
        // Without this, the case after a failed start would only be told that Steam is already
        // initialised, as in RefusedInitSafeFailsOnceAndForAll.
        Steam_ForgetFailedStart();
        m_double.setKnob(STEAM_KNOB_NULL_INTERFACES, int64_t(1) << c.bit);
        std::string log = Start();
        EXPECT_EQ(Steam_IsInitialised(), c.starts);
        // The first null answer ends the asking.
        EXPECT_EQ(DoubleLog().find(c.next), std::string::npos) << DoubleLog();
        // This version is the last of the twenty, so it must be absent whichever slot was null.
        EXPECT_EQ(DoubleLog().find("STEAMVIDEO_INTERFACE_V001"), std::string::npos);
        if (c.starts) {
            // Without the screenshots interface its builtins answer as without Steam.
            double expected = c.bit == 9 ? -1.0 : 0.0;
            // With slot 11 null the screenshots interface, slot 9, was already bound, so the
            // answer is a plain 0.
            EXPECT_EQ(Call(F_SteamIsScreenshotRequested), expected);
            // Compares two conditions: the screenshot hook must be missing for slot 9 and present
            // for slot 11.
            EXPECT_EQ(DoubleLog().find("HookScreenshots") == std::string::npos, c.bit == 9);
            // The workshop's interface comes after both, so it stays null and its builtins answer as without Steam.
            EXPECT_EQ(Steam_UGC(), nullptr);
            // Ends the started Steam so that the next case begins with a start of its own.
            Logged([] { Steam_Shutdown(); });
        } else {
            EXPECT_NE(log.find("SteamInit failed: "), std::string::npos);
            // The library was already initialised when the null answer came, so a failed start has
            // to shut it down again and leave no callback registered.
            EXPECT_NE(DoubleLog().find("SteamAPI_Shutdown"), std::string::npos);
            EXPECT_STREQ(m_double.registered(), "");
        }
    }
}

TEST_F(SteamStartup, NegativeIdLeavesTheFileAlone)
{
    // Replaces the fixture's configuration. The sign only tells the start not to write the id
    // file; the id in use is still 12345.
    Steam_Configure(-12345, m_exe.c_str(), nullptr);
    std::string log = Start();
    EXPECT_TRUE(Steam_IsInitialised());
    EXPECT_NE(log.find("Steam being initialised with appId 12345\n"), std::string::npos);
    EXPECT_FALSE(std::ifstream(m_dir.File("steam_appid.txt")).good());
}

// A directory of 1015 bytes: "/steam_appid.txt" no longer fits in 1024, and a cut path would name a
// file "steam_" in that existing directory.
TEST_F(SteamStartup, TooLongDirectoryWritesNoFile)
{
    std::string directory = m_dir.Path();
    // Each round adds 201 bytes, a slash and a name of 200, while the result stays below 1015; the
    // last name fills the rest. From a base of 20 bytes, four rounds give 824, and a slash with
    // 190 letters makes 1015. No added name is longer than 200 bytes, within the usual limit of
    // 255.
    while (directory.size() + 201 < 1015)
        directory += "/" + std::string(200, 'd');
    directory += "/" + std::string(1015 - directory.size() - 1, 'e');
    ASSERT_EQ(directory.size(), 1015u);
    std::filesystem::create_directories(directory);
    // The executable's path is 1015 + 8 = 1023 bytes, which still fits in 1024 with its
    // terminator; only the id file's path is too long.
    std::string exe = directory + "/vantrel";
    Steam_Configure(12345, exe.c_str(), nullptr);
    std::string log = Start();
    // The failed write is logged and the start goes on.
    EXPECT_NE(log.find("Failed to open "), std::string::npos);
    EXPECT_TRUE(Steam_IsInitialised());
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

// Setting the achievement leaves something to store, which Steam_Process() sends only after it has
// run the callbacks.
TEST_F(SteamStartup, ProcessRunsCallbacksThenStores)
{
    StartWithStats();
    EXPECT_EQ(Call(F_SteamSetAchievement, {V_String("ACH_A")}), 1.0);
    Logged([] { Steam_Process(); });
    EXPECT_TRUE(Steam_InOrder(DoubleLog(), {"SteamAPI_RunCallbacks", "StoreStats"}));
}

TEST_F(SteamStartup, ShutdownStepsSleepOnceAndAllowsANewStart)
{
    Start();
    m_double.clearLog();
    std::string log = Logged([] { Steam_Shutdown(); });
    std::vector<std::string> steps;
    // The nine steps are logged with their numbers and must appear in rising order.
    for (int i = 1; i <= 9; i++)
        steps.push_back("Steam_Shutdown" + std::to_string(i) + "\n");
    EXPECT_TRUE(Steam_InOrder(log, steps));
    EXPECT_STREQ(m_double.registered(), "");
    EXPECT_NE(DoubleLog().find("SteamAPI_Shutdown"), std::string::npos);
    // The braces make a vector with the single element 1000000, so exactly one sleep of that
    // length must be recorded.
    EXPECT_EQ(s_sleeps, std::vector<unsigned>{1000000u});
    EXPECT_FALSE(Steam_IsInitialised());
    // Cleared so that the SteamAPI_InitSafe found below can only come from the second start.
    // Unlike a refused start, a shutdown leaves the way open for a new one.
    m_double.clearLog();
    Start();
    EXPECT_TRUE(Steam_IsInitialised());
    EXPECT_NE(DoubleLog().find("SteamAPI_InitSafe"), std::string::npos);
}

// Warnings come from the library and may contain percent signs. Used as a format, "%s" would read
// an argument that was not passed and "%n" would write through one. The text must reach the log
// unchanged, with nothing added.
TEST_F(SteamStartup, WarningTextIsNotAFormat)
{
    Start();
    std::string log = Logged([&] { m_double.warn(1, "%s%n"); });
    EXPECT_EQ(log, "%s%n");
}

}  // namespace
