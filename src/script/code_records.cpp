// The table of the game file's code records.
#include "script/code_tables.h"

#include "core/memory_manager.h"

// Stores the code records by code index, where the CCode constructor looks them up for units
// without a game function. CodeRecords_Init sizes the table and CodeRecords_Set then copies
// records in, ignoring positions outside it.
VMCodeRecordTable g_VMCodeRecords;

void CodeRecords_Init(int32_t count)
{
    CodeRecords_Free();
    if (count <= 0)
        return;
    g_VMCodeRecords.records = static_cast<VMCodeRecord*>(
        MemoryManager::Alloc(sizeof(VMCodeRecord) * size_t(count), __FILE__, __LINE__, true));
    g_VMCodeRecords.count = count;
}

void CodeRecords_Set(int32_t index, const VMCodeRecord& record)
{
    if (index >= 0 && index < g_VMCodeRecords.count)
        g_VMCodeRecords.records[index] = record;
}

const VMCodeRecord* CodeRecords_Get(int32_t index)
{
    if (index < 0 || index >= g_VMCodeRecords.count || !g_VMCodeRecords.records[index].code)
        return nullptr;
    return &g_VMCodeRecords.records[index];
}

void CodeRecords_Free()
{
    // Only the array is freed, since the names and bytecode lie in the image.
    MemoryManager::Free(g_VMCodeRecords.records);
    g_VMCodeRecords = VMCodeRecordTable{};
}
