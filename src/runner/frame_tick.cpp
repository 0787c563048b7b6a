// Frame timing: the main-loop entry, the frame tick with its wait, and the pending room code.
#include "runner/frame_tick.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "anim/anim_setup.h"
#include "audio/audio_setup.h"
#include "core/console.h"
#include "core/debugger_link.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/run_state.h"
#include "draw/draw_setup.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "instance/instance_setup.h"
#include "os/timing.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "platform/platform_setup.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "runner/command_line.h"
#include "runner/frame_shots.h"
#include "runner/game_header.h"
#include "runner/process_entry.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "runner/step.h"
#include "debugger/debugger_setup.h"
#include "script/profiler.h"

bool g_TimingWait = true;

constexpr int32_t RUN_DEFAULT_SPEED = 60;

int64_t Run_FrameWait(int32_t speed, int64_t elapsed)
{
    if (speed < 1)
        speed = 1;
    float wait = 1000000.0f / static_cast<float>(speed) - static_cast<float>(elapsed);
    // Clamped while still a float: a huge or odd value never reaches the integer conversion.
    if (!(wait > 0.0f))
        wait = 0.0f;
    if (wait > 1000000.0f)
        wait = 1000000.0f;
    return static_cast<int64_t>(wait);
}

int32_t Run_Speed()
{
    if (GameData_NewFormat) {
        double rate = g_GameTimer.fixedRate;
        if (rate > 0) {
            double fps = FrameTimer_GetFPS(&g_GameTimer);
            // A rate between 0 and 1 would truncate to 0 frames per second.
            return fps >= 1 ? (fps < 1000000 ? static_cast<int32_t>(fps) : 1000000) : 1;
        }
        return RUN_DEFAULT_SPEED;
    }
    if (!g_RunRoom)
        return RUN_DEFAULT_SPEED;
    if (g_RunRoom->m_speed <= 0)
        g_RunRoom->m_speed = 1;
    return g_RunRoom->m_speed;
}

void Run_ReadFrameWaitSwitch()
{
    const char* value = std::getenv("VANTREL_FRAME_WAIT");
    g_TimingWait = value == nullptr || std::strcmp(value, "0") != 0;
}

int64_t Run_FrameWaitNow(int64_t elapsed)
{
    if (GameData_NewFormat && !(g_GameTimer.fixedRate > 0))
        return 0;
    return Run_FrameWait(Run_Speed(), elapsed);
}

void Run_CountFrame(int64_t now)
{
    FrameClock& c = g_FrameClock;
    if (now < c.secondStart)
        c.secondStart = now;
    if (now / 1000000 > c.secondStart / 1000000) {
        c.measuredFps = c.frameCounter;
        c.frameCounter = 0;
        c.secondStart = now;
    }
    c.frameCounter++;
}

void Run_Start()
{
    if (!g_RunCommand.running) {
        g_RunCommand.running = true;
        Run_StartGame();
    }
    g_RunCommand.running = true;
    g_RunCommand.paused = false;
    int64_t now = Timing_Time();
    g_FrameClock = FrameClock{now, now, 0, 0, RUN_DEFAULT_SPEED, 0, 0};
    ProcessMessages();
    g_pLogConsole->Output("**********************************.\n");
    g_pLogConsole->Output("Entering main loop.\n");
    g_pLogConsole->Output("**********************************.\n");
    g_FrameClock.stepStart = Timing_Time();
    MemoryManager::Checkpoint();
    if (g_GameHeader.quiet == 0)
        Profiler_Init(g_LaunchOptions.profileDumpFile, g_LaunchOptions.profileDumpCount);
    // Held until the awaited debugger lets the game run.
    if (Debug_WaitingForDebugger()) {
        g_RunCommand.paused = true;
        Debug_SetPaused(true);
        g_pLogConsole->Output("...Waiting for debugger to connect...\n");
    }
}

