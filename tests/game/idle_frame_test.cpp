// The play room standing idle, run as the main loop runs it (the tick with its window, the step, the
// drawing and the screen effect), asks the memory manager for nothing frame after frame once it has
// settled: what the HUD, the buttons and the log show is made once, not every frame. The one text that
// changes on its own is the HUD's clock, whose seconds turn over (a frame in which they do may make it):
// the calendar clock is held still, so every measured frame draws the same clock however slow it runs.
#if defined(VANTREL_BUILT_GAME_ASSETS) && VANTREL_CHECKED_HEAP
#include "built_game_fixture.h"

#include "audio/audio_group.h"
#include "core/memory_manager.h"
#include "data/date_current.h"
#include "runner/frame_tick.h"

namespace {

// A long-played game with nothing owned: the ship, the enemy, the HUD, the ability buttons and the
// sidebar, no shots. Autosaves off, so no frame writes a file.
const char kIdleSave[] =
    "[Base Stats]\nPlvl=\"50.000000\"\nAP=\"400.000000\"\nSP=\"40.000000\"\n"
    "[VODI Stats]\nVure Rank=\"3.000000\"\n"
    "[Upgrades]\nCellphone=\"1.000000\"\n"
    "[Options]\nAuto_Saves=\"0.000000\"\nManual_Key=\"32.000000\"\n";

// The room still asks for memory now and then until its 220th step (one request every four steps or
// so), and from then on never: the warm-up passes that with some room to spare. Two seconds of
// measured frames take in every once-a-second change. The sound banks load on a thread, and their
// arrival changes what the game does (its voices play), so the warm-up is counted from the frame at
// which both were in: on a busy machine that may be hundreds of frames after the start.
constexpr int32_t WARM_UP_FRAMES = 250, MEASURED_FRAMES = 120, MAX_WARM_UPS = 40;

bool AudioGroups_AllIn()
{
    for (int32_t i = 0; i < g_AudioGroups.count; i++)
        if (g_AudioGroups.groups[i] != nullptr && g_AudioGroups.groups[i]->state == AUDIO_GROUP_LOADING)
            return false;
    return true;
}

std::time_t StillClock() { return 1733000000; }

class IdleFrame : public BuiltGameTest {
protected:
    void SetUp() override
    {
        setenv("VANTREL_FRAME_WAIT", "0", 1);
        Date_SetClock(StillClock);
        m_game.UseWindow();
        ASSERT_TRUE(Start({{"qor_save.sav", kIdleSave}})) << m_game.Output();
        ASSERT_FALSE(g_TimingWait);
        ASSERT_EQ(Room(), 7) << "the save opens the play room";
    }
    void TearDown() override
    {
        BuiltGameTest::TearDown();
        Date_SetClock(nullptr);
        unsetenv("VANTREL_FRAME_WAIT");
    }

    // Ticks until the game has made `frames` more steps.
    static void Tick(int32_t frames)
    {
        int32_t until = g_RunCommand.stepCount + frames;
        while (g_RunCommand.stepCount < until)
            Run_Tick();
    }
};

TEST_F(IdleFrame, ASettledFrameAllocatesNothing)
{
    bool settled = false;
    for (int32_t warmUp = 0; !settled && warmUp < MAX_WARM_UPS; warmUp++) {
        settled = AudioGroups_AllIn();
        Tick(WARM_UP_FRAMES);
    }
    ASSERT_TRUE(settled) << "the sound banks were still loading after " << MAX_WARM_UPS * WARM_UP_FRAMES << " frames";
    ASSERT_EQ(Room(), 7) << "still in play";
    m_game.BeginCapture();
    std::vector<std::pair<int32_t, int64_t>> allocating; // (step, requests) of each frame that asked
    for (int32_t frame = 0; frame < MEASURED_FRAMES; frame++) {
        int64_t before = MemoryManager::ThreadRequestCount();
        Tick(1);
        int64_t requests = MemoryManager::ThreadRequestCount() - before;
        if (requests)
            allocating.emplace_back(g_RunCommand.stepCount, requests);
    }
    std::string output = m_game.EndCapture();
    std::string listed;
    for (auto [step, requests] : allocating)
        listed += " step " + std::to_string(step) + ": " + std::to_string(requests) + ";";
    EXPECT_TRUE(allocating.empty()) << allocating.size() << " of " << MEASURED_FRAMES << " frames allocated:" << listed
                                    << "\nthe game printed meanwhile:\n"
                                    << output;
    EXPECT_EQ(Room(), 7);
}

} // namespace
#endif
