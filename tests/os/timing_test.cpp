// The clock's sleeps, seen through the sleep seam, and the frame timer's fixed and measured rates.
#include <gtest/gtest.h>

#include <vector>

#include "os/timing.h"

namespace {

std::vector<unsigned> g_sleeps;

int RecordSleep(unsigned microseconds)
{
    g_sleeps.push_back(microseconds);
    return 0;
}

class Clock : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_sleeps.clear();
        Timing_SetSleepFunction(RecordSleep);
    }
    void TearDown() override { Timing_SetSleepFunction(nullptr); }
};

TEST_F(Clock, PlainSleepsAreOneCappedCall)
{
    const struct {
        int64_t microseconds;
        std::vector<unsigned> sleeps;
    } cases[] = {
        { 5000000, { 3000000 } },
        { 3000000, { 3000000 } },
        { 2500, { 2500 } },
        { 0, {} },
        { -7, {} },
    };
    for (const auto& c : cases) {
        g_sleeps.clear();
        Timing_Sleep(c.microseconds, false);
        EXPECT_EQ(g_sleeps, c.sleeps) << c.microseconds;
    }
}

TEST_F(Clock, PreciseSleepsSpinTheLastMillisecond)
{
    int64_t before = Timing_Time();
    Timing_Sleep(800, true);
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_GE(Timing_Time() - before, 800); // the spin holds the deadline without any sleep

    // Above a millisecond it sleeps in 1 ms steps; the recording seam sleeps for no time, so the steps
    // continue until the clock itself has passed all but the last millisecond.
    before = Timing_Time();
    Timing_Sleep(3000, true);
    EXPECT_GE(Timing_Time() - before, 3000);
    ASSERT_FALSE(g_sleeps.empty());
    for (unsigned step : g_sleeps)
        EXPECT_EQ(step, 1000u);
}

TEST(FrameTimer, FixedRateAdvancesByWholeFrames)
{
    FrameTimer timer{};
    FrameTimer_SetFPS(&timer, 60.0);
    int64_t start = timer.last;
    EXPECT_GT(start, 0); // a reset starts from the current time
    for (int i = 1; i <= 3; i++) {
        FrameTimer_Tick(&timer);
        EXPECT_EQ(timer.last, start + 16666 * i);
        EXPECT_EQ(timer.interval, 16666);
    }
    EXPECT_EQ(timer.elapsed, 3 * 16666);
    EXPECT_EQ(FrameTimer_GetFPS(&timer), 60.0);

    timer.paused = true;
    FrameTimer_Tick(&timer);
    EXPECT_EQ(timer.elapsed, 3 * 16666); // paused: not counted
    EXPECT_EQ(timer.last, start + 4 * 16666);
}

TEST(FrameTimer, MeasuredRateFollowsTheLastInterval)
{
    FrameTimer timer{};
    timer.elapsed = 99;
    timer.paused = true;
    // Far enough into the run that a first interval measured from time 0 would show.
    while (Timing_Time() < 200000) {
    }
    FrameTimer_SetFPS(&timer, 0.0);
    EXPECT_EQ(timer.elapsed, 0);
    EXPECT_FALSE(timer.paused);
    EXPECT_EQ(FrameTimer_GetFPS(&timer), 30.0); // no tick yet
    int64_t reset = Timing_Time();
    while (Timing_Time() - reset < 2000) {
    }
    FrameTimer_Tick(&timer);
    EXPECT_GE(timer.interval, 2000);
    EXPECT_LT(timer.interval, 200000); // measured from the reset, not from the clock's start
    EXPECT_EQ(timer.elapsed, timer.interval);
    EXPECT_DOUBLE_EQ(FrameTimer_GetFPS(&timer), 1000000.0 / double(timer.interval));
}

TEST(Timing, StartTimeIsTheAbsoluteBase)
{
    EXPECT_GT(Timing_StartTime(), 0);
    int64_t a = Timing_Time();
    int64_t b = Timing_Time();
    EXPECT_LE(a, b);
}

} // namespace
