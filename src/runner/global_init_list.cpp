// The global initialisation list.
#include "runner/global_init_list.h"

#include <cstring>

#include "core/memory_manager.h"

// Holds one owned copy of the code ids; a count of 0 or less leaves the list empty.
GlobalInitList g_GlobalInitCodes;

void GlobalInit_SetCodes(const int32_t* ids, int32_t count)
{
    // The old list goes before the copy is made, so `ids` must not point into it.
    GlobalInit_Free();
    if (count <= 0)
        return;
    size_t bytes = sizeof(int32_t) * static_cast<size_t>(count);
    g_GlobalInitCodes.ids = static_cast<int32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    std::memcpy(g_GlobalInitCodes.ids, ids, bytes);
    g_GlobalInitCodes.count = count;
}

void GlobalInit_Free()
{
    MemoryManager::Free(g_GlobalInitCodes.ids);
    g_GlobalInitCodes = GlobalInitList{};
}
