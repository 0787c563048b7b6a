// The harness's window option: each step draws its frame into a real window, read back afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "game_fixture.h"
#include "gpu/gl_api.h"
#include "runner/run_state.h"

namespace {

class HarnessWindow : public GameTest {
protected:
    void SetUp() override
    {
        m_game.UseWindow();
        GameTest::SetUp();
    }
};

TEST_F(HarnessWindow, EachStepDrawsTheRoomIntoTheWindowAndStartingAgainReusesIt)
{
    const uint32_t expected = 0xFF000000u | HARNESS_ROOM_COLOUR;
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        int64_t steps = g_RunCommand.stepCount;
        m_game.Step();
        EXPECT_EQ(g_RunCommand.stepCount, steps + 1);
        for (auto [x, y] : {std::pair{0, 0}, {1023, 0}, {512, 384}, {0, 767}, {1023, 767}})
            EXPECT_EQ(GameHarness::WindowPixel(x, y), expected) << x << "," << y;
        std::vector<uint32_t> block = GameHarness::WindowPixels(1000, 740, 24, 28);
        ASSERT_EQ(block.size(), 24u * 28u);
        EXPECT_EQ(std::count(block.begin(), block.end(), expected), 24 * 28);
        if (run == 0) {
            m_game.Stop();
            ASSERT_TRUE(m_game.Start()) << m_game.Output();
        }
    }
}

// A windowless start after a windowed one in the same process draws nothing into the window the first
// left open (drawing every frame there costs what the windowless cases are spared), and the windowed
// start after it still draws.
TEST_F(HarnessWindow, AWindowlessStartAfterAWindowedOneDrawsNothing)
{
    const uint32_t black = 0xFF000000u, room = 0xFF000000u | HARNESS_ROOM_COLOUR;
    m_game.Step();
    ASSERT_EQ(GameHarness::WindowPixel(512, 384), room);
    m_game.Stop();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_game.ForgetNextStart();
    ASSERT_TRUE(m_game.Start()) << m_game.Output();
    m_game.Step(3);
    EXPECT_EQ(GameHarness::WindowPixel(512, 384), black) << "the windowless steps drew";
    m_game.Stop();
    m_game.UseWindow();
    ASSERT_TRUE(m_game.Start()) << m_game.Output();
    m_game.Step();
    EXPECT_EQ(GameHarness::WindowPixel(512, 384), room);
}

} // namespace
