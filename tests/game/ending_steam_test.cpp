// The screens that close a run serve Steam's screenshot requests on the test double: each request is
// saved under the next free "QOR_<n>.png" of the save area at the window's size and handed to Steam.
#include "built_game_fixture.h"
#if defined(VANTREL_BUILT_GAME_ASSETS) && defined(VANTREL_STEAM_DOUBLE)
#include <dlfcn.h>

#include "net/steam/steam.h"
#include "net/steam_double/steam_double.h"
#include "runner/room_switch.h"
#include "runner/steam_warning_hook.h"

namespace {

constexpr int32_t ROOM_CUTSCENE = 0, ROOM_RESULTS = 1;

class EndingSteam : public BuiltGameTest {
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

    // The game started with Steam running on the double, in a window.
    void StartWithSteam()
    {
        m_double = dlopen(VANTREL_STEAM_DOUBLE, RTLD_NOW);
        ASSERT_NE(m_double, nullptr) << dlerror();
        auto reset = reinterpret_cast<SteamDouble_Reset_t>(dlsym(m_double, "SteamDouble_Reset"));
        m_log = reinterpret_cast<SteamDouble_Log_t>(dlsym(m_double, "SteamDouble_Log"));
        m_clearLog = reinterpret_cast<SteamDouble_ClearLog_t>(dlsym(m_double, "SteamDouble_ClearLog"));
        m_callback = reinterpret_cast<SteamDouble_QueueCallback_t>(dlsym(m_double, "SteamDouble_QueueCallback"));
        ASSERT_TRUE(reset && m_log && m_clearLog && m_callback);
        reset();
        m_exe = std::filesystem::temp_directory_path() / "vantrel";
        m_game.BeforeLoad([this] {
            Steam_SetLibraryName(VANTREL_STEAM_DOUBLE);
            Steam_ForgetFailedStart();
            Steam_Configure(12345, m_exe.c_str(), Run_SteamWarningHook);
            Steam_Init();
        });
        m_game.UseWindow();
        ASSERT_TRUE(Start()) << m_game.Output();
        ASSERT_TRUE(Steam_IsInitialised());
    }
    std::vector<std::string> Sent()
    {
        std::vector<std::string> lines;
        std::stringstream log(m_log());
        for (std::string line; std::getline(log, line);)
            if (line.rfind("AddScreenshotToLibrary ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    void RequestScreenshot()
    {
        ScreenshotRequested_t request{};
        m_callback(STEAM_CB_SCREENSHOT_REQUESTED, &request, sizeof request);
    }
    // The width and height a PNG file's header gives, (0, 0) when it is none.
    std::pair<uint32_t, uint32_t> PngSize(const std::string& name)
    {
        std::string bytes = Read(name.c_str());
        if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
            return {0, 0};
        auto word = [&](size_t at) {
            return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
                   uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
        };
        return {word(16), word(20)};
    }

    void* m_double = nullptr;
    SteamDouble_Log_t m_log = nullptr;
    SteamDouble_ClearLog_t m_clearLog = nullptr;
    SteamDouble_QueueCallback_t m_callback = nullptr;
    std::string m_exe;
};

// The results screen, then the ending: two requests each, numbered on from an earlier run's file,
// which stays as it was.
TEST_F(EndingSteam, EachRequestIsSavedUnderTheNextFreeNumberAndSentWithTheWindowsSize)
{
    StartWithSteam();
    Write("QOR_0.png", "an earlier run");
    SetGlobal("scrn_num", 0);
    int expected = 1;
    for (int32_t room : {ROOM_RESULTS, ROOM_CUTSCENE}) {
        SCOPED_TRACE(room);
        SwitchRoom(room);
        m_game.Step();
        std::string width = Builtin("window_get_width"), height = Builtin("window_get_height");
        ASSERT_EQ(width, "1024");
        ASSERT_EQ(height, "768");
        for (int request = 0; request < 2; request++, expected++) {
            std::string name = "QOR_" + std::to_string(expected) + ".png";
            m_clearLog();
            RequestScreenshot();
            m_game.Step();
            auto [w, h] = PngSize(name);
            EXPECT_EQ(std::to_string(w), width) << name;
            EXPECT_EQ(std::to_string(h), height) << name;
            EXPECT_EQ(Sent(), std::vector<std::string>{"AddScreenshotToLibrary " + SavePath(name.c_str()) + " null " +
                                                       width + " " + height});
            EXPECT_EQ(Global("scrn_num"), expected + 1);
        }
        m_clearLog();
        m_game.Step(2);
        EXPECT_TRUE(Sent().empty()) << "nothing asked, nothing sent";
    }
    EXPECT_EQ(Read("QOR_0.png"), "an earlier run");
}

TEST_F(EndingSteam, WithoutSteamNothingIsSaved)
{
    m_game.UseWindow();
    ASSERT_TRUE(Start()) << m_game.Output();
    ASSERT_FALSE(Steam_IsInitialised());
    SetGlobal("scrn_num", 0);
    for (int32_t room : {ROOM_RESULTS, ROOM_CUTSCENE}) {
        SwitchRoom(room);
        m_game.Step(3);
    }
    EXPECT_FALSE(Exists("QOR_0.png"));
    EXPECT_EQ(Global("scrn_num"), 0);
}

} // namespace
#endif
