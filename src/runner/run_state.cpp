// The run state's defaults and its release.
#include "runner/run_state.h"

#include "core/gc.h"
#include "core/object_model.h"
#include "core/text.h"
#include "core/memory_manager.h"
#include "gpu/graphics.h"
#include "gpu/camera.h"
#include "object/object_setup.h"
#include "room_record/room.h"

// Gives the shared run command and application-surface globals their starting values, and at the
// end of a pass returns what they own. Run_InitState can run over a used state because the caption
// helper releases the string it replaces, while Run_ReleaseState leaves null pointers that both
// accept. The two share the surface reset.
static void Run_SetCaption(RefString** caption, const char* text)
{
    if (*caption != nullptr)
        RefString_Release(*caption);
    *caption = RefString_Create(text);
}

// No application surface yet: no size, drawn automatically, no resize asked for.
static void Run_ResetAppSurface()
{
    g_ApplicationSurface = APP_SURFACE_NONE;
    g_AppSurfaceState.width = g_AppSurfaceState.height = -1;
    g_AppSurfaceRequests.drawEnabled = true;
    g_AppSurfaceRequests.pendingWidth = g_AppSurfaceRequests.pendingHeight = -1;
    g_AppSurfaceRequests.resizePending = false;
}

void Run_InitState()
{
    Run_Command& r = g_RunCommand;
    r.running = false;
    r.paused = false;
    r.debuggerFlag = false;
    r.transitionKind = 0;
    r.score = 0;
    r.showScore = true;
    r.showScoreSet = false;
    Run_SetCaption(&r.captionScore, "Score: '");
    // Starting below zero keeps SV_Lives quiet on a first write of 0, since its event needs a
    // previous value above 0.
    r.lives = -1;
    r.showLives = false;
    Run_SetCaption(&r.captionLives, "Lives: ");
    r.health = 100.0;
    r.showHealth = false;
    Run_SetCaption(&r.captionHealth, "Health: ");
    r.viewCurrent = 0;
    r.fileFlag = false;
    r.cursorSprite = -1;
    r.stepCount = 0;
    r.drawEventsEnabled = true;
    Run_ResetAppSurface();
}

void Run_ReleaseState()
{
    Run_Command& r = g_RunCommand;
    // Holds the addresses of the fields, so the loop nulls the captions themselves and not copies.
    RefString** captions[] = {&r.captionScore, &r.captionLives, &r.captionHealth};
    for (RefString** caption : captions) {
        if (*caption != nullptr)
            RefString_Release(*caption);
        *caption = nullptr;
    }
    MemoryManager::Free(g_GameFileName);
    g_GameFileName = nullptr;
    r.gameId = 0;
    Run_ResetAppSurface();
    GC_ReleaseGlobals();
    JS_ReleaseGlobals();
    // Collecting after both global releases lets objects that only those globals held go too.
    GC_CollectAll();
    // What the collection left in the object pools goes with the pass.
    ZyObjectBase::FreePools();
}

void Run_SetCurrentRoomRecord(CRoom* room)
{
    g_RunRoom = room;
}
