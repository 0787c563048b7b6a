// Early initialisation, the start-up sequence, the graphics start and DoTheWork.
#include "runner/startup.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/console.h"
#include "core/digest.h"
#include "core/run_state.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "draw/draw_setup.h"
#include "room/room_setup.h"
#include "sprite/sprite_table.h"
#include "gpu/camera.h"
#include "gpu/graphics.h"
#include "net/net_setup.h"
#include "os/load_save.h"
#include "particles/particles_setup.h"
#include "platform/window.h"
#include "runner/frame_shots.h"
#include "runner/frame_tick.h"
#include "runner/game_data.h"
#include "runner/game_file.h"
#include "runner/game_header.h"
#include "runner/game_options.h"
#include "runner/high_score.h"
#include "runner/pending_instances.h"
#include "runner/process_entry.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "runner/runner_variables.h"
#include "runner/splash.h"
#include "script/builtin_variable.h"
#include "script/code_constant.h"
#include "debugger/debugger_setup.h"
#include "platform/platform_setup.h"
#include "platform/window_dialog.h"
#include "script/code_variable.h"
#include "instance/path_table.h"
#include "instance/instance_setup.h"
#include "script/runtime_error.h"
#include "vm/vm_breakpoints.h"
#include "skeleton/skeleton_errors.h"

// Takes a pass from bare tables to a started game. Runner_EarlyInit sets up the hooks, tables and
// builtin variables; Runner_Startup then runs the ordered steps that load the game file, open the
// window, start the graphics and call DoTheWork. The steps hand data on through globals: the file
// bytes feed the header, the header sizes the window, and the window goes to the graphics start. A
// step that fails sets g_StartupFailed instead of returning a status.
bool g_StartupFailed;
int64_t g_LaunchTime;

bool Runner_EarlyInit()
{
    // Set ahead of the table set-up, so a failed allocation there already has its hook.
    MemoryManager::SetFailureHook(MemoryManager_ReportFailure);
    // Made before any other thread can release a string.
    RefString_InitLock();
    Window_InitTable();
    CRC32_InitTable();
    Draw_InitCirclePrecision();
    Run_ReadFrameWaitSwitch();
    FrameShots_ReadSwitch();
    try {
        Code_Constant_RegisterBuiltins();
        PlatformServices_DefineConstants();
        View_InitTable();
        Particle_Reset();
        Run_InitState();
        Runner_ProvideAllVariables();
        Variable_BuiltIn_Init();
        Path_ResetTable();
        HighScore_Reset();
        // The three queues start empty, so no change queued before this point is carried into the
        // game.
        PendingInstanceList_Clear(&Run_PendingActivations);
        PendingInstanceList_Clear(&Run_PendingObjectChanges);
        PendingInstanceList_Clear(&Run_PendingDepthChanges);
        // Their rows come first, before any family of the header pass.
        Camera_RegisterFunctions();
        ProcessMessages();
    } catch (const ZyQSLException& exception) {
        HandleUncaughtException(exception);
    }
    return true;
}

// snprintf returns the length the whole text would have had, so a result of size or more means the
// text was cut and size - 1 characters were kept: with the 1544-byte buffer below, a
// 2000-character report returns 1543. The size must be at least 1.
int Runner_FormatSkeletonErrors(char* out, int size, int32_t count, const char* lastError)
{
    int n = std::snprintf(out, static_cast<size_t>(size),
        "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further errors", count,
        lastError != nullptr ? lastError : "");
    return n < size ? n : size - 1;
}

static void Runner_StartupSteps()
{
    CameraManager_Init();
    tagIConsole* log = g_pStartupConsole;
    log->Output("Create Error Form\n");
    ErrorForm_Init();
    log->Output("\n***************************************\n*     Ombi Games Runner v%d.%d(%d)[r%d]    *\n"
                "***************************************\t \n",
        1, 0, 999, 32908);
    RunnerLoadGame();
    g_LaunchTime = static_cast<int64_t>(std::time(nullptr));
    log->Output("Get Resolution\n");
    // Must follow the file load and come before the steps below, which take the game's name and
    // the window size from g_GameHeader.
    Runner_ReadHeader(g_GameFileData, g_GameFileSize);
    // The save area is named after the game, so it is known only from here on.
    SaveArea_SetGameName(g_GameHeader.gameName);
    // The texture pages decode on worker threads while the window and the graphics start up.
    ChunkWalk_DecodeTexturesAhead(g_GameFileData, g_GameFileSize);
    log->Output("Create Window\n");
    CreateDesktopWindow(g_GameHeader.windowWidth, g_GameHeader.windowHeight);
    log->Output("Init Graphics\n");
    // Without graphics the sequence stops here: DoTheWork is not called, so no game data is
    // loaded.
    if (!InitGraphics()) {
        g_StartupFailed = true;
        return;
    }
    log->Output("IO Init\n");
    IO_Init();
    log->Output("Process Messages\n");
    ProcessMessages();
    log->Output("Splash!\n");
    Runner_ShowStartupSplash();
    log->Output("Start Frame\n");
    Graphics_BeginScene();
    log->Output("Part Create Textures\n");
    Particle_CreateTextures();
    log->Output("Debug Init Remote Interface\n");
    // The link stays closed: nothing starts its server. A peer that does attach restarts the game this way.
    Debug_SetRestartRequest(Run_GameRestart);
    log->Output("VM Init\n");
    VM_Init();
    log->Output("Create Load Form\n");
    log->Output("Do The Work\n");
    // A failure is only noted, so skeleton errors gathered up to now are still reported below.
    if (!DoTheWork())
        g_StartupFailed = true;
    // One report covers them all: it gives the total but quotes just the last error.
    if (g_SkeletonErrors.count > 0) {
        char text[1544];
        Runner_FormatSkeletonErrors(text, sizeof text, g_SkeletonErrors.count, g_SkeletonErrors.lastError);
        RaiseErrorText(text);
    }
}

