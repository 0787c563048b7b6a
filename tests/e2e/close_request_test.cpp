// The running game asked to close the way a window manager asks: it ends cleanly.
#include "game_process.h"

#include <cstdlib>

namespace {

TEST(CloseRequest, TheGameEndsWithStatusZero)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (scripts/test starts Xvfb)";
    Bundle bundle(VANTREL_EXECUTABLE);
    GameProcess_Prepare(bundle, VANTREL_BUILT_GAME_ASSETS);
    pid_t game = bundle.Start({});
    ASSERT_GT(game, 0);
    bool running = GameProcess_WaitForOutput(bundle, "Entering main loop.");
    int sent = running ? GameProcess_Close("VANTREL") : -1;
    if (sent != 0)
        kill(game, SIGKILL);
    RunResult r = bundle.Wait(game);
    ASSERT_TRUE(running) << r.out << r.err;
    ASSERT_EQ(sent, 0) << "the close request found no game window";
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(GameProcess_Faults(r), "") << r.out << r.err;
}

} // namespace
