// The save area at start-up with a HOME the game must not use: an empty one would put it at the root of
// the file system, one that does not exist would be made with all its parents. The real executable says
// so once, makes nothing and plays on.
#include "game_process.h"

#include <cstdlib>

namespace {

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

TEST(SaveArea, AHomeThatIsEmptyOrMissingIsRefusedWithAMessage)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (scripts/test starts Xvfb)";
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "HOME empty" : "HOME missing");
        Bundle bundle(VANTREL_EXECUTABLE);
        GameProcess_Prepare(bundle, VANTREL_BUILT_GAME_ASSETS);
        std::string missing = bundle.File("gone/home");
        bundle.SetEnv("HOME", empty ? "" : missing);
        bool atRootBefore = std::filesystem::exists("/.config/VANTREL");
        std::string told = empty ? "No save area: HOME is empty, so the game cannot load or save progress\n"
                                 : "No save area: HOME names " + missing +
                                       ", which is not a folder, so the game cannot load or save progress\n";
        pid_t game = bundle.Start({});
        ASSERT_GT(game, 0);
        // The game object loads the save as the first room starts, before the main loop.
        bool running = GameProcess_WaitForOutput(bundle, "Entering main loop.");
        kill(game, SIGKILL);
        RunResult r = bundle.Wait(game);
        ASSERT_TRUE(running) << r.out << r.err;
        EXPECT_EQ(Occurrences(r.out, told), 1u) << r.out;
        EXPECT_EQ(r.out.find("SavePrePend"), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(bundle.File("gone")));
        if (!atRootBefore) {
            EXPECT_FALSE(std::filesystem::exists("/.config/VANTREL"));
        }
        EXPECT_EQ(GameProcess_Faults(r), "") << r.out << r.err;
    }
}

} // namespace