void Runner_Startup()
{
    // Cleared first, so a failure in an earlier pass does not count against this one.
    g_StartupFailed = false;
    try {
        Runner_StartupSteps();
    } catch (const ZyQSLException& exception) {
        HandleUncaughtException(exception);
    }
}

// Needs the window and the header, both made earlier in the sequence. Only a failed GR_D3D_Init
// makes it return false, and then neither the application surface nor the background and sprite
// textures are set up.
bool InitGraphics()
{
    if (g_GameOptions.changeDisplayMode)
        Graphics_SetDisplayMode(-1, -1, -1, -1);
    g_pStartupConsole->Output("GR_D3D_Init()\n");
    if (!GR_D3D_Init(g_Window.window, g_GameHeader.windowWidth, g_GameHeader.windowHeight, g_GameHeader.infoFlags))
        return false;
    AppSurface_Init(g_GameHeader.windowWidth, g_GameHeader.windowHeight);
    g_pStartupConsole->Output("Background_InitTextures()\n");
    Background_InitTextures();
    g_pStartupConsole->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    return true;
}

// The error form's words for a refused game file (%s: its path).
static const char kRefusedGameFileText[] =
    "The game cannot start: its game file %s is damaged, or was made for another version of the game.\r\n"
    "Reinstalling the game puts a sound copy back.";

// A game file the load refused ends the start before any loop runs: the player learns why from the error
// form, which waits there until it is answered or the window is closed.
static void Runner_ShowRefusedGameFile()
{
    // With dialogs off or in a test run, nothing may wait for an answer, so the refusal leaves
    // only its console line.
    if (g_TestRunMode || g_ErrorDialogsOff)
        return;
    const char* path = g_GameFileName ? g_GameFileName : "";
    // The first pass writes nothing and only measures: a length of 180 leads to a block of 181
    // bytes, the extra one for the terminator. Both passes must use the same format and path.
    int length = std::snprintf(nullptr, 0, kRefusedGameFileText, path);
    char* text = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
    std::snprintf(text, size_t(length) + 1, kRefusedGameFileText, path);
    g_ErrorForm.text = text;
    g_ErrorForm.ignoreAllowed = false;
    // Raised only while the form is up, so other code can tell this wait from a normal run.
    g_Launch.refusalShowing = true;
    ErrorForm_Show(&g_ErrorForm);
    g_Launch.refusalShowing = false;
    // The form is global and outlives the text, so its pointer is cleared before the block is
    // freed.
    g_ErrorForm.text = nullptr;
    MemoryManager::Free(text);
}

bool DoTheWork()
{
    // The seed has a resolution of one second: two starts within the same second get the same rand
    // sequence.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    CRC32_InitTable();
    g_pStartupConsole->Output("LoadGameData()\n");
    bool loaded = LoadGameData(g_GameFileData, g_GameFileSize);
    // Set before the result is looked at, so the sandbox follows the option after a refused load
    // too. The option is negative, hence the inversion.
    SaveArea_SetSandbox(!g_GameOptions.noFileSandbox);
    if (!loaded) {
        g_pLogConsole->Output("Failed to load the game\n");
        Runner_ShowRefusedGameFile();
        return false;
    }
    Variable_Global_InitDeclared();
    g_pStartupConsole->Output("PrepareGame()\n");
    // Unlike a refused game file, a failed preparation shows no form here; the caller just records
    // the failure, and Run_Start is not reached.
    if (!PrepareGame())
        return false;
    g_pStartupConsole->Output("Run_Start\n");
    Run_Start();
    AudioSystem_PostAvailable();
    return true;
}
