// Frame timing: the main-loop entry and the frame tick at the fixed rate of 60 frames per second.
#include "runner/frame_tick.h"

#include "audio/audio.h"
#include "core/console.h"
#include "gpu/graphics.h"
#include "platform/frame_timer.h"
#include "platform/timing.h"
#include "runner/process_entry.h"
#include "runner/run_state.h"

FrameClock g_FrameClock;
int32_t g_SleepMargin = 10;

constexpr int32_t RUN_DEFAULT_SPEED = 60;

int64_t Run_FrameWait(int32_t speed, int64_t elapsed)
{
    float wait = 1000000.0f / static_cast<float>(speed) - static_cast<float>(elapsed);
    if (wait < 0.0f)
        wait = 0.0f;
    int64_t micros = static_cast<int64_t>(wait);
    return micros > 1000000 ? 1000000 : micros;
}

void Run_Start()
{
    g_RunCommand.running = true;
    g_RunCommand.paused = false;
    int64_t now = Timing_Time();
    g_FrameClock = FrameClock{now, now, 0, 0, RUN_DEFAULT_SPEED, 0, 0};
    ProcessMessages();
    g_pLogConsole->Output("**********************************.\n");
    g_pLogConsole->Output("Entering main loop.\n");
    g_pLogConsole->Output("**********************************.\n");
    g_FrameClock.stepStart = Timing_Time();
}

int32_t Run_Tick()
{
    FrameClock& c = g_FrameClock;
    int64_t now = Timing_Time();
    if (now < c.lastFrame)
        c.lastFrame = now;
    c.speed = RUN_DEFAULT_SPEED;
    Timing_Sleep(Run_FrameWait(c.speed, now - c.lastFrame), true);

    now = Timing_Time();
    int64_t frame = now - c.lastFrame;
    c.deltaTime = frame;
    g_FpsReal = frame > 0 ? 1000000.0 / static_cast<double>(frame) : 0;
    c.lastFrame = now;
    if (now < c.secondStart)
        c.secondStart = now;
    if (now / 1000000 > c.secondStart / 1000000) {
        c.measuredFps = c.frameCounter;
        c.frameCounter = 0;
        c.secondStart = now;
    }
    c.frameCounter++;

    Audio_Tick();
    Graphics_BeginScene();
    Graphics_EndScene(g_PendingRoomChange < 0 && g_RunCommand.drawEventsEnabled);
    if (g_PendingRoomChange == ROOM_CHANGE_GAME_END || g_PendingRoomChange == ROOM_CHANGE_END_GAME) {
        g_RunCommand.running = false;
        return RUN_DEFAULT_SPEED;
    }
    return c.speed;
}
