// The harness's window option: each step draws its frame into a real window, read back afterwards.
#include <gtest/gtest.h>

#include "game_fixture.h"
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
        if (run == 0) {
            m_game.Stop();
            ASSERT_TRUE(m_game.Start()) << m_game.Output();
        }
    }
}

} // namespace
