// The frame's wait, the speed it is computed from, the measured frame rate and the pending room code.
#include "run_loop_fixture.h"

#include <cmath>
#include <cstdlib>

#include "core/run_switches.h"
#include "platform/frame_timer.h"
#include "runner/frame_tick.h"

namespace {

TEST(FrameWait, ComputedFromSpeedAndElapsedTime)
{
    struct Case {
        int32_t speed;
        int64_t elapsed;
        int64_t wait;
    };
    const Case cases[] = {
        {30, 10000, 23333},     // the rest of a 33,333 µs frame
        {60, 20000, 0},         // a frame that took too long
        {1, 0, 1000000},        // at most one second
        {0, 0, 1000000},        // a speed of 0 counts as 1
        {-5, 0, 1000000},
        {60, -50000, 66666},    // a clock that went back waits longer, still within a second
        {30, -5000000, 1000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run_FrameWait(c.speed, c.elapsed), c.wait) << c.speed << " " << c.elapsed;
}

TEST(FrameWait, TheSwitchReadAtStartUp)
{
    struct Case {
        const char* value; // null: unset
        bool wait;
    };
    const Case cases[] = {{nullptr, true}, {"0", false}, {"1", true}, {"", true}, {"00", true}, {"0 ", true}, {"no", true}};
    for (const Case& c : cases) {
        g_TimingWait = !c.wait;
        if (c.value)
            setenv("VANTREL_FRAME_WAIT", c.value, 1);
        else
            unsetenv("VANTREL_FRAME_WAIT");
        Run_ReadFrameWaitSwitch();
        EXPECT_EQ(g_TimingWait, c.wait) << (c.value ? c.value : "(unset)");
    }
    unsetenv("VANTREL_FRAME_WAIT");
    g_TimingWait = true;
}

class FrameTick : public RunLoopFixture {
protected:
    void TearDown() override
    {
        GameData_NewFormat = false;
        FrameTimer_SetFPS(&g_GameTimer, 0);
        RunLoopFixture::TearDown();
    }
};

TEST_F(FrameTick, SpeedOfTheRoomOrTheFrameTimer)
{
    Link();
    MakeRooms(2);
    EXPECT_EQ(Run_Speed(), 60) << "no room";
    Run_RoomStart(0, true);
    g_RunRoom->m_speed = 0;
    EXPECT_EQ(Run_Speed(), 1);
    EXPECT_EQ(g_RunRoom->m_speed, 1) << "the room keeps the corrected speed";
    EXPECT_EQ(Run_FrameWaitNow(0), 1000000);

    GameData_NewFormat = true;
    FrameTimer_SetFPS(&g_GameTimer, 0);
    EXPECT_EQ(Run_FrameWaitNow(0), 0) << "no fixed rate: no wait";
    FrameTimer_SetFPS(&g_GameTimer, 0.5);
    EXPECT_EQ(Run_Speed(), 1) << "a rate below 1 never gives speed 0";
    EXPECT_EQ(Run_FrameWaitNow(0), 1000000);
    FrameTimer_SetFPS(&g_GameTimer, 50);
    EXPECT_EQ(Run_Speed(), 50);
    EXPECT_EQ(Run_FrameWaitNow(5000), 15000);
}

TEST_F(FrameTick, TheMeasuredRateChangesOncePerWholeSecond)
{
    g_FrameClock = FrameClock{};
    g_FrameClock.secondStart = 5000000;
    for (int64_t t = 5000000; t < 6000000; t += 100000)
        Run_CountFrame(t);
    EXPECT_EQ(g_FrameClock.measuredFps, 0) << "still inside the first second";
    Run_CountFrame(6000001);
    EXPECT_EQ(g_FrameClock.measuredFps, 10);
    Run_CountFrame(6500000);
    EXPECT_EQ(g_FrameClock.measuredFps, 10);
    Run_CountFrame(7000000);
    EXPECT_EQ(g_FrameClock.measuredFps, 2);
}

TEST_F(FrameTick, ThePendingRoomCodeAtTheEndOfAFrame)
{
    int32_t a = AddObject("a");
    On(a, EVENT_OTHER, 4);
    Link();
    MakeRooms(3);
    Run_StartGame();
    struct Case {
        int32_t code;
        bool keepsRunning;
        int32_t roomAfter;
        int32_t codeAfter;
    };
    const Case cases[] = {
        {ROOM_CHANGE_NONE, true, 0, ROOM_CHANGE_NONE},
        {2, true, 2, ROOM_CHANGE_NONE},
        {ROOM_CHANGE_LOAD, true, 2, ROOM_CHANGE_NONE},
        {ROOM_CHANGE_RESTART, true, 0, ROOM_CHANGE_NONE},
        {ROOM_CHANGE_GAME_END, false, 0, ROOM_CHANGE_GAME_END},
        {ROOM_CHANGE_END_GAME, false, 0, ROOM_CHANGE_END_GAME},
        // Only a restored saved game can hold a code naming no room: the loop quits instead of indexing it.
        {17, false, 0, ROOM_CHANGE_END_GAME},
        {-7, false, 0, ROOM_CHANGE_END_GAME},
    };
    for (const Case& c : cases) {
        g_RunCommand.running = true;
        g_PendingRoomChange = c.code;
        EXPECT_EQ(Run_ApplyPendingRoomCode(), c.keepsRunning) << c.code;
        EXPECT_EQ(g_RunCommand.running, c.keepsRunning) << c.code;
        EXPECT_EQ(g_RunCommand.room, c.roomAfter) << c.code;
        EXPECT_EQ(g_PendingRoomChange, c.codeAfter) << c.code;
    }
    g_PendingRoomChange = ROOM_CHANGE_NONE;
    g_RunCommand.running = false;
}

} // namespace
