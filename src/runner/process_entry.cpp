// The process entry: the outer loop that runs one game per pass, and its launch state (executable
// path, working directory and the game change).
#include "runner/process_entry.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "audio/audio_setup.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/graphics.h"
#include "net/net_setup.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "runner/command_line.h"
#include "runner/frame_tick.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "runner/splash.h"
#include "runner/startup.h"
#include "runner/window_events.h"


char* Process_ReadLink(const char* link, int capacity)
{
    if (capacity < 2)
        return nullptr;
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    ssize_t n = readlink(link, text, static_cast<size_t>(capacity));
    // A full buffer may hold a cut path and leaves no room for the terminator.
    if (n <= 0 || n >= capacity) {
        MemoryManager::Free(text);
        return nullptr;
    }
    text[n] = '\0';
    return text;
}

const char* GetExecutableName()
{
    if (g_Launch.executablePath == nullptr) {
        char* path = Process_ReadLink("/proc/self/exe", PATH_MAX + 1);
        if (path == nullptr)
            return "";
        g_Launch.executablePath = path;
        g_pLogConsole->Output("ExeName= %s\n", path);
    }
    return g_Launch.executablePath;
}

void Launch_ChangeToDirectoryOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    if (backslash != nullptr && (slash == nullptr || backslash > slash))
        slash = backslash;
    if (slash == nullptr)
        return;
    size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
    char* directory = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(directory, path, length);
    directory[length] = '\0';
    if (chdir(directory) != 0)
        g_pLogConsole->Output("Unable to change to the directory %s\n", directory);
    MemoryManager::Free(directory);
}

void Runner_PrepareRestart()
{
    char* next = g_LaunchOptions.exitGame;
    g_LaunchOptions.exitGame = nullptr;
    if (next == nullptr)
        return;
    // An "-exit" without a name names no game to change to.
    if (next[0] == '\0') {
        MemoryManager::Free(next);
        return;
    }
    Http_Shutdown();
    MemoryManager::Free(g_Launch.commandLine);
    g_Launch.commandLine = CommandLine_ForGame(next);
    g_Launch.restart = true;
    MemoryManager::Free(next);
}

// One game, from the parse of its command line to the shutdown; false when early initialisation fails.
static bool Process_RunPass()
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
    Graphics_ShutdownGL();
    Window_Destroy();
    return true;
}

int Process_Main(int argc, char** argv)
{
    g_pLogConsole->Output("\n***************************************\n*     Ombi Games Linux Runner V1.3    *\n"
                          "***************************************\t \n");
    g_Launch.commandLine = CommandLine_Join(argc, argv);
    g_pLogConsole->Output("CommandLine: %s\n", g_Launch.commandLine);
    Launch_ChangeToDirectoryOf(GetExecutableName());

    int status = 0;
    g_Launch.restart = true;
    while (g_Launch.restart) {
        if (!Process_RunPass()) {
            status = 1;
            break;
        }
        status = g_StartupFailed ? 1 : 0;
        Runner_PrepareRestart();
        Run_ReleaseState();
    }
    Http_Shutdown();
    // The device and context close once, at the end of the process.
    Audio_CloseHardware();
    MemoryManager::Free(g_Launch.commandLine);
    MemoryManager::Free(g_Launch.executablePath);
    CommandLine_FreeAll();
    return status;
}
