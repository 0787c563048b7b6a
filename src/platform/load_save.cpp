// Save-area paths and directory creation.
#include "platform/load_save.h"

#include <sys/stat.h>

#include <cstring>

#include "core/memory_manager.h"
#include "core/support.h"
#include "runner/game_options.h"
#include "runner/save_prefix.h"

// Appends text to destination at *used, lower-casing A-Z when asked; false when it does not fit.
static bool LoadSave_Append(char* destination, int size, int* used, const char* text, bool lower)
{
    size_t n = std::strlen(text);
    if (size < 1 || n >= size_t(size - *used))
        return false;
    for (size_t i = 0; i < n; i++) {
        char c = text[i];
        destination[*used + int(i)] = lower && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    *used += int(n);
    destination[*used] = '\0';
    return true;
}

int LoadSave_ResolveSavePath(char* destination, int size, const char* name)
{
    if (size > 0)
        destination[0] = '\0';
    if (name == nullptr)
        return -1;
    const char* prefix = GetSavePrePend();
    const char* working = GetAssetsPrefix();
    const char* rest = name;
    bool asIs = false;
    if (std::strncmp(name, working, std::strlen(working)) == 0)
        rest = name + std::strlen(working);
    else if (*prefix && std::strncmp(name, prefix, std::strlen(prefix)) == 0)
        rest = name + std::strlen(prefix);
    else if (g_GameOptions.noFileSandbox)
        asIs = true;
    int used = 0;
    bool fits = asIs ? LoadSave_Append(destination, size, &used, name, false)
                     : LoadSave_Append(destination, size, &used, prefix, false)
                           && LoadSave_Append(destination, size, &used, rest, true);
    if (!fits) {
        if (size > 0)
            destination[0] = '\0';
        return -1;
    }
    // '\\' never occurs inside a multi-byte UTF-8 sequence.
    for (char* p = destination; *p; p++)
        if (*p == '\\')
            *p = '/';
    return 0;
}

bool Directory_Exists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool Directory_Create(char* path)
{
    if (path == nullptr || *path == '\0')
        return false;
    size_t length = std::strlen(path);
    if (length >= 2 && (path[length - 1] == '/' || path[length - 1] == '\\'))
        path[--length] = '\0';
    if (length < 3 || Directory_Exists(path))
        return true;
    char* parent = Path_GetDirectory(path, 0);
    bool ok = std::strcmp(parent, path) == 0 || *parent == '\0' || Directory_Create(parent);
    MemoryManager::Free(parent);
    return ok && (mkdir(path, 0775) == 0 || Directory_Exists(path));
}
