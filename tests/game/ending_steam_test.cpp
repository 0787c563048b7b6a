// The screens that close a run serve Steam's screenshot requests on the test double: each request is
// saved under the next free "QOR_<n>.png" of the save area at the window's size and handed to Steam.
#include "game_numbers.h"
#include "built_game_fixture.h"
#include "steam_fixture.h"
#if defined(VANTREL_BUILT_GAME_ASSETS) && defined(VANTREL_STEAM_DOUBLE)
#include "runner/room_switch.h"

namespace {


class EndingSteam : public SteamFixture<BuiltGameTest> {
public:
    // The game started with Steam running on the double, in a window.
    void StartWithSteam()
    {
        ASSERT_NO_FATAL_FAILURE(OpenDouble());
        StartSteamBeforeLoad(false);
        m_game.UseWindow();
        ASSERT_TRUE(Start()) << m_game.Output();
        ASSERT_TRUE(Steam_IsInitialised());
    }
    std::vector<std::string> Sent() { return Logged("AddScreenshotToLibrary "); }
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