bool Run_ApplyPendingRoomCode()
{
    int32_t code = g_PendingRoomChange;
    if (code != ROOM_CHANGE_NONE && code != ROOM_CHANGE_GAME_END && code != ROOM_CHANGE_RESTART
        && code != ROOM_CHANGE_LOAD && code != ROOM_CHANGE_END_GAME && !Room_Exists(code)) {
        // Only a restored saved game can leave such a code: quitting is the safe answer.
        g_pLogConsole->Output("Pending room change %d names no room: quitting\n", code);
        code = g_PendingRoomChange = ROOM_CHANGE_END_GAME;
    }
    switch (code) {
    case ROOM_CHANGE_GAME_END:
    case ROOM_CHANGE_END_GAME:
        g_RunCommand.running = false;
        return false;
    case ROOM_CHANGE_LOAD:
        g_PendingRoomChange = ROOM_CHANGE_NONE;
        IO_Clear();
        return true;
    case ROOM_CHANGE_RESTART:
        Run_EndGame();
        // The new game makes its own shared prototypes; the old ones live on only in what still holds them.
        NineSlice_ResetPrototype();
        SequenceManager_ResetPrototypes();
        Gamepad_PostDiscoveredEvents();
        Debug_ResetGame();
        Run_StartGame();
        // What the ended game left behind goes now, and the pooled objects with it.
        GC_CollectAll();
        ZyObjectBase::FreePools();
        return true;
    case ROOM_CHANGE_NONE:
        return true;
    default:
        SwitchRoom(code);
        return true;
    }
}

int32_t g_DisplayResetCountdown;

void Run_DisplayResetCountdown()
{
    // A window resize or display_reset raised the flag: the reset follows once the window has had a
    // frame to take its new size.
    if (g_GraphicsResetPending && g_DisplayResetCountdown == 0)
        g_DisplayResetCountdown = 2;
    if (g_DisplayResetCountdown >= 2) {
        g_DisplayResetCountdown--;
    } else if (g_DisplayResetCountdown == 1) {
        g_DisplayResetCountdown = 0;
        g_GraphicsResetPending = false;
        Graphics_ResetDisplay();
    }
}

static int32_t Run_Frame()
{
    FrameClock& c = g_FrameClock;
    ZyScratch_Reset();
    if (g_Profiler.initialised)
        Profiler_BeginFrame();
    int64_t now = Timing_Time();
    if (now < c.lastFrame)
        c.lastFrame = now;
    if (GameData_NewFormat)
        FrameTimer_Tick(&g_GameTimer);
    GC_PublishFrameRate(FrameTimer_GetFPS(&g_GameTimer));
    c.speed = Run_Speed();
    int64_t elapsed = now - c.lastFrame;
    if (g_ProfilerActive)
        elapsed -= static_cast<int64_t>(g_ProfilerLastFrameOverhead);
    int64_t wait = Run_FrameWaitNow(elapsed);
    if (g_TimingWait) {
        DebugOverlay_PushTimer(0xFF804040u, "TimingWait");
        bool profiled = g_ProfilerActive;
        if (profiled)
            Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_ROOM_SPEED_SYNC);
        if (wait > 0)
            Timing_Delay(wait, true);
        if (profiled)
            Profiler_End();
        DebugOverlay_PopTimer();
    }

    now = Timing_Time();
    c.lastFrame = now;
    Run_CountFrame(now);

    Audio_Tick();
    if (Debug_Paused()) {
        // Held for the debugger: the frame is marked and the link served, but nothing steps.
        if (g_Profiler.initialised)
            Profiler_EndFrame();
        Debug_Poll();
        return c.speed;
    }
    Run_DisplayResetCountdown();
    Graphics_BeginScene();
    if (g_Profiler.initialised)
        Profiler_BeginStep();
    DoAStep();
    if (g_Profiler.initialised)
        Profiler_EndStep();
    VirtualKey_Draw();
    FrameShots_AfterStep();
    Graphics_EndScene(g_RunCommand.drawEventsEnabled);
    if (g_Graphics.framePresented)
        TextureDecode_FrameShown();
    if (!Run_ApplyPendingRoomCode())
        return RUN_DEFAULT_SPEED;
    Debug_RearmAfterRestart();
    if (g_Profiler.initialised)
        Profiler_EndFrame();
    Debug_Poll();
    return Run_Speed();
}

int32_t Run_Tick()
{
    // An event's errors are handled where it runs; one raised anywhere else in the frame (a refused
    // request of the collector or of the scene) ends the game the same way instead of escaping the loop.
    try {
        return Run_Frame();
    } catch (const ZyQSLException& exception) {
        HandleUncaughtException(exception);
    }
}
