// Launch state of the process entry: executable path, working directory and the game change.
#include "runner/process_entry.h"

#include <climits>
#include <cstring>
#include <unistd.h>

#include "core/console.h"
#include "core/memory_manager.h"
#include "runner/command_line.h"

LaunchState g_Launch;

char* Path_ReadLink(const char* link, int capacity)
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
        char* path = Path_ReadLink("/proc/self/exe", PATH_MAX + 1);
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

const char* GetAssetsPrefix()
{
    return "assets/";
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
    MemoryManager::Free(g_Launch.commandLine);
    g_Launch.commandLine = CommandLine_ForGame(next);
    g_Launch.restart = true;
    MemoryManager::Free(next);
}

void ProcessMessages()
{
}

bool Platform_ShowVideo(const char* name)
{
    (void)name;
    return true;
}

bool Platform_ShowImage(const char* name)
{
    (void)name;
    return true;
}

bool Platform_ShowText(const char* text)
{
    (void)text;
    return true;
}
