// The global initialisation and game-end code-id lists.
#include "script/code_tables.h"

#include <cstring>

#include "core/memory_manager.h"
#include "format/game_reader.h"

// Keeps two lists of code ids, one for global initialisation and one for game end, each owning its
// own array. A chunk load reads the ids into a temporary array and hands it to the same setter the
// public functions use, so both ways of filling a list replace it with a copy.
GlobalInitList g_GlobalInitCodes;
GlobalInitList g_GameEndCodes;

static void CodeIdList_Free(GlobalInitList* list)
{
    MemoryManager::Free(list->ids);
    *list = GlobalInitList{};
}

static void CodeIdList_Set(GlobalInitList* list, const int32_t* ids, int32_t count)
{
    // This also puts fileOffset back to -1, and a count of 0 or less therefore leaves an empty
    // list. The old array is gone before the copy below, so ids must not point into it.
    CodeIdList_Free(list);
    if (count <= 0)
        return;
    size_t bytes = sizeof(int32_t) * static_cast<size_t>(count);
    list->ids = static_cast<int32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    std::memcpy(list->ids, ids, bytes);
    list->count = count;
}

// The ids sit in the image as little-endian words, as the host keeps them.
static bool CodeIdList_Load(GameReader* r, GlobalInitList* list)
{
    uint32_t count;
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    // An empty chunk still gets one slot, so the allocation is never of size 0.
    int32_t* ids = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * (count ? count : 1), __FILE__, __LINE__, false));
    // Ids follow the 4-byte count: id 3 is read at offset 16.
    for (uint32_t i = 0; i < count; i++)
        GameReader_ChunkI32(r, 4 + 4 * int64_t(i), &ids[i]);
    CodeIdList_Set(list, ids, static_cast<int32_t>(count));
    // Has to follow CodeIdList_Set, which resets the offset.
    list->fileOffset = r->chunk + 4;
    MemoryManager::Free(ids);
    return true;
}

void GlobalInit_SetCodes(const int32_t* ids, int32_t count) { CodeIdList_Set(&g_GlobalInitCodes, ids, count); }
void GlobalInit_Free() { CodeIdList_Free(&g_GlobalInitCodes); }
void GameEnd_SetCodes(const int32_t* ids, int32_t count) { CodeIdList_Set(&g_GameEndCodes, ids, count); }
void GameEnd_Free() { CodeIdList_Free(&g_GameEndCodes); }
bool GLOB_Load(GameReader* reader) { return CodeIdList_Load(reader, &g_GlobalInitCodes); }
bool GMEN_Load(GameReader* reader) { return CodeIdList_Load(reader, &g_GameEndCodes); }
