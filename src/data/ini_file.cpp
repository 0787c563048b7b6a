// Parsing ini text and finding its keys.
#include "data/ini_file.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/string_record.h"

static char* Ini_Copy(const char* start, const char* end)
{
    while (start < end && (*start == ' ' || *start == '\t'))
        start++;
    while (end > start && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r'))
        end--;
    size_t n = static_cast<size_t>(end - start);
    char* copy = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, start, n);
    copy[n] = 0;
    return copy;
}

// Doubling keeps the copies of a growing array linear in the file; an entry that finds no room (past
// 2^30 entries, or a failed growth) is dropped and the entries read so far stay.
static void Ini_Add(IniFile* ini, const char* section, char* key, char* value)
{
    if (ini->count == ini->capacity) {
        IniEntry* grown = nullptr;
        int32_t capacity = 0;
        if (ini->capacity <= INT32_MAX / 2) {
            capacity = ini->capacity ? ini->capacity * 2 : 16;
            size_t bytes = sizeof(IniEntry) * static_cast<size_t>(capacity);
            grown = static_cast<IniEntry*>(ini->entries ? MemoryManager::ReAlloc(ini->entries, bytes, __FILE__, __LINE__)
                                                        : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        }
        if (!grown) {
            MemoryManager::Free(key);
            MemoryManager::Free(value);
            return;
        }
        ini->entries = grown;
        ini->capacity = capacity;
    }
    ini->entries[ini->count++] = IniEntry{ZyStrDup(section), key, value};
}

IniFile* IniFile_Open(const uint8_t* text, int64_t length, const char* path)
{
    IniFile* ini = static_cast<IniFile*>(MemoryManager::Alloc(sizeof(IniFile), __FILE__, __LINE__, true));
    ini->path = ZyStrDup(path ? path : "");
    char* section = ZyStrDup("");
    const char* p = reinterpret_cast<const char*>(text);
    const char* end = p + (text ? length : 0);
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const char* s = p;
        while (s < lineEnd && (*s == ' ' || *s == '\t'))
            s++;
        if (s < lineEnd && *s == '[') {
            const char* close = static_cast<const char*>(std::memchr(s, ']', static_cast<size_t>(lineEnd - s)));
            if (close) {
                MemoryManager::Free(section);
                section = Ini_Copy(s + 1, close);
            }
        } else if (s < lineEnd && *s != ';' && *s != '#') {
            const char* equals = static_cast<const char*>(std::memchr(s, '=', static_cast<size_t>(lineEnd - s)));
            if (equals)
                Ini_Add(ini, section, Ini_Copy(s, equals), Ini_Copy(equals + 1, lineEnd));
        }
        p = lineEnd + 1;
    }
    MemoryManager::Free(section);
    return ini;
}

const char* IniFile_FindKey(const IniFile* ini, const char* section, const char* key)
{
    for (int32_t i = 0; ini && i < ini->count; i++)
        if (std::strcmp(ini->entries[i].section, section) == 0 && std::strcmp(ini->entries[i].key, key) == 0)
            return ini->entries[i].value;
    return nullptr;
}

void IniFile_Free(IniFile* ini)
{
    if (!ini)
        return;
    for (int32_t i = 0; i < ini->count; i++) {
        MemoryManager::Free(ini->entries[i].section);
        MemoryManager::Free(ini->entries[i].key);
        MemoryManager::Free(ini->entries[i].value);
    }
    MemoryManager::Free(ini->entries);
    MemoryManager::Free(ini->path);
    MemoryManager::Free(ini);
}
