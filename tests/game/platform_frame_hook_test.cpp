// The game's steps give the platform its turn: the frame hook runs once in every step, and nothing else
// of the game calls an empty platform hook.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "platform/platform_hooks.h"

namespace {

class PlatformFrameHook : public GameTest {};

TEST_F(PlatformFrameHook, EveryStepCallsItOnce)
{
    for (int step = 0; step < 3; step++) {
        int64_t calls = PlatformHooks_CallCount();
        m_game.Step();
        EXPECT_EQ(PlatformHooks_CallCount(), calls + 1) << step;
        EXPECT_STREQ(PlatformHooks_LastCall(), "Platform_FrameUpdate()") << step;
    }
}

} // namespace
