// Process entry of the vantrel executable: the outer loop that runs one game per pass.
#include <cstdio>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/graphics.h"
#include "platform/window.h"
#include "runner/command_line.h"
#include "runner/process_entry.h"
#include "runner/frame_tick.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "runner/splash.h"
#include "runner/startup.h"
#include "runner/window_events.h"

// One game, from the parse of its command line to the shutdown; false when early initialisation fails.
static bool Main_RunPass()
{
    MemoryManager::Init();
    g_pLogConsole->Output("MemoryManager allocated: %d\n", static_cast<int>(MemoryManager::GetStats().bytesInUse));
    ParseCommandLine(g_Launch.commandLine);
    g_Launch.restart = false;
    if (!Runner_EarlyInit())
        return false;
    Runner_Startup();
    std::fflush(stdout);  // the start-up's log is out before the first frame, also into a file or pipe
    if (g_Window.display != nullptr && Splash_InBundle())
        Splash_Show();
    while (g_RunCommand.running) {
        Runner_DrainWindowEvents();
        Run_Tick();
        if (g_Graphics.framePresented)
            Window_SwapBuffers();
    }
    Run_EndGame();
    Runner_ShutdownInput();
    Runner_FreeAll();
    Window_Destroy();
    return true;
}

int main(int argc, char** argv)
{
    g_pLogConsole->Output("\n***************************************\n*     Ombi Games Linux Runner V1.3    *\n"
                          "***************************************\t \n");
    g_Launch.commandLine = CommandLine_Join(argc, argv);
    g_pLogConsole->Output("CommandLine: %s\n", g_Launch.commandLine);
    Launch_ChangeToDirectoryOf(GetExecutableName());

    int status = 0;
    g_Launch.restart = true;
    while (g_Launch.restart) {
        if (!Main_RunPass()) {
            status = 1;
            break;
        }
        status = g_StartupFailed ? 1 : 0;
        Runner_PrepareRestart();
        Run_ReleaseState();
    }
    MemoryManager::Free(g_Launch.commandLine);
    MemoryManager::Free(g_Launch.executablePath);
    CommandLine_FreeAll();
    return status;
}
