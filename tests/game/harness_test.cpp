// The harness itself: its playback records drive the runner's input as a "-playback" file does.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "platform/input_state.h"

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

} // namespace
