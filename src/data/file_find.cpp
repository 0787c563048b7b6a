// The file-search result list.
#include "data/file_find.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/string_record.h"

void FileFind_AddName(FileFindList* list, const char* name)
{
    if (!name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return;
    for (int32_t i = 0; i < list->count; i++)
        if (std::strcmp(list->names[i], name) == 0)
            return;
    auto** grown = static_cast<char**>(
        MemoryManager::ReAlloc(list->names, sizeof(char*) * size_t(list->count + 1), __FILE__, __LINE__));
    if (!grown)
        return;
    list->names = grown;
    list->names[list->count++] = ZyStrDup(name);
}

void FileFind_Clear(FileFindList* list)
{
    for (int32_t i = 0; i < list->count; i++)
        MemoryManager::Free(list->names[i]);
    MemoryManager::Free(list->names);
    *list = FileFindList{};
}
