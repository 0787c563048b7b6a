// The allowed-path list the save resolver consults before sending a name into the save area.
#include "os/load_save.h"

#include "core/memory_manager.h"
#include "core/text.h"

// Keeps a linked list of accepted paths and answers whether a path matches an entry. Both queries
// walk from the newest entry, stop at the first match and share one matching rule; an empty list
// accepts nothing.
AllowedPath* g_AllowedPaths;

static bool Whitelist_Accepts(const AllowedPath* entry, const char* path)
{
    if (entry->isDirectory)
        return Utf8_CompareN(path, entry->path, Utf8_Length(entry->path)) == 0;
    return Utf8_CompareNoCase(path, entry->path) == 0;
}

bool Whitelist_Contains(const AllowedPath* list, const char* path)
{
    for (; list; list = list->next)
        if (Whitelist_Accepts(list, path))
            return true;
    return false;
}

bool Whitelist_ContainsDirectory(const AllowedPath* list, const char* path)
{
    for (; list; list = list->next)
        if (list->isDirectory && Whitelist_Accepts(list, path))
            return true;
    return false;
}

AllowedPath* Whitelist_Add(AllowedPath** list, const char* path, bool isDirectory)
{
    AllowedPath* entry = static_cast<AllowedPath*>(MemoryManager::Alloc(sizeof(AllowedPath), __FILE__, __LINE__, true));
    entry->next = *list;
    // A null path is stored as an empty string, so the compares have text to read.
    entry->path = Utf8_Copy(path ? path : "");
    entry->isDirectory = isDirectory;
    *list = entry;
    // Null when this is the first entry.
    return entry->next;
}
