// The harness itself: its playback records drive the runner's input as a "-playback" file does, its
// call log sees the builtins it wraps without changing what they do, and its restart leaves what a new
// start leaves or is a new start.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "game_fixture.h"
#include "os/timing.h"
#include "platform/input_state.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"

namespace {

class HarnessInput : public GameTest {};

TEST_F(HarnessInput, PlaybackRecordsReachTheFrameInput)
{
    GamePlaybackFrame press;
    press.keysDown = {65};
    press.keysPressed = {65};
    press.currentKey = 65;
    press.lastKey = 65;
    press.lastChar = 'a';
    press.keyboardString = {'a'};
    press.mouseDown[0] = true;
    press.mousePressed[0] = true;
    press.mouseX = 300;
    press.mouseY = 200;
    GamePlaybackFrame hold;
    hold.keysDown = {65};
    hold.currentKey = 65;
    hold.lastKey = 65;
    EXPECT_EQ(GameHarness_PlaybackRecords({press, hold}).size(), 2u * 5086u);

    m_game.PlayBack({press, hold});
    m_game.Step();
    EXPECT_EQ(g_Input.frame.keyPressed[65], 1);
    EXPECT_EQ(g_Input.frame.keyDown[65], 1);
    EXPECT_EQ(g_Input.frame.mousePressed[0][0], 1);
    EXPECT_EQ(g_Input.mouseX, 300);
    EXPECT_EQ(g_Input.mouseY, 200);
    m_game.Step();
    EXPECT_EQ(g_Input.frame.keyPressed[65], 0);
    EXPECT_EQ(g_Input.frame.keyDown[65], 1) << "held in the second record";
}

// A wrapped row logs each call with its arguments and still does its work.
TEST_F(HarnessInput, AWrappedBuiltinIsLoggedAndStillRuns)
{
    GameHarness::WrapBuiltin("instance_create_depth");
    GameHarness::WrapBuiltin("string");
    Take(m_game.CallScript("pelmo_murmel_create", {Real(12)}));
    std::vector<GameHarnessCall>& calls = GameHarness::Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "string");
    EXPECT_EQ(calls[0].arguments, std::vector<std::string>{"12"});
    EXPECT_EQ(calls[1].name, "instance_create_depth");
    EXPECT_EQ(calls[1].arguments, (std::vector<std::string>{"0", "0", "0", "8"}));
    EXPECT_EQ(GameHarness::InstanceCountOf(8), 1) << "the builtin still made the instance";
}

// A builtin row called as the game calls it, the result as a number.
double RowReal(const char* name)
{
    RValue result = Builtin_Call(name);
    double x = RValue_Kind(&result) == VALUE_REAL ? result.real : NAN;
    RValue_Release(&result);
    return x;
}

// A restart leaves what a new start leaves: the first room without the instances made meanwhile, a HOME
// holding only the seeded files (as first written), the globals as the initialisers leave them, the
// builtin rows as registered, the header's game speed, the BeforeLoad hook run again, and none of the
// case's input, wrapped rows or queued answers.
TEST_F(HarnessInput, ARestartLeavesWhatANewStartLeaves)
{
    m_game.Stop();
    m_game.SeedHome({{"seeded/progress.ini", "[a]\nb=1\n"}});
    int hookRuns = 0;
    m_game.BeforeLoad([&hookRuns] { hookRuns++; });
    ASSERT_TRUE(m_game.Start()) << m_game.Output();
    ASSERT_EQ(hookRuns, 1);
    ASSERT_EQ(m_game.GlobalReal("SaveValid"), 1);
    ASSERT_EQ(m_game.GlobalReal("__pelmo_murmel"), -4);
    ASSERT_EQ(Take(m_game.Global("music_volume")), "undefined");
    const std::string home = m_game.Home();
    std::ofstream(home + "/seeded/progress.ini", std::ios::trunc) << "changed";
    std::ofstream(home + "/written.txt") << "left by the case";
    GameHarness::WrapBuiltin("string");
    Take(m_game.CallScript("pelmo_murmel_create", {Real(12)}));
    ASSERT_EQ(GameHarness::InstanceCountOf(8), 1);
    GameHarness::NativeAnswers().push_back(Real(5));
    GamePlaybackFrame held;
    held.keysDown = {65};
    m_game.PlayBack({held, held, held});
    m_game.Step();
    ASSERT_EQ(g_Input.frame.keyDown[65], 1);
    m_game.SetGlobal("SaveValid", Real(0));
    m_game.SetGlobal("music_volume", Real(0.9));
    ASSERT_NE(m_game.GlobalReal("__pelmo_murmel"), -4) << "the instance made is the presence";
    GameHarness::FixDateTime(2);
    ASSERT_EQ(RowReal("date_current_datetime"), 2);
    const double speed = g_GameTimer.fixedRate;
    ASSERT_GT(speed, 0);
    FrameTimer_SetFPS(&g_GameTimer, speed / 2);

    ASSERT_TRUE(m_game.Restart()) << m_game.Output();
    EXPECT_EQ(m_game.Home(), home);
    EXPECT_EQ(hookRuns, 2);
    EXPECT_EQ(m_game.GlobalReal("SaveValid"), 1) << "set again by its initialiser";
    EXPECT_EQ(m_game.GlobalReal("__pelmo_murmel"), -4);
    EXPECT_EQ(Take(m_game.Global("music_volume")), "undefined") << "no initialiser sets it";
    EXPECT_GT(RowReal("date_current_datetime"), 40000) << "the clock row is the registered one again";
    EXPECT_EQ(g_GameTimer.fixedRate, speed) << "the header's game speed";
    EXPECT_EQ(GameHarness::InstanceCountOf(8), 0);
    EXPECT_FALSE(std::filesystem::exists(home + "/written.txt"));
    std::ifstream seeded(home + "/seeded/progress.ini");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(seeded), {}), "[a]\nb=1\n");
    EXPECT_TRUE(GameHarness::Calls().empty());
    EXPECT_TRUE(GameHarness::NativeAnswers().empty());
    Take(m_game.CallScript("pelmo_murmel_create", {Real(12)}));
    EXPECT_TRUE(GameHarness::Calls().empty()) << "the row is no longer wrapped";
    EXPECT_EQ(GameHarness::InstanceCountOf(8), 1);
    m_game.Step();
    EXPECT_EQ(g_Input.frame.keyDown[65], 0) << "no playback left";
}

// A restart asked for what only a new start gives (another game file) is a new start, in a new HOME.
TEST_F(HarnessInput, ARestartForAnotherGameFileStartsAnew)
{
    const std::string home = m_game.Home();
    bool edited = false;
    m_game.EditCodeNames([&edited](std::vector<std::string>&) { edited = true; });
    ASSERT_TRUE(m_game.Restart()) << m_game.Output();
    EXPECT_TRUE(edited) << "the game file was written again";
    EXPECT_NE(m_game.Home(), home);
}

} // namespace
