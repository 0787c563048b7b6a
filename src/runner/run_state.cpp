// The runner's process-wide switches and the run state.
#include "runner/run_state.h"

#include "core/gc.h"
#include "core/string_record.h"
#include "core/memory_manager.h"
#include "object/js_setup.h"

int32_t g_PendingRoomChange = ROOM_CHANGE_NONE;
bool g_TestRunMode;
bool g_ErrorDialogsOff;
bool g_OptionAbortOnError;
int64_t g_EventStamp;
bool g_ActiveListStale;
int32_t g_MarkedInstanceCount;
bool g_DeactivatedListStale;
bool g_InAWindow;
bool g_SteamMode;
uint32_t g_DebugOverlayFlags;
char* g_GameFileName;
char* g_ProgramGameName;
RunCommand g_RunCommand;

static void Run_SetCaption(RefString** caption, const char* text)
{
    if (*caption != nullptr)
        RefString_Release(*caption);
    *caption = RefString_Create(text);
}

void Run_InitState()
{
    RunCommand& r = g_RunCommand;
    r.running = false;
    r.paused = false;
    r.debuggerFlag = false;
    r.transitionKind = 0;
    r.score = 0;
    r.showScore = true;
    r.showScoreSet = false;
    Run_SetCaption(&r.captionScore, "Score: '");
    r.lives = -1;
    r.showLives = false;
    Run_SetCaption(&r.captionLives, "Lives: ");
    r.health = 100.0;
    r.showHealth = false;
    Run_SetCaption(&r.captionHealth, "Health: ");
    // The score and lives captions are made and then dropped again: only health starts with a text.
    RefString_Release(r.captionScore);
    RefString_Release(r.captionLives);
    r.captionScore = r.captionLives = nullptr;
    r.viewCurrent = 0;
    r.fileFlag = false;
    r.cursorSprite = -1;
    r.stepCount = 0;
    r.drawEventsEnabled = true;
}

void Run_ReleaseState()
{
    RunCommand& r = g_RunCommand;
    RefString** captions[] = {&r.captionScore, &r.captionLives, &r.captionHealth};
    for (RefString** caption : captions) {
        if (*caption != nullptr)
            RefString_Release(*caption);
        *caption = nullptr;
    }
    MemoryManager::Free(g_GameFileName);
    g_GameFileName = nullptr;
    r.gameId = 0;
    GC_ReleaseGlobals();
    JS_ReleaseGlobals();
    GC_CollectAll();
}
