// NameTable.
#include "core/name_table.h"

#include "core/memory_manager.h"
#include "core/string_record.h"

// Keeps names in an array grown by one slot per add, so a returned index stays valid until the
// table is freed.
int32_t NameTable_Add(NameTable* table, const char* name)
{
    size_t bytes = sizeof(char*) * (static_cast<size_t>(table->count) + 1);
    MemoryManager::SetLength(reinterpret_cast<void**>(&table->names), bytes, __FILE__, __LINE__);
    table->names[table->count] = ZyStrDup(name);
    return table->count++;
}

const char* NameTable_Get(const NameTable* table, int32_t index)
{
    if (index < 0 || index >= table->count)
        return nullptr;
    return table->names[index];
}

void NameTable_Free(NameTable* table)
{
    for (int32_t i = 0; i < table->count; i++)
        MemoryManager::Free(table->names[i]);
    // The array goes last, since the loop reads its entries; after the reset every lookup gives
    // null.
    MemoryManager::Free(table->names);
    *table = {};
}
