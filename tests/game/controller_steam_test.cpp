// The play controller with Steam running on the test double: the Steam features follow the save's
// trust, the achievements are asked for every step, and screenshot requests are served with numbered
// files of the window's size. Without Steam nothing of it moves.
#include "controller_fixture.h"
#include "steam_fixture.h"
#if defined(VANTREL_BUILT_GAME_ASSETS) && defined(VANTREL_STEAM_DOUBLE)

namespace {

class SteamController : public SteamFixture<PlayController> {
public:
    // The game started with Steam on the double, its statistics in before the game object's Create,
    // and the play room entered.
    void StartWithSteam(std::vector<std::pair<std::string, std::string>> files = {})
    {
        ASSERT_NO_FATAL_FAILURE(OpenDouble());
        StartSteamBeforeLoad(true);
        m_game.UseWindow();
        ASSERT_TRUE(Start(std::move(files))) << m_game.Output();
        ASSERT_TRUE(Steam_IsInitialised());
        EnterPlayRoom();
        m_game.Step();
    }
};

TEST_F(SteamController, ATrustedSaveTurnsTheSteamFeaturesOnAndAchievementsFollow)
{
    StartWithSteam();
    SetGlobal("steam_api", 0);
    SetGlobal("SaveValid", 0);
    SetVar("autofire", 0);
    m_game.Step(3);
    EXPECT_EQ(Global("steam_api"), 0) << "an untrusted save keeps the features off";
    EXPECT_EQ(Global("SaveValid"), 0);

    SetGlobal("SaveValid", 1);
    m_game.Step();
    EXPECT_EQ(Global("steam_api"), 1);
    EXPECT_EQ(Global("SaveValid"), 1);
    m_clearLog();
    SetVar("autofire", 1);
    m_game.Step();
    std::vector<std::string> set = Logged("SetAchievement ");
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.front(), "SetAchievement achievement0");

    SetGlobal("SaveValid", 2);
    m_game.Step();
    EXPECT_EQ(Global("SaveValid"), 0) << "anything but 1 marks the save untrusted";
    EXPECT_EQ(Global("steam_api"), 1) << "only ever raised";
}

TEST_F(SteamController, EachScreenshotRequestGetsTheNextNumberedFileOfTheWindowsSize)
{
    StartWithSteam();
    std::string width = CallOn(m_controller, "window_get_width"), height = CallOn(m_controller, "window_get_height");
    ASSERT_NE(width, "0");
    for (int n = 0; n < 2; n++) {
        SCOPED_TRACE(n);
        std::string name = "QOR_" + std::to_string(n) + ".png";
        m_clearLog();
        RequestScreenshot();
        m_game.Step();
        ASSERT_TRUE(Exists(name.c_str()));
        auto [w, h] = PngSize(name.c_str());
        EXPECT_EQ(std::to_string(w), width);
        EXPECT_EQ(std::to_string(h), height);
        EXPECT_EQ(Logged("AddScreenshotToLibrary "),
                  std::vector<std::string>{"AddScreenshotToLibrary " + SavePath(name.c_str()) + " null " + width + " " + height});
        EXPECT_EQ(Global("scrn_num"), n + 1);
    }
    m_clearLog();
    m_game.Step(2);
    EXPECT_TRUE(Logged("AddScreenshotToLibrary ").empty()) << "nothing asked, nothing sent";
}

// A screenshot of an earlier run keeps its file: the new one takes the next free number.
TEST_F(SteamController, AnEarlierScreenshotIsNotOverwritten)
{
    StartWithSteam();
    Write("QOR_0.png", "an earlier run");
    ASSERT_EQ(Global("scrn_num"), 0);
    RequestScreenshot();
    m_game.Step();
    EXPECT_EQ(Read("QOR_0.png"), "an earlier run");
    EXPECT_NE(PngSize("QOR_1.png").first, 0u);
    EXPECT_EQ(Global("scrn_num"), 2);
}

} // namespace
#endif
