// The save-area prefix, made once from HOME and the game's name, and the bundle prefix.
#include "platform/save_prefix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "platform/load_save.h"
#include "format/game_format.h"

// Builds the save directory's path when it is first asked for, creates the directory, and hands
// the same text to later callers. s_savePrefix holds the state: null means the path is still to be
// made, so a setter can force a rebuild by clearing it. The returned pointer is the kept text
// itself and lasts until the next SavePrePend_Set.
static char* s_savePrefix;

const char* GetSavePrePend()
{
    if (s_savePrefix)
        return s_savePrefix;
    const char* home = std::getenv("HOME");
    const char* name = GameData_GameName;
    if (!home || !name || !*name)
        return "";
    // Measures only; "/home/a" and "G" give "/home/a/.config/G//", 19 characters, so 20 bytes are
    // allocated.
    int length = std::snprintf(nullptr, 0, "%s/.config/%s//", home, name);
    char* prefix = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
    std::snprintf(prefix, size_t(length) + 1, "%s/.config/%s//", home, name);
    // The copy takes the edits, so prefix keeps its full text.
    char* directory = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
    std::memcpy(directory, prefix, size_t(length) + 1);
    Directory_Create(directory);  // edits its argument
    MemoryManager::Free(directory);
    g_pLogConsole->Output("SavePrePend %s \n", prefix);
    s_savePrefix = prefix;
    return s_savePrefix;
}

void SavePrePend_Set(const char* prefix)
{
    MemoryManager::Free(s_savePrefix);
    s_savePrefix = nullptr;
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
