// The platform services' turn in each step: the pause event, and the analytics and pause builtins.
#include "net/platform_step.h"

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/debugger_link.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/async_post.h"
#include "data/ds_native.h"
#include "net/achievement_cache.h"
#include "net/net_setup.h"
#include "platform/platform_hooks.h"
#include "platform/window.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

static bool s_pauseRegistered;
static bool s_paused;

void PauseEvent_Register()
{
    s_pauseRegistered = true;
}

void PauseEvent_Set(bool pause)
{
    if (pause) {
        PauseEvent_Register();
        return;
    }
    s_paused = false;
    s_pauseRegistered = false;
    // A debugger that is attached, or awaited, decides itself when the game runs on.
    if (!Debug_WaitingForDebugger() && !Debug_IsConnected())
        Debug_SetPaused(false);
}

void PauseEvent_Process()
{
    if (s_pauseRegistered) {
        g_pLogConsole->Output("Pause event has been registered for this frame\n");
        s_paused = true;
        s_pauseRegistered = false;
    } else if (s_paused) {
        g_pLogConsole->Output("Pause event has been unregistered\n");
        s_paused = false;
    }
}

void PlatformServices_Step()
{
    Platform_FrameUpdate();
    AchievementCache_Tick();
    if (g_Window.focusLost) {
        g_Window.focusLost = false;
        PauseEvent_Set(true);
    }
    PauseEvent_Process();
}

void AudioSystem_PostAvailable()
{
    int32_t map = CreateDsMap(2, "event_type", 0.0, "audio_system_status", "status", 0.0, "available");
    Async_PostEventWithMap(map, ASYNC_EVENT_SYSTEM);
}

static void F_OsIsPaused(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    result.real = s_paused ? 1 : 0;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// The name goes to the platform's analytics hook; the result is left as it was.
static void F_AnalyticsEvent(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Platform_AnalyticsEvent(argc > 0 ? ZyGetString(args, 0) : "");
}

// Every pair after the name must be a text key and a number; an odd last argument is ignored. The name
// goes alone to the hook when no pair follows it.
static void F_AnalyticsEventExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = argc > 0 ? ZyGetString(args, 0) : "";
    int32_t pairCount = argc > 1 ? (argc - 1) / 2 : 0;
    AnalyticsPair* pairs = pairCount > 0 ? static_cast<AnalyticsPair*>(MemoryManager::Alloc(
                                               sizeof(AnalyticsPair) * size_t(pairCount), __FILE__, __LINE__, false))
                                         : nullptr;
    bool malformed = false;
    int32_t collected = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (RValue_Kind(&args[i]) != VALUE_STRING || RValue_Kind(&args[i + 1]) != VALUE_REAL)
            malformed = true;
        else
            pairs[collected++] = AnalyticsPair{ZyGetString(args, i), args[i + 1].real};
    }
    if (malformed) {
        MemoryManager::Free(pairs);
        RaiseError("malformed analytics parameter must be string, number pair");
        return;
    }
    if (collected > 0)
        Platform_AnalyticsEventExt(name, pairs, collected);
    else
        Platform_AnalyticsEvent(name);
    MemoryManager::Free(pairs);
}

void PlatformStep_RegisterFunctions()
{
    Code_Function_Add("os_is_paused", F_OsIsPaused, 0, false);
    Code_Function_Add("analytics_event", F_AnalyticsEvent, 1, false);
    Code_Function_Add("analytics_event_ext", F_AnalyticsEventExt, -1, false);
}
