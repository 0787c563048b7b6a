// The table of code locals.
#include "script/code_tables.h"

#include "core/memory_manager.h"
#include "core/text.h"

// Keeps copies of each code unit's local-variable names, by unit position. CodeLocals_Init has to
// size the table before CodeLocals_Set can fill it, as an index outside that size is ignored.
// Setting an entry again replaces it whole.
CodeLocalsTable g_CodeLocals;

void CodeLocals_Free()
{
    for (int32_t i = 0; i < g_CodeLocals.count; i++) {
        CodeLocalsEntry& e = g_CodeLocals.entries[i];
        for (int32_t j = 0; j < e.count; j++)
            MemoryManager::Free(e.localNames[j]);
        MemoryManager::Free(e.localNames);
        MemoryManager::Free(e.unitName);
    }
    MemoryManager::Free(g_CodeLocals.entries);
    g_CodeLocals = CodeLocalsTable{};
}

void CodeLocals_Init(int32_t count)
{
    CodeLocals_Free();
    if (count <= 0)
        return;
    // Entries must start zeroed, because CodeLocals_Set and CodeLocals_Free read an entry's
    // pointers and count even if it was not filled before.
    g_CodeLocals.entries = static_cast<CodeLocalsEntry*>(
        MemoryManager::Alloc(sizeof(CodeLocalsEntry) * static_cast<size_t>(count), __FILE__, __LINE__, true));
    g_CodeLocals.count = count;
}

void CodeLocals_Set(int32_t index, const char* unitName, int32_t count, const char* const* localNames)
{
    if (index < 0 || index >= g_CodeLocals.count)
        return;
    CodeLocalsEntry& e = g_CodeLocals.entries[index];
    // The old texts go before the new ones are copied, so the arguments must not point into this
    // entry.
    MemoryManager::Free(e.unitName);
    for (int32_t j = 0; j < e.count; j++)
        MemoryManager::Free(e.localNames[j]);
    MemoryManager::Free(e.localNames);
    e.unitName = ZyStrDup(unitName ? unitName : "");
    e.count = count > 0 ? count : 0;
    e.localNames = static_cast<char**>(
        MemoryManager::Alloc(sizeof(char*) * static_cast<size_t>(e.count ? e.count : 1), __FILE__, __LINE__, true));
    for (int32_t j = 0; j < e.count; j++)
        e.localNames[j] = ZyStrDup(localNames[j] ? localNames[j] : "");
}
