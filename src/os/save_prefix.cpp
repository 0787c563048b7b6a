// The save-area prefix, made once from HOME and the game's name, and the bundle prefix.
#include "os/load_save.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"

static char* s_savePrefix;
static bool s_homeRefused; // HOME is empty or names no folder: there is no save area
static char s_gameName[SAVE_AREA_NAME_MAX + 1];
static bool s_sandbox = true;

// The reduced name in out (SAVE_AREA_NAME_MAX + 1 bytes): one path component that cannot climb.
static void SaveArea_ReduceName(const char* name, char* out)
{
    size_t n = 0;
    for (; name[n] != '\0' && n < SAVE_AREA_NAME_MAX; n++) {
        unsigned char c = static_cast<unsigned char>(name[n]);
        out[n] = c == '/' || c == '\\' || c < 0x20 || c == 0x7F || (n == 0 && c == '.') ? '_' : char(c);
    }
    // A cut name must not end inside a UTF-8 sequence: drop its lead and continuation bytes.
    if (name[n] != '\0') {
        size_t end = n;
        while (end > 0 && (static_cast<unsigned char>(out[end - 1]) & 0xC0) == 0x80)
            end--;
        if (end > 0 && static_cast<unsigned char>(out[end - 1]) >= 0xC0)
            n = end - 1;
    }
    out[n] = '\0';
}

void SaveArea_SetGameName(const char* name)
{
    char reduced[SAVE_AREA_NAME_MAX + 1];
    SaveArea_ReduceName(name ? name : "", reduced);
    if (std::strcmp(reduced, s_gameName) == 0)
        return;
    std::memcpy(s_gameName, reduced, sizeof reduced);
    SavePrePend_Set(nullptr);
}

void SaveArea_SetSandbox(bool on) { s_sandbox = on; }

bool SaveArea_Sandboxed() { return s_sandbox; }

const char* GetSavePrePend()
{
    if (s_savePrefix)
        return s_savePrefix;
    const char* home = std::getenv("HOME");
    if (!home || !s_gameName[0])
        return "";
    // An empty HOME would put the save area at the root of the file system, and a HOME that does not
    // exist would be made with all its parents: the game saves nowhere rather than somewhere unasked.
    if (!*home || !Directory_Exists(home)) {
        if (!s_homeRefused) {
            if (!*home)
                g_pLogConsole->Output("No save area: HOME is empty, so the game cannot load or save progress\n");
            else
                g_pLogConsole->Output("No save area: HOME names %s, which is not a folder, so the game cannot load or "
                                      "save progress\n", home);
        }
        s_homeRefused = true;
        return "";
    }
    s_homeRefused = false;
    int length = std::snprintf(nullptr, 0, "%s/.config/%s//", home, s_gameName);
    char* prefix = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
    std::snprintf(prefix, size_t(length) + 1, "%s/.config/%s//", home, s_gameName);
    char* directory = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
    std::memcpy(directory, prefix, size_t(length) + 1);
    Directory_Create(directory);  // edits its argument
    MemoryManager::Free(directory);
    g_pLogConsole->Output("SavePrePend %s \n", prefix);
    s_savePrefix = prefix;
    return s_savePrefix;
}

bool SaveArea_Refused()
{
    return !*GetSavePrePend() && s_homeRefused;
}

void SavePrePend_Set(const char* prefix)
{
    MemoryManager::Free(s_savePrefix);
    s_savePrefix = nullptr;
    s_homeRefused = false;
    if (prefix && *prefix) {
        size_t n = std::strlen(prefix) + 1;
        s_savePrefix = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
        std::memcpy(s_savePrefix, prefix, n);
    }
}

const char* GetAssetsPrefix()
{
    return "assets/";
}
