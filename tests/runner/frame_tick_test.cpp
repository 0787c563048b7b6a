// The frame's wait, the speed it is computed from, the measured frame rate and the pending room code.
#include "support/run_loop_fixture.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/run_state.h"
#include "os/timing.h"
#include "runner/frame_shots.h"
#include "runner/frame_tick.h"

namespace {

// The expected waits follow 1,000,000 / speed in whole microseconds, less the elapsed time, held
// between 0 and 1,000,000. Speed 30 gives 33,333 - 10,000 = 23,333. Speed 60 with -50,000 elapsed
// gives 16,666 + 50,000 = 66,666, and 30 with -5,000,000 runs past the upper limit and stops at
// 1,000,000.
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
    // Only the exact text "0" turns the wait off. "00" and "0 " would also convert to the number
    // 0, yet they leave it on, so the whole text counts and not its numeric value.
    const Case cases[] = {{nullptr, true}, {"0", false}, {"1", true}, {"", true}, {"00", true}, {"0 ", true}, {"no", true}};
    for (const Case& c : cases) {
        // Start from the opposite of the expected result, so a row passes only if the call writes
        // the flag, the unset row included.
        g_TimingWait = !c.wait;
        if (c.value)
            setenv("VANTREL_FRAME_WAIT", c.value, 1);
        else
            unsetenv("VANTREL_FRAME_WAIT");
        Run_ReadFrameWaitSwitch();
        EXPECT_EQ(g_TimingWait, c.wait) << (c.value ? c.value : "(unset)");
    }
    // The environment and g_TimingWait belong to the whole process, so both go back to the unset
    // state, in which the wait is on.
    unsetenv("VANTREL_FRAME_WAIT");
    g_TimingWait = true;
}

class FrameTick : public RunLoopFixture {
protected:
    // The tests here switch the data format and the timer's rate, which are globals that outlive
    // the fixture. Both are put back before the base class takes the run loop down.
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
    // The room's field is written directly to get a speed of 0 in. Run_Speed() raises it to 1 and
    // stores that in the room, so the wait below is 1,000,000 / 1.
    g_RunRoom->m_speed = 0;
    EXPECT_EQ(Run_Speed(), 1);
    EXPECT_EQ(g_RunRoom->m_speed, 1) << "the room keeps the corrected speed";
    EXPECT_EQ(Run_FrameWaitNow(0), 1000000);

    // In the new format the speed comes from g_GameTimer and no longer from the room. A rate of 0
    // then means no wait at all, whereas a room speed of 0 counts as 1 and waits a full second.
    GameData_NewFormat = true;
    FrameTimer_SetFPS(&g_GameTimer, 0);
    EXPECT_EQ(Run_FrameWaitNow(0), 0) << "no fixed rate: no wait";
    FrameTimer_SetFPS(&g_GameTimer, 0.5);
    EXPECT_EQ(Run_Speed(), 1) << "a rate below 1 never gives speed 0";
    EXPECT_EQ(Run_FrameWaitNow(0), 1000000);
    FrameTimer_SetFPS(&g_GameTimer, 50);
    EXPECT_EQ(Run_Speed(), 50);
    // 1,000,000 / 50 = 20,000, less the 5,000 already spent.
    EXPECT_EQ(Run_FrameWaitNow(5000), 15000);
}

TEST_F(FrameTick, TheMeasuredRateChangesOncePerWholeSecond)
{
    g_FrameClock = FrameClock{};
    g_FrameClock.secondStart = 5000000;
    // Ten frames, from 5,000,000 to 5,900,000. The last is still short of a whole second, so no
    // rate is published yet.
    for (int64_t t = 5000000; t < 6000000; t += 100000)
        Run_CountFrame(t);
    EXPECT_EQ(g_FrameClock.measuredFps, 0) << "still inside the first second";
    // This frame ends the first second but is not part of it: the rate is 10, not 11. It counts as
    // the first frame of the second that follows.
    Run_CountFrame(6000001);
    EXPECT_EQ(g_FrameClock.measuredFps, 10);
    Run_CountFrame(6500000);
    EXPECT_EQ(g_FrameClock.measuredFps, 10);
    // Only 999,999 µs have passed since the frame at 6,000,001, yet the second closes, so seconds
    // are not measured from the frame that ended the previous one. The rate is 2, for the frames
    // at 6,000,001 and 6,500,000.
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
        // A code that was carried out is reset to ROOM_CHANGE_NONE. The two ending codes stay
        // pending, and a code naming no room is replaced by ROOM_CHANGE_END_GAME.
        int32_t codeAfter;
    };
    // The rows share one game and their order matters, because roomAfter builds on the row before:
    // code 2 enters room 2, the load code leaves the game there, and the restart code returns it
    // to room 0, where the ending rows then stay.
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
        // Set again for each row, since the ending rows clear it.
        g_RunCommand.running = true;
        g_PendingRoomChange = c.code;
        EXPECT_EQ(Run_ApplyPendingRoomCode(), c.keepsRunning) << c.code;
        EXPECT_EQ(g_RunCommand.running, c.keepsRunning) << c.code;
        EXPECT_EQ(g_RunCommand.room, c.roomAfter) << c.code;
        EXPECT_EQ(g_PendingRoomChange, c.codeAfter) << c.code;
    }
    // The last row leaves ROOM_CHANGE_END_GAME pending, so the global is cleared for whatever runs
    // next.
    g_PendingRoomChange = ROOM_CHANGE_NONE;
    g_RunCommand.running = false;
}

} // namespace

namespace {

// The test switch naming frames to picture: well-formed entries are kept in order, anything else is
// skipped without disturbing its neighbours, and no more than the table holds are taken.
TEST(FrameShots, TheSwitchKeepsWellFormedEntriesOnly)
{
    // The step ends at the first colon, so "1:a:b.png" keeps the path "a:b.png". An entry with a
    // negative, absent or non-numeric step, an empty path or no colon is dropped. So is the step
    // 9999999999999, although the int64_t used here could hold it.
    struct Case {
        const char* text;
        std::vector<std::pair<int64_t, std::string>> kept;
    } cases[] = {
        {nullptr, {}},
        {"", {}},
        {"30:/tmp/a.png", {{30, "/tmp/a.png"}}},
        {"0:a.png,1200:/x/b c.png", {{0, "a.png"}, {1200, "/x/b c.png"}}},
        {"x:a.png,-4:b.png,:c.png,5:,7,8:d.png", {{8, "d.png"}}},
        {"9:e.png,,10:f.png", {{9, "e.png"}, {10, "f.png"}}},
        {"1:a:b.png", {{1, "a:b.png"}}},
        {"9999999999999:big.png", {}},
    };
    for (const Case& c : cases) {
        FrameShot shots[FRAME_SHOTS_MAX];
        int32_t count = FrameShots_Parse(c.text, shots, FRAME_SHOTS_MAX);
        // The table entries are copied into pairs so that one comparison covers the count, the
        // order and the contents.
        std::vector<std::pair<int64_t, std::string>> kept;
        for (int32_t i = 0; i < count; i++)
            kept.emplace_back(shots[i].step, shots[i].path);
        EXPECT_EQ(kept, c.kept) << (c.text ? c.text : "(none)");
    }
    // A path of exactly FRAME_SHOTS_PATH_SIZE characters leaves no room for the terminating null,
    // so it is the shortest one that must be refused. The entry is dropped whole, not cut short.
    std::string many, tooLong = "1:" + std::string(FRAME_SHOTS_PATH_SIZE, 'p');
    // Four entries more than the table holds. The first FRAME_SHOTS_MAX are kept, so the last slot
    // must hold the entry numbered FRAME_SHOTS_MAX - 1 and not a later one.
    for (int i = 0; i < FRAME_SHOTS_MAX + 4; i++)
        many += std::to_string(i) + ":f" + std::to_string(i) + ".png,";
    FrameShot shots[FRAME_SHOTS_MAX];
    EXPECT_EQ(FrameShots_Parse(many.c_str(), shots, FRAME_SHOTS_MAX), FRAME_SHOTS_MAX);
    EXPECT_STREQ(shots[FRAME_SHOTS_MAX - 1].path, ("f" + std::to_string(FRAME_SHOTS_MAX - 1) + ".png").c_str());
    EXPECT_EQ(FrameShots_Parse(tooLong.c_str(), shots, FRAME_SHOTS_MAX), 0) << "a path that does not fit";
}

} // namespace
